// Fuzz target: the sound file rules on arbitrary bytes, as a WAV and as an
// MP3 file: the RIFF walk, the ID3v2 tag walk and the first MPEG frame
// header, then the MP3 decoder on the audio after the tag. Whatever is found
// must lie inside the file, and the decoder's output must fit what was asked.
#include "FuzzFile.h"
#include "audio/SoundFileFormats.h"
#include "platform/fs.h"
#include "platform/mp3.h"

#include <vector>

using namespace audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFuzzFile path(data, size);
    platform::fs::CFile file = platform::fs::OpenForRead(path.Path());
    FUZZ_CHECK(file != nullptr);

    CRiffWave wave;
    if (ReadRiffWave(file.get(), &wave)) {
        FUZZ_CHECK(wave.m_format.size() >= 18 && wave.m_format.size() <= MAX_FORMAT_CHUNK);
        FUZZ_CHECK(static_cast<uint64_t>(wave.m_dataOffset) + wave.m_dataSize <= size);
        (void)PcmFormatOf(wave.m_format);
    }

    uint32_t walked = SkipId3Tag(file.get());
    FUZZ_CHECK(walked == 0 || (size >= 10 && data[0] == 'I' && data[1] == 'D' && data[2] == '3'));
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
    if (restart < size) decoder->Feed(data + restart, size - restart);
    std::vector<uint8_t> out(4 * 4608);
    for (int reads = 0; reads < 64; ++reads) {
        bool needMore = false;
        size_t got = decoder->Read(out.data(), out.size(), &needMore);
        FUZZ_CHECK(got <= out.size() && got % 4 == 0);
        if (needMore) break;
    }
    return 0;
}
