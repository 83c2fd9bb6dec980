// One tick's render work on the real device (lavapipe on a machine without a
// GPU): frame begin, shadow pass, main pass, composite, present with the
// fence wait, and the picture handed to the view window. Two scenes: empty,
// and 20 textured, skinned boxes (10 scenery, 10 characters) on a textured
// ground plane with shadows.
//
// Time per frame is the benchmark's own; the counters split it: GPU time of
// the shadow pass, the main pass, the composite and the copy to host memory
// (timestamps), and the CPU time of the hand-over (RGBA to the window's
// pixel order, then into the window layer).
#include "RenderTestScenes.h"

#include "platform/window/window.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

// CPU time of the whole process (every lavapipe thread included), in ms: the
// work done, which other load on the machine does not inflate the way it
// inflates the elapsed time.
double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct CBenchScene {
    std::unique_ptr<CRenderer> m_renderer;
    std::vector<std::unique_ptr<CModelData>> m_models;
    std::vector<std::unique_ptr<CRenderModel>> m_renderModels;
    std::vector<CRenderModel*> m_scenery, m_characters;
};

void BuildBoxes(CBenchScene& scene, const std::string& texture) {
    CRenderer& renderer = *scene.m_renderer;
    scene.m_models.push_back(render_test::MakeGround(12.0f, {0.55f, 0.7f, 0.4f}, texture));
    scene.m_renderModels.push_back(render_test::Place(renderer, *scene.m_models.back(), 0, 0));
    scene.m_scenery.push_back(scene.m_renderModels.back().get());
    for (int i = 0; i < 20; ++i) {
        float x = static_cast<float>(i % 5) * 1.6f - 3.2f, y = static_cast<float>(i / 5) * 1.6f - 2.4f;
        scene.m_models.push_back(render_test::MakeBox("BOX", 0.4f, 0.4f, 0.4f, {0.9f, 0.5f, 0.3f}, texture, true));
        scene.m_renderModels.push_back(render_test::Place(renderer, *scene.m_models.back(), x, y));
        (i % 2 ? scene.m_characters : scene.m_scenery).push_back(scene.m_renderModels.back().get());
    }
}

void RunFrames(benchmark::State& state, bool withBoxes) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(QR_RUN_DIR);
    platform::window::CSession session;
    platform::window::Handle top = platform::window::CreateTopLevel({u"bench", {0, 0, 640, 400}, nullptr, {}});
    platform::window::Handle view = platform::window::CreateChild(top, {0, 0, 640, 360}, nullptr);

    CBenchScene scene;
    scene.m_renderer = std::make_unique<CRenderer>();
    if (!scene.m_renderer->Initialize(1920, 1080)) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    std::string texture = (std::filesystem::temp_directory_path() / "qr_bench_checker.bmp").string();
    render_test::WriteBmp(texture, 64, 64, [](int x, int y) { return ((x / 8 + y / 8) % 2) ? 0xFFFFFFu : 0xB0B0B0u; });
    if (withBoxes) BuildBoxes(scene, texture);

    const float eye[3] = {-5.0f, 0.0f, 5.0f}, target[3] = {0.0f, 0.0f, 1.0f};
    CCamera cam = render_test::MakeViewCamera(eye, target);
    platform::gdi::CBitmap picture;
    double shadow = 0, main = 0, composite = 0, readback = 0, handOver = 0;
    double cpuStart = ProcessCpuMs();
    for (auto _ : state) {
        render_test::RenderFrame(*scene.m_renderer, cam, scene.m_scenery, scene.m_characters);
        auto start = std::chrono::steady_clock::now();
        scene.m_renderer->ReadPresented(picture);
        picture = platform::window::PresentImage(view, std::move(picture));
        handOver += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        CRenderer::CFrameTimings t{};
        if (scene.m_renderer->LastFrameTimings(&t)) {
            shadow += t.m_shadow;
            main += t.m_main;
            composite += t.m_composite;
            readback += t.m_readback;
        }
        state.PauseTiming();
        platform::window::PumpMessages();  // the main thread takes the picture
        state.ResumeTiming();
    }
    double cpu = ProcessCpuMs() - cpuStart;
    auto perFrame = [&](double total) { return benchmark::Counter(total, benchmark::Counter::kAvgIterations); };
    state.counters["cpu_ms"] = perFrame(cpu);
    state.counters["shadow_ms"] = perFrame(shadow);
    state.counters["main_ms"] = perFrame(main);
    state.counters["composite_ms"] = perFrame(composite);
    state.counters["readback_ms"] = perFrame(readback);
    state.counters["handover_ms"] = perFrame(handOver);
    scene.m_renderModels.clear();
    scene.m_renderer.reset();
    std::filesystem::remove(texture);
    std::filesystem::current_path(previous);
}

void BM_FrameEmptyScene(benchmark::State& state) { RunFrames(state, false); }
void BM_FrameTwentyBoxes(benchmark::State& state) { RunFrames(state, true); }

BENCHMARK(BM_FrameEmptyScene)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_FrameTwentyBoxes)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
