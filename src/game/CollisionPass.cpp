/*
 * Fills each character's floor and wall contact fields from the collider sets of the registry's
 * other objects. PoseAndMoveColliders must run first, since the tests read only the world-space
 * records and bounds those updates write. RunCollisionTest clears the character's contacts, then
 * visits characters and scenery in list order. For each obstacle whose bounding sphere overlaps,
 * every sphere or capsule collider of the character is tested against the obstacle's spheres,
 * capsules and mesh triangles, and CContactRecorder keeps the best floor and wall hit. Mesh
 * triangles filtered by the character's box are prepared once per obstacle in a fixed-size
 * CTriangleSelections on the stack.
 */
#include "game/CollisionPass.h"

#include "game/CCharacterBase.h"
#include "game/CModelRegistry.h"
#include "game/ColliderUpdate.h"
#include "game/ContactTests.h"
#include "render/CRenderModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Starting best value for floors and walls: a finite hit must exceed it to be recorded.
constexpr float NO_CONTACT_YET = -10000.0f;

CVector3 Vector(const float v[3]) { return {v[0], v[1], v[2]}; }

bool IsFinite(CVector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void Store(CVector3 v, float w, float out[4]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = w;
}

// Every field is reset, so a character with no recorded hit reads zero flags, zero vectors and
// null objects.
void ClearContacts(CCharacterBase* character) {
    character->m_onFloor = 0;
    character->m_onWall = 0;
    character->m_floorDepth = 0.0f;
    character->m_wallDepth = 0.0f;
    std::fill_n(character->m_floorPoint, 4, 0.0f);
    std::fill_n(character->m_wallPoint, 4, 0.0f);
    std::fill_n(character->m_floorNormal, 4, 0.0f);
    std::fill_n(character->m_wallNormal, 4, 0.0f);
    character->m_wallObject = nullptr;
    character->m_floorObject = nullptr;
}

// Keeps the best floor and the best wall contact of one test in the character.
class CContactRecorder {
public:
    explicit CContactRecorder(CCharacterBase* character) : m_character(character) {}

    // Strict > keeps the first of equal values. A normal with |z| between 0.5 and 0.7 (say z =
    // 0.6) can update both the floor and the wall. Points are stored with w 0, normals with w 1.
    void Record(const CContact& hit, CCharacterBase* object) {
        if (!IsFinite(hit.m_point) || !std::isfinite(hit.m_value) || !IsFinite(hit.m_normal)) return;
        const float z = std::fabs(hit.m_normal.z);
        CCharacterBase* c = m_character;
        if (z > 0.5f && hit.m_value > m_bestFloor) {
            c->m_onFloor = 1;
            c->m_floorDepth = hit.m_value;
            Store(hit.m_point, 0.0f, c->m_floorPoint);
            Store(hit.m_normal, 1.0f, c->m_floorNormal);
            c->m_floorObject = object;
            m_bestFloor = hit.m_value;
        }
        if (z < 0.7f && hit.m_value > m_bestWall) {
            c->m_onWall = 1;
            c->m_wallDepth = hit.m_value;
            Store(hit.m_point, 0.0f, c->m_wallPoint);
            Store(hit.m_normal, 1.0f, c->m_wallNormal);
            c->m_wallObject = object;
            m_bestWall = hit.m_value;
        }
    }

private:
    CCharacterBase* m_character;
    // Per-recorder bests, so within one test a later hit replaces a field only by beating every
    // earlier hit of its kind.
    float m_bestFloor = NO_CONTACT_YET;
    float m_bestWall = NO_CONTACT_YET;
};

// Triangle k occupies records 3k to 3k + 2. The multiply is done in 64 bits so 3k cannot overflow
// int32. The normal is the plain average of the corner normals, not rescaled.
CTriangle TriangleAt(const CColliderVertex* records, int32_t k) {
    const CColliderVertex* v = records + 3 * static_cast<int64_t>(k);
    CTriangle triangle;
    for (int i = 0; i < 3; ++i) triangle.m_corners[i] = Vector(v[i].m_position);
    triangle.m_normal = {(v[0].m_normal[0] + v[1].m_normal[0] + v[2].m_normal[0]) / 3.0f,
                         (v[0].m_normal[1] + v[1].m_normal[1] + v[2].m_normal[1]) / 3.0f,
                         (v[0].m_normal[2] + v[1].m_normal[2] + v[2].m_normal[2]) / 3.0f};
    return triangle;
}

// True only when all three corners lie beyond the same face of the box on one axis. A triangle
// that misses the box diagonally is still kept. Any comparison with NaN is false, so such a
// triangle is kept too.
bool TriangleOutside(const CColliderVertex* records, int32_t k, const float minimum[3], const float maximum[3]) {
    const CColliderVertex* v = records + 3 * static_cast<int64_t>(k);
    for (int axis = 0; axis < 3; ++axis) {
        const float c0 = v[0].m_position[axis];
        const float c1 = v[1].m_position[axis];
        const float c2 = v[2].m_position[axis];
        if (c0 < minimum[axis] && c1 < minimum[axis] && c2 < minimum[axis]) return true;
        if (c0 > maximum[axis] && c1 > maximum[axis] && c2 > maximum[axis]) return true;
    }
    return false;
}

// Integer division drops leftover corners: 10 corners give 3 triangles.
int32_t TriangleCount(const CCollider& mesh) { return mesh.m_worldMeshVertices != nullptr ? mesh.m_cornerCount / 3 : 0; }

// The triangles of the other object's meshes that survive the filter by the
// tested character's box, prepared once per mesh and reused by every
// collider of the character. A mesh whose triangles do not fit is walked in
// full for each collider instead (same results, more work).
class CTriangleSelections {
public:
    // TestObject calls this for each obstacle, so the 16 entries and 1024 planes are shared only
    // among one obstacle's meshes.
    void Reset() { m_used = m_entryCount = 0; }

    // The prepared surviving triangles of `mesh`, or null when they do not fit.
    const CTrianglePlane* Select(const CCollider& mesh, const CColliderSet& tested, int32_t* count) {
        for (int e = 0; e < m_entryCount; ++e)
            if (m_entries[e].m_mesh == &mesh) return Found(m_entries[e], count);
        // With 16 meshes already entered, any further mesh gets null and is walked in full by the
        // caller.
        if (m_entryCount == MAX_MESHES) return nullptr;
        CEntry& entry = m_entries[m_entryCount++];
        entry = {&mesh, m_used, 0, true};
        const int32_t triangles = TriangleCount(mesh);
        for (int32_t k = 0; k < triangles; ++k) {
            if (TriangleOutside(mesh.m_worldMeshVertices, k, tested.m_boundsMin, tested.m_boundsMax)) continue;
            if (m_used == CAPACITY) {
                entry.m_fits = false;
                break;
            }
            m_planes[m_used++] = contact::PrepareTriangle(TriangleAt(mesh.m_worldMeshVertices, k));
            ++entry.m_count;
        }
        if (!entry.m_fits) m_used = entry.m_first;
        return Found(entry, count);
    }

private:
    static constexpr int MAX_MESHES = 16;
    static constexpr int32_t CAPACITY = 1024;  // about 80 KB of stack
    struct CEntry {
        const CCollider* m_mesh;
        int32_t m_first;
        int32_t m_count;
        bool m_fits;
    };
    const CTrianglePlane* Found(const CEntry& entry, int32_t* count) const {
        *count = entry.m_count;
        return entry.m_fits ? m_planes + entry.m_first : nullptr;
    }

    CTrianglePlane m_planes[CAPACITY];
    int32_t m_used = 0;
    CEntry m_entries[MAX_MESHES];
    int m_entryCount = 0;
};

// What one test needs to know about the tested character.
struct CTested {
    CCharacterBase* m_character;
    const CColliderSet* m_set;
    float m_scale;
};

// Any type other than sphere is tested as a capsule on points 0 and 1. TestObject passes only
// spheres and capsules here.
bool TestTriangle(const CCollider& a, float rA, const CTrianglePlane& triangle, CContact* hit) {
    const CVector3 p0 = Vector(a.m_worldPoints[0].m_position);
    if (a.m_type == COLLIDER_TYPE_SPHERE) return contact::SphereTriangle(p0, rA, triangle, hit);
    return contact::CapsuleTriangle(p0, Vector(a.m_worldPoints[1].m_position), rA, triangle, hit);
}

// Both branches test the same surviving triangles. The fallback prepares each triangle again for
// every collider.
void TestAgainstMesh(const CTested& tested, const CCollider& a, float rA, const CCollider& mesh, CCharacterBase* object,
                     CTriangleSelections* selections, CContactRecorder* recorder) {
    CContact hit;
    int32_t count = 0;
    if (const CTrianglePlane* planes = selections->Select(mesh, *tested.m_set, &count)) {
        for (int32_t i = 0; i < count; ++i)
            if (TestTriangle(a, rA, planes[i], &hit)) recorder->Record(hit, object);
        return;
    }
    const int32_t triangles = TriangleCount(mesh);
    for (int32_t k = 0; k < triangles; ++k) {
        if (TriangleOutside(mesh.m_worldMeshVertices, k, tested.m_set->m_boundsMin, tested.m_set->m_boundsMax)) continue;
        if (TestTriangle(a, rA, contact::PrepareTriangle(TriangleAt(mesh.m_worldMeshVertices, k)), &hit)) recorder->Record(hit, object);
    }
}

// One pair of primitives; pairs outside the table are not tested.
bool TestPrimitives(const CCollider& a, float rA, const CCollider& b, float rB, CContact* hit) {
    const CVector3 a0 = Vector(a.m_worldPoints[0].m_position);
    const CVector3 a1 = Vector(a.m_worldPoints[1].m_position);
    const CVector3 b0 = Vector(b.m_worldPoints[0].m_position);
    const CVector3 b1 = Vector(b.m_worldPoints[1].m_position);
    const bool aSphere = a.m_type == COLLIDER_TYPE_SPHERE;
    const bool bSphere = b.m_type == COLLIDER_TYPE_SPHERE;
    // Sphere pairs use both radii, mixed pairs use the sphere's radius, and capsule against
    // capsule uses only b's radius, matching the ContactTests signatures.
    if (aSphere && bSphere) return contact::SphereSphere(a0, rA, b0, rB, hit);
    if (aSphere) return contact::SphereCapsule(a0, rA, b0, b1, hit);
    if (bSphere) return contact::CapsuleSphere(a0, a1, b0, rB, hit);
    return contact::CapsuleCapsule(a0, a1, b0, b1, rB, hit);
}

bool IsSphereOrCapsule(int32_t type) { return type == COLLIDER_TYPE_SPHERE || type == COLLIDER_TYPE_CAPSULE; }

// Broad phase: centres 5 apart with radii 2 and 2.5 give 5 < 4.5, false, so the object is skipped.
// The negated form also skips a NaN distance.
void TestObject(const CTested& tested, CCharacterBase* object, CTriangleSelections* selections, CContactRecorder* recorder) {
    const CColliderSet* other = object->m_currentColliders;
    const float* c0 = tested.m_set->m_boundsCenter;
    const float* c1 = other->m_boundsCenter;
    const CVector3 between{c0[0] - c1[0], c0[1] - c1[1], c0[2] - c1[2]};
    if (!(contact::Length(between) < tested.m_set->m_boundsRadius + other->m_boundsRadius)) return;
    // The owner is non-null here because IsObstacleFor checked it.
    const float otherScale = other->m_owner->m_scale[3];
    selections->Reset();
    const CArray& ours = *tested.m_set->m_colliders;
    const CArray& theirs = *other->m_colliders;
    for (int64_t i = 0; i < ours.m_count; ++i) {
        const CCollider& a = *ours.PointerAt<CCollider>(i);
        if (!IsSphereOrCapsule(a.m_type)) continue;
        const float rA = a.m_radius * tested.m_scale;
        for (int64_t j = 0; j < theirs.m_count; ++j) {
            const CCollider& b = *theirs.PointerAt<CCollider>(j);
            if (b.m_type == COLLIDER_TYPE_MESH) {
                TestAgainstMesh(tested, a, rA, b, object, selections, recorder);
                continue;
            }
            if (!IsSphereOrCapsule(b.m_type)) continue;
            CContact hit;
            if (TestPrimitives(a, rA, b, b.m_radius * otherScale, &hit)) recorder->Record(hit, object);
        }
    }
}

// The name test excludes the character itself and any other object carrying the same name. The
// owner is checked before the bounds are read.
bool IsObstacleFor(const CCharacterBase& tested, const CCharacterBase* object) {
    if (object == nullptr || object->m_currentColliders == nullptr || object->m_isActive == 0) return false;
    if (object->m_name.Equals(tested.m_name)) return false;
    return object->m_currentColliders->m_owner != nullptr && BoundsAreUsable(*object->m_currentColliders);
}

// A null list visits nothing. Items are passed even when null, so each visitor checks for null
// itself.
template <class TVisit> void ForEachListed(const CList* list, TVisit&& visit) {
    if (list == nullptr) return;
    for (const CListNode* node = list->m_head; node != nullptr; node = node->m_next) visit(static_cast<CCharacterBase*>(node->m_item));
}

}  // namespace

void RunCollisionTest(CCharacterBase* character, const CModelRegistry& registry) {
    const CColliderSet* set = character->m_currentColliders;
    if (set == nullptr) return;
    ClearContacts(character);
    // This comes after the clear, so a set without an owner or with unusable bounds leaves the
    // character with no contact at all.
    if (set->m_owner == nullptr || !BoundsAreUsable(*set)) return;

    const CTested tested{character, set, set->m_owner->m_scale[3]};
    CContactRecorder recorder(character);
    // About 80 KB on the stack, fresh for each test.
    CTriangleSelections selections;
    auto visit = [&](CCharacterBase* object) {
        if (IsObstacleFor(*character, object)) TestObject(tested, object, &selections, &recorder);
    };
    ForEachListed(registry.m_characters, visit);
    ForEachListed(registry.m_scenery, visit);
}

// Flags of every listed object are cleared first, so scenery and inactive characters, which are
// never tested, read no floor or wall. Each character's test reads only collider sets, so the
// order of characters does not change the results.
void RunCollisionPass(const CModelRegistry& registry) {
    auto clear = [](CCharacterBase* object) {
        if (object == nullptr) return;
        object->m_onFloor = 0;
        object->m_onWall = 0;
    };
    ForEachListed(registry.m_characters, clear);
    ForEachListed(registry.m_scenery, clear);
    ForEachListed(registry.m_characters, [&](CCharacterBase* character) {
        if (character != nullptr && character->m_isActive != 0) RunCollisionTest(character, registry);
    });
}

// The pose comes first because the collider update reads it. Without a render model the colliders
// stay where they were.
void PoseAndMoveObject(CCharacterBase* object) {
    if (object == nullptr || object->m_currentRenderModel == nullptr) return;
    object->m_currentRenderModel->UpdatePose();
    if (object->m_currentColliders != nullptr) UpdateColliderSet(object->m_currentColliders);
}

void PoseAndMoveColliders(const CModelRegistry& registry) {
    ForEachListed(registry.m_characters, PoseAndMoveObject);
    ForEachListed(registry.m_scenery, PoseAndMoveObject);
}
