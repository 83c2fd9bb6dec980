// platform::gdi::CBitmap: a 32-bit CPU bitmap, the counterpart of a DIB section.
//
// Every pixel is one 32-bit word 0xAARRGGBB, which is the byte order B, G, R, A
// in memory. Rows are stored top-down, or bottom-up when the owner asks for it
// (the main window's off-screen bitmap is bottom-up, like a classic DIB);
// all drawing routines take (x, y) with y growing downwards and respect the
// row order, so only code that walks the raw pixels needs to care.
//
// A bitmap belongs to one thread at a time; nothing here locks.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

namespace platform::gdi {

// A colour from the settings' four A, R, G, B integers: only the low byte
// of each is used, so a setting of 300 means 44.
constexpr std::uint32_t ColorFromArgb(std::int32_t a, std::int32_t r, std::int32_t g, std::int32_t b) {
    return (static_cast<std::uint32_t>(a & 0xFF) << 24) | (static_cast<std::uint32_t>(r & 0xFF) << 16) |
           (static_cast<std::uint32_t>(g & 0xFF) << 8) | static_cast<std::uint32_t>(b & 0xFF);
}
constexpr std::uint32_t AlphaOf(std::uint32_t color) { return color >> 24; }
constexpr std::uint32_t RedOf(std::uint32_t color) { return (color >> 16) & 0xFF; }
constexpr std::uint32_t GreenOf(std::uint32_t color) { return (color >> 8) & 0xFF; }
constexpr std::uint32_t BlueOf(std::uint32_t color) { return color & 0xFF; }
constexpr std::uint32_t WithAlpha(std::uint32_t color, std::uint32_t alpha) {
    return (color & 0x00FFFFFFu) | ((alpha & 0xFF) << 24);
}

struct CRect {
    std::int32_t m_x, m_y, m_width, m_height;
    bool Contains(std::int32_t x, std::int32_t y) const {
        return x >= m_x && y >= m_y && x < m_x + m_width && y < m_y + m_height;
    }
    bool operator==(const CRect&) const = default;
};

class CBitmap {
public:
    enum class RowOrder { TopDown, BottomUp };

    CBitmap() = default;
    // A bitmap of width x height pixels, all 0 (transparent black). Negative
    // sizes give an empty bitmap.
    CBitmap(std::int32_t width, std::int32_t height, RowOrder order = RowOrder::TopDown)
        : m_width(width > 0 && height > 0 ? width : 0), m_height(width > 0 && height > 0 ? height : 0), m_order(order),
          m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0u) {}

    bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }
    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    RowOrder Order() const { return m_order; }
    CRect Bounds() const { return CRect{0, 0, m_width, m_height}; }

    // Row y counted from the top, whatever the storage order.
    std::uint32_t* Row(std::int32_t y) {
        assert(y >= 0 && y < m_height);
        return m_pixels.data() + static_cast<std::size_t>(StoredRow(y)) * static_cast<std::size_t>(m_width);
    }
    const std::uint32_t* Row(std::int32_t y) const {
        assert(y >= 0 && y < m_height);
        return m_pixels.data() + static_cast<std::size_t>(StoredRow(y)) * static_cast<std::size_t>(m_width);
    }
    std::uint32_t Pixel(std::int32_t x, std::int32_t y) const {
        assert(x >= 0 && x < m_width);
        return Row(y)[x];
    }
    void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t color) {
        assert(x >= 0 && x < m_width);
        Row(y)[x] = color;
    }

    // The raw storage, in storage order (the first stored row is the bottom
    // row of a bottom-up bitmap).
    std::uint32_t* Bits() { return m_pixels.data(); }
    const std::uint32_t* Bits() const { return m_pixels.data(); }

private:
    std::int32_t StoredRow(std::int32_t y) const { return m_order == RowOrder::TopDown ? y : m_height - 1 - y; }

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    RowOrder m_order = RowOrder::TopDown;
    std::vector<std::uint32_t> m_pixels;
};

}  // namespace platform::gdi
