// The 3D view in-process under SDL's dummy video driver, on the real Vulkan
// device: its camera and renderer, input dispatch to the scene objects, the
// frame tick presenting into the window, and its orderly end.
#include "app/CDispWindow.h"
#include "game/CCharacterBase.h"
#include "game/CModelRegistry.h"
#include "game/ModelLoading.h"
#include "render/CRenderModel.h"
#include "platform/gpu/gpu.h"
#include "platform/window/input.h"
#include "platform/window/window.h"
#include "render/CCamera.h"
#include "render/CRenderer.h"
#include "RendererProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build looks for use after free; the Vulkan driver keeps a few
// allocations of its own until the process ends, which are not ours to free.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace window = platform::window;
namespace input = platform::window::input;
using namespace std::chrono_literals;

namespace {

// A scene object that writes down every handler call it gets.
class CRecorder : public CCharacterBase {
public:
    CRecorder(std::vector<std::string>& log, std::string name)
        : m_log(log), m_tag(std::move(name)) {}
    void OnKeyDown(uint32_t key) override { m_log.push_back(m_tag + " down " + std::to_string(key)); }
    void OnKeyUp(uint32_t key) override { m_log.push_back(m_tag + " up " + std::to_string(key)); }
    void OnRButtonDown(uint32_t flags, int64_t point) override {
        m_log.push_back(m_tag + " rdown " + std::to_string(point & 0xFFFFFFFF) + "," + std::to_string(point >> 32));
    }
    void OnRButtonUp(uint32_t flags, int64_t point) override { m_log.push_back(m_tag + " rup"); }

private:
    std::vector<std::string>& m_log;
    std::string m_tag;
};

class CViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 0);
        // The render scale stays at 100 % unless a test moves it: a busy
        // machine must not change the pictures' sizes under the tests.
        setenv("QR_RENDER_SCALE", "100", 1);
        m_messagesBefore = platform::gpu::ValidationMessageCount();
        m_previousDir = std::filesystem::current_path();
        std::filesystem::current_path(QR_RUN_DIR);  // the shaders
        m_session = std::make_unique<window::CSession>();
        ASSERT_TRUE(m_session->IsOpen());
        m_top = window::CreateTopLevel({u"view test", {0, 0, 800, 500}, nullptr, {}});
        window::ShowWindow(m_top, window::ShowCommand::Show);
        m_view = std::make_unique<CDispWindow>();
        ASSERT_TRUE(m_view->Create(m_top, 4, 30, 792, 466));
    }
    void TearDown() override {
        m_view.reset();
        m_session.reset();
        unsetenv("QR_GPU_DEVICE");
        std::filesystem::current_path(m_previousDir);
        EXPECT_EQ(platform::gpu::ValidationMessageCount(), m_messagesBefore);
    }
    void AddObjects() {
        m_view->Registry()->m_characters->PushBack(new CRecorder(m_log, "player"));
        m_view->Registry()->m_characters->PushBack(new CRecorder(m_log, "enemy"));
        m_view->Registry()->m_scenery->PushBack(new CRecorder(m_log, "field"));
    }
    static void Pump() {
        for (int i = 0; i < 5; ++i) window::PumpMessages();
    }
    std::uint32_t ViewCentre() {
        Pump();
        return window::ReadScreen(m_top).Pixel(400, 263);
    }

    std::unique_ptr<window::CSession> m_session;
    window::Handle m_top = window::NO_WINDOW;
    std::unique_ptr<CDispWindow> m_view;
    std::vector<std::string> m_log;
    std::filesystem::path m_previousDir;
    std::uint32_t m_messagesBefore = 0;
};

}  // namespace

TEST_F(CViewTest, CreateSetsUpTheCameraTheRendererAndAnEmptyRegistry) {
    const CCamera& cam = *m_view->Camera();
    // The render size follows the view's 792 x 466 pixels on the CPU device.
    ASSERT_EQ(m_view->Renderer()->Kind(), DeviceKind::Cpu) << "these tests run on lavapipe";
    EXPECT_FLOAT_EQ(cam.m_aspect, 792.0f / 466.0f);
    EXPECT_FLOAT_EQ(cam.m_fovDegrees, 45.0f);
    EXPECT_FLOAT_EQ(cam.m_targetLift, 0.2f);
    EXPECT_EQ((std::vector<float>(cam.m_lightPos, cam.m_lightPos + 3)), (std::vector<float>{-15, 15, 15}));
    EXPECT_TRUE(m_view->Renderer()->HasDevice());
    EXPECT_EQ(m_view->Renderer()->RenderWidth(), 792);
    EXPECT_EQ(m_view->Registry()->m_renderer, m_view->Renderer());
    EXPECT_EQ(m_view->Registry()->m_characters->m_count, 0);
    EXPECT_TRUE(window::IsVisible(m_view->Handle()));
    EXPECT_EQ(window::GetWindowRect(m_view->Handle()), (platform::gdi::CRect{4, 30, 792, 466}));
}

TEST_F(CViewTest, KeysAndButtonsReachEveryCharacterThenEverySceneryObject) {
    AddObjects();
    ASSERT_TRUE(input::PushMouseMove(m_top, {400, 200}));  // the focus follows the mouse into the view
    Pump();
    EXPECT_EQ(window::GetFocus(), m_view->Handle());
    ASSERT_TRUE(input::PushKey(m_top, window::KEY_UP, true));
    ASSERT_TRUE(input::PushKey(m_top, window::KEY_UP, false));
    Pump();
    EXPECT_EQ(m_log, (std::vector<std::string>{"player down 38", "enemy down 38", "field down 38", "player up 38",
                                               "enemy up 38", "field up 38"}));
    m_log.clear();
    // A right click captures the mouse until the release; the point is in view coordinates.
    ASSERT_TRUE(input::PushMouseButton(m_top, {104, 80}, input::MouseButton::Right, true));
    Pump();
    EXPECT_EQ(window::GetCapture(), m_view->Handle());
    ASSERT_TRUE(input::PushMouseButton(m_top, {104, 80}, input::MouseButton::Right, false));
    Pump();
    EXPECT_EQ(window::GetCapture(), window::NO_WINDOW);
    EXPECT_EQ(m_log, (std::vector<std::string>{"player rdown 100,50", "enemy rdown 100,50", "field rdown 100,50",
                                               "player rup", "enemy rup", "field rup"}));
}

TEST_F(CViewTest, TicksPresentTheClearedSceneScaledIntoTheViewAndTheTimerKeepsThemComing) {
    EXPECT_EQ(ViewCentre(), 0xFF000000u) << "black before the first frame";
    m_view->OnFrame();
    EXPECT_EQ(ViewCentre(), 0xFFCCCCCCu);
    std::atomic<int> logicRuns{0};
    m_view->SetGameLogic([&] { ++logicRuns; });
    m_view->StartFrameTimer();
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (logicRuns < 3 && std::chrono::steady_clock::now() < deadline) {
        Pump();
        std::this_thread::sleep_for(5ms);
    }
    m_view->StopFrameTimer();
    EXPECT_GE(logicRuns.load(), 3);
    EXPECT_EQ(m_view->FrameCount(), static_cast<std::uint64_t>(logicRuns.load()) + 1);
}

TEST_F(CViewTest, AFrameDrawnWithinItsTickReachesTheWindowInThatTick) {
    // The cleared scene draws in a few ms, well inside a tick. A picture
    // handed over only at the next tick would be one frame behind; a busy
    // machine may make one or two frames late.
    int shownInTheirTick = 0;
    for (int tick = 0; tick < 10; ++tick) {
        m_view->OnFrame();
        if (m_view->Renderer()->TakenPictureFrame() == m_view->FrameCount()) ++shownInTheirTick;
    }
    EXPECT_GE(shownInTheirTick, 8);
}

TEST_F(CViewTest, ClosingDuringARunningTickWaitsForItAndNoTickRunsAfterwards) {
    std::atomic<bool> inTick{false};
    std::atomic<int> ticks{0};
    m_view->SetGameLogic([&] {
        inTick = true;
        std::this_thread::sleep_for(40ms);  // a slow tick: the close arrives in its middle
        ++ticks;
    });
    m_view->StartFrameTimer();
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!inTick && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(inTick);
    m_view.reset();  // stops and joins the timer, waits for the GPU, frees renderer and scene
    int afterClose = ticks.load();
    EXPECT_GE(afterClose, 1) << "the running tick was finished, not cut off";
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ticks.load(), afterClose);
}

TEST_F(CViewTest, WithoutAnyDeviceTheViewStaysBlackAndTheGameLogicStillRuns) {
    m_view.reset();
    setenv("QR_GPU_DEVICE", "none", 1);
    m_view = std::make_unique<CDispWindow>();
    m_view->Create(m_top, 4, 30, 792, 466);
    EXPECT_FALSE(m_view->Renderer()->HasDevice());
    int logicRuns = 0;
    m_view->SetGameLogic([&] { ++logicRuns; });
    EXPECT_TRUE(m_view->OnFrame());
    EXPECT_TRUE(m_view->OnFrame());
    EXPECT_EQ(logicRuns, 2);
    EXPECT_EQ(ViewCentre(), 0xFF000000u);
}

TEST_F(CViewTest, AnInvisibleObjectIsDrawnInNeitherPassAndCastsNoShadow) {
    // The field and the hut of the game's content, seen from the side the sun lights.
    auto* field = new CCharacterBase();
    auto* hut = new CCharacterBase();
    ASSERT_TRUE(LoadModel(field, m_view->Renderer(), u"model/jimen.mdl", u"FIELD", 0));
    ASSERT_TRUE(LoadModel(hut, m_view->Renderer(), u"model/koya.mdl", u"KOYA", 0));
    m_view->Registry()->m_scenery->PushBack(field);
    m_view->Registry()->m_scenery->PushBack(hut);
    const float eye[3] = {-12.0f, 8.0f, 9.0f};
    std::copy(eye, eye + 3, m_view->Camera()->m_eye);
    std::fill(m_view->Camera()->m_target, m_view->Camera()->m_target + 3, 0.0f);
    field->m_currentRenderModel->UpdatePose();
    auto frame = [&] {
        hut->m_currentRenderModel->UpdatePose();
        m_view->OnFrame();
        platform::gdi::CBitmap image;
        EXPECT_TRUE(m_view->Renderer()->ReadPresented(image));
        return image;
    };
    auto same = [](const platform::gdi::CBitmap& a, const platform::gdi::CBitmap& b) {
        return a.Width() == b.Width() && a.Height() == b.Height() &&
               std::equal(a.Bits(), a.Bits() + static_cast<std::size_t>(a.Width()) * a.Height(), b.Bits());
    };
    platform::gdi::CBitmap withHut = frame();
    hut->m_isVisible = 0;
    platform::gdi::CBitmap hidden = frame();
    // The same field with the hut far outside the camera's and the sun's view.
    hut->m_isVisible = 1;
    hut->PlaceAt(5000.0f, 5000.0f, 0.0f);
    platform::gdi::CBitmap faraway = frame();
    EXPECT_FALSE(same(withHut, faraway)) << "the hut and its shadow show where it stands";
    EXPECT_TRUE(same(hidden, faraway)) << "hidden, the hut leaves neither itself nor its shadow";
}

namespace {

bool IsBlack(std::uint32_t pixel) { return (pixel & 0xFFFFFFu) == 0; }

}  // namespace

TEST_F(CViewTest, TargetsFollowTheViewInTheirSlotsAndThePictureFillsIt) {
    CRenderer& r = *m_view->Renderer();
    CRendererProbe probe(r);
    const std::uint64_t slots[5] = {probe.ColorSlot(), probe.OverlaySlot(), probe.Character0Slot(), probe.Character1Slot(),
                                    probe.ShadowSlot()};
    // Start, maximised on a 1920 x 1080 screen, restored.
    struct CSize {
        std::int32_t m_width, m_height;
    } layouts[] = {{792, 466}, {1912, 1048}, {792, 466}};
    for (const CSize& size : layouts) {
        SCOPED_TRACE(std::to_string(size.m_width) + "x" + std::to_string(size.m_height));
        m_view->SetViewSize(size.m_width, size.m_height);
        m_view->OnFrame();
        platform::gdi::CBitmap picture;
        ASSERT_TRUE(r.ReadPresented(picture));
        EXPECT_EQ(picture.Width(), size.m_width);
        EXPECT_EQ(picture.Height(), size.m_height);
        EXPECT_EQ(probe.ColorTarget()->Width(), static_cast<std::uint32_t>(size.m_width));
        EXPECT_EQ(probe.ShadowTarget()->Width(), probe.ShadowTarget()->Height());
        // The same slots hold the new targets; no slot was taken or lost.
        const std::uint64_t now[5] = {probe.ColorSlot(), probe.OverlaySlot(), probe.Character0Slot(), probe.Character1Slot(),
                                      probe.ShadowSlot()};
        EXPECT_TRUE(std::equal(slots, slots + 5, now));
        EXPECT_EQ(probe.Descriptors().Get(probe.ColorSlot()).m_image, probe.ColorTarget());
        EXPECT_EQ(probe.Descriptors().Get(probe.ShadowSlot()).m_image, probe.ShadowTarget());
        std::uint64_t next = 0;
        ASSERT_TRUE(probe.Descriptors().Allocate(&next));
        EXPECT_EQ(next, 6u);
        probe.Descriptors().Free(next);
        // The empty scene's sky everywhere, edge to edge.
        for (auto [x, y] : {std::pair{0, 0}, {size.m_width - 1, 0}, {size.m_width / 2, size.m_height / 2},
                            {0, size.m_height - 1}, {size.m_width - 1, size.m_height - 1}})
            EXPECT_EQ(picture.Pixel(x, y), 0xFFCCCCCCu) << x << "," << y;
    }
}

TEST_F(CViewTest, RenderScaleStepsLeaveNoPictureBlackOrOutOfProportion) {
    CRenderer& r = *m_view->Renderer();
    m_view->OnFrame();  // a picture reaches the window one tick after it is drawn
    for (int scale : {100, 90, 70, 50, 60, 100}) {
        SCOPED_TRACE(scale);
        m_view->Renderer()->HoldRenderScale(scale);
        m_view->OnFrame();
        EXPECT_EQ(r.RenderWidth(), (792 * scale + 50) / 100);
        // The window shows a picture over the whole view, scaled with the
        // view's proportions, in every tick of the change.
        platform::gdi::CBitmap screen = (Pump(), window::ReadScreen(m_top));
        for (auto [x, y] : {std::pair{4, 30}, {795, 30}, {400, 263}, {4, 495}, {795, 495}})
            EXPECT_FALSE(IsBlack(screen.Pixel(x, y))) << x << "," << y;
        platform::gdi::CBitmap picture;
        ASSERT_TRUE(r.ReadPresented(picture));
        EXPECT_LE(std::abs(picture.Width() * 466 - picture.Height() * 792), 792) << picture.Width() << "x" << picture.Height();
    }
}
