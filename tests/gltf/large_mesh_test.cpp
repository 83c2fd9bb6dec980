// A mesh large enough that the importer splits its loops between two cores:
// every record must equal what a plain reading of the file gives, and a fault
// in the last vertex or triangle (the second half's work) must stop the
// import as one in the first would. The .glb is generated: two skinned
// primitives of VERTICES vertices each (the second one's indices move past the
// first one's vertices), positions, normals, texture coordinates, JOINTS_0
// bytes and WEIGHTS_0 floats in an order the importer must sort; and a long
// animation of every joint.
#include "GltfTestFiles.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

namespace {

using ::testing::HasSubstr;

// Each of the two primitives has this many vertices, so the imported geometry holds 80000 and
// every per-vertex loop runs past the size where the importer splits it.
constexpr int VERTICES = 40000;  // per primitive: beyond the split of every loop
// Six indices per vertex: 240000 corners, or 80000 triangles, in each primitive.
constexpr int CORNERS = 6 * VERTICES;
// The skin names four joints, J0 to J3, so a joint value of 4 is the first one out of range.
constexpr int JOINTS = 4;

// The file's values of one primitive (p = 0 or 1); `spoil` may change them.
struct CPrimitiveData {
    // Positions and normals hold three floats per vertex, texture coordinates two, and joints and
    // weights four entries per vertex.
    std::vector<float> m_positions, m_normals, m_texcoords, m_weights;
    std::vector<uint8_t> m_joints;
    std::vector<uint32_t> m_indices;

    // Values depend only on v and p. f = v + p * VERTICES makes the second primitive's positions
    // carry on from the first's: v = 3, p = 1 gives f = 40003 and the position (40003, 20002.5,
    // -40003).
    explicit CPrimitiveData(int p) {
        for (int v = 0; v < VERTICES; ++v) {
            const float f = static_cast<float>(v + p * VERTICES);
            m_positions.insert(m_positions.end(), {f, f * 0.5f + 1, -f});
            // Normals alternate between (0, 0, 1) on even vertices and (0, 1, 0) on odd ones.
            m_normals.insert(m_normals.end(), {0, static_cast<float>(v % 2), static_cast<float>(1 - v % 2)});
            m_texcoords.insert(m_texcoords.end(), {f / 1000, (v % 100) / 100.0f});
            for (int k = 0; k < 4; ++k) {
                // Joint k of vertex v is (v + k) % 4, so each vertex names all four joints once,
                // in a rotated order.
                m_joints.push_back(static_cast<uint8_t>((v + k) % JOINTS));
                // Falling, rising and mixed orders, an unused one every so often, and equal ones (kept in file order).
                const float weight = v % 7 == 0 ? 0.25f : 0.1f * static_cast<float>(1 + (v + k) % 4);
                // One influence is zeroed where k equals v % 5, and none when v % 5 is 4. For v =
                // 1 the weights are 0.2, 0, 0.4, 0.1. For v = 7 every weight is 0.25 with k = 2
                // zeroed, which leaves three equal weights.
                m_weights.push_back(k == v % 5 ? 0.0f : weight);
            }
        }
        // Each index is (c * 7 + p) % VERTICES, so the second primitive's indices are shifted by
        // one against the first's.
        for (int c = 0; c < CORNERS; ++c) m_indices.push_back(static_cast<uint32_t>((c * 7 + p) % VERTICES));
    }
};

// Builds the whole .glb in memory: one binary buffer with a buffer view and an accessor per array,
// the JSON text, and the container header. `spoil` is applied to the second primitive only, so
// each planted fault sits in the last vertex or index of the file.
std::string LargeGlb(const std::function<void(CPrimitiveData&)>& spoil = nullptr) {
    std::string bin, views, accessors, primitives, samplers, channels;
    // Appends the bytes, pads the buffer to a multiple of 4, and adds one view and one accessor
    // under the same index, which it returns as text.
    auto add = [&](const void* data, size_t bytes, int componentType, size_t count, const char* type) {
        const size_t offset = bin.size();
        bin.append(static_cast<const char*>(data), bytes);
        while (bin.size() % 4 != 0) bin.push_back('\0');
        // Every view adds exactly one '{', so counting them gives the number of views written so
        // far. The first call therefore gets index 0 and no leading comma.
        const int index = static_cast<int>(std::count(views.begin(), views.end(), '{'));
        views += std::string(index ? "," : "") + "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) + ",\"byteLength\":" + std::to_string(bytes) + "}";
        accessors += std::string(index ? "," : "") + "{\"bufferView\":" + std::to_string(index) + ",\"componentType\":" + std::to_string(componentType) +
                     ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"}";
        return std::to_string(index);
    };
    // Each primitive adds six accessors in the order position, normal, texcoord, joints, weights,
    // indices. The second primitive's are therefore 6 to 11, the numbers the fault messages quote.
    for (int p = 0; p < 2; ++p) {
        CPrimitiveData data(p);
        if (spoil && p == 1) spoil(data);
        // 5126, 5121 and 5125 are glTF's FLOAT, UNSIGNED_BYTE and UNSIGNED_INT component types;
        // float arrays take 4 bytes per value.
        const std::string pos = add(data.m_positions.data(), data.m_positions.size() * 4, 5126, VERTICES, "VEC3");
        const std::string nrm = add(data.m_normals.data(), data.m_normals.size() * 4, 5126, VERTICES, "VEC3");
        const std::string uv = add(data.m_texcoords.data(), data.m_texcoords.size() * 4, 5126, VERTICES, "VEC2");
        const std::string jnt = add(data.m_joints.data(), data.m_joints.size(), 5121, VERTICES, "VEC4");
        const std::string wgt = add(data.m_weights.data(), data.m_weights.size() * 4, 5126, VERTICES, "VEC4");
        const std::string idx = add(data.m_indices.data(), data.m_indices.size() * 4, 5125, CORNERS, "SCALAR");
        primitives += std::string(p ? "," : "") + "{\"attributes\":{\"POSITION\":" + pos + ",\"NORMAL\":" + nrm + ",\"TEXCOORD_0\":" + uv +
                      ",\"JOINTS_0\":" + jnt + ",\"WEIGHTS_0\":" + wgt + "},\"indices\":" + idx + "}";
    }
    // Every joint turns by a quarter about glTF's y in a minute: 3001 keys per track.
    const float times[2] = {0, 60}, turns[8] = {0, 0, 0, 1, 0, std::sqrt(0.5f), 0, std::sqrt(0.5f)};
    // Every sampler shares these two accessors, 12 and 13. The quaternions (x, y, z, w) go from
    // the identity to a quarter turn about glTF's y over 60 s.
    const std::string input = add(times, sizeof times, 5126, 2, "SCALAR"), output = add(turns, sizeof turns, 5126, 2, "VEC4");
    // Sampler j drives the rotation of node j + 1, which is joint Jj.
    for (int j = 0; j < JOINTS; ++j) {
        samplers += std::string(j ? "," : "") + "{\"input\":" + input + ",\"output\":" + output + "}";
        channels += std::string(j ? "," : "") + "{\"sampler\":" + std::to_string(j) + ",\"target\":{\"node\":" + std::to_string(j + 1) +
                    ",\"path\":\"rotation\"}}";
    }
    // Node 0 holds the mesh and the skin, and nodes 1 to 4 form the chain J0 to J3. Skin joint k
    // is node k + 1, named Jk, which ExpectedRow relies on when it turns joint numbers into names.
    std::string json = "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0,1]}],\"nodes\":[{\"mesh\":0,\"skin\":0},"
                       "{\"name\":\"J0\",\"children\":[2]},{\"name\":\"J1\",\"children\":[3]},{\"name\":\"J2\",\"children\":[4]},{\"name\":\"J3\"}],"
                       "\"skins\":[{\"joints\":[1,2,3,4]}],\"animations\":[{\"samplers\":[" + samplers + "],\"channels\":[" + channels + "]}],\"meshes\":[{\"primitives\":[" + primitives + "]}],\"buffers\":[{\"byteLength\":" +
                       std::to_string(bin.size()) + "}],\"bufferViews\":[" + views + "],\"accessors\":[" + accessors + "]}";
    while (json.size() % 4 != 0) json.push_back(' ');
    // Emits the four in-memory bytes of v.
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The total length counts the 12-byte header, the two 8-byte chunk headers (28 bytes in all),
    // and both chunk bodies. The JSON chunk must come before the binary one.
    return u32(0x46546C67) + u32(2) + u32(static_cast<uint32_t>(28 + json.size() + bin.size())) + u32(static_cast<uint32_t>(json.size())) +
           u32(0x4E4F534A) + json + u32(static_cast<uint32_t>(bin.size())) + u32(0x004E4942) + bin;
}

class GltfLargeMesh : public ::testing::Test {
protected:
    CTempDir m_dir;

    // Every call writes to the same large.glb, so each case of the fault test replaces the file of
    // the one before.
    bool Import(const std::string& glb, CModelData& model, gltf::CGltfReport& report) {
        const std::filesystem::path file = m_dir / "large.glb";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the import reads it.
        std::ofstream(file, std::ios::binary) << glb;
        return gltf::ImportGltf(&model, file.u16string(), &report);
    }
};

// The row the file's influences give: strongest first, sharing the whole weight.
std::vector<CBoneWeight> ExpectedRow(const CPrimitiveData& data, int v, const CModelData& model) {
    std::vector<CBoneWeight> pairs;
    for (int k = 0; k < 4; ++k) {
        const float weight = data.m_weights[static_cast<size_t>(v * 4 + k)];
        // Skips zero weights, and would skip NaN too, since the comparison is false for it.
        if (!(weight > 0)) continue;
        const char16_t joint[] = {u'J', static_cast<char16_t>(u'0' + data.m_joints[static_cast<size_t>(v * 4 + k)]), u'\0'};
        // Stays -1 if no bone has the joint's id; if several match, the last one wins.
        float slot = -1;
        for (int64_t b = 0; b < model.m_bones->m_count; ++b)
            if (At<CBone>(model.m_bones, b)->m_id.View() == std::u16string_view(joint)) slot = static_cast<float>(b);
        pairs.push_back({slot, weight});
    }
    // stable_sort keeps equal weights in file order, as the importer must.
    std::stable_sort(pairs.begin(), pairs.end(), [](const CBoneWeight& a, const CBoneWeight& b) { return a.m_weight > b.m_weight; });
    float sum = 0;
    for (const CBoneWeight& pair : pairs) sum += pair.m_weight;
    // For v = 1 the kept weights 0.4 (J3), 0.2 (J1) and 0.1 (J0) sum to 0.7 and become about
    // 0.571, 0.286 and 0.143.
    for (CBoneWeight& pair : pairs) pair.m_weight /= sum;
    // Unused slots are compared as {0, 0} pairs.
    pairs.resize(BONE_PAIRS_PER_ROW, CBoneWeight{0, 0});
    return pairs;
}

TEST_F(GltfLargeMesh, EveryRecordAsTheFileGivesIt) {
    CModelData model;
    gltf::CGltfReport report;
    ASSERT_TRUE(Import(LargeGlb(), model, report)) << report.m_problem;
    const CGeometry* geometry = At<CGeometry>(model.m_geometries, 0);
    // Both primitives are merged into one geometry, and each vertex has one weight row.
    ASSERT_EQ(geometry->m_vertexCount, 2 * VERTICES);
    ASSERT_EQ(geometry->m_weightCount, 2 * VERTICES);
    const std::vector<float> positions = Floats(geometry->FindFloatArray(u"mesh_0-positions"));
    const std::vector<float> normals = Floats(geometry->FindFloatArray(u"mesh_0-normals"));
    const std::vector<float> texcoords = Floats(geometry->FindFloatArray(u"mesh_0-texcoords"));
    // 6 floats per vertex index here: three components for each of the two primitives' vertices.
    ASSERT_EQ(positions.size(), 6u * VERTICES);
    ASSERT_EQ(normals.size(), 6u * VERTICES);
    ASSERT_EQ(texcoords.size(), 4u * VERTICES);
    ASSERT_EQ(geometry->m_polygons->m_count, 2);
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE("primitive " + std::to_string(p));
        const CPrimitiveData data(p);
        const size_t base = static_cast<size_t>(p) * VERTICES;
        for (size_t v = 0; v < VERTICES; ++v) {
            // The second primitive's vertices follow the first's, starting at base.
            const size_t i = (base + v) * 3;
            // Y-up into Z-up: (x, y, z) -> (x, -z, y).
            ASSERT_EQ(positions[i + 1], -data.m_positions[v * 3 + 2]) << v;
            ASSERT_EQ(positions[i + 2], data.m_positions[v * 3 + 1]) << v;
            ASSERT_EQ(normals[i + 2], data.m_normals[v * 3 + 1]) << v;
            // The v coordinate is flipped: a file value of 0.25 becomes 0.75.
            ASSERT_EQ(texcoords[(base + v) * 2 + 1], 1.0f - data.m_texcoords[v * 2 + 1]) << v;
            // The comparisons below are exact, so every imported weight must match the reference
            // row bit for bit.
            const CBoneWeight* row = geometry->WeightsRow(static_cast<int64_t>(base + v));
            const std::vector<CBoneWeight> expected = ExpectedRow(data, static_cast<int>(v), model);
            for (int k = 0; k < BONE_PAIRS_PER_ROW; ++k) {
                ASSERT_EQ(row[k].m_boneIndex, expected[static_cast<size_t>(k)].m_boneIndex) << v << " pair " << k;
                ASSERT_EQ(row[k].m_weight, expected[static_cast<size_t>(k)].m_weight) << v << " pair " << k;
            }
        }
        const CPolygonData* polygons = At<CPolygonData>(geometry->m_polygons, p);
        const std::vector<int32_t> corners = Ints(polygons->m_vertexIndices);
        ASSERT_EQ(corners.size(), static_cast<size_t>(CORNERS));
        // Indices are moved past the first primitive's vertices: corner 0 of primitive 1 becomes
        // 40000 + 1.
        for (size_t c = 0; c < corners.size(); ++c) ASSERT_EQ(corners[c], static_cast<int32_t>(base + data.m_indices[c])) << c;
        // Normals and texture coordinates share the vertex indices, and with no colours in the
        // file the colour index list is empty.
        EXPECT_EQ(Ints(polygons->m_normalIndices), corners);
        EXPECT_EQ(Ints(polygons->m_texcoordIndices), corners);
        EXPECT_EQ(polygons->m_colorIndices->m_count, 0);
    }
}

// Enough tracks and keys for the sampling to split: every track, the last as
// the first, turns about the engine's z (glTF's y) by 90 degrees times s.
TEST_F(GltfLargeMesh, EveryTrackOfALongAnimationIsSampled) {
    CModelData model;
    gltf::CGltfReport report;
    ASSERT_TRUE(Import(LargeGlb(), model, report)) << report.m_problem;
    ASSERT_EQ(model.m_animations->m_count, 1);
    const CAnimation* clip = At<CAnimation>(model.m_animations, 0);
    ASSERT_EQ(clip->m_tracks->m_count, JOINTS);
    for (int t = 0; t < JOINTS; ++t) {
        const CAnimationTrack* track = At<CAnimationTrack>(clip->m_tracks, t);
        // 60 s at 50 keys a second, plus the key at time 0, gives 3001 keys.
        ASSERT_EQ(track->m_poseMatrices->m_count, 3001) << t;
        for (int64_t key : {int64_t{0}, int64_t{1000}, int64_t{1500}, int64_t{3000}}) {
            const float* pose = track->m_poseMatrices->GetAs<float>(key);
            // The angle is 90 degrees times key / 3000: key 1500, at 30 s, gives 45 degrees, where
            // cos and sin are about 0.7071.
            const double angle = M_PI / 2 * static_cast<double>(key) / 3000;
            EXPECT_NEAR(pose[0], std::cos(angle), 1e-5) << t << " key " << key;
            EXPECT_NEAR(pose[5], std::cos(angle), 1e-5) << t << " key " << key;
            // Only the size of this term is checked, since its sign depends on the axis turn.
            // pose[10] stays 1 because a turn about z leaves z alone.
            EXPECT_NEAR(std::fabs(pose[1]), std::sin(angle), 1e-5) << t << " key " << key;
            EXPECT_NEAR(pose[10], 1.0f, 1e-6) << t << " key " << key;
        }
    }
}

TEST_F(GltfLargeMesh, AFaultInTheLastElementStopsTheImport) {
    struct Case {
        const char* name;
        std::function<void(CPrimitiveData&)> spoil;
        const char* message;
    };
    // Each spoil changes the last element of the second primitive. An index of 40000 is one past
    // the last vertex, and a joint of 4 is one past J3.
    const Case cases[] = {
        {"position", [](CPrimitiveData& d) { d.m_positions.back() = std::nanf(""); }, "POSITION (accessor 6) holds a value that is not a finite number"},
        {"normal", [](CPrimitiveData& d) { d.m_normals.back() = INFINITY; }, "NORMAL (accessor 7) holds a value that is not a finite number"},
        {"weight", [](CPrimitiveData& d) { d.m_weights.back() = std::nanf(""); }, "WEIGHTS_0 (accessor 10) holds a value that is not a finite number"},
        {"index", [](CPrimitiveData& d) { d.m_indices.back() = VERTICES; }, "mesh 0 primitive 1: index 40000 is out of range (40000 vertices)"},
        {"joint", [](CPrimitiveData& d) { d.m_joints.back() = JOINTS; }, "mesh 0 primitive 1: joint 4 is out of range (the skin has 4 joints)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModelData model;
        gltf::CGltfReport report;
        // Each case must fail and report its own message; the same file without the fault imports,
        // as the other tests show.
        EXPECT_FALSE(Import(LargeGlb(c.spoil), model, report));
        EXPECT_THAT(report.m_problem, HasSubstr(c.message));
    }
}

}  // namespace
