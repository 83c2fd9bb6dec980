#include "colliders.h"

#include "character_models.h"
#include "world_models.h"

#include <string>
#include <vector>

namespace assetgen {

namespace {

constexpr float BONE_INDEX_BIAS = 0.00001f;  // what the reader adds to every bone index

CFloatArray* PointArray(const std::u16string& id, const std::vector<CVec3>& points) {
    auto* array = new CFloatArray();
    array->m_id.Assign(id);
    DestroyArray(array->m_values);
    array->m_values = CArray::Create(3 * sizeof(float));
    for (const CVec3& p : points) {
        float values[3] = {p.x, p.y, p.z};
        array->m_values->Append(values);
    }
    return array;
}

CCollider* NewCollider(const std::u16string& id, int32_t type, float radius) {
    auto* collider = new CCollider();
    collider->m_id.Assign(id);
    collider->m_type = type;
    collider->m_radius = radius;
    return collider;
}

// A sphere (one point) or capsule (two points), optionally riding on a bone.
void AddPrimitive(CColliderSet* set, const std::u16string& id, int32_t type, float radius, const std::vector<CVec3>& points,
                  int bone = -1) {
    CCollider* collider = NewCollider(id, type, radius);
    collider->m_vertexCount = static_cast<int32_t>(points.size());
    collider->m_floatArrays->AppendPointer(PointArray(id + u"_points", points));
    if (bone >= 1) {
        collider->m_weightCount = static_cast<int32_t>(points.size());
        collider->m_weights = new CBoneWeight[points.size() * BONE_PAIRS_PER_ROW]();
        for (size_t row = 0; row < points.size(); ++row) {
            collider->m_weights[row * BONE_PAIRS_PER_ROW] = CBoneWeight{static_cast<float>(bone) + BONE_INDEX_BIAS, 1.0f};
        }
    }
    set->m_colliders->AppendPointer(collider);
}

// Triangles of a mesh collider, each with its face normal on all three corners.
class CColliderMesh {
public:
    // Adds a triangle turned so that its normal points along `outwards`.
    void Triangle(CVec3 a, CVec3 b, CVec3 c, CVec3 outwards) {
        CVec3 normal = Normalize(Cross(b - a, c - a));
        if (Dot(normal, outwards) < 0) {
            std::swap(b, c);
            normal = normal * -1.0f;
        }
        for (CVec3 corner : {a, b, c}) {
            m_indices.push_back(static_cast<int32_t>(m_positions.size()));
            m_positions.push_back(corner);
            m_normals.push_back(normal);
        }
    }
    void Quad(CVec3 a, CVec3 b, CVec3 c, CVec3 d, CVec3 outwards) {
        Triangle(a, b, c, outwards);
        Triangle(a, c, d, outwards);
    }
    void AddTo(CColliderSet* set, const std::u16string& id) const {
        CCollider* collider = NewCollider(id, COLLIDER_TYPE_MESH, 0.0f);
        collider->m_vertexCount = static_cast<int32_t>(m_positions.size());
        collider->m_floatArrays->AppendPointer(PointArray(id + u"_pos", m_positions));
        collider->m_floatArrays->AppendPointer(PointArray(id + u"_nrm", m_normals));
        auto* block = new CColliderPolygon();
        block->m_vertexSourceId.Assign(id + u"_pos");
        block->m_normalSourceId.Assign(id + u"_nrm");
        for (int32_t index : m_indices) {
            block->m_vertexIndices->Append(&index);
            block->m_normalIndices->Append(&index);
        }
        collider->m_cornerCount = static_cast<int32_t>(m_indices.size());
        collider->m_polygons->AppendPointer(block);
        set->m_colliders->AppendPointer(collider);
    }

private:
    std::vector<CVec3> m_positions, m_normals;
    std::vector<int32_t> m_indices;
};

// A vertical quad from a to b (ground points), from zLow to zHigh, facing `outwards`.
void AddUpright(CColliderMesh* mesh, CVec3 a, CVec3 b, float zLow, float zHigh, CVec3 outwards) {
    mesh->Quad({a.x, a.y, zLow}, {b.x, b.y, zLow}, {b.x, b.y, zHigh}, {a.x, a.y, zHigh}, outwards);
}

// A closed box of vertical faces around a footprint, from zLow to zHigh,
// normals outwards.
void AddClosedWalls(CColliderMesh* mesh, float minX, float maxX, float minY, float maxY, float zLow, float zHigh) {
    AddUpright(mesh, {minX, minY, 0}, {minX, maxY, 0}, zLow, zHigh, {-1, 0, 0});
    AddUpright(mesh, {maxX, minY, 0}, {maxX, maxY, 0}, zLow, zHigh, {1, 0, 0});
    AddUpright(mesh, {minX, minY, 0}, {maxX, minY, 0}, zLow, zHigh, {0, -1, 0});
    AddUpright(mesh, {minX, maxY, 0}, {maxX, maxY, 0}, zLow, zHigh, {0, 1, 0});
}

// A corner post: spheres of `radius` (model units, before the object's w)
// stacked at `heights` inside a square corner, touching both of its faces.
// `inwards` points from the corner into the solid along each axis (±1);
// `scale` is the object's x/y scale, which moves the centre but not the radius.
void AddCornerPost(CColliderSet* set, const std::u16string& id, CVec3 corner, float inwardsX, float inwardsY, float radius,
                   float scale, std::initializer_list<float> heights) {
    int n = 0;
    for (float z : heights) {
        CVec3 centre{corner.x + inwardsX * radius / scale, corner.y + inwardsY * radius / scale, z};
        AddPrimitive(set, id + u"_" + static_cast<char16_t>(u'0' + n++), COLLIDER_TYPE_SPHERE, radius, {centre});
    }
}

}  // namespace

void BuildMabuColliders(CColliderSet* set) {
    set->m_name.Assign(u"mabu");
    AddPrimitive(set, u"mabu_stand", COLLIDER_TYPE_CAPSULE, STANDING_CAPSULE_RADIUS,
                 {{0, 0, MABU_SOLE_Z - FOOT_MARGIN}, {0, 0, MABU_CAPSULE_TOP_Z}});
    AddPrimitive(set, u"mabu_body", COLLIDER_TYPE_SPHERE, MABU_BODY_RADIUS, {{0, 0, MABU_BODY_Z}});
}

void BuildStickColliders(CColliderSet* set) {
    set->m_name.Assign(u"mabu_stick");
    const CVec3 grip = StickSkeleton().Bone(1).m_head;
    const CVec3 along = MabuStickDirection() * MABU_TO_STICK;
    // Radii in world units 0.1, 0.1 and 0.12 at the stick's scale w of 0.3.
    AddPrimitive(set, u"stick_middle", COLLIDER_TYPE_SPHERE, 0.1f / STICK_SCALE, {grip + along * 0.75f}, 1);
    AddPrimitive(set, u"stick_upper", COLLIDER_TYPE_SPHERE, 0.1f / STICK_SCALE, {grip + along * 1.15f}, 1);
    AddPrimitive(set, u"stick_tip", COLLIDER_TYPE_SPHERE, 0.12f / STICK_SCALE, {grip + along * STICK_LENGTH}, 1);
}

void BuildDezuvColliders(CColliderSet* set, bool knockedDown) {
    set->m_name.Assign(knockedDown ? u"dezuv_down" : u"dezuv_normal");
    AddPrimitive(set, u"dezuv_stand", COLLIDER_TYPE_CAPSULE, STANDING_CAPSULE_RADIUS,
                 {{0, 0, DEZUV_SOLE_Z - FOOT_MARGIN}, {0, 0, DEZUV_SOLE_Z + DEZUV_CAPSULE_RISE}});
    const CVec3 standingBody{0, 0, DEZUV_SOLE_Z + DEZUV_BODY_RISE};
    AddPrimitive(set, u"dezuv_body", COLLIDER_TYPE_SPHERE, DEZUV_BODY_RADIUS, {knockedDown ? DezuvLyingBodyCentre() : standingBody});
    // Knocked down, the body lies a little behind the origin, and the model
    // change puts it there at once, ahead of the knock-back: together with
    // the first knock-back step that jump is longer than the body is wide,
    // so the lying body alone could pass a wall. The standing body's sphere
    // stays with the origin and moves only by the knock-back's steps, so the
    // place where Dezuv gets up is always one that the walls let him reach.
    if (knockedDown) AddPrimitive(set, u"dezuv_place", COLLIDER_TYPE_SPHERE, DEZUV_BODY_RADIUS, {standingBody});
}

void BuildFieldColliders(CColliderSet* set) {
    set->m_name.Assign(u"jimen");
    CColliderMesh mesh;
    const CVec3 up{0, 0, 1};
    for (int k = 0; k < FIELD_SEGMENTS; ++k) {
        float foot0 = RimFootRadius(k), foot1 = RimFootRadius(k + 1);
        CVec3 a = FieldRingPoint(k, foot0, 0), b = FieldRingPoint(k + 1, foot1, 0);
        mesh.Triangle(FIELD_CENTRE, a, b, up);
        // The bank faces the middle of the field.
        CVec3 c = FieldRingPoint(k + 1, foot1 + RIM_RUN, RIM_HEIGHT), d = FieldRingPoint(k, foot0 + RIM_RUN, RIM_HEIGHT);
        CVec3 inwards = FIELD_CENTRE - (a + b) * 0.5f;
        inwards.z = 0;
        mesh.Quad(a, b, c, d, inwards);
        CVec3 e = FieldRingPoint(k + 1, foot1 + RIM_RUN + RIM_TOP_WIDTH, RIM_HEIGHT);
        CVec3 f = FieldRingPoint(k, foot0 + RIM_RUN + RIM_TOP_WIDTH, RIM_HEIGHT);
        mesh.Quad(d, c, e, f, up);
        // Ground level under the rim, out to its far edge.
        CVec3 g = FieldRingPoint(k + 1, foot1 + RIM_RUN + RIM_TOP_WIDTH, 0), h = FieldRingPoint(k, foot0 + RIM_RUN + RIM_TOP_WIDTH, 0);
        mesh.Quad(a, b, g, h, up);
        // The rim's wall below the ground.
        AddUpright(&mesh, a, b, -RIM_SKIRT_DEPTH, 0.0f, inwards);
    }
    mesh.AddTo(set, u"jimen_ground");
}

void BuildHutColliders(CColliderSet* set) {
    set->m_name.Assign(u"koya");
    CColliderMesh mesh;
    AddClosedWalls(&mesh, HUT_MIN_X, HUT_MAX_X, HUT_MIN_Y, HUT_MAX_Y, -0.3f, HUT_WALL_TOP + 0.1f);
    mesh.AddTo(set, u"koya_walls");
    const float heights[] = {0.15f / HUT_SCALE, 0.45f / HUT_SCALE};
    const float radius = CORNER_POST_RADIUS / HUT_W;
    int corner = 0;
    for (float x : {HUT_MIN_X, HUT_MAX_X})
        for (float y : {HUT_MIN_Y, HUT_MAX_Y})
            AddCornerPost(set, u"koya_corner" + std::u16string(1, static_cast<char16_t>(u'0' + corner++)), {x, y, 0},
                          x < 0 ? 1.0f : -1.0f, y < 0 ? 1.0f : -1.0f, radius, HUT_SCALE, {heights[0], heights[1]});
}

void BuildFenceColliders(CColliderSet* set) {
    set->m_name.Assign(u"saku");
    CColliderMesh mesh;
    AddClosedWalls(&mesh, -FENCE_SLAB_HALF_THICKNESS, FENCE_SLAB_OUTER, -FENCE_SLAB_HALF_LENGTH, FENCE_SLAB_HALF_LENGTH, -0.6f,
                   0.95f);
    mesh.AddTo(set, u"saku_slab");
    // The field's side of both ends (the ends at the opening stand free).
    const float radius = CORNER_POST_RADIUS / FENCE_W;
    AddCornerPost(set, u"saku_end0", {-FENCE_SLAB_HALF_THICKNESS, -FENCE_SLAB_HALF_LENGTH, 0}, 1.0f, 1.0f, radius, FENCE_SCALE,
                  {0.1f, 0.4f});
    AddCornerPost(set, u"saku_end1", {-FENCE_SLAB_HALF_THICKNESS, FENCE_SLAB_HALF_LENGTH, 0}, 1.0f, -1.0f, radius, FENCE_SCALE,
                  {0.1f, 0.4f});
}

}  // namespace assetgen
