/*
 * Opens a RIFF WAVE file, keeps its format chunk and data bounds, and creates a ring of two halves
 * of whole sample blocks. Rewind returns to the first data byte for each pass; Produce reads whole
 * blocks up to the end of the pass.
 */
#include "audio/CWavPlayer.h"

#include "audio/SoundFileFormats.h"

#include <algorithm>
#include <cstring>

using namespace audio;

CWavPlayer::~CWavPlayer() { Close(); }

bool CWavPlayer::Open(platform::sound::CDevice& device, std::u16string_view path) {
    platform::fs::CFile file = platform::fs::OpenForRead(path);
    if (!file) return false;
    CRiffWave wave;
    if (!ReadRiffWave(file.get(), &wave)) return false;
    platform::sound::CPcmFormat format = PcmFormatOf(wave.m_format);
    if (!platform::sound::IsPlayableFormat(format)) return false;
    // One second of whole sample blocks.
    std::uint32_t half = format.m_avgBytesPerSec / 2 / format.m_blockAlign * format.m_blockAlign;
    std::unique_ptr<platform::sound::CBuffer> buffer = device.CreateBuffer(format, 2 * half);
    if (!buffer) return false;
    // Members change only after every check passes, so a failed Open keeps nothing.
    m_file = std::move(file);
    m_buffer = std::move(buffer);
    m_format = std::move(wave.m_format);
    m_dataSize = wave.m_dataSize / format.m_blockAlign * format.m_blockAlign;  // whole blocks, so passes stay aligned
    m_restartOffset = wave.m_dataOffset;
    return Rewind();
}

bool CWavPlayer::Rewind() {
    m_bytesRead = 0;
    return std::fseek(m_file.get(), static_cast<long>(m_restartOffset), SEEK_SET) == 0;
}

std::uint32_t CWavPlayer::Produce(std::uint8_t* dest, std::uint32_t bytes) {
    const std::uint32_t block = m_buffer->Format().m_blockAlign;
    // The request is cut to the rest of the pass, then rounded down to whole blocks: a request of
    // 1000 with 10 bytes left and 4-byte blocks reads 8. At the end of the pass it reads nothing
    // and returns 0.
    std::uint32_t want = std::min(bytes, m_dataSize - m_bytesRead) / block * block;
    std::uint32_t got = want == 0 ? 0 : static_cast<std::uint32_t>(std::fread(dest, 1, want, m_file.get()));
    got -= got % block;  // a file that ends inside a block: the part is not played
    m_bytesRead += got;
    return got;
}
