// The model registry, model loading and the character base over the small
// model fixtures: loading from the model's folder, model triples and keys,
// switching clips by name, transforms on every model, fence instances.
#include "game/CCharacterBase.h"
#include "game/CModelRegistry.h"
#include "game/ModelLoading.h"

#include "assets/CColliderSet.h"
#include "assets/CModelData.h"
#include "platform/base/fs.h"
#include "render/CRenderModel.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// Every fixture named through here is copied into the scratch directory before use, so a test may
// change or delete its copy without touching the shared test data.
std::filesystem::path Fixture(const char* name) { return std::filesystem::path(QR_TEST_DATA_DIR) / "assets" / name; }

// A scratch start directory with model/ holding the small model ("model1"),
// its clip and another model's clip.
class Registry : public ::testing::Test {
protected:
    // Copies the four fixtures into model/, then makes the scratch directory current and records
    // it as m_start; the record must come after MakeCurrent, because most tests compare the
    // current directory against it after a load.
    void SetUp() override {
        std::filesystem::create_directories(m_dir / "model");
        for (const char* name : {"small_model.mdl", "walk.ani", "other_model.ani", "colliders.cdr"})
            std::filesystem::copy_file(Fixture(name), m_dir / "model" / name);
        ASSERT_TRUE(m_dir.MakeCurrent());
        m_start = platform::fs::GetCurrentDir();
    }

    // A registered object named `name` with the small model under each key.
    CCharacterBase* AddCharacter(std::u16string_view name, std::initializer_list<uint64_t> keys) {
        // The unique_ptr only guards the loads; once the pointer is pushed into the registry's
        // character list it is released, and the test then uses the raw pointer.
        auto object = std::make_unique<CCharacterBase>();
        // Each key loads the same file once more, so keys {0, 1} give the object two model
        // triples, and the last one loaded becomes current.
        for (uint64_t key : keys) EXPECT_TRUE(LoadModel(object.get(), nullptr, u"./model/small_model.mdl", name, key));
        m_registry.m_characters->PushBack(object.get());
        return object.release();
    }

    CTempDir m_dir;
    std::u16string m_start;
    // The registry has no renderer, and every LoadModel in this file also passes nullptr for it.
    CModelRegistry m_registry{nullptr};
};

TEST_F(Registry, LoadModelReadsFromTheModelsFolderAndRestoresTheCurrentDirectory) {
    CCharacterBase object;
    // The key 7 given here is the one read back from m_modelKeys at index 0 below.
    ASSERT_TRUE(LoadModel(&object, nullptr, u"./model/small_model.mdl", u"MABU1", 7));
    EXPECT_EQ(platform::fs::GetCurrentDir(), m_start);
    EXPECT_TRUE(object.m_name.Equals(u"MABU1"));
    EXPECT_EQ(object.m_isInstance, 0);
    ASSERT_NE(object.m_currentModel, nullptr);
    EXPECT_TRUE(object.m_currentModel->m_modelId.Equals(u"model1"));
    EXPECT_GT(object.m_currentRenderModel->m_meshes->m_count, 0);
    EXPECT_EQ(object.m_currentColliders->m_owner, object.m_currentRenderModel);
    EXPECT_EQ(*object.m_modelKeys->GetAs<uint64_t>(0), 7u);
    // One clip name list per loaded model, so a single load gives a count of 1.
    EXPECT_EQ(object.m_animationNames->m_count, 1);
}

TEST_F(Registry, RefusedPathsLeaveTheObjectWithoutAModelAndTheDirectoryAsItWas) {
    CCharacterBase object;
    // Four refused paths: an upper-case extension, an extension with no name, an empty path and a
    // clip file. The streamed length (25, 4, 0, 25) shows which path failed.
    for (const char16_t* path : {u"./model/small_model.MDL", u".mdl", u"", u"./model/small_model.ani"}) {
        EXPECT_FALSE(LoadModel(&object, nullptr, path, u"X", 0)) << static_cast<int>(std::u16string_view(path).size());
        EXPECT_EQ(platform::fs::GetCurrentDir(), m_start);
    }
    // None of the four refusals added a model or a render model.
    EXPECT_EQ(object.m_currentRenderModel, nullptr);
    EXPECT_EQ(object.m_models->m_count, 0);
}

TEST_F(Registry, MissingFilesGiveAnEmptyModelAndAPathWithoutFolderLoadsFromTheCurrentDirectory) {
    CCharacterBase missing;
    // Unlike a refused path, a missing folder or file still succeeds, but it gives a model whose
    // id is empty.
    EXPECT_TRUE(LoadModel(&missing, nullptr, u"./nowhere/none.mdl", u"X", 0));
    EXPECT_EQ(platform::fs::GetCurrentDir(), m_start);
    EXPECT_TRUE(missing.m_currentModel->m_modelId.IsEmpty());

    ASSERT_TRUE(platform::fs::SetCurrentDir((m_dir / "model").u16string()));
    CCharacterBase local;
    EXPECT_TRUE(LoadModel(&local, nullptr, u"small_model.mdl", u"X", 0));
    EXPECT_TRUE(local.m_currentModel->m_modelId.Equals(u"model1"));
}

// The document is copied as strip.dae, and the loaded model's id is "strip".
TEST_F(Registry, ColladaDocumentsLoadThroughTheImporter) {
    std::filesystem::copy_file(std::filesystem::path(QR_TEST_DATA_DIR) / "collada" / "skinned_strip.dae",
                               m_dir / "model" / "strip.dae");
    CCharacterBase object;
    ASSERT_TRUE(LoadModel(&object, nullptr, u"./model/strip.dae", u"STRIP", 0));
    EXPECT_EQ(platform::fs::GetCurrentDir(), m_start);
    EXPECT_TRUE(object.m_currentModel->m_modelId.Equals(u"strip"));
    EXPECT_GT(object.m_currentModel->m_bones->m_count, 0);
    EXPECT_GT(object.m_currentRenderModel->m_meshes->m_count, 0);
}

TEST_F(Registry, SelectModelSwitchesTheTripleByKeyAndRefusesUnknownKeys) {
    CCharacterBase* enemy = AddCharacter(u"DEZUV", {0, 1});
    EXPECT_EQ(enemy->m_currentRenderModel, enemy->RenderModelAt(1));  // the last load is current
    ASSERT_TRUE(SelectModel(enemy, 0));
    EXPECT_EQ(enemy->m_currentRenderModel, enemy->RenderModelAt(0));
    EXPECT_EQ(enemy->m_currentModel, enemy->m_models->ItemAt<CModelData>(1));
    // Key 5 was never loaded, so the call fails and the model selected for key 0 stays current.
    EXPECT_FALSE(SelectModel(enemy, 5));
    EXPECT_EQ(enemy->m_currentRenderModel, enemy->RenderModelAt(0));
}

TEST_F(Registry, ClipsLoadIntoTheKeyedModelAndSwitchByNameOnThatModelOnly) {
    CCharacterBase* enemy = AddCharacter(u"DEZUV", {0, 1});
    // STOP goes to the key-0 model, and DOWN and DOWNDOWN go to the key-1 model. PrepareAnimations
    // runs after all three loads, before the per-key name lists (1 and 2 long) are checked.
    m_registry.LoadAnimation(u"./model/walk.ani", u"STOP", u"DEZUV", 0);
    m_registry.LoadAnimation(u"./model/walk.ani", u"DOWN", u"DEZUV", 1);
    m_registry.LoadAnimation(u"./model/walk.ani", u"DOWNDOWN", u"DEZUV", 1);
    m_registry.PrepareAnimations(u"DEZUV");
    EXPECT_EQ(enemy->m_animationNames->PointerAt<CArray>(0)->m_count, 1);
    EXPECT_EQ(enemy->m_animationNames->PointerAt<CArray>(1)->m_count, 2);

    // DOWNDOWN is the second name on the key-1 model, so that render model gets index 1, while the
    // key-0 model keeps index 0.
    ASSERT_TRUE(enemy->SwitchAnimation(u"DOWNDOWN", 0, 1.0f, 0, 0));
    EXPECT_TRUE(enemy->m_currentAnimation.Equals(u"DOWNDOWN"));
    EXPECT_EQ(enemy->RenderModelAt(1)->m_animationIndex, 1);
    EXPECT_EQ(enemy->RenderModelAt(0)->m_animationIndex, 0);

    // An unknown name fails and leaves DOWNDOWN current, and asking whether a clip that is not
    // playing has finished answers true.
    EXPECT_FALSE(enemy->SwitchAnimation(u"JUMP", 0, 1.0f, 1, 0));
    EXPECT_TRUE(enemy->m_currentAnimation.Equals(u"DOWNDOWN"));
    EXPECT_TRUE(enemy->IsAnimationFinished(u"JUMP"));
}

// A clip that cannot be read, or was made for another model, adds no clip, so
// its name must not be listed either: the next name would play the wrong clip.
TEST_F(Registry, AFailedOrForeignClipListsNoName) {
    CCharacterBase* player = AddCharacter(u"MABU1", {0});
    // A missing file, then a clip made for another model, then a good one: only the third adds a
    // clip, so ATTACK is the only name and sits at index 0.
    m_registry.LoadAnimation(u"./model/missing.ani", u"STOP", u"MABU1", 0);
    m_registry.LoadAnimation(u"./model/other_model.ani", u"WALK", u"MABU1", 0);
    m_registry.LoadAnimation(u"./model/walk.ani", u"ATTACK", u"MABU1", 0);
    m_registry.PrepareAnimations(u"MABU1");
    const CArray* names = player->m_animationNames->PointerAt<CArray>(0);
    ASSERT_EQ(names->m_count, 1);
    EXPECT_EQ(std::u16string_view(names->PointerAt<const char16_t>(0)), u"ATTACK");
    EXPECT_EQ(player->m_currentModel->m_animations->m_count, 1);
    EXPECT_TRUE(player->SwitchAnimation(u"ATTACK", 0, 1.0f, 0, 0));
    // WALK was never listed, so switching to it fails instead of playing whatever clip would sit
    // at that position.
    EXPECT_FALSE(player->SwitchAnimation(u"WALK", 0, 1.0f, 1, 0));
}

TEST_F(Registry, AOneShotClipFinishesAndOnlyThenReportsIt) {
    CCharacterBase* player = AddCharacter(u"MABU1", {0});
    m_registry.LoadAnimation(u"./model/walk.ani", u"ATTACK", u"MABU1", 0);
    m_registry.PrepareAnimations(u"MABU1");
    ASSERT_TRUE(player->SwitchAnimation(u"ATTACK", 0, 1.0f, 0, 1));
    // m_animate is set by hand so that UpdatePose advances the clip.
    player->m_currentRenderModel->m_animate = 1;
    EXPECT_FALSE(player->IsAnimationFinished(u"ATTACK"));
    bool finished = false;
    // Each step moves the frame counter on by 8 and recomputes the pose, so the clip has up to 400
    // × 8 = 3200 counter units to finish.
    for (int tick = 0; tick < 400 && !finished; ++tick) {
        player->m_currentRenderModel->m_frameCounter += 8;
        player->m_currentRenderModel->UpdatePose();
        finished = player->IsAnimationFinished(u"ATTACK");
    }
    EXPECT_TRUE(finished);
}

TEST_F(Registry, TransformsReachEveryModelOfTheNamedObjectOnly) {
    CCharacterBase* enemy = AddCharacter(u"DEZUV", {0, 1});
    CCharacterBase* player = AddCharacter(u"MABU1", {0});
    // Position (1, 2, 3) plus MoveBy(1, 0, 0) gives x = 2 with z left at 3; the scale's fourth
    // value, 0.5, lands in m_scale[3].
    ASSERT_TRUE(m_registry.SetPosition(u"DEZUV", 1, 2, 3));
    ASSERT_TRUE(m_registry.SetScale(u"DEZUV", 0.25f, 0.25f, 0.25f, 0.5f));
    ASSERT_TRUE(enemy->MoveBy(1, 0, 0));
    ASSERT_TRUE(enemy->RotateBy(0, 0, 90));
    // Both keyed render models are checked, not only the current one.
    for (int64_t k : {0, 1}) {
        const CRenderModel* model = enemy->RenderModelAt(k);
        EXPECT_EQ(model->m_position[0], 2.0f);
        EXPECT_EQ(model->m_position[2], 3.0f);
        EXPECT_EQ(model->m_scale[3], 0.5f);
        EXPECT_EQ(model->m_angles[2], 90.0f);
    }
    EXPECT_EQ(player->m_currentRenderModel->m_position[0], 0.0f);
    // No object is named KOYA, so the setter reports failure.
    EXPECT_FALSE(m_registry.SetPosition(u"KOYA", 1, 1, 1));
    EXPECT_EQ(m_registry.FindObject(u"MABU1"), player);
    // Lookup by name is case-sensitive: "mabu1" finds nothing.
    EXPECT_EQ(m_registry.FindObject(u"mabu1"), nullptr);
}

TEST_F(Registry, WithoutACurrentModelTheBaseOperationsChangeNothing) {
    // An object with no model loaded: moving, rotating and rewinding fail, a clip counts as
    // finished, and the object still starts active and visible.
    CCharacterBase empty;
    EXPECT_FALSE(empty.MoveBy(1, 0, 0));
    EXPECT_FALSE(empty.RotateBy(1, 0, 0));
    EXPECT_FALSE(empty.RewindAnimation());
    EXPECT_TRUE(empty.IsAnimationFinished(u"ATTACK"));
    EXPECT_EQ(empty.m_isActive, 1);
    EXPECT_EQ(empty.m_isVisible, 1);
}

TEST_F(Registry, FenceInstancesShareTheFencesModelAndColliders) {
    // With no SAKU object registered there is nothing to copy, so no instance is added.
    EXPECT_FALSE(m_registry.AddFenceInstance(u"SAKU1"));
    EXPECT_EQ(m_registry.m_scenery->m_count, 0);

    auto fence = std::make_unique<CCharacterBase>();
    ASSERT_TRUE(LoadModel(fence.get(), nullptr, u"./model/small_model.mdl", u"SAKU", 0));
    CCharacterBase* source = fence.get();
    m_registry.m_scenery->PushBack(fence.release());
    // The names come from i % 10, so they run SAKU1 … SAKU9, SAKU0, then SAKU1 … SAKU7 again;
    // repeated names are still accepted, giving 17 instances plus the source, 18 in all.
    for (int i = 1; i <= 17; ++i) ASSERT_TRUE(m_registry.AddFenceInstance(u"SAKU" + std::u16string(1, u'0' + i % 10)));
    ASSERT_EQ(m_registry.m_scenery->m_count, 18);
    for (int32_t p = 2; p <= 18; ++p) {
        const CCharacterBase* instance = m_registry.m_scenery->ItemAt<CCharacterBase>(p);
        EXPECT_EQ(instance->m_isInstance, 1);
        EXPECT_EQ(instance->m_currentModel, nullptr);
        // Instances share the source's mesh array but have their own render model, and their
        // collider set is owned by that render model.
        EXPECT_EQ(instance->m_currentRenderModel->m_meshes, source->m_currentRenderModel->m_meshes);
        EXPECT_NE(instance->m_currentRenderModel, source->m_currentRenderModel);
        EXPECT_EQ(instance->m_currentColliders->m_owner, instance->m_currentRenderModel);
        EXPECT_EQ(instance->m_currentColliders->m_colliders->m_count, source->m_currentColliders->m_colliders->m_count);
    }
    // Moving one instance leaves the source and the others where they were.
    m_registry.SetPosition(u"SAKU3", 5, 0, 0);
    // The source is still at x = 0, so moving an instance does not move the model it shares meshes
    // with.
    EXPECT_EQ(source->m_currentRenderModel->m_position[0], 0.0f);
}

}  // namespace
