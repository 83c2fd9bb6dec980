/*
 * Stores fixed-size records in one contiguous block that grows in whole steps of 100 through
 * MakeRoom and GrowTo. Every growth reallocates the block, so a pointer from At, Get or
 * AppendSpace taken before an append may no longer point into it.
 */
#include "core/CArray.h"

#include <cassert>

namespace {
constexpr int64_t GROWTH_STEP = 100;
}

CArray::CArray(int64_t recordSize)
    : m_data(new uint8_t[GROWTH_STEP * recordSize]),
      m_scratch(new uint8_t[recordSize]),
      m_capacity(GROWTH_STEP),
      m_count(0),
      m_recordSize(recordSize) {}

CArray::~CArray() {
    delete[] m_data;
    delete[] m_scratch;
}

CArray* CArray::Create(int64_t recordSize) {
    assert(recordSize > 0);
    return new CArray(recordSize);
}

void CArray::Destroy() { delete this; }

void CArray::GrowTo(int64_t capacity, int64_t overwritten) {
    // Not zero-filled as a whole: a large bulk append would write its records
    // twice (zeros, then the values), which costs as much as the copy itself.
    uint8_t* data = new uint8_t[capacity * m_recordSize];
    // Slots m_count to skipEnd - 1 are about to be filled by the caller, so they are neither
    // copied nor zeroed; old slots past them keep their bytes.
    const int64_t skipEnd = m_count + overwritten;
    std::memcpy(data, m_data, m_count * m_recordSize);
    if (skipEnd < m_capacity) std::memcpy(data + skipEnd * m_recordSize, m_data + skipEnd * m_recordSize, (m_capacity - skipEnd) * m_recordSize);
    // Only slots past both the old capacity and the skipped range are zeroed: with count 90,
    // capacity 100 and overwritten 50, a block of 200 gets slots 140 to 199 zeroed.
    const int64_t zeroFrom = skipEnd > m_capacity ? skipEnd : m_capacity;
    std::memset(data + zeroFrom * m_recordSize, 0, (capacity - zeroFrom) * m_recordSize);
    delete[] m_data;
    m_data = data;
    m_capacity = capacity;
}

bool CArray::Append(const void* src) {
    // Growing at m_capacity - 1 keeps one slot free, so At(m_count) stays inside the block.
    if (m_count >= m_capacity - 1) GrowTo(m_capacity + GROWTH_STEP);
    if (src != nullptr) std::memcpy(m_data + m_count * m_recordSize, src, m_recordSize);
    m_count += 1;
    return true;
}

void CArray::MakeRoom(int64_t count, int64_t overwritten) {
    assert(count >= 0);
    if (m_count + count <= m_capacity - 1) return;
    // Keep the capacity a whole number of growth steps, one slot spare.
    int64_t needed = m_count + count + 1;
    GrowTo((needed + GROWTH_STEP - 1) / GROWTH_STEP * GROWTH_STEP, overwritten);
}

void CArray::Reserve(int64_t count) { MakeRoom(count, 0); }

uint8_t* CArray::AppendSpace(int64_t count) {
    MakeRoom(count, count);
    if (count == 0) return nullptr;
    uint8_t* first = m_data + m_count * m_recordSize;
    m_count += count;
    return first;
}

bool CArray::AppendRange(const void* src, int64_t count) {
    const bool copies = src != nullptr && count > 0;
    // Slots are left unwritten only when src will fill them; with null src the new records keep
    // their bytes, which are zero when they came from this growth.
    MakeRoom(count, copies ? count : 0);
    if (copies) std::memcpy(m_data + m_count * m_recordSize, src, count * m_recordSize);
    m_count += count;
    return true;
}

uint8_t* CArray::At(int64_t i) const {
    if (m_count < 1 || i < 0 || i > m_count) return nullptr;
    return m_data + i * m_recordSize;
}
