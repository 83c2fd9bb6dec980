// The game's generated models, clips and colliders, read back with the
// engine's own readers: every file the scene loads exists and parses into
// the skeletons, clips and shapes the game relies on, the clips join where
// the game switches between them without a fade, the colliders stand the
// characters where the game's floor rules put them, and two runs of the
// generator write the same bytes.
#include "game_models.h"

#include "assets/AnimationFileReader.h"
#include "assets/CColliderSet.h"
#include "assets/ColliderFileReader.h"
#include "assets/ModelFileReader.h"
#include "core/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The scene's scales: x, y, z (positions) and w (collider radii).
constexpr float MABU_SCALE = 0.35f, MABU_W = 0.35f;
constexpr float DEZUV_SCALE = 0.25f, DEZUV_W = 0.3f;
constexpr float FENCE_SCALE = 1.1f;
constexpr float HUT_SCALE = 1.6f;

class GeneratedModels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_runDir = new fs::path(fs::temp_directory_path() / ("qr_generated_models_" + std::to_string(::getpid())));
        fs::remove_all(*s_runDir);
        s_written = assetgen::WriteGameModels(*s_runDir);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(*s_runDir, ignored);
        delete s_runDir;
    }

    static fs::path ModelPath(const std::string& name) { return *s_runDir / "model" / name; }

    static std::unique_ptr<CModelData> ReadModel(const std::string& name) {
        auto model = std::make_unique<CModelData>();
        EXPECT_TRUE(assets::ReadModelFile(model.get(), ModelPath(name).u16string())) << name;
        return model;
    }

    static std::unique_ptr<CColliderSet> ReadColliders(const std::string& name) {
        auto set = std::make_unique<CColliderSet>();
        EXPECT_TRUE(assets::ReadColliderFile(set.get(), ModelPath(name).u16string())) << name;
        set->BuildRecords();
        return set;
    }

    static fs::path* s_runDir;
    static bool s_written;
};

fs::path* GeneratedModels::s_runDir = nullptr;
bool GeneratedModels::s_written = false;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

const float* PoseMatrix(const CAnimationTrack& track, int64_t key) { return track.m_poseMatrices->GetAs<float>(key); }

float LargestDifference(const float* a, const float* b) {
    float largest = 0;
    for (int i = 0; i < 16; ++i) largest = std::fmax(largest, std::fabs(a[i] - b[i]));
    return largest;
}

const CAnimation* Clip(const CModelData& model, int64_t index) { return model.m_animations->PointerAt<CAnimation>(index); }

// The largest difference between the last pose of clip `from` and the first
// pose of clip `to`, track by track (both clips animate the same bones in
// the same order), leaving out the bone `skip`.
float JoinGap(const CAnimation& from, const CAnimation& to, std::u16string_view skip = u"") {
    float largest = 0;
    for (int64_t i = 0; i < from.m_tracks->m_count; ++i) {
        const auto* a = from.m_tracks->PointerAt<CAnimationTrack>(i);
        const auto* b = to.m_tracks->PointerAt<CAnimationTrack>(i);
        if (a->m_target.Equals(skip)) continue;
        largest = std::fmax(largest, LargestDifference(PoseMatrix(*a, a->m_poseMatrices->m_count - 1), PoseMatrix(*b, 0)));
    }
    return largest;
}

// Model-space matrices of every bone at key `key` of a clip (row vectors):
// a bone's local matrix is its track's pose, or its joint matrix without one.
std::vector<CMatrix> PosedBones(const CModelData& model, const CAnimation& clip, int64_t key) {
    const int64_t count = model.m_bones->m_count;
    std::vector<CMatrix> global(static_cast<size_t>(count));
    for (int64_t b = 0; b < count; ++b) {
        const CBone* bone = model.m_bones->PointerAt<CBone>(b);
        CMatrix local = matrix::FromModelMatrix(bone->m_jointMatrix);
        for (int64_t t = 0; t < clip.m_tracks->m_count; ++t) {
            const auto* track = clip.m_tracks->PointerAt<CAnimationTrack>(t);
            if (track->m_bone == bone) local = matrix::FromModelMatrix(PoseMatrix(*track, key));
        }
        // Parents come before their children in the generated palettes.
        int64_t parent = -1;
        for (int64_t p = 0; p < b; ++p)
            if (model.m_bones->PointerAt<CBone>(p) == bone->m_parent) parent = p;
        global[static_cast<size_t>(b)] = parent >= 0 ? matrix::Multiply(local, global[static_cast<size_t>(parent)]) : local;
    }
    return global;
}

TEST_F(GeneratedModels, TwoRunsWriteTheSameBytes) {
    ASSERT_TRUE(s_written);
    fs::path second = fs::temp_directory_path() / ("qr_generated_models_again_" + std::to_string(::getpid()));
    fs::remove_all(second);
    ASSERT_TRUE(assetgen::WriteGameModels(second));
    for (const std::string& file : assetgen::GameModelFiles()) {
        std::string first = ReadBytes(*s_runDir / file);
        EXPECT_FALSE(first.empty()) << file;
        EXPECT_EQ(first, ReadBytes(second / file)) << file;
    }
    fs::remove_all(second);
}

struct CModelCase {
    const char* m_file;
    const char16_t* m_id;
    int64_t m_bones;
    const char* m_colliders;
};

TEST_F(GeneratedModels, ModelsReadBackWithSkeletonsTexturesAndColliderFiles) {
    ASSERT_TRUE(s_written);
    const CModelCase cases[] = {
        {"mabu.mdl", u"mabu", 13, "mabu.cdr"},
        {"mabu_stick.mdl", u"mabu_stick", 2, "mabu_stick.cdr"},
        {"dezuv_normal.mdl", u"dezuv_normal", 10, "dezuv_normal.cdr"},
        {"dezuv_down.mdl", u"dezuv_down", 10, "dezuv_down.cdr"},
        {"jimen.mdl", u"jimen", 0, "jimen.cdr"},
        {"koya.mdl", u"koya", 0, "koya.cdr"},
        {"saku.mdl", u"saku", 0, "saku.cdr"},
    };
    for (const CModelCase& c : cases) {
        SCOPED_TRACE(c.m_file);
        std::unique_ptr<CModelData> model = ReadModel(c.m_file);
        EXPECT_TRUE(model->m_modelId.Equals(c.m_id));
        EXPECT_EQ(Narrow(model->m_colliderFilePath.View()), c.m_colliders);
        EXPECT_TRUE(fs::exists(ModelPath(c.m_colliders)));
        EXPECT_EQ(model->m_bones->m_count, c.m_bones);
        if (c.m_bones > 0) {
            // One tree whose root is palette entry 0, the entry that never skins.
            ASSERT_EQ(model->m_boneRoots->m_count, 1);
            EXPECT_EQ(model->m_boneRoots->PointerAt<CBone>(0), model->m_bones->PointerAt<CBone>(0));
        }
        ASSERT_GE(model->m_geometries->m_count, 1);
        for (int64_t g = 0; g < model->m_geometries->m_count; ++g) {
            const CGeometry* geometry = model->m_geometries->PointerAt<CGeometry>(g);
            EXPECT_GT(geometry->m_vertexCount, 0);
            EXPECT_EQ(geometry->m_weights != nullptr, c.m_bones > 0);
            for (int64_t v = 0; v < geometry->m_weightCount; ++v) {
                const CBoneWeight* row = geometry->WeightsRow(v);
                float total = 0;
                for (int pair = 0; pair < BONE_PAIRS_PER_ROW; ++pair) {
                    if (row[pair].m_weight <= 0) continue;
                    EXPECT_GE(static_cast<int64_t>(row[pair].m_boneIndex), 1);
                    EXPECT_LT(static_cast<int64_t>(row[pair].m_boneIndex), c.m_bones);
                    total += row[pair].m_weight;
                }
                EXPECT_NEAR(total, 1.0f, 1e-4f) << "vertex " << v;
            }
            for (int64_t p = 0; p < geometry->m_polygons->m_count; ++p) {
                const CPolygonData* polygons = geometry->m_polygons->PointerAt<CPolygonData>(p);
                EXPECT_EQ(polygons->m_vertexIndices->m_count % 3, 0);
                const CMaterial* material = model->FindMaterial(polygons->m_materialId.View());
                ASSERT_NE(material, nullptr);
                EXPECT_NE(model->FindTexture(material->m_textureName.View()), nullptr);
            }
        }
        for (int64_t t = 0; t < model->m_textures->m_count; ++t) {
            const CTexture* texture = model->m_textures->PointerAt<CTexture>(t);
            std::string png = ReadBytes(ModelPath(Narrow(texture->m_fileName.View())));
            ASSERT_GE(png.size(), 24u) << Narrow(texture->m_fileName.View());
            EXPECT_EQ(png.substr(1, 3), "PNG");
            auto word = [&](size_t at) {
                return (static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16) |
                       (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(png[at + 3]));
            };
            EXPECT_TRUE(IsPowerOfTwo(word(16)) && IsPowerOfTwo(word(20))) << Narrow(texture->m_fileName.View());
        }
    }
}

struct CClipSet {
    const char* m_model;
    std::vector<const char*> m_clips;
    std::vector<bool> m_loops;
};

std::unique_ptr<CModelData> WithClips(const fs::path& folder, const CClipSet& set) {
    auto model = std::make_unique<CModelData>();
    EXPECT_TRUE(assets::ReadModelFile(model.get(), (folder / set.m_model).u16string()));
    for (const char* clip : set.m_clips) EXPECT_TRUE(assets::ReadAnimationFile(model.get(), (folder / clip).u16string())) << clip;
    return model;
}

TEST_F(GeneratedModels, ClipsLoadOntoTheirModelsAndJoinWhereTheGameSwitchesWithoutAFade) {
    ASSERT_TRUE(s_written);
    const fs::path folder = *s_runDir / "model";
    const CClipSet mabuClips{"mabu.mdl", {"mabu_stop.ani", "mabu_walk.ani", "mabu_attack.ani"}, {true, true, false}};
    const CClipSet stickClips{"mabu_stick.mdl", {"mabu_stick_stop.ani", "mabu_stick_walk.ani", "mabu_stick_attack.ani"}, {true, true, false}};
    const CClipSet dezuvClips{"dezuv_normal.mdl", {"dezuv_stand.ani", "dezuv_walk.ani", "dezuv_down_up.ani"}, {true, true, false}};
    const CClipSet downClips{"dezuv_down.mdl", {"dezuv_down.ani", "dezuv_down_down.ani"}, {false, false}};
    std::unique_ptr<CModelData> mabu = WithClips(folder, mabuClips), stick = WithClips(folder, stickClips);
    std::unique_ptr<CModelData> dezuv = WithClips(folder, dezuvClips), down = WithClips(folder, downClips);
    const std::pair<const CClipSet*, const CModelData*> sets[] = {
        {&mabuClips, mabu.get()}, {&stickClips, stick.get()}, {&dezuvClips, dezuv.get()}, {&downClips, down.get()}};
    for (const auto& [entry, modelPointer] : sets) {
        const CModelData& model = *modelPointer;
        ASSERT_EQ(model.m_animations->m_count, static_cast<int64_t>(entry->m_clips.size())) << entry->m_model;
        for (size_t c = 0; c < entry->m_clips.size(); ++c) {
            SCOPED_TRACE(entry->m_clips[c]);
            const CAnimation* clip = Clip(model, static_cast<int64_t>(c));
            // Every bone but the root (entry 0) is animated, and every track finds its bone.
            EXPECT_EQ(clip->m_tracks->m_count, model.m_bones->m_count - 1);
            for (int64_t t = 0; t < clip->m_tracks->m_count; ++t) {
                const auto* track = clip->m_tracks->PointerAt<CAnimationTrack>(t);
                EXPECT_NE(track->m_bone, nullptr);
                ASSERT_EQ(track->m_keyTimes->m_count, track->m_poseMatrices->m_count);
                ASSERT_GE(track->m_keyTimes->m_count, 2);
                EXPECT_EQ(*track->m_keyTimes->GetAs<float>(0), 0.0f);
                for (int64_t k = 1; k < track->m_keyTimes->m_count; ++k)
                    EXPECT_GT(*track->m_keyTimes->GetAs<float>(k), *track->m_keyTimes->GetAs<float>(k - 1));
            }
            // A looping clip ends in the pose it starts with.
            if (entry->m_loops[c]) {
                EXPECT_LT(JoinGap(*clip, *clip), 1e-3f);
            }
        }
    }
    // The stick's clips run on Mabu's key times, so the two stay in step.
    for (int64_t c = 0; c < 3; ++c) {
        const auto* hand = Clip(*mabu, c)->m_tracks->PointerAt<CAnimationTrack>(0);
        const auto* grip = Clip(*stick, c)->m_tracks->PointerAt<CAnimationTrack>(0);
        ASSERT_EQ(hand->m_keyTimes->m_count, grip->m_keyTimes->m_count);
        for (int64_t k = 0; k < hand->m_keyTimes->m_count; ++k)
            EXPECT_EQ(*hand->m_keyTimes->GetAs<float>(k), *grip->m_keyTimes->GetAs<float>(k));
    }
    // Switches without a cross-fade: the swing ends where standing starts; the
    // fall ends where the lying starts, the lying where the getting-up starts
    // (on the other model, which has no stars), and the getting-up where the
    // walk starts.
    EXPECT_LT(JoinGap(*Clip(*mabu, 2), *Clip(*mabu, 0)), 1e-3f);
    EXPECT_LT(JoinGap(*Clip(*stick, 2), *Clip(*stick, 0)), 1e-3f);
    EXPECT_LT(JoinGap(*Clip(*down, 0), *Clip(*down, 1)), 1e-3f);
    EXPECT_LT(JoinGap(*Clip(*down, 1), *Clip(*down, 1)), 1e-3f);
    EXPECT_LT(JoinGap(*Clip(*down, 1), *Clip(*dezuv, 2), u"stars"), 1e-3f);
    EXPECT_LT(JoinGap(*Clip(*dezuv, 2), *Clip(*dezuv, 1)), 1e-3f);
}

// The stick is drawn at Mabu's origin with Mabu's facing, at scale 0.3 to
// his 0.35: at every key its grip must be where his right hand is, and in
// the middle of the swing its tip sphere must sweep through the space in
// front of him at the height of Dezuv's body.
TEST_F(GeneratedModels, StickFollowsMabusHandAndReachesInFrontMidSwing) {
    ASSERT_TRUE(s_written);
    const fs::path folder = *s_runDir / "model";
    const CClipSet mabuClips{"mabu.mdl", {"mabu_stop.ani", "mabu_walk.ani", "mabu_attack.ani"}, {}};
    const CClipSet stickClips{"mabu_stick.mdl", {"mabu_stick_stop.ani", "mabu_stick_walk.ani", "mabu_stick_attack.ani"}, {}};
    std::unique_ptr<CModelData> mabu = WithClips(folder, mabuClips), stick = WithClips(folder, stickClips);
    const int64_t hand = 5;  // hand_R in Mabu's palette
    ASSERT_TRUE(mabu->m_bones->PointerAt<CBone>(hand)->m_name.Equals(u"hand_R"));
    const float toStick = MABU_SCALE / 0.3f;
    for (int64_t c = 0; c < 3; ++c) {
        const CAnimation& mabuClip = *Clip(*mabu, c);
        const CAnimation& stickClip = *Clip(*stick, c);
        const auto* grip = stickClip.m_tracks->PointerAt<CAnimationTrack>(0);
        for (int64_t k = 0; k < grip->m_poseMatrices->m_count; ++k) {
            CMatrix handMatrix = PosedBones(*mabu, mabuClip, k)[static_cast<size_t>(hand)];
            for (int axis = 12; axis < 15; ++axis) handMatrix.m_elements[axis] *= toStick;
            CMatrix gripMatrix = matrix::FromModelMatrix(PoseMatrix(*grip, k));
            EXPECT_LT(LargestDifference(handMatrix.m_elements, gripMatrix.m_elements), 1e-3f) << "clip " << c << " key " << k;
        }
    }
    // The tip sphere in world units relative to Mabu's origin (which rests
    // 0.4 above the ground), through the grip's skinning matrix.
    std::unique_ptr<CColliderSet> colliders = ReadColliders("mabu_stick.cdr");
    const CCollider* tip = nullptr;
    for (int64_t i = 0; i < colliders->m_colliders->m_count; ++i)
        if (colliders->m_colliders->PointerAt<CCollider>(i)->m_id.Equals(u"stick_tip")) tip = colliders->m_colliders->PointerAt<CCollider>(i);
    ASSERT_NE(tip, nullptr);
    const CAnimation& swing = *Clip(*stick, 2);
    const auto* track = swing.m_tracks->PointerAt<CAnimationTrack>(0);
    CMatrix inverseBind = matrix::FromModelMatrix(stick->m_bones->PointerAt<CBone>(1)->m_invBindMatrix);
    float bestReach = 0, bestTime = 0, heightAtBest = 0;
    for (int64_t k = 0; k < track->m_poseMatrices->m_count; ++k) {
        CMatrix skin = matrix::Multiply(inverseBind, matrix::FromModelMatrix(PoseMatrix(*track, k)));
        const float in[4] = {tip->m_points[0].m_position[0], tip->m_points[0].m_position[1], tip->m_points[0].m_position[2], 1};
        float out[4];
        matrix::TransformRow(in, skin, out);
        float forward = -out[0] * 0.3f;  // Mabu faces -x
        if (forward > bestReach) {
            bestReach = forward;
            bestTime = *track->m_keyTimes->GetAs<float>(k);
            heightAtBest = 0.4f + out[2] * 0.3f;
        }
    }
    const float length = *track->m_keyTimes->GetAs<float>(track->m_keyTimes->m_count - 1);
    EXPECT_GT(bestReach, 0.6f);
    EXPECT_GT(bestTime, 0.25f * length);
    EXPECT_LT(bestTime, 0.6f * length);
    EXPECT_GT(heightAtBest, 0.15f);
    EXPECT_LT(heightAtBest, 0.75f);
}

const CCollider* FindCollider(const CColliderSet& set, int32_t type, int nth = 0) {
    for (int64_t i = 0; i < set.m_colliders->m_count; ++i) {
        const CCollider* collider = set.m_colliders->PointerAt<CCollider>(i);
        if (collider->m_type == type && nth-- == 0) return collider;
    }
    return nullptr;
}

// Characters stand on a capsule whose axis reaches just below the ground
// when the game rests them (Mabu's origin 0.4 above it, Dezuv's 0.6 below),
// so the floor contact lies on the ground; the body sphere stays off it.
TEST_F(GeneratedModels, CharacterCollidersStandWhereTheGameRestsThem) {
    ASSERT_TRUE(s_written);
    struct CStanding {
        const char* m_file;
        float m_scale, m_w, m_restZ;  // the origin's height above the ground at rest
    };
    const CStanding characters[] = {
        {"mabu.cdr", MABU_SCALE, MABU_W, 0.4f},
        {"dezuv_normal.cdr", DEZUV_SCALE, DEZUV_W, -0.6f},
    };
    for (const CStanding& c : characters) {
        SCOPED_TRACE(c.m_file);
        std::unique_ptr<CColliderSet> set = ReadColliders(c.m_file);
        const CCollider* capsule = FindCollider(*set, COLLIDER_TYPE_CAPSULE);
        const CCollider* body = FindCollider(*set, COLLIDER_TYPE_SPHERE);
        ASSERT_NE(capsule, nullptr);
        ASSERT_NE(body, nullptr);
        float bottom = c.m_restZ + std::fmin(capsule->m_points[0].m_position[2], capsule->m_points[1].m_position[2]) * c.m_scale;
        float top = c.m_restZ + std::fmax(capsule->m_points[0].m_position[2], capsule->m_points[1].m_position[2]) * c.m_scale;
        EXPECT_LT(bottom, 0.0f);
        EXPECT_GT(bottom, -0.01f);
        // Higher than any contact value of two spheres (below 1), so the
        // ground stays the best floor while a stick or a body touches.
        EXPECT_GT(top, 1.0f);
        EXPECT_LT(capsule->m_radius * c.m_w, 0.01f);
        float bodyBottom = c.m_restZ + body->m_points[0].m_position[2] * c.m_scale - body->m_radius * c.m_w;
        EXPECT_GT(bodyBottom, 0.0f);
        // Mabu lands from his spawn height 1.2: after the drops 0.1, 0.2,
        // 0.4 and 0.8 the capsule's bottom lies below the ground and its top
        // above, and at no earlier sample does it reach the ground.
        if (c.m_restZ > 0) {
            float z = 1.2f, drop = 0.05f;
            for (int tick = 0; tick < 4; ++tick) {
                EXPECT_GT(z + capsule->m_points[0].m_position[2] * c.m_scale - capsule->m_radius * c.m_w, 0.0f) << tick;
                drop *= 2;
                z -= drop;
            }
            EXPECT_LT(z + capsule->m_points[0].m_position[2] * c.m_scale, 0.0f);
            EXPECT_GT(z + capsule->m_points[1].m_position[2] * c.m_scale, 0.0f);
        }
    }
    // The stick's spheres ride on its grip bone.
    std::unique_ptr<CColliderSet> stick = ReadColliders("mabu_stick.cdr");
    ASSERT_EQ(stick->m_colliders->m_count, 3);
    for (int nth = 0; nth < 3; ++nth) {
        const CCollider* sphere = FindCollider(*stick, COLLIDER_TYPE_SPHERE, nth);
        ASSERT_NE(sphere, nullptr);
        EXPECT_EQ(static_cast<int>(sphere->m_points[0].m_bones[0].m_boneIndex), 1);
        EXPECT_EQ(sphere->m_points[0].m_bones[0].m_weight, 1.0f);
    }
    EXPECT_NE(FindCollider(*ReadColliders("dezuv_down.cdr"), COLLIDER_TYPE_SPHERE), nullptr);
}

struct CTriangleView {
    const CColliderVertex* m_corners;
    float NormalZ() const { return (m_corners[0].m_normal[2] + m_corners[1].m_normal[2] + m_corners[2].m_normal[2]) / 3.0f; }
    // Strictly inside seen from above (z ignored).
    bool Covers(float x, float y) const {
        float sign[3];
        for (int i = 0; i < 3; ++i) {
            const float* a = m_corners[i].m_position;
            const float* b = m_corners[(i + 1) % 3].m_position;
            sign[i] = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
        }
        return (sign[0] > 1e-4f && sign[1] > 1e-4f && sign[2] > 1e-4f) || (sign[0] < -1e-4f && sign[1] < -1e-4f && sign[2] < -1e-4f);
    }
};

std::vector<CTriangleView> Triangles(const CColliderSet& set) {
    std::vector<CTriangleView> triangles;
    const CCollider* mesh = FindCollider(set, COLLIDER_TYPE_MESH);
    if (mesh == nullptr) return triangles;
    for (int32_t corner = 0; corner + 2 < mesh->m_cornerCount; corner += 3) triangles.push_back({mesh->m_meshVertices + corner});
    return triangles;
}

TEST_F(GeneratedModels, WorldCollidersHoldFloorsAndWalls) {
    ASSERT_TRUE(s_written);
    // The field: both spawn points lie well inside a floor triangle (not on
    // an edge), and the rim's slope is a wall, not a floor.
    std::unique_ptr<CColliderSet> fieldSet = ReadColliders("jimen.cdr");
    std::vector<CTriangleView> field = Triangles(*fieldSet);
    int floors = 0, walls = 0;
    for (const CTriangleView& triangle : field) {
        float z = std::fabs(triangle.NormalZ());
        floors += z > 0.99f;
        walls += z < 0.5f;
    }
    EXPECT_GT(floors, 0);
    EXPECT_GT(walls, 0);
    EXPECT_EQ(floors + walls, static_cast<int>(field.size()));
    for (auto spawn : {std::pair{0.0f, 0.0f}, std::pair{-1.0f, 2.0f}}) {
        int covering = 0;
        for (const CTriangleView& triangle : field)
            covering += triangle.NormalZ() > 0.99f && triangle.m_corners[0].m_position[2] == 0.0f && triangle.Covers(spawn.first, spawn.second);
        EXPECT_EQ(covering, 1) << spawn.first << ", " << spawn.second;
    }
    // The fence: a slab of vertical faces thicker (at scale 1.1) than the
    // largest body radius, so a body touches only the face on its own side.
    std::unique_ptr<CColliderSet> fenceSet = ReadColliders("saku.cdr");
    std::vector<CTriangleView> fence = Triangles(*fenceSet);
    ASSERT_FALSE(fence.empty());
    float minX = 1e9f, maxX = -1e9f;
    for (const CTriangleView& triangle : fence) {
        EXPECT_LT(std::fabs(triangle.NormalZ()), 1e-4f);
        for (int i = 0; i < 3; ++i) {
            minX = std::fmin(minX, triangle.m_corners[i].m_position[0]);
            maxX = std::fmax(maxX, triangle.m_corners[i].m_position[0]);
        }
    }
    std::unique_ptr<CColliderSet> dezuv = ReadColliders("dezuv_normal.cdr");
    EXPECT_GT((maxX - minX) * FENCE_SCALE, FindCollider(*dezuv, COLLIDER_TYPE_SPHERE)->m_radius * DEZUV_W);
    // The hut: vertical walls that keep Mabu's body clear of the player's
    // spawn point at the origin (the hut stands at (0, -0.8)).
    std::unique_ptr<CColliderSet> hutSet = ReadColliders("koya.cdr");
    std::vector<CTriangleView> hut = Triangles(*hutSet);
    ASSERT_FALSE(hut.empty());
    float hutMaxY = -1e9f;
    for (const CTriangleView& triangle : hut) {
        EXPECT_LT(std::fabs(triangle.NormalZ()), 1e-4f);
        if (triangle.m_corners[0].m_normal[1] > 0.99f) hutMaxY = triangle.m_corners[0].m_position[1];
    }
    std::unique_ptr<CColliderSet> mabu = ReadColliders("mabu.cdr");
    EXPECT_GT(0.0f - (-0.8f + hutMaxY * HUT_SCALE), FindCollider(*mabu, COLLIDER_TYPE_SPHERE)->m_radius * MABU_W);
}

}  // namespace
