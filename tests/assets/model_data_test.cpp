/*
 * Tests CModelData's ownership and lookups by building bones by hand, linking them through
 * m_parent and m_children, and listing them in the model's collections. The tests check that
 * deleting the model frees each bone once, that name and id lookups return the first exact match,
 * and that a fresh model and a fresh geometry start empty.
 */
#include "assets/CModelData.h"

#include <gtest/gtest.h>


namespace {

// The bone is heap-allocated, and the tests hand it to the model through its collections without
// ever deleting it themselves.
CBone* NewBone(const char16_t* id, const char16_t* name) {
    CBone* bone = new CBone();
    bone->m_id.Assign(id);
    bone->m_name.Assign(name);
    return bone;
}

// Sets both directions of the link, so the child can be reached from its parent's m_children.
void Link(CBone* parent, CBone* child) {
    child->m_parent = parent;
    parent->m_children->AppendPointer(child);
}

TEST(CModelData, FreshModelIsEmpty) {
    CModelData model;
    EXPECT_TRUE(model.m_modelId.IsEmpty());
    EXPECT_TRUE(model.m_colliderFilePath.IsEmpty());
    for (CArray* list : {model.m_geometries, model.m_materials, model.m_textures, model.m_boneRoots, model.m_bones,
                         model.m_animations})
        EXPECT_EQ(list->m_count, 0);
}

// Run under AddressSanitizer or valgrind, a double free or a leak here fails.
TEST(CModelData, EveryBoneIsDestroyedOnceWhereverItIsListed) {
    // The root is listed in both m_bones and m_boneRoots, the arm in m_bones and as a child, and
    // the hand only as a child, so deleting the model must free all three exactly once.
    CModelData* model = new CModelData();
    CBone* root = NewBone(u"r", u"root");      // in both collections
    CBone* listed = NewBone(u"a", u"arm");      // palette and child
    CBone* hidden = NewBone(u"h", u"hand");     // only a child
    Link(root, listed);
    Link(listed, hidden);
    model->m_bones->AppendPointer(root);
    model->m_bones->AppendPointer(listed);
    model->m_boneRoots->AppendPointer(root);
    delete model;
    SUCCEED();
}

TEST(CModelData, BoneLookupsAreExactFirstMatch) {
    CModelData model;
    CBone* first = NewBone(u"id1", u"spine");
    CBone* second = NewBone(u"id2", u"spine");
    model.m_bones->AppendPointer(first);
    model.m_bones->AppendPointer(second);
    // The names match case-sensitively, and of the two bones named "spine" the one appended first
    // is returned.
    EXPECT_EQ(model.FindBoneByName(u"spine"), first);
    EXPECT_EQ(model.FindBoneByName(u"Spine"), nullptr);
    EXPECT_EQ(model.FindBoneById(u"id2"), second);
    EXPECT_EQ(model.FindBoneById(u""), nullptr);
}

TEST(CModelData, GeometryDefaultsAndBoundedLookups) {
    CGeometry geometry;
    EXPECT_EQ(geometry.m_weights, nullptr);
    EXPECT_EQ(geometry.m_weightCount, 0);
    EXPECT_EQ(geometry.m_bindShapeMatrix[0], 1.0f);
    EXPECT_EQ(geometry.m_bindShapeMatrix[1], 0.0f);
    // With no weights, row 0 is already out of range and gives null.
    EXPECT_EQ(geometry.WeightsRow(0), nullptr);
    EXPECT_EQ(geometry.FindFloatArray(u"pos"), nullptr);
}

}  // namespace
