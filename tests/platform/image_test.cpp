/*
 * Checks PNG decoding into bitmaps. A small PNG is built in memory with stb_image_write, decoded
 * and compared pixel by pixel, and written to a temporary file to test file loading. It is then
 * truncated, replaced or given an impossible size to check that each failure gives an empty
 * bitmap.
 */
#include "platform/gdi/image.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> png;
    // stb calls this writer once per piece of encoded output; the context is the png vector, so
    // the pieces are appended in order.
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::uint8_t*>(data);
        static_cast<std::vector<std::uint8_t>*>(context)->insert(static_cast<std::vector<std::uint8_t>*>(context)->end(), bytes, bytes + size);
    };
    // 4 components per pixel with a row stride of width × 4 bytes, matching the tightly packed
    // RGBA input.
    stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4);
    return png;
}

// A 2 x 2 picture: red, green / blue, half-transparent white.
std::vector<std::uint8_t> SamplePng() {
    return EncodePng(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128});
}

}  // namespace

TEST(Image, DecodesPixelsTopDownAsArgb) {
    std::vector<std::uint8_t> png = SamplePng();
    platform::gdi::CBitmap bitmap = platform::image::DecodeImage(png.data(), png.size());
    ASSERT_EQ(bitmap.Width(), 2);
    ASSERT_EQ(bitmap.Height(), 2);
    // Pixel returns 0xAARRGGBB, so opaque red is 0xFFFF0000 and the last pixel's alpha of 128
    // shows as 0x80. Row 0 is the first row encoded.
    EXPECT_EQ(bitmap.Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(bitmap.Pixel(1, 0), 0xFF00FF00u);
    EXPECT_EQ(bitmap.Pixel(0, 1), 0xFF0000FFu);
    EXPECT_EQ(bitmap.Pixel(1, 1), 0x80FFFFFFu);
}

TEST(Image, LoadsFilesAndGivesAnEmptyBitmapForMissingOnes) {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "qr_image_test.png";
    std::vector<std::uint8_t> png = SamplePng();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    EXPECT_EQ(platform::image::LoadImageFile(path.u16string()).Width(), 2);
    std::filesystem::remove(path);
    EXPECT_TRUE(platform::image::LoadImageFile(path.u16string()).IsEmpty());
    EXPECT_TRUE(platform::image::LoadImageFile(std::filesystem::temp_directory_path().u16string()).IsEmpty());
}

TEST(Image, BrokenDataGivesAnEmptyBitmap) {
    std::vector<std::uint8_t> png = SamplePng();
    std::vector<std::uint8_t> truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    std::vector<std::uint8_t> junk(300);
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // A valid header that claims 1,000,000 x 1,000,000 pixels.
    std::vector<std::uint8_t> huge = png;
    // PNG stores width and height as big-endian 32-bit values at byte offsets 16 and 20, in the
    // IHDR chunk; both are overwritten here.
    const std::uint8_t side[4] = {0x00, 0x0F, 0x42, 0x40};
    std::copy(side, side + 4, huge.begin() + 16);
    std::copy(side, side + 4, huge.begin() + 20);
    for (const auto& bytes : {truncated, junk, huge, std::vector<std::uint8_t>{}})
        EXPECT_TRUE(platform::image::DecodeImage(bytes.data(), bytes.size()).IsEmpty());
    EXPECT_TRUE(platform::image::DecodeImage(nullptr, 10).IsEmpty());
}
