// The scene script over stand-in content (the small model fixture under every
// model name, its clip under every clip name), and the tick pacing.
#include "game/CDezuv.h"
#include "game/CGameWorld.h"
#include "game/CModelRegistry.h"
#include "game/FrameTick.h"
#include "game/SceneScript.h"

#include "assets/CModelData.h"
#include "render/CRenderModel.h"
#include "StandInContent.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class Scene : public ::testing::Test {
protected:
    void SetUp() override {
        WriteStandInContent(m_dir.Path());
        ASSERT_TRUE(m_dir.MakeCurrent());
        m_world.m_registry = &m_registry;
    }

    std::vector<std::u16string> Names(const CList& list) const {
        std::vector<std::u16string> names;
        for (int32_t p = 1; p <= list.m_count; ++p) names.emplace_back(list.ItemAt<CCharacterBase>(p)->m_name.View());
        return names;
    }

    CTempDir m_dir;
    CModelRegistry m_registry{nullptr};
    CGameWorld m_world;
};

TEST_F(Scene, TheWholeWorldIsBuiltInOrder) {
    BuildScene(m_registry, m_world);
    EXPECT_EQ(Names(*m_registry.m_characters), (std::vector<std::u16string>{u"MABU1", u"DEZUV", u"STICK"}));
    std::vector<std::u16string> scenery = {u"FIELD", u"KOYA", u"SAKU"};
    for (int n = 1; n <= 17; ++n) scenery.push_back(u"SAKU" + std::u16string(n >= 10 ? u"1" : u"") + char16_t(u'0' + n % 10));
    EXPECT_EQ(Names(*m_registry.m_scenery), scenery);

    auto* enemy = dynamic_cast<CDezuv*>(m_registry.FindObject(u"DEZUV"));
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->m_renderModels->m_count, 2);
    EXPECT_EQ(enemy->m_currentRenderModel, enemy->RenderModelAt(0));
    EXPECT_TRUE(enemy->m_currentAnimation.Equals(u"WALK"));
    EXPECT_EQ(enemy->m_currentRenderModel->m_speed, 4.0f);
    EXPECT_GE(enemy->m_wanderHeading, -180.0f);
    EXPECT_LE(enemy->m_wanderHeading, 179.0f);
    EXPECT_EQ(enemy->m_animationNames->PointerAt<CArray>(1)->m_count, 2);  // DOWN, DOWNDOWN on the second model

    const CRenderModel* last = m_registry.FindObject(u"SAKU17")->m_currentRenderModel;
    EXPECT_EQ(last->m_angles[2], 390.0f);
    EXPECT_EQ(last->m_position[2], 1.4901161e-8f);
    EXPECT_EQ(m_registry.FindObject(u"SAKU13")->m_currentRenderModel->m_angles[0], 10.0f);
    EXPECT_EQ(m_registry.FindObject(u"KOYA")->m_currentRenderModel->m_scale[0], 1.6f);
    EXPECT_EQ(m_registry.FindObject(u"MABU1")->m_currentRenderModel->m_position[2], 1.2f);
}

// A missing file is an empty model (its object stays, with nothing to draw or
// collide), a missing clip is no clip: the world still builds and ticks.
TEST_F(Scene, MissingFilesLeaveEmptyModelsAndTheGameRunsOn) {
    for (const char* name : {"saku.mdl", "dezuv_down.mdl", "mabu_walk.ani", "jimen.mdl"})
        std::filesystem::remove(m_dir / "model" / name);
    BuildScene(m_registry, m_world);
    EXPECT_EQ(m_registry.m_characters->m_count, 3);
    EXPECT_EQ(m_registry.m_scenery->m_count, 20);
    EXPECT_TRUE(m_registry.FindObject(u"FIELD")->m_currentModel->m_modelId.IsEmpty());
    CCharacterBase* player = m_registry.FindObject(u"MABU1");
    EXPECT_EQ(player->m_animationNames->PointerAt<CArray>(0)->m_count, 2);  // STOP, ATTACK
    player->OnKeyDown(0x26);
    for (int tick = 0; tick < 5; ++tick) RunLogicTick(m_registry);
    EXPECT_GT(player->Position()[0], 0.0f);
}

TEST(TickPacer, RunsTheTicksTheClockSaysAreDueAndDropsALongStall) {
    using namespace std::chrono;
    CTickPacer::Clock::time_point start{};
    CTickPacer pacer(start);
    struct Case {
        int atMs, due;
    } cases[] = {
        {30, 1},    // on time
        {59, 1},    // a little early: one tick all the same
        {150, 3},   // rendering took long: catch up
        {185, 1},
        {1000, 8},  // a stall: at most eight, the rest dropped
        {1030, 1},  // and the pace is the designed one again
    };
    for (const Case& c : cases) EXPECT_EQ(pacer.TicksDue(start + milliseconds(c.atMs)), c.due) << c.atMs;
}

}  // namespace
