/*
 * Decodes image bytes or files with stb_image into top-down 0xAARRGGBB CBitmaps. Both entry points
 * read the header first to reject bad or oversized images before stb allocates pixels, then decode
 * with four channels forced, check the size again and convert through ToBitmap. Every failure
 * returns an empty bitmap.
 */
#include "platform/gdi/image.h"

#include "platform/base/fs.h"

#include <stb_image.h>

#include <climits>
#include <memory>

namespace platform::image {

namespace {

// Lets unique_ptr release stb's pixel buffer with stbi_image_free on every return path.
struct CStbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

bool IsAcceptableSize(int width, int height) {
    return width > 0 && height > 0 && width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE;
}

// stb hands out R, G, B, A bytes per pixel; bitmaps hold 0xAARRGGBB words.
gdi::CBitmap ToBitmap(const stbi_uc* rgba, int width, int height) {
    gdi::CBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = bitmap.Row(y);
        // Each source row is width * 4 bytes, since decoding always asks for four channels.
        const stbi_uc* source = rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        for (int x = 0; x < width; ++x, source += 4)
            row[x] = gdi::ColorFromArgb(source[3], source[0], source[1], source[2]);
    }
    return bitmap;
}

}  // namespace

gdi::CBitmap DecodeImage(const std::uint8_t* bytes, std::size_t size) {
    // stb takes the length as an int, so larger buffers are refused rather than truncated.
    if (bytes == nullptr || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return gdi::CBitmap();
    int length = static_cast<int>(size), width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels) || !IsAcceptableSize(width, height))
        return gdi::CBitmap();
    // Asking for 4 channels makes stb expand every format to R, G, B, A; channels still reports
    // the file's own count.
    std::unique_ptr<stbi_uc, CStbFree> pixels(stbi_load_from_memory(bytes, length, &width, &height, &channels, 4));
    if (!pixels || !IsAcceptableSize(width, height)) return gdi::CBitmap();
    return ToBitmap(pixels.get(), width, height);
}

gdi::CBitmap LoadImageFile(std::u16string_view path) {
    fs::CFile file = fs::OpenForRead(path);
    if (!file) return gdi::CBitmap();
    // stb reads the header first and leaves the file where it was.
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_file(file.get(), &width, &height, &channels) || !IsAcceptableSize(width, height))
        return gdi::CBitmap();
    std::unique_ptr<stbi_uc, CStbFree> pixels(stbi_load_from_file(file.get(), &width, &height, &channels, 4));
    if (!pixels || !IsAcceptableSize(width, height)) return gdi::CBitmap();
    return ToBitmap(pixels.get(), width, height);
}

}  // namespace platform::image
