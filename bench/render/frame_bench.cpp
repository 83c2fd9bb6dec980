// One tick's render work on the real device (lavapipe on a machine without a
// GPU): frame begin, shadow pass, main pass, composite, present with the
// fence wait, and the picture handed to the view window. Three scenes: empty;
// 20 textured, skinned boxes (10 scenery, 10 characters) on a textured
// ground plane with shadows; and the game itself, built by the scene script
// from the generated content of the run directory and posed by a few logic
// ticks, seen from the start position and from mid-field. The game scene runs
// at the default view of a 1920 x 1080 screen (1363 x 731), at half of it
// (682 x 366, the render size at the controller's floor) and maximised
// (1912 x 1048), in three layouts of the targets:
// - design: the largest layout whatever the view (picture 1920 x 1080, shadow
//   and depth 3840 x 2160, float targets), as the view had it before the
//   render size followed the view;
// - view: as the view lays them out now for this view on this device, at
//   100 % render scale;
// - controlled: the same with the dynamic-resolution controller moving the
//   render scale after every frame, as the view does on a CPU device, after
//   48 untimed frames in which it settles; the scale counter is the mean
//   scale drawn at.
//
// Time per frame is the benchmark's own; the counters split it: GPU time of
// the shadow pass, the main pass, the composite and the copy to host memory
// (timestamps), and the CPU time of the hand-over (RGBA to the window's
// pixel order, then into the window layer).
#include "RenderTestScenes.h"

#include "game/CCharacterBase.h"
#include "game/CGameWorld.h"
#include "game/CModelRegistry.h"
#include "game/FrameTick.h"
#include "game/SceneScript.h"
#include "platform/base/fs.h"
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

constexpr std::uint64_t BENCH_SEED = 1;

struct CBenchScene {
    std::unique_ptr<CRenderer> m_renderer;
    std::vector<std::unique_ptr<CModelData>> m_models;
    std::vector<std::unique_ptr<CRenderModel>> m_renderModels;
    std::vector<CRenderModel*> m_scenery, m_characters;
    // The game scene: the registry owns its objects and their models. A fixed
    // seed puts the wandering enemy in the same place in every run, so that
    // runs (and two builds) draw the same picture.
    CGameWorld m_world{BENCH_SEED};
    std::unique_ptr<CModelRegistry> m_registry;
    CDrawList m_draws;
};

enum class SceneKind { Empty, Boxes, Game };

// One frame of the scene. The game's objects go into the draw list as the
// view puts them there, each character with its silhouette colour.
void DrawFrame(CBenchScene& scene, const CCamera& cam) {
    if (!scene.m_registry) {
        render_test::RenderFrame(*scene.m_renderer, cam, scene.m_scenery, scene.m_characters);
        return;
    }
    // QR_BENCH_NO_SILHOUETTES=1 leaves the silhouettes out, to measure what they cost.
    static const bool silhouettes = std::getenv("QR_BENCH_NO_SILHOUETTES") == nullptr;
    CDrawList& draws = scene.m_draws;
    draws.Clear();
    for (auto [list, layer] : {std::pair{scene.m_registry->m_scenery, CDrawList::Layer::Scenery},
                               {scene.m_registry->m_characters, CDrawList::Layer::Characters}})
        for (std::int32_t p = 1; p <= list->m_count; ++p) {
            CCharacterBase* object = list->ItemAt<CCharacterBase>(p);
            if (object && object->m_isVisible == 1 && object->m_currentRenderModel)
                draws.Add(layer, *object->m_currentRenderModel, silhouettes ? object->m_silhouette : nullptr);
        }
    scene.m_renderer->RenderFrame(cam.FrameView(), draws);
}

// Where the game's camera stands: behind the player at the start position,
// or in mid-field between the hut and the fence, looking across the field.
const float GAME_PLAYER_SPOTS[2][2] = {{0.0f, 0.0f}, {1.5f, 2.5f}};

// The visible objects' current render models, as the view draws them.
void CollectVisible(const CList* list, std::vector<CRenderModel*>& out) {
    out.clear();
    for (std::int32_t p = 1; p <= list->m_count; ++p) {
        CCharacterBase* object = list->ItemAt<CCharacterBase>(p);
        if (object && object->m_isVisible == 1 && object->m_currentRenderModel) out.push_back(object->m_currentRenderModel);
    }
}

// The scene script over the run directory's content on the bench's renderer,
// then a few logic ticks so that the characters stand in their clips' poses.
bool BuildGame(CBenchScene& scene) {
    if (!std::filesystem::exists(std::filesystem::path(QR_RUN_DIR) / "model" / "mabu.mdl")) return false;
    scene.m_registry = std::make_unique<CModelRegistry>(scene.m_renderer.get());
    scene.m_world.ConnectTo(*scene.m_registry);
    BuildScene(*scene.m_registry, scene.m_world);
    for (int tick = 0; tick < 12; ++tick) RunLogicTick(*scene.m_registry);
    CollectVisible(scene.m_registry->m_scenery, scene.m_scenery);
    CollectVisible(scene.m_registry->m_characters, scene.m_characters);
    return true;
}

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

enum class Layout { Design, View, Controlled };

// Frames of a scene for a view of width x height; for the game, camera is the
// index of the player's spot.
void RunFrames(benchmark::State& state, SceneKind kind, Layout layout, std::int32_t width, std::int32_t height,
               int camera = 0) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(QR_RUN_DIR);
    platform::window::CSession session;
    platform::window::Handle top = platform::window::CreateTopLevel({u"bench", {0, 0, 640, 400}, nullptr, {}});
    platform::window::Handle view = platform::window::CreateChild(top, {0, 0, 640, 360}, nullptr);

    CBenchScene scene;
    scene.m_renderer = std::make_unique<CRenderer>();
    bool ready = layout == Layout::Design ? scene.m_renderer->Initialize(1920, 1080)
                                          : scene.m_renderer->InitializeForView(width, height);
    if (!ready) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    std::string texture = (std::filesystem::temp_directory_path() / "qr_bench_checker.bmp").string();
    render_test::WriteBmp(texture, 64, 64, [](int x, int y) { return ((x / 8 + y / 8) % 2) ? 0xFFFFFFu : 0xB0B0B0u; });
    if (kind == SceneKind::Boxes) BuildBoxes(scene, texture);
    if (kind == SceneKind::Game && !BuildGame(scene)) {
        state.SkipWithError("the run directory holds no generated content; build the project first");
        scene.m_renderer.reset();
        std::filesystem::current_path(previous);
        return;
    }

    // The player's camera: five behind and five up, looking at the player lifted by 1.
    const float* spot = GAME_PLAYER_SPOTS[kind == SceneKind::Game ? camera : 0];
    const float eye[3] = {spot[0] - 5.0f, spot[1], 5.0f}, target[3] = {spot[0], spot[1], 1.0f};
    CCamera cam = render_test::MakeViewCamera(eye, target);
    cam.m_aspect = static_cast<float>(width) / static_cast<float>(height);
    platform::gdi::CBitmap picture;
    double shadow = 0, main = 0, composite = 0, readback = 0, handOver = 0, scaleSum = 0;
    // The view layout holds 100 %; the controlled one lets the renderer's
    // controller move the scale, and first lets it settle (it moves 10 % per
    // few frames), so that the figures are those of the scale it holds, not
    // of its way there.
    if (layout == Layout::View) scene.m_renderer->HoldRenderScale(render_size::MAX_SCALE);
    for (int frame = 0; layout == Layout::Controlled && frame < 48; ++frame)
        DrawFrame(scene, cam);
    double cpuStart = ProcessCpuMs();
    for (auto _ : state) {
        scaleSum += scene.m_renderer->RenderScale();
        DrawFrame(scene, cam);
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
    // QR_BENCH_PICTURE=file.bmp keeps the last picture, to compare two builds' pictures.
    if (const char* keep = std::getenv("QR_BENCH_PICTURE"); keep && scene.m_renderer->ReadPresented(picture))
        render_test::WriteBmp(keep, picture.Width(), picture.Height(), [&](int x, int y) { return picture.Pixel(x, y) & 0xFFFFFFu; });
    auto perFrame = [&](double total) { return benchmark::Counter(total, benchmark::Counter::kAvgIterations); };
    state.counters["cpu_ms"] = perFrame(cpu);
    state.counters["shadow_ms"] = perFrame(shadow);
    state.counters["main_ms"] = perFrame(main);
    state.counters["composite_ms"] = perFrame(composite);
    state.counters["readback_ms"] = perFrame(readback);
    state.counters["handover_ms"] = perFrame(handOver);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pixels"] = static_cast<double>(scene.m_renderer->RenderWidth()) * scene.m_renderer->RenderHeight();
    state.counters["scale"] = perFrame(scaleSum);
    scene.m_registry.reset();
    scene.m_renderModels.clear();
    scene.m_renderer.reset();
    std::filesystem::remove(texture);
    std::filesystem::current_path(previous);
}

// The empty and 20-box scenes in the design's layout, for comparison with
// earlier figures.
void BM_FrameEmptyScene(benchmark::State& state) { RunFrames(state, SceneKind::Empty, Layout::Design, 1920, 1080); }
void BM_FrameTwentyBoxes(benchmark::State& state) { RunFrames(state, SceneKind::Boxes, Layout::Design, 1920, 1080); }
// Arguments: view width, height, camera spot (0 start, 1 mid-field).
template <Layout L> void BM_FrameGame(benchmark::State& state) {
    RunFrames(state, SceneKind::Game, L, static_cast<std::int32_t>(state.range(0)),
              static_cast<std::int32_t>(state.range(1)), static_cast<int>(state.range(2)));
}
void GameViews(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"w", "h", "camera"})
        ->Args({1363, 731, 0})
        ->Args({1363, 731, 1})
        ->Args({1912, 1048, 0})
        ->Args({1912, 1048, 1})
        ->Args({682, 366, 0})  // the default view at the controller's floor (50 %)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(3.0)
        ->UseRealTime();
}

BENCHMARK(BM_FrameEmptyScene)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_FrameTwentyBoxes)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_FrameGame<Layout::Design>)->Name("BM_FrameGame/design")->Apply(GameViews);
BENCHMARK(BM_FrameGame<Layout::View>)->Name("BM_FrameGame/view")->Apply(GameViews);
BENCHMARK(BM_FrameGame<Layout::Controlled>)->Name("BM_FrameGame/controlled")->Apply(GameViews);

}  // namespace
