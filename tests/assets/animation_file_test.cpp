/*
 * Tests that ReadAnimationFile appends one clip to a model's animation list, builds its tracks
 * from the TARGET, KEY_TIME and POSE_MATRIX blocks between ANIMATION_BEGIN and ANIMATION_END, and
 * links each track to the palette bone whose id equals its target. Each test builds its model with
 * ModelWithOneBone, reads a fixture or a temporary file, then inspects the clip through TrackAt,
 * KeyTimes and Pose. A refused or unreadable file leaves the animation list unchanged, so the
 * counts checked after each read stay predictable.
 */
#include "assets/AnimationFileReader.h"

#include "AssetTestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace assets;

namespace {

using ::testing::ElementsAre;

// A model "model1" whose palette holds one bone with the id "root_id".
std::unique_ptr<CModelData> ModelWithOneBone() {
    // The same bone pointer goes into both the palette and the roots list, so FindBoneById finds
    // it and a track's m_bone can be compared by address against either list.
    auto model = std::make_unique<CModelData>();
    model->m_modelId.Assign(u"model1");
    CBone* bone = new CBone();
    bone->m_id.Assign(u"root_id");
    model->m_bones->AppendPointer(bone);
    model->m_boneRoots->AppendPointer(bone);
    return model;
}

// No bounds check here; every caller asserts m_tracks->m_count before indexing.
CAnimationTrack* TrackAt(const CAnimation* clip, int64_t i) { return clip->m_tracks->PointerAt<CAnimationTrack>(i); }

// Reads the key-time array's raw storage as packed floats, taking m_count of them.
std::vector<float> KeyTimes(const CAnimationTrack* track) {
    const float* times = reinterpret_cast<const float*>(track->m_keyTimes->m_data);
    return std::vector<float>(times, times + track->m_keyTimes->m_count);
}

// Copies the 16 floats of the pose at `key`; for key 1 of walk.ani's first track, element 14 holds
// 0.5.
std::vector<float> Pose(const CAnimationTrack* track, int64_t key) {
    const float* matrix = track->m_poseMatrices->GetAs<float>(key);
    return std::vector<float>(matrix, matrix + 16);
}

TEST(ReadAnimationFile, ClipWithTwoTracks) {
    std::unique_ptr<CModelData> model = ModelWithOneBone();
    ASSERT_TRUE(ReadAnimationFile(model.get(), FixturePath("walk.ani")));
    ASSERT_EQ(model->m_animations->m_count, 1);
    const CAnimation* clip = model->m_animations->PointerAt<CAnimation>(0);
    EXPECT_EQ(clip->m_id.View(), u"walk");
    ASSERT_EQ(clip->m_tracks->m_count, 2);

    const CAnimationTrack* first = TrackAt(clip, 0);
    EXPECT_EQ(first->m_target.View(), u"root_id");
    // The track points at the palette's own CBone, the same address FindBoneById returns.
    EXPECT_EQ(first->m_bone, model->FindBoneById(u"root_id"));
    EXPECT_THAT(KeyTimes(first), ElementsAre(0.0f, 0.5f, 1.0f));
    ASSERT_EQ(first->m_poseMatrices->m_count, 3);
    EXPECT_THAT(Pose(first, 1), ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 1));

    // A target that names no bone does not fail the read; the track is kept and its m_bone stays
    // null.
    const CAnimationTrack* second = TrackAt(clip, 1);
    EXPECT_EQ(second->m_target.View(), u"no_such_bone");
    EXPECT_EQ(second->m_bone, nullptr);
    EXPECT_THAT(KeyTimes(second), ElementsAre(0.0f, 2.0f));
    ASSERT_EQ(second->m_poseMatrices->m_count, 1);  // <POSE_MATRIX_END> ends the list too
    EXPECT_EQ(Pose(second, 0)[0], 2.0f);
}

TEST(ReadAnimationFile, ClipOfAnotherModelIsRefused) {
    std::unique_ptr<CModelData> model = ModelWithOneBone();
    // Both reads return false and append nothing: the first because the file names another model,
    // the second because the file cannot be read. Renaming the model to model2 then makes the same
    // file load, so the id check alone caused the first refusal.
    EXPECT_FALSE(ReadAnimationFile(model.get(), FixturePath("other_model.ani")));
    EXPECT_EQ(model->m_animations->m_count, 0);
    EXPECT_FALSE(ReadAnimationFile(model.get(), FixturePath("missing.ani")));
    EXPECT_EQ(model->m_animations->m_count, 0);

    model->m_modelId.Assign(u"model2");
    EXPECT_TRUE(ReadAnimationFile(model.get(), FixturePath("other_model.ani")));
    EXPECT_EQ(model->m_animations->m_count, 1);
}

// Keys outside a track, a second ANIMATION_END, a key time that is no number,
// a short pose line and a track left open at the end of the file. Without
// TARGET_MODEL_ID the clip is accepted for any model.
TEST(ReadAnimationFile, KeysOutsideTracksAndShortLines) {
    std::unique_ptr<CModelData> model = ModelWithOneBone();
    model->m_modelId.Assign(u"whatever");
    ASSERT_TRUE(ReadAnimationFile(model.get(), FixturePath("loose_keys.ani")));
    ASSERT_EQ(model->m_animations->m_count, 1);
    const CAnimation* clip = model->m_animations->PointerAt<CAnimation>(0);
    EXPECT_EQ(clip->m_id.View(), u"loose");
    ASSERT_EQ(clip->m_tracks->m_count, 1);
    const CAnimationTrack* track = TrackAt(clip, 0);
    // Only the two numeric key times survive; the malformed entry adds no key.
    EXPECT_THAT(KeyTimes(track), ElementsAre(0.0f, 3.0f));
    ASSERT_EQ(track->m_poseMatrices->m_count, 1);
    // The short pose line supplies three values, and the other thirteen elements are zero instead
    // of the line being rejected.
    EXPECT_THAT(Pose(track, 0), ElementsAre(1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

// ANIMATION_END closes its track: keys between it and the next
// ANIMATION_BEGIN change no track (their value lines, and a whole pose list,
// are still consumed), and a second ANIMATION_END does not add the closed
// track again.
TEST(ReadAnimationFile, KeysBetweenTracksBelongToNoTrack) {
    // Trace: the first block gives root_id times 0 and 1 and one pose. After ANIMATION_END, TARGET
    // other and KEY_TIME 7 8 touch no track. POSE_MATRIX then consumes 5 and the following
    // ANIMATION_BEGIN as list lines up to POSE_MATRIX_END, so no track opens there. The second
    // ANIMATION_END adds nothing, and the last block gives a track with no target, time 2 and no
    // poses.
    CTempFile file("between.ani",
                   "ANIMATION_BEGIN\nTARGET root_id\nKEY_TIME\n0 1\nPOSE_MATRIX\n1\nPOSE_MATRIX_END\nANIMATION_END\n"
                   "TARGET other\nKEY_TIME\n7 8\nPOSE_MATRIX\n5\nANIMATION_BEGIN\nPOSE_MATRIX_END\nANIMATION_END\n"
                   "ANIMATION_BEGIN\nKEY_TIME\n2\nANIMATION_END\n");
    std::unique_ptr<CModelData> model = ModelWithOneBone();
    ASSERT_TRUE(ReadAnimationFile(model.get(), file.Path()));
    const CAnimation* clip = model->m_animations->PointerAt<CAnimation>(0);
    ASSERT_EQ(clip->m_tracks->m_count, 2);
    const CAnimationTrack* first = TrackAt(clip, 0);
    const CAnimationTrack* second = TrackAt(clip, 1);
    // Distinct pointers show that the repeated ANIMATION_END did not append the first track again.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->m_target.View(), u"root_id");
    EXPECT_EQ(first->m_bone, model->m_bones->PointerAt<CBone>(0));
    EXPECT_THAT(KeyTimes(first), ElementsAre(0.0f, 1.0f));
    EXPECT_EQ(first->m_poseMatrices->m_count, 1);
    EXPECT_TRUE(second->m_target.IsEmpty());
    EXPECT_THAT(KeyTimes(second), ElementsAre(2.0f));
    EXPECT_EQ(second->m_poseMatrices->m_count, 0);
}

TEST(ReadAnimationFile, EmptyFileGivesAnEmptyClip) {
    CTempFile empty("empty.ani", "");
    std::unique_ptr<CModelData> model = ModelWithOneBone();
    // An empty file still reads successfully. With no TARGET_MODEL_ID there is no model check, and
    // the clip is appended with an empty id and no tracks.
    ASSERT_TRUE(ReadAnimationFile(model.get(), empty.Path()));
    ASSERT_EQ(model->m_animations->m_count, 1);
    const CAnimation* clip = model->m_animations->PointerAt<CAnimation>(0);
    EXPECT_TRUE(clip->m_id.IsEmpty());
    EXPECT_EQ(clip->m_tracks->m_count, 0);
}

}  // namespace
