/*
 * Turns shapes into indexed triangle meshes and stores them in model data. CMeshBuilder keeps a
 * current state (material, colour or colour function, skin or skin function, placement matrix, UV
 * rule) that is set through its setters and applies to every triangle added afterwards.
 * AddTriangle, AddEllipsoid, AddTube and AddBox place their points, work out normals and UVs, and
 * hand finished vertices to AddIndexedTriangle, which merges equal vertices and groups indices by
 * material in first-use order. FillGeometry then writes one geometry with quantised arrays, one
 * polygon block per material and bone weights when skinned, and AddTexture and AddMaterial add the
 * entries that materials name.
 */
#include "mesh_builder.h"

#include <cmath>
#include <cstring>

namespace assetgen {

namespace {

constexpr float PI = 3.14159265358979f;

// The reader adds this to every bone index it reads; storing indices in that
// form lets the writer put plain whole numbers in the files.
constexpr float BONE_INDEX_BIAS = 0.00001f;

// Each appended element is a whole tuple, so Append takes tupleSize floats at once: 12 bytes per
// element for a position.
CArray* TupleArray(int tupleSize) { return CArray::Create(static_cast<int64_t>(tupleSize) * sizeof(float)); }

// Values are kept to four decimals (colours to three): far below what shows,
// and it keeps the text files short.
float Quantize(float value, float steps) { return std::round(value * steps) / steps + 0.0f; }  // + 0: no "-0"

// The value array the new CFloatArray starts with is destroyed and replaced, so that its element
// size is that of one tuple.
CFloatArray* NewFloatArray(const std::u16string& id, int tupleSize) {
    auto* array = new CFloatArray();
    array->m_id.Assign(id);
    DestroyArray(array->m_values);
    array->m_values = TupleArray(tupleSize);
    return array;
}

}  // namespace

float Dot(CVec3 a, CVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
CVec3 Cross(CVec3 a, CVec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(CVec3 a) { return std::sqrt(Dot(a, a)); }
// A zero vector comes back as zero instead of being divided by zero, so a degenerate triangle gets
// a zero normal.
CVec3 Normalize(CVec3 a) {
    float length = Length(a);
    return length > 0.0f ? a * (1.0f / length) : CVec3{0, 0, 0};
}
CVec3 Lerp(CVec3 a, CVec3 b, float t) { return a + (b - a) * t; }

// The point is a row vector with w = 1, so the matrix's translation applies.
CVec3 TransformPoint(CVec3 p, const CMatrix& m) {
    float in[4] = {p.x, p.y, p.z, 1.0f};
    float out[4];
    matrix::TransformRow(in, m, out);
    return {out[0], out[1], out[2]};
}

// With w = 0 the translation drops out and only rotation and scale act; the result is not
// renormalised here.
CVec3 TransformDirection(CVec3 d, const CMatrix& m) {
    float in[4] = {d.x, d.y, d.z, 0.0f};
    float out[4];
    matrix::TransformRow(in, m, out);
    return {out[0], out[1], out[2]};
}

void CMeshBuilder::SetMaterial(const std::string& name) { m_material = name; }
void CMeshBuilder::SetColor(CRgba color) { m_color = color; }
void CMeshBuilder::SetColorFunction(std::function<CRgba(CVec3, CVec3)> function) { m_colorFunction = std::move(function); }
void CMeshBuilder::SetSkin(CSkin skin) { m_skin = skin; }
void CMeshBuilder::SetSkinFunction(std::function<CSkin(CVec3)> function) { m_skinFunction = std::move(function); }
void CMeshBuilder::SetPlacement(const CMatrix& placement) { m_placement = placement; }
void CMeshBuilder::SetUv(const CUvRule& rule) { m_uv = rule; }
// Only the functions are cleared; the fixed colour and skin set earlier apply again from the next
// vertex on.
void CMeshBuilder::ClearFunctions() {
    m_colorFunction = nullptr;
    m_skinFunction = nullptr;
}

// The colour function sees the placed position and normal and the skin function the placed
// position; each overrides its fixed value only while it is set.
CMeshVertex CMeshBuilder::MakeVertex(CVec3 position, CVec3 normal, float u, float v) const {
    CMeshVertex vertex{};
    vertex.m_position = position;
    vertex.m_normal = normal;
    vertex.m_color = m_colorFunction ? m_colorFunction(position, normal) : m_color;
    vertex.m_uv[0] = u;
    vertex.m_uv[1] = v;
    vertex.m_skin = m_skinFunction ? m_skinFunction(position) : m_skin;
    return vertex;
}

// Box and Planar use the placed position; the unplaced point is unused.
void CMeshBuilder::Uv(CVec3 local, CVec3 model, float out[2], CVec3 normal) const {
    switch (m_uv.m_mapping) {
    case UvMapping::Box: {
        // Box projects onto the axis plane the normal faces most: for a normal of (0.2, -0.9,
        // 0.1), |y| is the largest, so u comes from x and v from z, each times m_boxScale plus the
        // offset. Ties go to x first, then y.
        float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
        float s = m_uv.m_boxScale;
        if (ax >= ay && ax >= az) {
            out[0] = model.y * s + m_uv.m_offset[0];
            out[1] = model.z * s + m_uv.m_offset[1];
        } else if (ay >= az) {
            out[0] = model.x * s + m_uv.m_offset[0];
            out[1] = model.z * s + m_uv.m_offset[1];
        } else {
            out[0] = model.x * s + m_uv.m_offset[0];
            out[1] = model.y * s + m_uv.m_offset[1];
        }
        return;
    }
    // Every vertex gets the same UV, one fixed spot of the texture.
    case UvMapping::Swatch:
        out[0] = m_uv.m_swatch[0];
        out[1] = m_uv.m_swatch[1];
        return;
    case UvMapping::Planar:
        out[0] = Dot(model, m_uv.m_uAxis) + m_uv.m_offset[0];
        out[1] = Dot(model, m_uv.m_vAxis) + m_uv.m_offset[1];
        return;
    // Here Spherical yields the texture's centre (0.5, 0.5): AddEllipsoid and AddTube make
    // spherical UVs themselves, but flat triangles from AddTriangle, AddBox and tube caps still
    // land here.
    case UvMapping::Spherical: break;
    }
    out[0] = 0.5f;
    out[1] = 0.5f;
    (void)local;
}

// The key holds every stored field and both bone pairs, so two vertices merge only when they are
// equal float for float; points that differ in the last bit stay separate, and an equal vertex
// gets the index first given to it.
int CMeshBuilder::AddVertex(const CMeshVertex& vertex) {
    std::vector<float> key = {vertex.m_position.x, vertex.m_position.y, vertex.m_position.z, vertex.m_normal.x,
                              vertex.m_normal.y,   vertex.m_normal.z,   vertex.m_color.r,    vertex.m_color.g,
                              vertex.m_color.b,    vertex.m_color.a,    vertex.m_uv[0],      vertex.m_uv[1],
                              static_cast<float>(vertex.m_skin.m_bone[0]), vertex.m_skin.m_weight[0],
                              static_cast<float>(vertex.m_skin.m_bone[1]), vertex.m_skin.m_weight[1]};
    auto found = m_vertexLookup.find(key);
    if (found != m_vertexLookup.end()) return found->second;
    int index = static_cast<int>(m_vertices.size());
    m_vertices.push_back(vertex);
    m_vertexLookup.emplace(std::move(key), index);
    return index;
}

void CMeshBuilder::AddIndexedTriangle(const CMeshVertex& a, const CMeshVertex& b, const CMeshVertex& c) {
    // A material's first triangle records it in m_materialOrder, and FillGeometry writes polygon
    // blocks in that first-use order.
    if (m_indices.find(m_material) == m_indices.end()) m_materialOrder.push_back(m_material);
    std::vector<int>& indices = m_indices[m_material];
    indices.push_back(AddVertex(a));
    indices.push_back(AddVertex(b));
    indices.push_back(AddVertex(c));
}

void CMeshBuilder::AddCorners(const std::array<CMeshVertex, 3>& corners) { AddIndexedTriangle(corners[0], corners[1], corners[2]); }

// The normal comes from the placed corners by the right-hand rule, so a counter-clockwise triangle
// faces the viewer; all three corners share it, which gives flat shading.
void CMeshBuilder::AddTriangle(CVec3 a, CVec3 b, CVec3 c) {
    CVec3 pa = TransformPoint(a, m_placement), pb = TransformPoint(b, m_placement), pc = TransformPoint(c, m_placement);
    CVec3 normal = Normalize(Cross(pb - pa, pc - pa));
    float uva[2], uvb[2], uvc[2];
    Uv(a, pa, uva, normal);
    Uv(b, pb, uvb, normal);
    Uv(c, pc, uvc, normal);
    AddIndexedTriangle(MakeVertex(pa, normal, uva[0], uva[1]), MakeVertex(pb, normal, uvb[0], uvb[1]),
                       MakeVertex(pc, normal, uvc[0], uvc[1]));
}

void CMeshBuilder::AddEllipsoid(CVec3 centre, CVec3 radii, int rings, int segments) {
    // Spherical coordinates measured from the front direction so that u = 0.5
    // faces it and the seam lies behind.
    CVec3 front = Normalize(CVec3{m_uv.m_uvFront.x, m_uv.m_uvFront.y, 0});
    // Only the front's heading counts, as its z is dropped; at u = 0.5 the azimuth equals
    // frontAngle, and u = 0 and u = 1 meet behind it.
    float frontAngle = std::atan2(front.y, front.x);
    auto corner = [&](int ring, int segment) {
        float v = static_cast<float>(ring) / static_cast<float>(rings);
        // segment == segments gives u = 1, a second column at the seam with the position of u = 0
        // but a different u, so the texture need not wrap backwards across it.
        float u = static_cast<float>(segment) / static_cast<float>(segments);
        float polar = PI * (1.0f - v);  // ring 0 at the bottom pole
        float azimuth = frontAngle + (u - 0.5f) * 2.0f * PI;
        CVec3 unit{std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), std::cos(polar)};
        CVec3 local = centre + CVec3{unit.x * radii.x, unit.y * radii.y, unit.z * radii.z};
        // An ellipsoid's normal is the unit direction divided by the radii: with radii (2, 1, 1),
        // unit (0.707, 0.707, 0) gives (0.354, 0.707, 0), normalised (0.447, 0.894, 0), steeper
        // than the direction of the point.
        CVec3 localNormal = Normalize(CVec3{unit.x / radii.x, unit.y / radii.y, unit.z / radii.z});
        CVec3 position = TransformPoint(local, m_placement);
        // Renormalised because the placement may scale the direction.
        CVec3 normal = Normalize(TransformDirection(localNormal, m_placement));
        float uv[2];
        if (m_uv.m_mapping == UvMapping::Spherical) {
            uv[0] = u;
            uv[1] = v;
        } else {
            Uv(local, position, uv, normal);
        }
        return MakeVertex(position, normal, uv[0], uv[1]);
    };
    for (int ring = 0; ring < rings; ++ring) {
        for (int segment = 0; segment < segments; ++segment) {
            CMeshVertex a = corner(ring, segment), b = corner(ring, segment + 1);
            CMeshVertex c = corner(ring + 1, segment + 1), d = corner(ring + 1, segment);
            // Ring 0 has both upper corners a and b at the bottom pole, and the last ring has c
            // and d at the top pole, so each skips the triangle that would collapse there and gets
            // one triangle per segment.
            if (ring > 0) AddIndexedTriangle(a, b, c);
            if (ring < rings - 1) AddIndexedTriangle(a, c, d);
        }
    }
}

void CMeshBuilder::AddTube(CVec3 a, CVec3 b, float radiusA, float radiusB, int segments, bool caps) {
    CVec3 axis = Normalize(b - a);
    // The side and up vectors come from a helper axis that is not near parallel to the tube: z,
    // unless the axis is within |z| ≥ 0.9 of vertical, and then x.
    CVec3 helper = std::fabs(axis.z) < 0.9f ? CVec3{0, 0, 1} : CVec3{1, 0, 0};
    CVec3 side = Normalize(Cross(axis, helper));
    CVec3 up = Cross(side, axis);
    float length = Length(b - a);
    // The ring normals tilt along the axis by the radius change per unit length, so a cone's side
    // faces outwards: radii 0.2 to 0.1 over length 1 give slope 0.1, and normal = direction +
    // 0.1·axis, leaning towards the narrow end b.
    float slope = length > 0.0f ? (radiusA - radiusB) / length : 0.0f;
    auto ringPoint = [&](CVec3 base, float radius, int segment, CVec3* normalOut) {
        float angle = 2.0f * PI * static_cast<float>(segment) / static_cast<float>(segments);
        CVec3 direction = side * std::cos(angle) + up * std::sin(angle);
        *normalOut = Normalize(direction + axis * slope);
        return base + direction * radius;
    };
    for (int segment = 0; segment < segments; ++segment) {
        CVec3 n0, n1, n2, n3;
        CVec3 p0 = ringPoint(a, radiusA, segment, &n0), p1 = ringPoint(a, radiusA, segment + 1, &n1);
        CVec3 p2 = ringPoint(b, radiusB, segment + 1, &n2), p3 = ringPoint(b, radiusB, segment, &n3);
        auto vertex = [&](CVec3 local, CVec3 normal, float u, float v) {
            CVec3 position = TransformPoint(local, m_placement);
            float uv[2];
            if (m_uv.m_mapping == UvMapping::Spherical) {
                uv[0] = u;
                uv[1] = v;
            } else {
                Uv(local, position, uv, normal);
            }
            return MakeVertex(position, Normalize(TransformDirection(normal, m_placement)), uv[0], uv[1]);
        };
        // u goes round from 0 to 1 and v runs from 0 at a to 1 at b; these values are used only
        // under Spherical mapping.
        float u0 = static_cast<float>(segment) / static_cast<float>(segments);
        float u1 = static_cast<float>(segment + 1) / static_cast<float>(segments);
        CMeshVertex v0 = vertex(p0, n0, u0, 0), v1 = vertex(p1, n1, u1, 0), v2 = vertex(p2, n2, u1, 1), v3 = vertex(p3, n3, u0, 1);
        AddIndexedTriangle(v0, v1, v2);
        AddIndexedTriangle(v0, v2, v3);
        // Each cap is a fan from its end centre with a flat normal from AddTriangle; the winding
        // makes the cap at a face away from b and the cap at b face away from a.
        if (caps) {
            AddTriangle(a, p0, p1);
            AddTriangle(b, p2, p3);
        }
    }
}

void CMeshBuilder::AddBox(CVec3 minimum, CVec3 maximum) {
    CVec3 c[8];
    // Bit 0 of i picks x, bit 1 y and bit 2 z from the maximum, so c[5] = (max.x, min.y, max.z).
    for (int i = 0; i < 8; ++i)
        c[i] = CVec3{(i & 1) ? maximum.x : minimum.x, (i & 2) ? maximum.y : minimum.y, (i & 4) ? maximum.z : minimum.z};
    // Each face as two counter-clockwise triangles seen from outside.
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    CVec3 middle = (minimum + maximum) * 0.5f;
    for (const auto& face : faces) {
        CVec3 faceMiddle = (c[face[0]] + c[face[2]]) * 0.5f;
        CVec3 normal = Cross(c[face[1]] - c[face[0]], c[face[2]] - c[face[0]]);
        // The table's winding is not relied on: each face is tested against the direction from the
        // box's middle to the face's middle and reversed when its normal points inwards, so the
        // min-x face {0, 2, 6, 4}, whose listed normal is +x, is turned round.
        if (Dot(normal, faceMiddle - middle) >= 0.0f) {
            AddTriangle(c[face[0]], c[face[1]], c[face[2]]);
            AddTriangle(c[face[0]], c[face[2]], c[face[3]]);
        } else {
            AddTriangle(c[face[0]], c[face[2]], c[face[1]]);
            AddTriangle(c[face[0]], c[face[3]], c[face[2]]);
        }
    }
}

int64_t CMeshBuilder::TriangleCount() const {
    int64_t count = 0;
    // Each material's index list holds three entries per triangle.
    for (const auto& entry : m_indices) count += static_cast<int64_t>(entry.second.size()) / 3;
    return count;
}

// An empty builder leaves the minimum at 1e9 and the maximum at -1e9, so the minimum lies above
// the maximum.
void CMeshBuilder::Bounds(CVec3* minimum, CVec3* maximum) const {
    *minimum = {1e9f, 1e9f, 1e9f};
    *maximum = {-1e9f, -1e9f, -1e9f};
    for (const CMeshVertex& vertex : m_vertices) {
        const CVec3& p = vertex.m_position;
        *minimum = {std::fmin(minimum->x, p.x), std::fmin(minimum->y, p.y), std::fmin(minimum->z, p.z)};
        *maximum = {std::fmax(maximum->x, p.x), std::fmax(maximum->y, p.y), std::fmax(maximum->z, p.z)};
    }
}

// All material blocks index the same shared arrays, with one index used for position, normal,
// colour and UV, since a merged vertex carries all four.
void CMeshBuilder::FillGeometry(CModelData* model, const std::u16string& id) const {
    auto* geometry = new CGeometry();
    geometry->m_id.Assign(id);
    geometry->m_vertexCount = static_cast<int32_t>(m_vertices.size());
    CFloatArray* positions = NewFloatArray(id + u"_pos", 3);
    CFloatArray* normals = NewFloatArray(id + u"_nrm", 3);
    CFloatArray* colors = NewFloatArray(id + u"_col", 4);
    CFloatArray* texcoords = NewFloatArray(id + u"_uv", 2);
    bool skinned = false;
    for (const CMeshVertex& vertex : m_vertices) {
        // Quantising turns 0.123456 into 0.1235; vertices kept apart by AddVertex may become equal
        // here but are still written separately.
        float p[3] = {Quantize(vertex.m_position.x, 1e4f), Quantize(vertex.m_position.y, 1e4f), Quantize(vertex.m_position.z, 1e4f)};
        float n[3] = {Quantize(vertex.m_normal.x, 1e4f), Quantize(vertex.m_normal.y, 1e4f), Quantize(vertex.m_normal.z, 1e4f)};
        float c[4] = {Quantize(vertex.m_color.r, 1e3f), Quantize(vertex.m_color.g, 1e3f), Quantize(vertex.m_color.b, 1e3f),
                      Quantize(vertex.m_color.a, 1e3f)};
        float uv[2] = {Quantize(vertex.m_uv[0], 1e4f), Quantize(vertex.m_uv[1], 1e4f)};
        positions->m_values->Append(p);
        normals->m_values->Append(n);
        colors->m_values->Append(c);
        texcoords->m_values->Append(uv);
        // A bone index below 1 means no bone, and only the first pair decides, so a mesh whose
        // first bones are all 0 is written without weights.
        skinned |= vertex.m_skin.m_bone[0] >= 1;
    }
    geometry->m_floatArrays->AppendPointer(positions);
    geometry->m_floatArrays->AppendPointer(normals);
    geometry->m_floatArrays->AppendPointer(colors);
    geometry->m_floatArrays->AppendPointer(texcoords);
    for (const std::string& material : m_materialOrder) {
        auto* polygons = new CPolygonData();
        // The name is widened one byte at a time, so only ASCII names come through unchanged.
        polygons->m_materialId.Assign(std::u16string(material.begin(), material.end()));
        polygons->m_vertexSourceId.Assign(id + u"_pos");
        polygons->m_normalSourceId.Assign(id + u"_nrm");
        polygons->m_colorSourceId.Assign(id + u"_col");
        CText texcoordId{};
        texcoordId.Assign(id + u"_uv");
        polygons->AppendTexcoordSourceId(texcoordId);
        for (int index : m_indices.at(material)) {
            int32_t value = index;
            polygons->m_vertexIndices->Append(&value);
            polygons->m_normalIndices->Append(&value);
            polygons->m_colorIndices->Append(&value);
            polygons->m_texcoordIndices->Append(&value);
        }
        geometry->m_polygons->AppendPointer(polygons);
    }
    if (skinned) {
        geometry->m_weightCount = static_cast<int32_t>(m_vertices.size());
        // Rows are value-initialised, so pairs left unset stay zero; of the BONE_PAIRS_PER_ROW
        // slots per vertex, only the first two are filled.
        geometry->m_weights = new CBoneWeight[m_vertices.size() * BONE_PAIRS_PER_ROW]();
        for (size_t v = 0; v < m_vertices.size(); ++v) {
            const CSkin& skin = m_vertices[v].m_skin;
            for (int pair = 0; pair < 2; ++pair) {
                if (skin.m_bone[pair] < 1) continue;
                CBoneWeight& weight = geometry->m_weights[v * BONE_PAIRS_PER_ROW + static_cast<size_t>(pair)];
                weight.m_boneIndex = static_cast<float>(skin.m_bone[pair]) + BONE_INDEX_BIAS;
                weight.m_weight = skin.m_weight[pair];
            }
        }
    }
    model->m_geometries->AppendPointer(geometry);
}

void SetModelText(CText* text, const std::u16string& value) { text->Assign(value); }

void AddTexture(CModelData* model, const std::u16string& id, const std::u16string& fileName) {
    auto* texture = new CTexture();
    texture->m_id.Assign(id);
    texture->m_fileName.Assign(fileName);
    model->m_textures->AppendPointer(texture);
}

void AddMaterial(CModelData* model, const std::u16string& name, const std::u16string& textureId, float ambient,
                 float specular) {
    auto* material = new CMaterial();
    material->m_name.Assign(name);
    material->m_textureName.Assign(textureId);
    // Diffuse is fixed white and emission black; ambient and specular each take one grey level,
    // with alpha 1.
    const float diffuse[4] = {1, 1, 1, 1};
    const float ambientColor[4] = {ambient, ambient, ambient, 1};
    const float specularColor[4] = {specular, specular, specular, 1};
    const float emission[4] = {0, 0, 0, 1};
    std::memcpy(material->m_diffuse, diffuse, sizeof diffuse);
    std::memcpy(material->m_ambient, ambientColor, sizeof ambientColor);
    std::memcpy(material->m_specular, specularColor, sizeof specularColor);
    std::memcpy(material->m_emission, emission, sizeof emission);
    model->m_materials->AppendPointer(material);
}

}  // namespace assetgen
