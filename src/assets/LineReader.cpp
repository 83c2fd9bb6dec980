/*
 * Reads 8-bit text lines from a FILE through one growable buffer and hands out views cut to a
 * CLineLimit. The buffer is charged to a memory budget sized from the bytes left in the file.
 * ReadLine asks FindLineEnd for an LF only as far as the limit needs. FindLineEnd calls Fill,
 * which moves unread bytes to the front, grows the buffer at least twofold when needed and reads
 * until enough bytes are in. m_scanned stays relative to m_pos across calls, so bytes already
 * searched are not searched again after a refill or a cut. Once a charge is refused m_exhausted
 * stays set and ReadLine returns false from then on.
 */
#include "assets/LineReader.h"

#include "platform/base/encoding.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace assets {

namespace {

// 256 KiB: the first buffer size and the least amount FindLineEnd asks Fill for beyond what it
// already holds.
constexpr int64_t READ_CHUNK = int64_t{256} << 10;

// Clamps at INT64_MAX instead of wrapping; every caller here passes a non-negative b, so an
// unlimited count plus anything stays INT64_MAX.
int64_t SaturatingAdd(int64_t a, int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }

// Bytes from the current position to the end, with the position restored afterwards; 0 when the
// position cannot be told or moved, which leaves the budget at its floor.
int64_t FileSize(std::FILE* file) {
    off_t here = ftello(file);
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return 0;
    off_t size = ftello(file);
    fseeko(file, here, SEEK_SET);
    return size > here ? static_cast<int64_t>(size - here) : 0;
}

// Bytes of `text` that fit the limit (all of it when it fits).
int64_t KeptBytes(const char* text, int64_t length, CLineLimit limit) {
    if (length <= limit.m_count) return length;  // never more characters than bytes
    if (!limit.m_inCharacters) return limit.m_count;
    int64_t bytes = 0;
    // A lead byte counts as one character together with the byte after it; a lead byte that is the
    // last byte counts alone. Example: a limit of 2 characters over "A", a two-byte character,
    // then "B" keeps 1 + 2 = 3 bytes.
    for (int64_t characters = 0; characters < limit.m_count && bytes < length; ++characters)
        bytes += (platform::encoding::IsCp932LeadByte(static_cast<unsigned char>(text[bytes])) && bytes + 1 < length) ? 2 : 1;
    return bytes;
}

}  // namespace

CLineLimit LimitPer128Bytes(int64_t count) {
    // Example: count 3 gives a limit of 383 bytes; counts whose product would overflow are treated
    // like non-positive ones.
    if (count < 1 || count > INT64_MAX / 128) return UNLIMITED_LINE;
    return LimitInBytes(count * 128 - 1);
}

CLineReader::CLineReader(std::FILE* file) : m_file(file), m_buffer(static_cast<size_t>(READ_CHUNK)) {
    int64_t size = FileSize(file);
    // Example: a 1000-byte file gives 128 MiB - 2 MiB + 64000 bytes; a size large enough to
    // overflow the product saturates instead.
    m_budget = SaturatingAdd(READ_BUDGET_FLOOR - READ_FIXED_RESERVE,
                             size > INT64_MAX / READ_BUDGET_PER_FILE_BYTE ? INT64_MAX
                                                                          : size * READ_BUDGET_PER_FILE_BYTE);
    Charge(BufferCharge(READ_CHUNK));  // always affordable: the floor is far above it
}

int64_t CLineReader::BufferCharge(int64_t size) { return 2 * HeapBytes(size); }

bool CLineReader::Charge(int64_t bytes) {
    // A negative charge counts as zero. Refusal is sticky: after one, every later charge fails,
    // even one of zero bytes.
    if (bytes < 0) bytes = 0;
    if (m_exhausted || bytes > m_budget) {
        m_exhausted = true;
        return false;
    }
    m_budget -= bytes;
    return true;
}

void CLineReader::Release(int64_t bytes) {
    if (bytes > 0) m_budget = SaturatingAdd(m_budget, bytes);
}

bool CLineReader::Fill(int64_t count) {
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, static_cast<size_t>(m_end - m_pos));
        m_end -= m_pos;
        m_pos = 0;
    }
    const int64_t oldSize = static_cast<int64_t>(m_buffer.size());
    if (oldSize < count) {
        // The old and the new buffer live side by side while the data moves.
        const int64_t newSize = std::max(count, oldSize * 2);
        // The new buffer is charged before the old one is released, since both are held during the
        // copy.
        if (!Charge(BufferCharge(newSize))) return false;
        std::vector<char> larger(static_cast<size_t>(newSize));
        std::memcpy(larger.data(), m_buffer.data(), static_cast<size_t>(m_end));
        m_buffer.swap(larger);
        // Frees the old storage at once, so the release below matches memory that is really gone.
        larger = std::vector<char>();
        Release(BufferCharge(oldSize));
    }
    // fread may return fewer bytes than asked; only a zero-byte read marks the end of the file.
    while (m_end < count && !m_atEof) {
        size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - static_cast<size_t>(m_end), m_file);
        if (got == 0) m_atEof = true;
        m_end += static_cast<int64_t>(got);
    }
    return true;
}

int64_t CLineReader::FindLineEnd(int64_t horizon) {
    for (;;) {
        int64_t available = m_end - m_pos;
        int64_t searchable = std::min(available, horizon);
        if (m_scanned < searchable) {
            const char* from = m_buffer.data() + m_pos + m_scanned;
            const void* lf = std::memchr(from, '\n', static_cast<size_t>(searchable - m_scanned));
            if (lf != nullptr) return static_cast<const char*>(lf) - (m_buffer.data() + m_pos);
            m_scanned = searchable;
        }
        // Stops once the horizon is in view or the file has ended; a Fill refused by the budget
        // also ends the search with -1, and ReadLine then sees m_exhausted.
        if (available >= horizon || m_atEof) return -1;
        if (!Fill(SaturatingAdd(available, READ_CHUNK))) return -1;
    }
}

bool CLineReader::ReadLine(std::string_view& line, CLineLimit limit) {
    assert(limit.m_count >= 1);
    if (m_exhausted) return false;
    // Enough of the line to tell whether it passes the limit: the kept bytes
    // (two per character at most), then a CR and the LF.
    int64_t keptMax = limit.m_inCharacters ? SaturatingAdd(limit.m_count, limit.m_count) : limit.m_count;
    // Example: KEY_LINE_LIMIT (1023 characters) gives keptMax 2046 and a horizon of 2048 bytes; a
    // 383-byte limit gives 385.
    int64_t horizon = SaturatingAdd(keptMax, 2);
    int64_t lineEnd = FindLineEnd(horizon);
    if (m_exhausted) return false;
    int64_t available = m_end - m_pos;
    // No bytes left and no LF: the end of the input.
    if (lineEnd < 0 && available == 0) return false;

    const char* start = m_buffer.data() + m_pos;
    bool whole = lineEnd >= 0 || available < horizon;  // its end (LF or end of file) is in view
    int64_t length = lineEnd >= 0 ? lineEnd : std::min(available, horizon);
    // The CR is dropped only when the line end is in view; a CR at a cut point stays in the
    // remainder.
    if (whole && length > 0 && start[length - 1] == '\r') length -= 1;
    int64_t kept = KeptBytes(start, length, limit);

    line = std::string_view(start, static_cast<size_t>(kept));
    // Consumes the line and its LF; a line that ends within the horizon but is longer than the
    // limit is cut like any other.
    if (whole && kept == length) {
        m_pos += lineEnd >= 0 ? lineEnd + 1 : available;
        m_scanned = 0;
    } else {
        // Cut: the remainder stays in the buffer as the next line.
        m_pos += kept;
        // Example: a 2100-byte ASCII line under 1023 characters has no LF within 2048 bytes, so
        // 1023 bytes are kept, m_pos moves by 1023 and m_scanned drops from 2048 to 1025.
        m_scanned = std::max<int64_t>(0, m_scanned - kept);
    }
    return true;
}

}  // namespace assets
