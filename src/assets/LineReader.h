// CLineReader: the line source shared by the .mdl, .ani and .cdr readers.
//
// The three formats are 8-bit text read line by line; LF and CR LF both end a
// line. Every kind of line has a length limit (CLineLimit) that the formats
// carry from the fixed line buffers they were designed with: a longer line is
// cut at its limit and the remainder is delivered as the next line, where the
// block readers normally skip it as an unknown key. The limit is applied to a
// view of the line, never used to size memory, so lines of any length are read
// with a buffer that only grows to the longest line actually present.
//
// Memory budget. Counts written in a file (tuples, weight rows, children) must
// never turn a small file into a huge allocation, and the record types are much
// larger than the text that creates them. So a read holds at most
// READ_BUDGET_FLOOR bytes plus READ_BUDGET_PER_FILE_BYTE bytes for every byte
// of the file of heap memory at any moment. The readers Charge() what they are
// about to allocate (as the heap really takes it, see RecordBudget.h) and
// Release() what they free; a charge over the budget is refused and from then
// on the input reads as ended, so the file is handled exactly as if it were
// cut off at that point (the open blocks add nothing). The line buffer is
// charged too, twice over: a number too odd for the fast conversion is copied
// once while it is read, and a token is never longer than its line.
// READ_FIXED_RESERVE is kept back for what is not charged one by one: the open
// file, the decoding of one name (at most the longest name line, 44799
// characters) and the one record that may be made before its charge is
// refused. Well-formed files stay far below the budget.
//
// One reader per open file, used by one thread. The file stays owned by the
// caller and must outlive the reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace assets {

constexpr int64_t READ_BUDGET_FLOOR = int64_t{128} << 20;
constexpr int64_t READ_BUDGET_PER_FILE_BYTE = 64;
constexpr int64_t READ_FIXED_RESERVE = int64_t{2} << 20;

// The heap memory one allocation of `bytes` occupies, as budgets count it:
// the allocator's header and alignment, and for large blocks (which the
// allocator may map page by page) the rounding to whole pages.
constexpr int64_t HeapBytes(int64_t bytes) {
    constexpr int64_t LARGE_BLOCK = int64_t{64} << 10;
    constexpr int64_t PAGE = 4096;
    if (bytes < LARGE_BLOCK) return std::max<int64_t>(32, (bytes + 8 + 15) / 16 * 16);
    return (bytes + 16 + PAGE - 1) / PAGE * PAGE;
}

// How much of a line is kept: a number of bytes, or of characters of the
// files' code page (CP932, where a lead byte and its trail byte make one
// character). UNLIMITED_LINE keeps lines whole.
struct CLineLimit {
    int64_t m_count;
    bool m_inCharacters;
};
constexpr CLineLimit LimitInBytes(int64_t count) { return CLineLimit{count, false}; }
constexpr CLineLimit LimitInCharacters(int64_t count) { return CLineLimit{count, true}; }
constexpr CLineLimit UNLIMITED_LINE = CLineLimit{INT64_MAX, false};
// Key lines and every line without a limit of its own: 1023 characters.
constexpr CLineLimit KEY_LINE_LIMIT = LimitInCharacters(1023);

// The limit of a value line sized as "count x 128 - 1 bytes" (float arrays,
// index and weights lines); whole lines when the count is not positive.
CLineLimit LimitPer128Bytes(int64_t count);

class CLineReader {
public:
    explicit CLineReader(std::FILE* file);
    CLineReader(const CLineReader&) = delete;
    CLineReader& operator=(const CLineReader&) = delete;

    // The next line without its line end, cut to `limit`. The view stays valid
    // until the next call. False at the end of the input (or of the budget).
    bool ReadLine(std::string_view& line, CLineLimit limit = KEY_LINE_LIMIT);

    // Reserves `bytes` of the read's memory budget. False when that would pass
    // the budget; the input then reads as ended.
    bool Charge(int64_t bytes);
    // Gives back `bytes` charged earlier whose memory has been freed.
    void Release(int64_t bytes);

private:
    // Makes at least `count` bytes from m_pos available unless the file ends
    // first; false (and the input reads as ended) when the budget cannot pay
    // for a larger buffer.
    bool Fill(int64_t count);
    static int64_t BufferCharge(int64_t size);
    // The length of the line at m_pos up to (not including) its LF, looking no
    // further than `horizon` bytes; -1 when no LF lies within the horizon.
    int64_t FindLineEnd(int64_t horizon);

    std::FILE* m_file;
    std::vector<char> m_buffer;
    int64_t m_pos = 0;  // start of the next line in m_buffer
    int64_t m_end = 0;  // bytes of m_buffer holding file data
    int64_t m_scanned = 0;  // bytes after m_pos already known to hold no LF
    bool m_atEof = false;
    bool m_exhausted = false;
    int64_t m_budget = 0;
};

}  // namespace assets
