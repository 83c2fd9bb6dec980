// Fuzz target: the sound file rules on arbitrary bytes, as a WAV and as an
// MP3 file: the RIFF walk and its format chunk (plain and extensible), the
// mixer playing the data in whatever sample format the chunk names, the
// ID3v2 tag walk of every version, the tags at the end of the file and the
// first MPEG frame header, then the MP3 decoder on the audio between the
// tags. Whatever is found must lie inside the file, and the decoder's output
// must fit what was asked.
#include "FuzzFile.h"
#include "audio/SoundFileFormats.h"
#include "platform/fs.h"
#include "platform/mp3.h"
#include "platform/sound.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace audio;

namespace {

// Plays up to 16 KB of the data chunk through a mixer, looping, for a few
// device periods, when the format chunk names a format that buffers play.
void MixWaveData(const uint8_t* data, const CRiffWave& wave) {
    platform::sound::CPcmFormat format = PcmFormatOf(wave.m_format);
    if (!platform::sound::IsPlayableFormat(format)) return;
    FUZZ_CHECK(format.m_formatTag == platform::sound::FORMAT_PCM ||
               format.m_formatTag == platform::sound::FORMAT_IEEE_FLOAT);
    uint32_t bytes = std::min<uint32_t>(wave.m_dataSize, 16384);
    auto mixer = platform::sound::CMixer::Create();
    auto buffer = mixer->CreateBuffer(format, bytes);
    if (!buffer) return;
    platform::sound::CLockedRegion region;
    FUZZ_CHECK(buffer->Lock(0, buffer->Size(), &region));
    std::memcpy(region.m_first, data + wave.m_dataOffset, region.m_firstBytes);
    buffer->Unlock();
    buffer->Play(true);
    std::vector<int16_t> out(2 * 1024);
    for (int period = 0; period < 3; ++period) mixer->Mix(out.data(), 1024);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFuzzFile path(data, size);
    platform::fs::CFile file = platform::fs::OpenForRead(path.Path());
    FUZZ_CHECK(file != nullptr);

    CRiffWave wave;
    if (ReadRiffWave(file.get(), &wave)) {
        FUZZ_CHECK(wave.m_format.size() >= 18 && wave.m_format.size() <= MAX_FORMAT_CHUNK);
        FUZZ_CHECK(static_cast<uint64_t>(wave.m_dataOffset) + wave.m_dataSize <= size);
        MixWaveData(data, wave);
    }

    uint32_t walked = SkipId3Tag(file.get());
    FUZZ_CHECK(walked == 0 || (size >= 10 && data[0] == 'I' && data[1] == 'D' && data[2] == '3'));
    uint64_t afterTag = walked == 0 ? 0 : static_cast<uint64_t>(walked) + 10;
    uint64_t audioEnd = Mp3AudioEnd(file.get(), afterTag);
    FUZZ_CHECK(audioEnd <= size && audioEnd >= std::min<uint64_t>(afterTag, size));
    CMpegHeader header = ReadMpegHeader(file.get());
    if (header.m_synced && header.m_supported) {
        FUZZ_CHECK(header.m_stream.m_sampleRate >= 16000 && header.m_stream.m_sampleRate <= 48000);
        FUZZ_CHECK(header.m_stream.m_channels == 1 || header.m_stream.m_channels == 2);
        (void)MakeMp3Format(header.m_stream);
    }
    if (size >= 4) (void)ParseMpegHeader(data);

    auto decoder = platform::mp3::CDecoder::Open(platform::sound::OUTPUT_FORMAT);
    FUZZ_CHECK(decoder != nullptr);
    uint64_t restart = static_cast<uint64_t>(walked) + 12;
    if (restart < audioEnd) decoder->Feed(data + restart, audioEnd - restart);
    std::vector<uint8_t> out(4 * 4608);
    for (int reads = 0; reads < 64; ++reads) {
        bool needMore = false;
        size_t got = decoder->Read(out.data(), out.size(), &needMore);
        FUZZ_CHECK(got <= out.size() && got % 4 == 0);
        if (needMore) break;
    }
    return 0;
}
