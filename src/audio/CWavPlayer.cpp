#include "audio/CWavPlayer.h"

#include "audio/SoundFileFormats.h"

#include <algorithm>
#include <cstring>

using namespace audio;

namespace {
// A sound of a few samples that loops would end its pass thousands of times
// in one refill; the listener hears of a bounded number of them.
constexpr int MAX_NOTIFIED_PASSES_PER_FILL = 16;
}  // namespace

CWavPlayer::~CWavPlayer() { Close(); }

bool CWavPlayer::Open(platform::sound::CDevice& device, std::u16string_view path) {
    platform::fs::CFile file = platform::fs::OpenForRead(path);
    if (!file) return false;
    CRiffWave wave;
    if (!ReadRiffWave(file.get(), &wave)) return false;
    platform::sound::CPcmFormat format = PcmFormatOf(wave.m_format);
    if (!platform::sound::IsPlayableFormat(format)) return false;
    // One second, as two halves of whole sample blocks.
    std::uint32_t half = format.m_avgBytesPerSec / 2 / format.m_blockAlign * format.m_blockAlign;
    std::unique_ptr<platform::sound::CBuffer> buffer = device.CreateBuffer(format, 2 * half);
    if (!buffer) return false;
    m_file = std::move(file);
    m_buffer = std::move(buffer);
    m_format = std::move(wave.m_format);
    m_dataSize = wave.m_dataSize / format.m_blockAlign * format.m_blockAlign;  // whole blocks, so passes stay aligned
    m_restartOffset = wave.m_dataOffset;
    m_half = half;
    return Rewind();
}

bool CWavPlayer::Rewind() {
    m_bytesRead = 0;
    return std::fseek(m_file.get(), static_cast<long>(m_restartOffset), SEEK_SET) == 0;
}

bool CWavPlayer::FillHalf(std::uint32_t offset, std::uint32_t* end) {
    platform::sound::CLockedRegion region;
    if (!m_buffer->Lock(offset, m_half, &region)) return false;
    std::uint8_t* dest = region.m_first;  // a half never wraps
    std::uint32_t filled = 0;
    bool finished = false;
    int passes = 0;
    while (filled < m_half) {
        std::uint32_t want = std::min(m_half - filled, m_dataSize - m_bytesRead);
        std::uint32_t got = want == 0 ? 0 : static_cast<std::uint32_t>(std::fread(dest + filled, 1, want, m_file.get()));
        filled += got;
        m_bytesRead += got;
        m_passBytes += got;
        if (m_bytesRead < m_dataSize && got == want) continue;  // the half is full
        // The end of the data, or of what the file really holds.
        m_bytesRead = 0;
        if (++passes <= MAX_NOTIFIED_PASSES_PER_FILL) NotifyEnd();
        bool loops = m_loop.load() == 1 && m_passBytes > 0;
        m_passBytes = 0;
        if (loops && Rewind()) continue;
        finished = true;
        break;
    }
    std::memset(dest + filled, m_buffer->Format().m_bitsPerSample == 8 ? 0x80 : 0, m_half - filled);
    m_buffer->Unlock();
    *end = offset + filled;
    return finished;
}

void CWavPlayer::Start() {
    std::uint32_t end = 0;
    bool finished = FillHalf(0, &end);
    m_secondHalfNext = true;
    m_buffer->SetPosition(0);
    m_buffer->Play(true);
    MarkPlaying();
    if (finished) FinishPass(end);
}

void CWavPlayer::Refill() {
    std::uint32_t cursor = m_buffer->GetPosition();
    std::uint32_t offset;
    if (m_secondHalfNext) {
        if (cursor > m_half) return;  // still playing the second half
        offset = m_half;
    } else {
        if (cursor <= m_half) return;  // still playing the first half
        offset = 0;
    }
    std::uint32_t end = 0;
    bool finished = FillHalf(offset, &end);
    m_secondHalfNext = !m_secondHalfNext;
    if (finished) FinishPass(end);
}
