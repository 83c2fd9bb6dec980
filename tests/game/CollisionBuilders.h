// Builders of collider sets and scene objects for the collision tests and
// the collision benchmark, made in code (no files): colliders as the .cdr
// reader would leave them, built with CColliderSet::BuildRecords, and scene
// objects with one render model and one collider set, listed in a registry.
#pragma once

#include "assets/CColliderSet.h"
#include "assets/CModelData.h"
#include "game/CCharacterBase.h"
#include "game/CModelRegistry.h"
#include "game/ContactTests.h"
#include "render/CRenderModel.h"

#include <string>
#include <string_view>
#include <vector>

namespace collision_test {

inline CFloatArray* NewTriples(const char16_t* id, const std::vector<CVector3>& values) {
    CFloatArray* source = new CFloatArray();
    source->m_id.Assign(id);
    source->m_values->Destroy();
    source->m_values = CArray::Create(3 * sizeof(float));
    for (const CVector3& v : values) {
        const float triple[3] = {v.x, v.y, v.z};
        source->m_values->Append(triple);
    }
    return source;
}

// A primitive collider (sphere, box: one point; capsule, rect: two) appended
// to `set`; `bones` gives the (bone index, weight) pairs of both points.
inline CCollider* AddPrimitive(CColliderSet& set, int32_t type, std::vector<CVector3> points, float radius,
                               std::vector<CBoneWeight> bones = {}) {
    CCollider* collider = new CCollider();
    collider->m_type = type;
    collider->m_radius = radius;
    if (points.size() < 2) points.push_back(points.empty() ? CVector3{0, 0, 0} : points[0]);
    collider->m_floatArrays->AppendPointer(NewTriples(u"points", points));
    if (!bones.empty()) {
        collider->m_weightCount = 2;
        collider->m_weights = new CBoneWeight[2 * BONE_PAIRS_PER_ROW]();
        for (int row = 0; row < 2; ++row)
            for (size_t i = 0; i < bones.size() && i < BONE_PAIRS_PER_ROW; ++i) collider->m_weights[row * BONE_PAIRS_PER_ROW + i] = bones[i];
    }
    set.m_colliders->AppendPointer(collider);
    collider->BuildRecords();
    return collider;
}

inline CCollider* AddSphere(CColliderSet& set, CVector3 centre, float radius) {
    return AddPrimitive(set, COLLIDER_TYPE_SPHERE, {centre}, radius);
}
inline CCollider* AddCapsule(CColliderSet& set, CVector3 p0, CVector3 p1, float radius) {
    return AddPrimitive(set, COLLIDER_TYPE_CAPSULE, {p0, p1}, radius);
}

// A mesh collider: every three corners make a triangle, and every corner has
// the normal of its triangle (one normal per triangle in `normals`).
inline CCollider* AddMesh(CColliderSet& set, const std::vector<CVector3>& corners, const std::vector<CVector3>& normals) {
    CCollider* collider = new CCollider();
    collider->m_type = COLLIDER_TYPE_MESH;
    collider->m_floatArrays->AppendPointer(NewTriples(u"pos", corners));
    collider->m_floatArrays->AppendPointer(NewTriples(u"nrm", normals));
    CColliderPolygon* block = new CColliderPolygon();
    block->m_vertexSourceId.Assign(u"pos");
    block->m_normalSourceId.Assign(u"nrm");
    for (int32_t j = 0; j < static_cast<int32_t>(corners.size()); ++j) {
        const int32_t normal = j / 3;
        block->m_vertexIndices->AppendValue(j);
        block->m_normalIndices->AppendValue(normal);
    }
    collider->m_polygons->AppendPointer(block);
    set.m_colliders->AppendPointer(collider);
    collider->BuildRecords();
    return collider;
}

// A flat grid of 2 x cellsX x cellsY triangles from (x0, y0) to (x1, y1)
// at height z, facing up.
inline CCollider* AddGrid(CColliderSet& set, float x0, float y0, float x1, float y1, float z, int cellsX, int cellsY) {
    std::vector<CVector3> corners;
    std::vector<CVector3> normals;
    const float dx = (x1 - x0) / static_cast<float>(cellsX);
    const float dy = (y1 - y0) / static_cast<float>(cellsY);
    for (int i = 0; i < cellsX; ++i) {
        for (int j = 0; j < cellsY; ++j) {
            const float ax = x0 + dx * static_cast<float>(i);
            const float ay = y0 + dy * static_cast<float>(j);
            const CVector3 a{ax, ay, z}, b{ax + dx, ay, z}, c{ax + dx, ay + dy, z}, d{ax, ay + dy, z};
            corners.insert(corners.end(), {a, b, c, a, c, d});
            normals.insert(normals.end(), {{0, 0, 1}, {0, 0, 1}});
        }
    }
    return AddMesh(set, corners, normals);
}

// A scene object with one render model placed at `position` (collision scale
// w) and one empty collider set that it owns; listed as a character or as
// scenery. The registry frees it.
inline CCharacterBase* AddObject(CModelRegistry& registry, bool character, std::u16string_view name, CVector3 position,
                                 float scaleW = 1.0f) {
    CCharacterBase* object = new CCharacterBase();
    object->m_name.Assign(name);
    CRenderModel* model = new CRenderModel();
    model->m_position[0] = position.x;
    model->m_position[1] = position.y;
    model->m_position[2] = position.z;
    model->m_scale[3] = scaleW;
    CColliderSet* set = new CColliderSet();
    set->m_owner = model;
    object->m_renderModels->PushBack(model);
    object->m_colliderSets->PushBack(set);
    object->m_currentRenderModel = model;
    object->m_currentColliders = set;
    (character ? registry.m_characters : registry.m_scenery)->PushBack(object);
    return object;
}

inline CColliderSet& Colliders(CCharacterBase* object) { return *object->m_currentColliders; }

}  // namespace collision_test
