// quellaret-icon PICTURE OUTDIR SIZE...: makes the game's menu icon from a
// picture of Mabu that quellaret-view rendered (the build does both). The
// flat background (the colour of the picture's corner, reached from the
// border) becomes transparent; the head, the top of the character, is cut
// out as a square and scaled, with its transparency, to each SIZE, written as
// OUTDIR/<SIZE>x<SIZE>/apps/quellaret.png (the hicolor theme's layout).
// Exit status 1 when the picture cannot be read, shows nothing, or an icon
// cannot be written; 2 for a wrong command line.
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int CHANNEL_TOLERANCE = 8;   // the renderer's flat background, give or take dithering
constexpr float HEAD_WIDTHS = 1.5f;    // the square's side, in widths of the character
constexpr float TOP_MARGIN = 0.03f;    // room above the sprout, in sides

struct CPicture {
    int m_width = 0, m_height = 0;
    std::vector<unsigned char> m_rgba;
    unsigned char* At(int x, int y) { return &m_rgba[(static_cast<size_t>(y) * m_width + x) * 4]; }
};

bool IsBackground(const unsigned char* pixel, const unsigned char* background) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(pixel[c] - background[c]) > CHANNEL_TOLERANCE) return false;
    return true;
}

// Clears the alpha of the background reached from the border, so that grey
// inside the character stays.
void ClearBackground(CPicture& picture) {
    unsigned char background[4];
    std::copy_n(picture.At(0, 0), 4, background);
    std::vector<std::pair<int, int>> open;
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= picture.m_width || y >= picture.m_height) return;
        unsigned char* pixel = picture.At(x, y);
        if (pixel[3] == 0 || !IsBackground(pixel, background)) return;
        pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
        open.emplace_back(x, y);
    };
    for (int x = 0; x < picture.m_width; ++x) visit(x, 0), visit(x, picture.m_height - 1);
    for (int y = 0; y < picture.m_height; ++y) visit(0, y), visit(picture.m_width - 1, y);
    while (!open.empty()) {
        auto [x, y] = open.back();
        open.pop_back();
        visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
    }
}

// The square around the head: as wide as the character and a half, from
// just above its top. Parts outside the picture stay transparent.
bool CutHead(CPicture& picture, CPicture* head) {
    int left = picture.m_width, right = -1, top = picture.m_height, bottom = -1;
    for (int y = 0; y < picture.m_height; ++y)
        for (int x = 0; x < picture.m_width; ++x)
            if (picture.At(x, y)[3] != 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0) return false;
    int side = std::min(static_cast<int>((right - left + 1) * HEAD_WIDTHS), bottom - top + 1);
    int x0 = (left + right + 1) / 2 - side / 2, y0 = top - static_cast<int>(side * TOP_MARGIN);
    head->m_width = head->m_height = side;
    head->m_rgba.assign(static_cast<size_t>(side) * side * 4, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (x0 + x >= 0 && y0 + y >= 0 && x0 + x < picture.m_width && y0 + y < picture.m_height)
                std::copy_n(picture.At(x0 + x, y0 + y), 4, head->At(x, y));
    return true;
}

bool WriteIcon(CPicture& head, int size, const std::filesystem::path& outDir) {
    std::vector<unsigned char> icon(static_cast<size_t>(size) * size * 4);
    // sRGB-correct filtering with the colours weighted by their alpha.
    if (!stbir_resize_uint8_srgb(head.m_rgba.data(), head.m_width, head.m_height, 0, icon.data(), size, size, 0, 4, 3, 0))
        return false;
    std::string name = std::to_string(size) + "x" + std::to_string(size);
    std::filesystem::path folder = outDir / name / "apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return stbi_write_png((folder / "quellaret.png").c_str(), size, size, 4, icon.data(), size * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i) {
        std::string_view text = argv[i];
        int size = 0;
        auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), size);
        if (fault != std::errc() || end != text.data() + text.size() || size < 1 || size > 1024) sizes.clear(), i = argc;
        else sizes.push_back(size);
    }
    if (argc < 4 || sizes.empty()) {
        std::fprintf(stderr, "usage: quellaret-icon PICTURE OUTDIR SIZE... (sizes 1 to 1024)\n");
        return 2;
    }
    CPicture picture;
    int channels = 0;
    unsigned char* pixels = stbi_load(argv[1], &picture.m_width, &picture.m_height, &channels, 4);
    if (!pixels) {
        std::fprintf(stderr, "quellaret-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    picture.m_rgba.assign(pixels, pixels + static_cast<size_t>(picture.m_width) * picture.m_height * 4);
    stbi_image_free(pixels);
    ClearBackground(picture);
    CPicture head;
    if (!CutHead(picture, &head)) {
        std::fprintf(stderr, "quellaret-icon: %s shows nothing but background\n", argv[1]);
        return 1;
    }
    for (int size : sizes)
        if (!WriteIcon(head, size, argv[2])) {
            std::fprintf(stderr, "quellaret-icon: cannot write the %dx%d icon into %s\n", size, size, argv[2]);
            return 1;
        }
    return 0;
}
