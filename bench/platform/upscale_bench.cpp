// The view's hand-over scaling on the CPU: a picture drawn at the controller's
// scale brought to the default window's view (1363 x 731), with the sharp
// filter and with plain bilinear filtering, per frame.
#include "platform/gdi/upscale.h"

#include <benchmark/benchmark.h>

#include <random>

namespace gdi = platform::gdi;

namespace {

constexpr int VIEW_WIDTH = 1363, VIEW_HEIGHT = 731;

// A picture with flat areas, smooth shading and hard edges, as the game's.
gdi::CBitmap Picture(int percent) {
    gdi::CBitmap picture(VIEW_WIDTH * percent / 100, VIEW_HEIGHT * percent / 100);
    std::mt19937 random(5);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            std::uint32_t shade = static_cast<std::uint32_t>((x + y) & 0xFF);
            std::uint32_t edge = ((x / 37 + y / 23) % 2) ? 0x00603010u : 0x0020A040u;
            picture.SetPixel(x, y, 0xFF000000u | (edge + (shade << 8 & 0x3F00u)) | (random() & 0x03u));
        }
    return picture;
}

template <void (*Scale)(const gdi::CBitmap&, gdi::CBitmap&)> void BM_Scale(benchmark::State& state) {
    const gdi::CBitmap source = Picture(static_cast<int>(state.range(0)));
    gdi::CBitmap target(VIEW_WIDTH, VIEW_HEIGHT);
    for (auto _ : state) {
        Scale(source, target);
        benchmark::DoNotOptimize(target.Bits());
    }
}

BENCHMARK(BM_Scale<&gdi::UpscaleSharp>)->Name("BM_UpscaleSharp")->Arg(50)->Arg(70)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale<&gdi::UpscaleBilinear>)->Name("BM_UpscaleBilinear")->Arg(50)->Arg(70)->Unit(benchmark::kMillisecond);

}  // namespace
