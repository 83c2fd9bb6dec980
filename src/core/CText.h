// CText: the fixed wide text that names, identifiers and paths use inside
// records: 1024 UTF-16 code units, at most 1023 of them text, always
// zero-terminated. Copies are cut to fit; the record stays plain (zero bytes
// are an empty text), so records holding texts can be zero-filled.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t TEXT_CAPACITY = 1024;

struct CText {
    char16_t m_units[TEXT_CAPACITY];

    // Copies text, cut to TEXT_CAPACITY - 1 units.
    void Assign(std::u16string_view text) {
        std::size_t length = std::min(text.size(), TEXT_CAPACITY - 1);
        std::char_traits<char16_t>::copy(m_units, text.data(), length);
        std::fill(m_units + length, m_units + TEXT_CAPACITY, u'\0');
    }
    void Clear() { std::fill(m_units, m_units + TEXT_CAPACITY, u'\0'); }

    std::u16string_view View() const {
        const char16_t* end = std::find(m_units, m_units + TEXT_CAPACITY, u'\0');
        return std::u16string_view(m_units, static_cast<std::size_t>(end - m_units));
    }
    bool IsEmpty() const { return m_units[0] == u'\0'; }
    // Exact, case-sensitive comparison of whole texts.
    bool Equals(std::u16string_view text) const { return View() == text; }
    bool Equals(const CText& other) const { return View() == other.View(); }
};
