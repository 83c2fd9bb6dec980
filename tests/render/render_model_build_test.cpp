/*
 * Builds CRenderModel objects from small CModelData models made with the render_test helpers, then
 * inspects what Build produced. The first group traces corners through vertex, normal, colour,
 * texture coordinate and weight indices into the mesh's vertex and index arrays, including indices
 * and counts outside their sources. Later groups check how materials find textures and how model
 * matrices are converted. They also check how the bone palette and bone tree are matched,
 * including cyclic, shared and deep trees. The last groups check that CopyAnimations appends clips
 * and that a shared instance reuses the source's collections while keeping its own position, clock
 * and world matrix.
 */
#include "render/CRenderModel.h"
#include "render/MeshBuilder.h"

#include "MatrixAssertions.h"
#include "RenderTestModels.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <climits>
#include <cstring>
#include <set>
#include <vector>

namespace {

using namespace render_test;

// Compares bytes with a value-initialized vertex, so any field set to a non-zero bit pattern makes
// the result false. That includes a float of -0.0, which equals 0 as a number.
bool IsAllZero(const CSkinnedVertex& vertex) {
    const CSkinnedVertex zero{};
    return std::memcmp(&vertex, &zero, sizeof vertex) == 0;
}

// Every bone of the render tree, parents first; fails the test on a bone
// reached twice (the tree must be a tree).
std::vector<CRenderBone*> TreeBones(const CRenderModel& render) {
    // order receives bones in visit order; pending is a stack of bones still to visit.
    std::vector<CRenderBone*> order, pending;
    std::set<CRenderBone*> seen;
    // Roots are pushed last-first so the first root is popped first, and the walk follows the root
    // list order.
    for (int64_t i = render.m_boneRoots->m_count - 1; i >= 0; --i) pending.push_back(render.m_boneRoots->PointerAt<CRenderBone>(i));
    while (!pending.empty()) {
        CRenderBone* bone = pending.back();
        pending.pop_back();
        // insert's second member is false when the bone is already in the set.
        EXPECT_TRUE(seen.insert(bone).second) << "a render bone is reached twice";
        order.push_back(bone);
        // Children are pushed in reverse so they pop in list order. This gives a depth-first,
        // parents-first order, for example root, arm, hand for the chain in
        // PaletteAndTreeShareTheirBones.
        for (int64_t i = bone->m_children->m_count - 1; i >= 0; --i) pending.push_back(bone->m_children->PointerAt<CRenderBone>(i));
    }
    return order;
}

// Returns the index list of one material group of one mesh; the defaults pick the first mesh and
// its first material.
const std::vector<uint32_t>& Indices(const CRenderModel& render, int mesh = 0, int material = 0) {
    return render.Mesh(mesh)->m_indexArrays[material];
}

TEST(RenderMeshBuild, VerticesAreIndexedByPositionAndTheLaterCornerWins) {
    CModelData model;
    CGeometry* geometry = AddGeometry(model, 3);
    AddSource(*geometry, "pos", 3, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    AddSource(*geometry, "nrm", 3, {0, 0, 1, 0, 0, -1});
    CPolygonData* polygons = AddPolygons(*geometry, "m", "pos", "nrm");
    AppendInts(polygons->m_vertexIndices, {0, 1, 2, 2, 1, 0});
    // Both triangles use the same three positions, so three vertices serve six corners. The second
    // triangle uses normal 1, (0, 0, -1), and because it is written later it replaces normal 0 on
    // every vertex.
    AppendInts(polygons->m_normalIndices, {0, 0, 0, 1, 1, 1});
    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));

    const CRenderMesh& mesh = *render.Mesh(0);
    ASSERT_EQ(mesh.m_vertices.size(), 3u);
    EXPECT_EQ(Indices(render), (std::vector<uint32_t>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(mesh.m_vertices[1].m_position[0], 1.0f);
    EXPECT_EQ(mesh.m_vertices[2].m_position[1], 1.0f);
    for (const CSkinnedVertex& vertex : mesh.m_vertices) EXPECT_EQ(vertex.m_normal[2], -1.0f) << "the second triangle's normals";
}

TEST(RenderMeshBuild, TextureCoordinateSetsAreSummed) {
    CModelData model;
    CGeometry* geometry = AddGeometry(model, 1);
    AddSource(*geometry, "pos", 3, {0, 0, 0});
    AddSource(*geometry, "uv0", 2, {0.25f, 0.5f, 9, 9});
    AddSource(*geometry, "uv1", 2, {9, 9, 0.125f, 0.25f});
    CPolygonData* polygons = AddPolygons(*geometry, "m", "pos", "");
    AddTexcoordSource(*polygons, "uv0");
    AddTexcoordSource(*polygons, "missing");  // adds nothing
    AddTexcoordSource(*polygons, "uv1");
    AppendInts(polygons->m_vertexIndices, {0});
    // One texture coordinate index, 0, is read from every listed set: uv0 gives (0.25, 0.5) and
    // uv1 gives (9, 9), which sum to (9.25, 9.5).
    AppendInts(polygons->m_texcoordIndices, {0});
    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));
    const CSkinnedVertex& vertex = render.Mesh(0)->m_vertices[0];
    EXPECT_FLOAT_EQ(vertex.m_texcoord[0], 0.25f + 9);
    EXPECT_FLOAT_EQ(vertex.m_texcoord[1], 0.5f + 9);
}

TEST(RenderMeshBuild, AMissingPositionSourceGivesZeroPositions) {
    CModelData model;
    CGeometry* geometry = AddGeometry(model, 2);
    AddSource(*geometry, "nrm", 3, {0, 1, 0});
    // Position 0's weight row starts with a weight of 1. A zero weight in the output therefore
    // comes from the missing position source and not from an empty row.
    geometry->m_weights = new CBoneWeight[2 * BONE_PAIRS_PER_ROW]{{1, 1}, {}, {}, {}, {}, {}, {}, {}, {1, 1}};
    geometry->m_weightCount = 2;
    // "absent" names no source of the geometry.
    CPolygonData* polygons = AddPolygons(*geometry, "m", "absent", "nrm");
    AppendInts(polygons->m_vertexIndices, {0, 1, 1});
    AppendInts(polygons->m_normalIndices, {0, 0, 0});
    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));
    const CRenderMesh& mesh = *render.Mesh(0);
    EXPECT_EQ(Indices(render), (std::vector<uint32_t>{0, 1, 1}));
    for (const CSkinnedVertex& vertex : mesh.m_vertices) {
        EXPECT_EQ(vertex.m_position[0], 0.0f);
        EXPECT_EQ(vertex.m_normal[1], 1.0f);
        // Weights go with the position: without a position source there are none.
        EXPECT_EQ(vertex.m_boneWeights[0].m_weight, 0.0f);
    }
}

TEST(RenderMeshBuild, WeightsFollowThePositionIndexAndColourTriplesAreOpaque) {
    CModelData model;
    CGeometry* geometry = AddGeometry(model, 2);
    AddSource(*geometry, "pos", 3, {0, 0, 0, 1, 1, 1});
    AddSource(*geometry, "rgb", 3, {0.5f, 0.25f, 0.125f});
    geometry->m_weights = new CBoneWeight[2 * BONE_PAIRS_PER_ROW]{};
    // The row for position 1, slot 7: bone 3 with weight 0.75.
    geometry->m_weights[BONE_PAIRS_PER_ROW + 7] = {3, 0.75f};
    geometry->m_weightCount = 2;
    CPolygonData* polygons = AddPolygons(*geometry, "m", "pos", "");
    // A three-component colour source: the check below expects an alpha of 1.
    polygons->m_colorSourceId.Assign(u"rgb");
    // Only position 1 is used by a corner, yet the vertex count of 2 gives the mesh a vertices[1]
    // to read.
    AppendInts(polygons->m_vertexIndices, {1});
    AppendInts(polygons->m_colorIndices, {0});
    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));
    const CSkinnedVertex& vertex = render.Mesh(0)->m_vertices[1];
    EXPECT_EQ(vertex.m_boneWeights[7].m_boneIndex, 3.0f);
    EXPECT_EQ(vertex.m_boneWeights[7].m_weight, 0.75f);
    EXPECT_EQ(vertex.m_color[2], 0.125f);
    EXPECT_EQ(vertex.m_color[3], 1.0f);
}

// Indices come from files: each one that its source does not hold gives zeros.
TEST(RenderMeshBuild, IndicesOutsideTheirSourcesGiveZeroFields) {
    CModelData model;
    CGeometry* geometry = AddGeometry(model, 3);
    AddSource(*geometry, "pos", 3, {1, 1, 1, 2, 2, 2});  // no entry for position 2
    AddSource(*geometry, "nrm", 3, {0, 0, 1});
    AddSource(*geometry, "rgba", 4, {1, 1, 1, 1});
    AddSource(*geometry, "uv", 2, {0.5f, 0.5f});
    geometry->m_weights = new CBoneWeight[BONE_PAIRS_PER_ROW]{{1, 1}};
    geometry->m_weightCount = 1;  // a row for position 0 only
    CPolygonData* polygons = AddPolygons(*geometry, "m", "pos", "nrm");
    polygons->m_colorSourceId.Assign(u"rgba");
    AddTexcoordSource(*polygons, "uv");
    // Corners 0 to 2 reach vertices 0 to 2. Corners 7 and -1 lie outside the count of 3.
    AppendInts(polygons->m_vertexIndices, {0, 1, 2, 7, -1});
    AppendInts(polygons->m_normalIndices, {5, 0, 0});  // shorter than the corners
    // Corner 0 gets colour index -1, so vertex 0 gets no colour; corners 1 and 2 use colour 0.
    AppendInts(polygons->m_colorIndices, {-1, 0, 0});
    // Corner 1 gets texture coordinate index 9, which the one-entry uv source does not hold.
    AppendInts(polygons->m_texcoordIndices, {0, 9, 0});
    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));

    const std::vector<CSkinnedVertex>& vertices = render.Mesh(0)->m_vertices;
    // Positions 7 and -1 lie outside the three vertices: both corners draw
    // the one zero vertex kept after them.
    ASSERT_EQ(vertices.size(), 4u);
    // Both out-of-range corners share index 3.
    EXPECT_EQ(Indices(render), (std::vector<uint32_t>{0, 1, 2, 3, 3}));
    EXPECT_TRUE(IsAllZero(vertices[3]));

    // Normal index 5 is outside the one-normal source, so vertex 0 keeps a zero normal. Its
    // texture coordinate, colour and weight still come from valid indices.
    EXPECT_EQ(vertices[0].m_normal[2], 0.0f);
    EXPECT_EQ(vertices[0].m_color[0], 0.0f);
    EXPECT_EQ(vertices[0].m_texcoord[0], 0.5f);
    EXPECT_EQ(vertices[0].m_boneWeights[0].m_weight, 1.0f);

    EXPECT_EQ(vertices[1].m_texcoord[0], 0.0f);
    EXPECT_EQ(vertices[1].m_boneWeights[0].m_weight, 0.0f) << "position 1 has no weights row";
    EXPECT_EQ(vertices[1].m_color[0], 1.0f);

    // Position 2 has no entry in the source, so it stays zero, but its normal index 0 still gives
    // (0, 0, 1).
    EXPECT_EQ(vertices[2].m_position[0], 0.0f);
    EXPECT_EQ(vertices[2].m_normal[2], 1.0f);
}

TEST(RenderMeshBuild, VertexCountsFromHostileFilesAreBounded) {
    struct Case {
        int32_t vertexCount;
        size_t expectedVertices;
        uint32_t expectedIndex;
    } cases[] = {
        {-5, 1, 0},  // no vertex array: the corner gets the zero vertex
        {0, 1, 0},
        {INT_MAX, MODEL_VERTEX_FLOOR + 1, 0},  // the model's budget: the floor and its one corner
    };
    for (const Case& test : cases) {
        CModelData model;
        CGeometry* geometry = AddGeometry(model, test.vertexCount);
        // One corner that uses position 0, with no position or normal source. Only the geometry's
        // vertex count varies between cases.
        AppendInts(AddPolygons(*geometry, "m", "", "")->m_vertexIndices, {0});
        CRenderModel render;
        ASSERT_TRUE(render.Build(&model));
        // With a count of -5 or 0 there is no vertex 0, so the single vertex is the zero vertex
        // appended for out-of-range corners. With INT_MAX, the expected size is MODEL_VERTEX_FLOOR
        // plus one.
        EXPECT_EQ(render.Mesh(0)->m_vertices.size(), test.expectedVertices) << test.vertexCount;
        EXPECT_EQ(Indices(render)[0], test.expectedIndex) << test.vertexCount;
    }
}

TEST(RenderMeshBuild, MaterialsAreFoundByNameWithTheirTexture) {
    CModelData model;
    // The texture with an empty id sits at index 0. A lookup that treated an empty texture name as
    // a match would give "plain" index 0 instead of -1.
    for (const char* id : {"", "wood", "stone"}) {
        CTexture* texture = new CTexture();
        texture->m_id.Assign(Text(id));
        model.m_textures->AppendPointer(texture);
    }
    struct MaterialRecord {
        const char* name;
        const char* textureName;
        float diffuse;
    };
    // The fourth record repeats "stony" with texture "wood" and diffuse 0.4. The first record of
    // that name must win.
    for (MaterialRecord record : {MaterialRecord{"plain", "", 0.1f}, MaterialRecord{"stony", "stone", 0.2f},
                                  MaterialRecord{"lost", "gone", 0.3f}, MaterialRecord{"stony", "wood", 0.4f}}) {
        CMaterial* material = new CMaterial{};
        material->m_name.Assign(Text(record.name));
        material->m_textureName.Assign(Text(record.textureName));
        material->m_diffuse[0] = record.diffuse;
        // Emission alpha carries the same value, so the checks below also show that emission is
        // copied.
        material->m_emission[3] = record.diffuse;
        model.m_materials->AppendPointer(material);
    }
    struct Case {
        const char* material;
        float diffuse;
        int32_t textureIndex;
    } cases[] = {
        {"plain", 0.1f, -1},   // no texture name: none, even beside a texture of empty id
        {"stony", 0.2f, 2},    // the first material of that name
        {"lost", 0.3f, -1},    // a texture name that no texture has
        {"nothing", 0.0f, -1},  // no such material: an empty one, still listed
    };
    CGeometry* geometry = AddGeometry(model, 0);
    // One polygon group per case in case order, so mesh material i corresponds to cases[i].
    for (const Case& test : cases) AddPolygons(*geometry, test.material, "", "");
    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));
    const CRenderMesh& mesh = *render.Mesh(0);
    ASSERT_EQ(mesh.m_materials->m_count, 4);
    ASSERT_EQ(mesh.m_indexArrays.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mesh.Material(i)->m_diffuse[0], cases[i].diffuse) << cases[i].material;
        EXPECT_EQ(mesh.Material(i)->m_emission[3], cases[i].diffuse) << cases[i].material;
        EXPECT_EQ(mesh.Material(i)->m_textureIndex, cases[i].textureIndex) << cases[i].material;
    }
}

TEST(RenderModelBuild, ModelMatricesAreTransposedIntoRowVectorForm) {
    CModelData model;
    model.m_modelId.Assign(u"KOYA");
    CGeometry* geometry = AddGeometry(model, 0);
    // StoreAsModelMatrix writes in the model's layout. The zero-tolerance checks below require
    // Build to bring each matrix back exactly to matrix::Translation form, in which element 12 is
    // the x translation.
    StoreAsModelMatrix(geometry->m_bindShapeMatrix, matrix::Translation(1, 2, 3));
    CBone* bone = AddBone(model, "b", nullptr);
    StoreAsModelMatrix(bone->m_jointMatrix, matrix::Translation(4, 5, 6));
    StoreAsModelMatrix(bone->m_invBindMatrix, matrix::Translation(-4, -5, -6));
    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));
    EXPECT_TRUE(render.m_name.Equals(u"KOYA"));
    EXPECT_TRUE(MatricesNear(render.Mesh(0)->m_bindShapeMatrix, matrix::Translation(1, 2, 3), 0.0f));
    EXPECT_TRUE(MatricesNear(render.Bone(0)->m_jointMatrix, matrix::Translation(4, 5, 6), 0.0f));
    EXPECT_TRUE(MatricesNear(render.Bone(0)->m_invBindMatrix, matrix::Translation(-4, -5, -6), 0.0f));
}

TEST(RenderModelBuild, AMissingModelBuildsNothing) {
    CRenderModel render;
    EXPECT_FALSE(render.Build(nullptr));
    // A failed Build leaves the mesh list empty.
    EXPECT_EQ(render.m_meshes->m_count, 0);
}

TEST(RenderSkeleton, AModelWithoutBonesHasAnEmptyPalette) {
    CModelData model;
    AddGeometry(model, 1);
    AddClip(model, "idle");
    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));
    EXPECT_EQ(render.m_bones->m_count, 0);
    EXPECT_EQ(render.m_boneRoots->m_count, 0);
    // Element 14 holds the z translation, so posing without bones still updates the world matrix
    // from m_position.
    render.m_position[2] = 2;
    render.UpdatePose();
    EXPECT_EQ(render.m_world.m_elements[14], 2.0f);
}

TEST(RenderSkeleton, PaletteAndTreeShareTheirBones) {
    CModelData model;
    CBone* root = AddBone(model, "root", nullptr);
    CBone* arm = AddBone(model, "arm", root);
    // The false argument keeps hand out of the palette but under arm in the tree.
    AddBone(model, "hand", arm, false);  // in the tree only
    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));

    ASSERT_EQ(render.m_bones->m_count, 2);
    // Expected order: root, arm, hand. The first two must be the very palette objects and not
    // copies.
    const std::vector<CRenderBone*> tree = TreeBones(render);
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[0], render.Bone(0));
    EXPECT_EQ(tree[1], render.Bone(1));
    EXPECT_EQ(tree[1]->m_parent, render.Bone(0));
    EXPECT_TRUE(tree[2]->m_id.Equals(u"hand"));
    EXPECT_EQ(tree[2]->m_parent, render.Bone(1));
}

// The tree is matched to the palette by the very CBone first, then by id; a
// CBone that a file puts under itself or under two parents is copied once.
TEST(RenderSkeleton, HostileBoneTreesStillGiveATree) {
    CModelData model;
    CBone* root = AddBone(model, "root", nullptr);
    CBone* twinA = AddBone(model, "twin", root);
    CBone* twinB = AddBone(model, "twin", root, false);  // same id, another bone
    root->m_children->AppendPointer(root);               // a cycle
    twinB->m_children->AppendPointer(twinA);             // twinA under two parents
    model.m_boneRoots->AppendPointer(root);              // a root listed twice
    // Two id-less roots, listed in the palette in the other order.
    CBone* nameless1 = AddBone(model, "", nullptr, false);
    AddBone(model, "", nullptr);
    model.m_bones->AppendPointer(nameless1);
    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));

    const std::vector<CRenderBone*> tree = TreeBones(render);
    // Each CBone is copied once however many times the file reaches it, so the cycle, the second
    // parent and the repeated root add no nodes.
    ASSERT_EQ(tree.size(), 5u);  // root, twinA, twinB and the two id-less roots
    // Three roots: root, even though it is listed twice, and the two id-less roots.
    EXPECT_EQ(render.m_boneRoots->m_count, 3);
    EXPECT_EQ(tree[1], render.Bone(1)) << "twinA is its own palette bone";
    EXPECT_NE(tree[2], render.Bone(1)) << "twinB does not take twinA's palette bone";
    // The palette holds root 0, twinA 1, the second id-less bone 2 and nameless1 3. Both id-less
    // bones share the empty id, so only matching by pointer puts nameless1, the second root, at
    // Bone(3).
    EXPECT_EQ(render.m_boneRoots->PointerAt<CRenderBone>(1), render.Bone(3)) << "matched by the very CBone";
    EXPECT_EQ(render.m_boneRoots->PointerAt<CRenderBone>(2), render.Bone(2));
}

// Builds, poses and destroys a chain of bones far deeper than any recursion
// could follow on a 128 KiB stack, and larger than the GPU palette.
void* PoseDeepChain(void* result) {
    // 8000 levels is well beyond the 350-bone GPU palette checked below.
    constexpr int DEPTH = 8000;
    CModelData* model = new CModelData();
    CBone* parent = nullptr;
    // Each new bone is a child of the previous one, so b0 is the only root and b7999 the deepest
    // bone.
    for (int i = 0; i < DEPTH; ++i) parent = AddBone(*model, std::string("b").append(std::to_string(i)), parent);
    // Only b0 is animated. The lift must propagate through every level to reach the last bone.
    AddTrack(*model, *AddClip(*model, "lift"), "b0", {0}, {matrix::Translation(0, 0, 3)});
    CRenderModel* render = new CRenderModel();
    render->Build(model);
    render->SetAnimation(0, 0, 1, 1, 1);
    render->UpdatePose();
    *static_cast<CMatrix*>(result) = render->Bone(DEPTH - 1)->m_finalMatrix;
    delete render;
    delete model;
    return nullptr;
}

TEST(RenderSkeleton, DeepAndLargeSkeletonsArePosedWithoutRecursion) {
    static_assert(MAX_GPU_PALETTE_BONES == 350);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // A 128 KiB stack makes deep recursion in Build, UpdatePose or the destructors overflow
    // instead of passing silently.
    pthread_attr_setstacksize(&attributes, 128 * 1024);
    CMatrix deepest{};
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, PoseDeepChain, &deepest), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    // The root's lift to z 3 must arrive unchanged at the end of the chain.
    EXPECT_TRUE(MatricesNear(deepest, matrix::Translation(0, 0, 3)));
}

TEST(RenderAnimations, EveryCallAppendsTheWholeClipList) {
    CModelData model;
    CBone* root = AddBone(model, "root", nullptr);
    AddBone(model, "arm", root);
    CAnimation* walk = AddClip(model, "WALK");
    AddTrack(model, *walk, "arm", {0, 1}, {matrix::Translation(1, 0, 0), matrix::Translation(2, 0, 0)});
    AddTrack(model, *walk, "tail", {0}, {matrix::Identity()});
    AddTrack(model, *walk, "", {0}, {matrix::Identity()});
    AddClip(model, "STOP");
    CRenderModel render;
    ASSERT_TRUE(render.Build(&model));
    // A second copy after Build's own copy appends the two clips again instead of replacing them,
    // which makes four.
    render.CopyAnimations(&model);

    ASSERT_EQ(render.m_animations->m_count, 4);
    const char16_t* expectedIds[] = {u"WALK", u"STOP", u"WALK", u"STOP"};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(render.Animation(i)->m_id.Equals(expectedIds[i])) << i;
    // The appended WALK is a separate object and not a pointer to the first one.
    EXPECT_NE(render.Animation(0), render.Animation(2));

    const CArray* tracks = render.Animation(2)->m_tracks;
    ASSERT_EQ(tracks->m_count, 3);
    const CRenderAnimationTrack* arm = tracks->PointerAt<CRenderAnimationTrack>(0);
    // The "arm" target is resolved to palette bone 1, and key times and poses are copied in order.
    EXPECT_EQ(arm->m_bone, render.Bone(1));
    EXPECT_EQ(*arm->m_keyTimes->GetAs<float>(1), 1.0f);
    EXPECT_TRUE(MatricesNear(*arm->m_poseMatrices->GetAs<CMatrix>(1), matrix::Translation(2, 0, 0), 0.0f));
    EXPECT_EQ(tracks->PointerAt<CRenderAnimationTrack>(1)->m_bone, nullptr) << "no bone has that id";
    EXPECT_EQ(tracks->PointerAt<CRenderAnimationTrack>(2)->m_bone, nullptr) << "an empty target names no bone";
}

TEST(RenderSharedInstance, SharesCollectionsAndKeepsItsOwnState) {
    CModelData model;
    model.m_modelId.Assign(u"SAKU");
    AddSource(*AddGeometry(model, 1), "pos", 3, {1, 2, 3});
    CBone* root = AddBone(model, "root", nullptr);
    AddBone(model, "arm", root);
    AddTrack(model, *AddClip(model, "sway"), "arm", {0, 2}, {matrix::Translation(0, 0, 0), matrix::Translation(4, 0, 0)});
    CRenderModel source;
    ASSERT_TRUE(source.Build(&model));
    // Speed 2 on the "sway" clip, with restart so the clock starts at 0 before it is set to 24.
    ASSERT_TRUE(source.SetAnimation(0, 0, 2, 1, 1));
    source.m_position[0] = 10;
    source.m_frameCounter = 24;
    source.UpdatePose();

    CRenderModel* instance = new CRenderModel();
    instance->BuildSharedInstance(source);
    // m_shared is set to 1 on the instance; name, collections, speed, clock and world are taken
    // from the source.
    EXPECT_EQ(instance->m_shared, 1);
    EXPECT_TRUE(instance->m_name.Equals(u"SAKU"));
    EXPECT_EQ(instance->m_meshes, source.m_meshes);
    EXPECT_EQ(instance->m_bones, source.m_bones);
    EXPECT_EQ(instance->m_boneRoots, source.m_boneRoots);
    EXPECT_EQ(instance->m_animations, source.m_animations);
    EXPECT_EQ(instance->m_speed, 2.0f);
    EXPECT_EQ(instance->m_frameCounter, 24);
    EXPECT_TRUE(MatricesNear(instance->m_world, source.m_world, 0.0f));

    instance->m_position[0] = -3;
    instance->m_frameCounter = 0;
    // Posing the instance rewrites only its own world matrix and clock. The source's position,
    // world and counter stay as they were.
    instance->UpdatePose();
    EXPECT_EQ(instance->m_world.m_elements[12], -3.0f);
    EXPECT_EQ(source.m_world.m_elements[12], 10.0f);
    EXPECT_EQ(source.m_frameCounter, 24);
    EXPECT_EQ(source.m_position[0], 10.0f);

    // Deleting the instance must leave the source's meshes, bones and clips intact, as the checks
    // after it show.
    delete instance;
    ASSERT_EQ(source.m_meshes->m_count, 1);
    EXPECT_EQ(source.Mesh(0)->m_vertices.size(), 1u);
    EXPECT_EQ(source.Animation(0)->m_tracks->m_count, 1);
    source.m_frameCounter = 24;
    source.UpdatePose();  // the shared bones are still there to pose
    // t = 24 x 2 / 50 = 0.96, between keys 0 (x 0) and 2 (x 4), so x = 4 x 0.96 / 2 = 1.92.
    EXPECT_NEAR(source.Bone(1)->m_localMatrix.m_elements[12], 4 * (24 * 2 / 50.0f) / 2, 1e-3f);
}

}  // namespace
