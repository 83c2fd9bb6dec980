// The render-size policy (view pixels and device kind to target sizes) and
// the dynamic-resolution controller, as pure logic.
#include "render/RenderSize.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

namespace {

struct CSizeCase {
    const char* m_name;
    std::int32_t m_viewWidth, m_viewHeight;
    DeviceKind m_kind;
    int m_scale;
    CRenderSizes m_expected;
};

TEST(RenderSizePolicy, TargetsForViewAndDevice) {
    const CSizeCase cases[] = {
        // A hardware GPU keeps the largest sizes, whatever the view and scale.
        {"hardware, default view", 1363, 731, DeviceKind::Hardware, 100, {1920, 1080, 3840, 2160}},
        {"hardware, small view, scaled", 320, 200, DeviceKind::Hardware, 50, {1920, 1080, 3840, 2160}},
        // The CPU device draws the view's own pixels.
        {"cpu, default view", 1363, 731, DeviceKind::Cpu, 100, {1363, 731, 1728, 1728}},
        {"cpu, maximised", 1912, 1048, DeviceKind::Cpu, 100, {1912, 1048, 2432, 2432}},
        {"cpu, default view at 70 %", 1363, 731, DeviceKind::Cpu, 70, {954, 512, 1216, 1216}},
        {"cpu, default view at 50 %", 1363, 731, DeviceKind::Cpu, 50, {682, 366, 896, 896}},
        // Scales outside 50..100 are held to it.
        {"cpu, scale below the floor", 1363, 731, DeviceKind::Cpu, 10, {682, 366, 896, 896}},
        {"cpu, scale above the ceiling", 1363, 731, DeviceKind::Cpu, 250, {1363, 731, 1728, 1728}},
        // A view larger than 1920 x 1080 is fitted inside it, aspect kept.
        {"cpu, 4K view", 3840, 2160, DeviceKind::Cpu, 100, {1920, 1080, 2432, 2432}},
        {"cpu, tall view", 800, 2000, DeviceKind::Cpu, 100, {432, 1080, 1408, 1408}},
        // The shadow target stays between 512 and 2560 texels a side.
        {"cpu, tiny view", 100, 60, DeviceKind::Cpu, 100, {100, 60, 512, 512}},
        {"cpu, one pixel at 50 %", 1, 1, DeviceKind::Cpu, 50, {1, 1, 512, 512}},
        // No pixels: no size, on either device.
        {"cpu, empty view", 0, 731, DeviceKind::Cpu, 100, {0, 0, 0, 0}},
        {"hardware, negative view", -5, 10, DeviceKind::Hardware, 100, {0, 0, 0, 0}},
    };
    for (const CSizeCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        CRenderSizes got = ChooseRenderSizes(c.m_viewWidth, c.m_viewHeight, c.m_kind, c.m_scale);
        EXPECT_EQ(got.m_width, c.m_expected.m_width);
        EXPECT_EQ(got.m_height, c.m_expected.m_height);
        EXPECT_EQ(got.m_shadowWidth, c.m_expected.m_shadowWidth);
        EXPECT_EQ(got.m_shadowHeight, c.m_expected.m_shadowHeight);
        EXPECT_EQ(got.IsEmpty(), c.m_expected.m_width == 0);
        // Compact formats exactly where the CPU device draws something.
        EXPECT_EQ(got.m_compactFormats, c.m_kind == DeviceKind::Cpu && c.m_expected.m_width > 0);
        // Every scale of a view draws into the same targets: the full scale's.
        CRenderSizes atFull = ChooseRenderSizes(c.m_viewWidth, c.m_viewHeight, c.m_kind, 100);
        EXPECT_TRUE(got.SameTargets(atFull));
        EXPECT_EQ(got.TargetWidth(), atFull.m_width);
        EXPECT_EQ(got.TargetHeight(), atFull.m_height);
        EXPECT_EQ(got.ShadowTargetWidth(), atFull.m_shadowWidth);
        // Up to the full scale it grows within them.
        EXPECT_TRUE(atFull.GrowsWithin(got));
    }
}

// A step up draws into a larger corner of the same targets; a step down, or
// another view, takes new ones.
TEST(RenderSizePolicy, OnlyALargerCornerOfTheSameViewKeepsTheTargets) {
    auto at = [](std::int32_t width, int scale) { return ChooseRenderSizes(width, 731, DeviceKind::Cpu, scale); };
    EXPECT_TRUE(at(1363, 60).GrowsWithin(at(1363, 50)));
    EXPECT_TRUE(at(1363, 60).GrowsWithin(at(1363, 60)));
    EXPECT_FALSE(at(1363, 50).GrowsWithin(at(1363, 60)));
    EXPECT_FALSE(at(1363, 50).GrowsWithin(at(1363, 100)));
    EXPECT_FALSE(at(1364, 60).GrowsWithin(at(1363, 50)));
    // A wider view of the same height at a scale that draws no more rows.
    EXPECT_FALSE(at(1200, 100).GrowsWithin(at(1363, 50)));
}

TEST(RenderSizePolicy, TheOutlineIsLighterByTheUpscaleOfThePicture) {
    struct CCase {
        const char* m_name;
        std::int32_t m_viewWidth, m_viewHeight;
        DeviceKind m_kind;
        int m_scale;
        float m_weight;
    } cases[] = {
        {"hardware", 1363, 731, DeviceKind::Hardware, 50, 1.0f},
        {"cpu at 100 %", 1363, 731, DeviceKind::Cpu, 100, 1.0f},
        {"cpu at 70 %", 1363, 731, DeviceKind::Cpu, 70, 954.0f / 1363.0f},
        {"cpu at 50 %", 1363, 731, DeviceKind::Cpu, 50, 682.0f / 1363.0f},
        {"cpu, 4K view fitted into 1920 x 1080 at 50 %", 3840, 2160, DeviceKind::Cpu, 50, 0.5f},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        EXPECT_FLOAT_EQ(ChooseRenderSizes(c.m_viewWidth, c.m_viewHeight, c.m_kind, c.m_scale).m_outlineWeight, c.m_weight);
    }
}

TEST(RenderSizePolicy, FullLayoutDoublesTheShadowTarget) {
    EXPECT_EQ(FullRenderSizes(1920, 1080), (CRenderSizes{1920, 1080, 3840, 2160, false}));
    EXPECT_EQ(FullRenderSizes(1363, 731), (CRenderSizes{1363, 731, 2726, 1462, false}));
    EXPECT_TRUE(FullRenderSizes(0, 1080).IsEmpty());
}

// Feeds frame times (all drawn at the scale the controller last answered)
// and gives back the scale after each.
std::vector<int> Feed(CResolutionController& controller, const std::vector<double>& frameMs) {
    std::vector<int> scales;
    for (double ms : frameMs) scales.push_back(controller.OnFrame(ms, controller.Scale()));
    return scales;
}

TEST(ResolutionController, StepsDownWhenMostFramesMissTheBudget) {
    CResolutionController controller;
    EXPECT_EQ(controller.Scale(), 100);
    // Slow frames, one fast one among them: four over-budget frames net to step.
    std::vector<int> scales = Feed(controller, {45, 45, 20, 45, 45, 45});
    EXPECT_EQ(scales, (std::vector<int>{100, 100, 100, 100, 100, 90}));
    // Still too slow: one step at a time, never below 50 %.
    Feed(controller, std::vector<double>(200, 60.0));
    EXPECT_EQ(controller.Scale(), 50);
}

TEST(ResolutionController, StepsUpOnlyWithRoomToSpareAtTheLargerSize) {
    CResolutionController controller;
    controller.Reset(70);
    // 24 ms at 70 % would be 24 x 80/70 = 27.4 ms at 80 %: above 90 % of
    // the budget (27 ms), so the scale holds however long it lasts.
    Feed(controller, std::vector<double>(50, 24.0));
    EXPECT_EQ(controller.Scale(), 70);
    // 23 ms would be 26.3 ms at 80 %: it grows, after eight such frames.
    std::vector<int> scales = Feed(controller, std::vector<double>(8, 23.0));
    EXPECT_EQ(scales.front(), 70);
    EXPECT_EQ(scales.back(), 80);
    // A single frame without room starts the count again.
    controller.Reset(70);
    Feed(controller, {23, 23, 23, 23, 23, 23, 23, 29, 23});
    EXPECT_EQ(controller.Scale(), 70);
}

// A frame whose time is partly fixed (the characters' shadows, the draws'
// setup) and partly grows with the pixels: the controller climbs from the
// smallest scale to the highest one whose frames hold the budget with room,
// and no frame on the way misses it.
TEST(ResolutionController, ClimbsToTheHighestScaleThatHolds) {
    auto frameMs = [](int scale) { return 10.0 + 20.0 * (scale / 100.0) * (scale / 100.0); };  // 15 ms at 50 %, 30 at 100 %
    CResolutionController controller;
    controller.Reset(50);
    double slowest = 0.0;
    for (int frame = 0; frame < 400; ++frame) {
        double ms = frameMs(controller.Scale());
        slowest = std::max(slowest, ms);
        controller.OnFrame(ms, controller.Scale());
    }
    EXPECT_EQ(controller.Scale(), 90);  // 26.2 ms; 100 % would take the whole 30
    EXPECT_LE(slowest, CResolutionController::BUDGET_MS);
}

// A larger size that turns out too slow (the estimate was wrong) is tried
// again later and later, not every few frames.
TEST(ResolutionController, ATryThatFailsWaitsLongerEachTime) {
    CResolutionController controller;
    controller.Reset(50);
    int tries = 0, framesAt50 = 0;
    for (int frame = 0; frame < 2000; ++frame) {
        const int scale = controller.Scale();
        framesAt50 += scale == 50;
        const int next = controller.OnFrame(scale == 50 ? 20.0 : 40.0, scale);  // 60 % misses the budget
        tries += next > scale;
    }
    // Waits of 8, 16, ..., 1024 frames between tries: eight tries in 2,000 frames.
    EXPECT_GE(tries, 6);
    EXPECT_LE(tries, 9);
    EXPECT_GE(framesAt50, 2000 - 9 * CResolutionController::FRAMES_TO_JUDGE);
    // A try that holds ends the waiting: the next climb comes after the first wait again.
    CResolutionController recovering;
    recovering.Reset(50);
    for (int frame = 0; frame < 200; ++frame) recovering.OnFrame(recovering.Scale() == 50 ? 20.0 : 40.0, recovering.Scale());
    ASSERT_EQ(recovering.Scale(), 50);
    int frames = 0;
    while (recovering.Scale() == 50 && frames < 2000) {
        recovering.OnFrame(20.0, 50);
        ++frames;
    }
    EXPECT_GT(frames, CResolutionController::FIRST_WAIT) << "the failed tries still count";
    for (int frame = 0; frame < CResolutionController::FAILED_TRY_FRAMES; ++frame) recovering.OnFrame(20.0, recovering.Scale());
    const int held = recovering.Scale();
    EXPECT_GT(held, 60) << "the cheaper scene climbs on";
}

// A busy machine: every three seconds a slow spell (another program's burst)
// makes six frames 60 % slower. 90 % and 80 % fit between the spells but not
// through them; 70 % holds through them. The controller settles there and
// tries the larger size again later and later, instead of changing the
// picture's sharpness (and re-making the targets) every few seconds.
TEST(ResolutionController, SlowSpellsDoNotPumpTheScale) {
    CResolutionController controller;
    std::vector<int> history;
    for (int frame = 0; frame < 9000; ++frame) {  // five minutes
        const double scale = controller.Scale() / 100.0;
        const bool spell = frame % 90 >= 84;
        history.push_back(controller.OnFrame(36.0 * scale * scale * (spell ? 1.6 : 1.0), controller.Scale()));
    }
    int changes = 0, changesInLastMinutes = 0, framesAt70 = 0;
    for (std::size_t i = 1; i < history.size(); ++i) {
        const bool change = history[i] != history[i - 1];
        changes += change;
        changesInLastMinutes += change && i >= 3600;
        framesAt70 += i >= 3600 && history[i] == 70;
    }
    EXPECT_LE(changes, 30);
    EXPECT_LE(changesInLastMinutes, 8) << "three minutes";
    EXPECT_GE(framesAt70, 5400 - 8 * 90) << "settles at the highest scale that holds through the spells";
    for (int scale : history) EXPECT_GE(scale, 60);
}

TEST(ResolutionController, DoesNotSwingBetweenTwoSizes) {
    // A scene that costs 33 ms at 100 % (time with the square of the scale):
    // the controller settles and stays.
    CResolutionController controller;
    std::vector<int> history;
    for (int frame = 0; frame < 400; ++frame) {
        double scale = controller.Scale() / 100.0;
        history.push_back(controller.OnFrame(33.0 * scale * scale, controller.Scale()));
    }
    EXPECT_EQ(controller.Scale(), 90);
    int changes = 0;
    for (std::size_t i = 1; i < history.size(); ++i) changes += history[i] != history[i - 1];
    EXPECT_EQ(changes, 1);
}

TEST(ResolutionController, IgnoresFramesDrawnAtAnOlderScaleOrUnmeasured) {
    CResolutionController controller;
    Feed(controller, {45, 45, 45, 45});
    ASSERT_EQ(controller.Scale(), 90);
    // Frames still in flight from 100 % report late: they change nothing.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(controller.OnFrame(80.0, 100), 90);
    // Neither do frames the device could not time.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(controller.OnFrame(-1.0, 90), 90);
    EXPECT_EQ(controller.OnFrame(40.0, 90), 90);
}

}  // namespace
