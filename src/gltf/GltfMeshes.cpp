// Meshes: each node of the scene that places a mesh gets a geometry of its
// own (a mesh placed by several nodes is read once per placement). Its
// vertices are the primitives' vertices one after the other; every primitive
// becomes a polygon data of its material whose four index streams are the
// same list of vertex numbers, three per triangle (strips and fans are cut
// into triangles; points and lines are left out).
//
// - A primitive without normals gets flat ones: each triangle's corners
//   become vertices of their own with the face's normal.
// - The texture coordinates are the set the material's base colour texture
//   reads, with v turned (glTF's images start at the top row, the engine's
//   at the bottom).
// - A mesh of a skinned node stays in its own space: its joints place it.
//   Each vertex keeps its eight strongest influences, renormalised.
// - Any other mesh is baked into the world by its node's matrix (a mirroring
//   matrix also turns its triangles) and, when an animation moves its node or
//   an ancestor, bound rigidly to its node's bone.
#include "gltf/GltfAccessors.h"
#include "gltf/GltfSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gltf {
namespace {

constexpr char DEFAULT_MATERIAL_NAME[] = "GltfDefaultMaterial";
constexpr float MISSING_COLOR_GREY = 0.6f;

// What the primitives of one placement gather before the records are made.
struct CMeshBuild {
    std::vector<float> m_positions, m_normals, m_texcoords, m_colors;  // 3, 3, 2, 4 per vertex
    // BONE_PAIRS_PER_ROW per vertex, handed to the geometry as it is (no copy).
    std::unique_ptr<CBoneWeight[]> m_weights;
    int64_t m_weightRows = 0;
    bool m_hasColors = false;
    struct CBlock {
        CText m_material;
        std::vector<int32_t> m_corners;
    };
    std::vector<CBlock> m_blocks;

    int64_t VertexCount() const { return static_cast<int64_t>(m_positions.size() / 3); }

    // Room for `rows` more weight rows (every one of them to be written); the first new row.
    CBoneWeight* GrowWeights(int64_t rows) {
        std::unique_ptr<CBoneWeight[]> grown(new CBoneWeight[static_cast<size_t>((m_weightRows + rows) * BONE_PAIRS_PER_ROW)]);
        if (m_weightRows > 0) std::copy_n(m_weights.get(), m_weightRows * BONE_PAIRS_PER_ROW, grown.get());
        m_weights = std::move(grown);
        CBoneWeight* first = m_weights.get() + m_weightRows * BONE_PAIRS_PER_ROW;
        m_weightRows += rows;
        return first;
    }
};

int Attribute(const tinygltf::Primitive& primitive, const std::string& name) {
    auto found = primitive.attributes.find(name);
    return found == primitive.attributes.end() ? -1 : found->second;
}

// The triangles of a primitive as corners into its vertices, three per triangle.
std::vector<uint32_t> Triangles(int mode, std::vector<uint32_t>&& order) {
    std::vector<uint32_t> corners;
    const size_t n = order.size();
    if (mode == TINYGLTF_MODE_TRIANGLES) {
        order.resize(n - n % 3);
        return std::move(order);
    } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
        for (size_t i = 0; i + 2 < n; ++i) {
            // Every second triangle of a strip is turned, so all face the same way.
            if (i % 2 == 0) corners.insert(corners.end(), {order[i], order[i + 1], order[i + 2]});
            else corners.insert(corners.end(), {order[i + 1], order[i], order[i + 2]});
        }
    } else {  // fan
        for (size_t i = 1; i + 1 < n; ++i) corners.insert(corners.end(), {order[0], order[i], order[i + 1]});
    }
    return corners;
}

class CMeshReader {
public:
    CMeshReader(CModelData& model, CGltfDocument& document) : m_model(model), m_document(document), m_gltf(document.Model()) {}

    void Place(int node) {
        const tinygltf::Node& source = m_gltf.nodes[static_cast<size_t>(node)];
        if (source.mesh < 0) return;
        if (static_cast<size_t>(source.mesh) >= m_gltf.meshes.size()) Stop("node " + std::to_string(node) + " names mesh " + std::to_string(source.mesh) + ", which does not exist");
        const tinygltf::Mesh& mesh = m_gltf.meshes[static_cast<size_t>(source.mesh)];
        const int skin = source.skin;  // checked by the skin step
        CMeshBuild build;
        for (size_t p = 0; p < mesh.primitives.size(); ++p)
            ReadPrimitive(mesh.primitives[p], "mesh " + std::to_string(source.mesh) + " primitive " + std::to_string(p), skin, build);
        std::unique_ptr<CGeometry> geometry = NewRecord<CGeometry>(m_document);
        AssignUtf8(geometry->m_id, mesh.name.empty() ? "mesh_" + std::to_string(source.mesh) : mesh.name);
        if (skin < 0) Bake(build, m_document.Index().m_worlds[static_cast<size_t>(node)]);
        MakeRecords(build, *geometry);
        if (skin < 0 && m_document.Index().m_animatedNodes.count(node) != 0) BindRigidly(*geometry, JoinPalette(m_model, m_document, node));
        AppendPointer(m_document, m_model.m_geometries, geometry.release());
    }

private:
    void ReadPrimitive(const tinygltf::Primitive& primitive, const std::string& name, int skin, CMeshBuild& build) {
        const int mode = primitive.mode < 0 ? TINYGLTF_MODE_TRIANGLES : primitive.mode;
        if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP && mode != TINYGLTF_MODE_TRIANGLE_FAN) {
            m_document.Notice("points and lines are left out: only surfaces are drawn");
            return;
        }
        if (!primitive.targets.empty()) m_document.Notice("morph targets are left out");
        const int positionAccessor = Attribute(primitive, "POSITION");
        if (positionAccessor < 0) {
            m_document.Notice(name + " has no positions and is left out");
            return;
        }
        const int64_t count = AccessorCount(m_document, positionAccessor, name + " POSITION");
        std::vector<uint32_t> order;
        if (primitive.indices >= 0) {
            ReadUnsigned(m_document, primitive.indices, 1, name + " indices", order);
            for (uint32_t index : order)
                if (index >= count) Stop(name + ": index " + std::to_string(index) + " is out of range (" + std::to_string(count) + " vertices)");
        } else {
            m_document.Charge(count * int64_t{sizeof(uint32_t)});
            order.resize(static_cast<size_t>(count));
            for (int64_t i = 0; i < count; ++i) order[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
        }
        const std::vector<uint32_t> corners = Triangles(mode, std::move(order));

        // Without normals each corner becomes a vertex of its own (flat
        // normals); else the primitive's vertices are taken as they are.
        const int normalAccessor = Attribute(primitive, "NORMAL");
        const std::vector<uint32_t>* cornerSources = normalAccessor < 0 ? &corners : nullptr;
        const int64_t added = cornerSources ? static_cast<int64_t>(corners.size()) : count;
        const int64_t base = build.VertexCount();
        if (base + added > std::numeric_limits<int32_t>::max()) Stop(name + " makes the mesh larger than the engine can hold");

        Gather(name + " POSITION", positionAccessor, 3, count, cornerSources, build.m_positions);
        if (cornerSources) FlatNormals(build, base);
        else Gather(name + " NORMAL", normalAccessor, 3, count, nullptr, build.m_normals);
        const int material = primitive.material;
        ReadTexcoords(primitive, name, MaterialTexCoord(material), count, cornerSources, added, build);
        ReadColors(primitive, name, count, cornerSources, added, base, build);
        ReadWeights(primitive, name, skin, count, cornerSources, added, build);

        CMeshBuild::CBlock& block = build.m_blocks.emplace_back();
        block.m_material = MaterialName(material, name);
        m_document.Charge(static_cast<int64_t>(corners.size() * sizeof(int32_t)));
        block.m_corners.resize(corners.size());
        for (size_t c = 0; c < corners.size(); ++c)
            block.m_corners[c] = static_cast<int32_t>(base + (cornerSources ? static_cast<int64_t>(c) : static_cast<int64_t>(corners[c])));
    }

    // `components` floats per vertex of an attribute appended to `target`: the
    // primitive's `count` vertices, or the vertex of each corner.
    void Gather(const std::string& what, int accessor, int components, int64_t count, const std::vector<uint32_t>* corners,
                std::vector<float>& target) {
        const size_t width = static_cast<size_t>(components);
        if (corners == nullptr) {
            const size_t start = target.size();
            AppendFloats(m_document, accessor, components, what, target);
            CheckCount((target.size() - start) / width, count, what);
            target.resize(start + static_cast<size_t>(count) * width);
            return;
        }
        std::vector<float> values;
        ReadFloats(m_document, accessor, components, what, values);
        CheckCount(values.size() / width, count, what);
        for (uint32_t s : *corners) target.insert(target.end(), values.begin() + s * width, values.begin() + (s + 1) * width);
    }

    void CheckCount(size_t got, int64_t count, const std::string& what) {
        if (static_cast<int64_t>(got) < count) Stop(what + " has fewer elements than the primitive has vertices");
    }

    int MaterialTexCoord(int material) const {
        const std::vector<int>& sets = m_document.Index().m_materialTexCoord;
        return material >= 0 && static_cast<size_t>(material) < sets.size() ? sets[static_cast<size_t>(material)] : 0;
    }

    CText MaterialName(int material, const std::string& name) {
        CGltfIndex& index = m_document.Index();
        if (material >= 0) {
            if (static_cast<size_t>(material) >= index.m_materialNames.size()) Stop(name + " names material " + std::to_string(material) + ", which does not exist");
            return index.m_materialNames[static_cast<size_t>(material)];
        }
        if (index.m_defaultMaterialName.IsEmpty()) {
            std::unique_ptr<CMaterial> grey = NewRecord<CMaterial>(m_document);
            AssignUtf8(grey->m_name, DEFAULT_MATERIAL_NAME);
            for (int c = 0; c < 3; ++c) grey->m_diffuse[c] = MISSING_COLOR_GREY;
            grey->m_diffuse[3] = 1.0f;
            index.m_defaultMaterialName = grey->m_name;
            AppendPointer(m_document, m_model.m_materials, grey.release());
        }
        return index.m_defaultMaterialName;
    }

    // Each corner's face normal (the vertices from `base` on are the corners).
    static void FlatNormals(CMeshBuild& build, int64_t base) {
        const float* p = build.m_positions.data();
        for (int64_t v = base; v + 2 < build.VertexCount(); v += 3) {
            const float* a = p + v * 3;
            const float* b = a + 3;
            const float* c = a + 6;
            float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (!(length > 0.0f) || !std::isfinite(length)) n[0] = n[1] = 0.0f, n[2] = length = 1.0f;
            for (int corner = 0; corner < 3; ++corner)
                for (int k = 0; k < 3; ++k) build.m_normals.push_back(n[k] / length);
        }
    }

    void ReadTexcoords(const tinygltf::Primitive& primitive, const std::string& name, int set, int64_t count,
                       const std::vector<uint32_t>* corners, int64_t added, CMeshBuild& build) {
        int accessor = Attribute(primitive, "TEXCOORD_" + std::to_string(set));
        if (accessor < 0) accessor = Attribute(primitive, "TEXCOORD_0");
        const size_t start = build.m_texcoords.size();
        if (accessor < 0) {
            build.m_texcoords.resize(start + static_cast<size_t>(added) * 2, 0.0f);
            return;
        }
        Gather(name + " TEXCOORD_" + std::to_string(set), accessor, 2, count, corners, build.m_texcoords);
        for (size_t i = start + 1; i < build.m_texcoords.size(); i += 2) build.m_texcoords[i] = 1.0f - build.m_texcoords[i];
    }

    void ReadColors(const tinygltf::Primitive& primitive, const std::string& name, int64_t count, const std::vector<uint32_t>* corners,
                    int64_t added, int64_t base, CMeshBuild& build) {
        const int accessor = Attribute(primitive, "COLOR_0");
        std::vector<float> colors;
        int width = 4;
        if (accessor >= 0) {
            gltf::ReadColors(m_document, accessor, name + " COLOR_0", colors, width);
            CheckCount(colors.size() / static_cast<size_t>(width), count, name + " COLOR_0");
            if (!build.m_hasColors) build.m_colors.assign(static_cast<size_t>(base) * 4, 0.0f);  // earlier primitives: no tint
            build.m_hasColors = true;
        }
        if (!build.m_hasColors) return;
        for (int64_t v = 0; v < added; ++v) {
            const size_t s = corners ? (*corners)[static_cast<size_t>(v)] : static_cast<size_t>(v);
            for (int k = 0; k < 4; ++k)
                build.m_colors.push_back(colors.empty() ? 0.0f : k < width ? colors[s * static_cast<size_t>(width) + static_cast<size_t>(k)] : 1.0f);
        }
    }

    void ReadWeights(const tinygltf::Primitive& primitive, const std::string& name, int skin, int64_t count,
                     const std::vector<uint32_t>* corners, int64_t added, CMeshBuild& build) {
        if (skin < 0) return;
        const std::vector<int64_t>& slots = m_document.Index().m_skinSlots[static_cast<size_t>(skin)];
        struct CSet {
            std::vector<uint32_t> m_joints;
            std::vector<float> m_weights;
        };
        std::vector<CSet> sets;
        for (int set = 0;; ++set) {
            const int jointsAccessor = Attribute(primitive, "JOINTS_" + std::to_string(set));
            const int weightsAccessor = Attribute(primitive, "WEIGHTS_" + std::to_string(set));
            if (jointsAccessor < 0 || weightsAccessor < 0) break;
            CSet& read = sets.emplace_back();
            ReadUnsigned(m_document, jointsAccessor, 4, name + " JOINTS_" + std::to_string(set), read.m_joints);
            ReadWeightFloats(m_document, weightsAccessor, name + " WEIGHTS_" + std::to_string(set), read.m_weights);
            CheckCount(read.m_joints.size() / 4, count, name + " JOINTS_" + std::to_string(set));
            CheckCount(read.m_weights.size() / 4, count, name + " WEIGHTS_" + std::to_string(set));
        }
        m_document.Charge(added * BONE_PAIRS_PER_ROW * int64_t{sizeof(CBoneWeight)});
        CBoneWeight* row = build.GrowWeights(added);
        std::vector<CBoneWeight> influences;
        influences.reserve(sets.size() * 4);
        for (int64_t v = 0; v < added; ++v, row += BONE_PAIRS_PER_ROW) {
            const size_t s = corners ? (*corners)[static_cast<size_t>(v)] : static_cast<size_t>(v);
            influences.clear();
            for (const CSet& set : sets)
                for (size_t k = s * 4; k < s * 4 + 4; ++k) {
                    const float weight = set.m_weights[k];
                    if (!(weight > 0.0f)) continue;
                    const uint32_t joint = set.m_joints[k];
                    if (joint >= slots.size())
                        Stop(name + ": joint " + std::to_string(joint) + " is out of range (the skin has " + std::to_string(slots.size()) + " joints)");
                    influences.push_back({static_cast<float>(slots[joint]), weight});
                }
            KeepStrongest(influences, row);
        }
    }

    // The strongest influences first (equal ones in file order); beyond the
    // engine's eight the weakest go, and the rest share the whole weight.
    static void KeepStrongest(std::vector<CBoneWeight>& influences, CBoneWeight* row) {
        for (size_t i = 1; i < influences.size(); ++i)  // a handful at most: insertion sort, stable
            for (size_t j = i; j > 0 && influences[j].m_weight > influences[j - 1].m_weight; --j) std::swap(influences[j], influences[j - 1]);
        const size_t kept = std::min<size_t>(influences.size(), BONE_PAIRS_PER_ROW);
        float sum = 0.0f;
        for (size_t k = 0; k < kept; ++k) sum += influences[k].m_weight;
        for (size_t k = 0; k < BONE_PAIRS_PER_ROW; ++k)
            row[k] = k < kept && sum > 0.0f ? CBoneWeight{influences[k].m_boneIndex, influences[k].m_weight / sum} : CBoneWeight{0, 0};
    }

    // Positions and normals into the world of `world` (row-vector form).
    static void Bake(CMeshBuild& build, const CMatrix& world) {
        CMatrix inverse;
        const CMatrix normalMatrix = matrix::Invert(world, &inverse) ? matrix::Transpose(inverse) : world;
        for (size_t i = 0; i + 2 < build.m_positions.size(); i += 3) {
            float in[4] = {build.m_positions[i], build.m_positions[i + 1], build.m_positions[i + 2], 1.0f}, out[4];
            matrix::TransformRow(in, world, out);
            std::copy_n(out, 3, build.m_positions.begin() + static_cast<std::ptrdiff_t>(i));
            float normal[4] = {build.m_normals[i], build.m_normals[i + 1], build.m_normals[i + 2], 0.0f};
            matrix::TransformRow(normal, normalMatrix, out);
            float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
            if (!(length > 0.0f)) length = 1.0f;
            for (int k = 0; k < 3; ++k) build.m_normals[i + static_cast<size_t>(k)] = out[k] / length;
        }
        const float* e = world.m_elements;
        const float determinant = e[0] * (e[5] * e[10] - e[6] * e[9]) - e[1] * (e[4] * e[10] - e[6] * e[8]) + e[2] * (e[4] * e[9] - e[5] * e[8]);
        if (determinant < 0.0f)
            for (CMeshBuild::CBlock& block : build.m_blocks)
                for (size_t c = 0; c + 2 < block.m_corners.size(); c += 3) std::swap(block.m_corners[c + 1], block.m_corners[c + 2]);
    }

    CFloatArray* NewArray(const CText& geometryId, const char* suffix, int width, const std::vector<float>& values) {
        std::unique_ptr<CFloatArray> array = NewRecord<CFloatArray>(m_document);
        array->m_id = geometryId;
        std::u16string id(geometryId.View());
        for (const char* c = suffix; *c != '\0'; ++c) id.push_back(static_cast<char16_t>(*c));
        array->m_id.Assign(id);
        const int64_t tuples = static_cast<int64_t>(values.size()) / width;
        m_document.Charge(tuples * width * int64_t{sizeof(float)});
        array->m_values->Destroy();
        array->m_values = CArray::Create(width * int64_t{sizeof(float)});
        array->m_values->AppendRange(values.data(), tuples);
        return array.release();
    }

    void MakeRecords(CMeshBuild& build, CGeometry& geometry) {
        geometry.m_vertexCount = static_cast<int32_t>(build.VertexCount());
        CFloatArray* positions = NewArray(geometry.m_id, "-positions", 3, build.m_positions);
        AppendPointer(m_document, geometry.m_floatArrays, positions);
        CFloatArray* normals = NewArray(geometry.m_id, "-normals", 3, build.m_normals);
        AppendPointer(m_document, geometry.m_floatArrays, normals);
        CFloatArray* texcoords = NewArray(geometry.m_id, "-texcoords", 2, build.m_texcoords);
        AppendPointer(m_document, geometry.m_floatArrays, texcoords);
        CFloatArray* colors = nullptr;
        if (build.m_hasColors) {
            colors = NewArray(geometry.m_id, "-colors", 4, build.m_colors);
            AppendPointer(m_document, geometry.m_floatArrays, colors);
        }
        for (const CMeshBuild::CBlock& block : build.m_blocks) {
            std::unique_ptr<CPolygonData> polygons = NewRecord<CPolygonData>(m_document);
            polygons->m_materialId = block.m_material;
            polygons->m_vertexSourceId = positions->m_id;
            polygons->m_normalSourceId = normals->m_id;
            if (colors != nullptr) polygons->m_colorSourceId = colors->m_id;
            const int64_t corners = static_cast<int64_t>(block.m_corners.size());
            m_document.Charge(corners * 4 * int64_t{sizeof(int32_t)} + 101 * int64_t{sizeof(CText)});
            for (CArray* stream : {polygons->m_vertexIndices, polygons->m_normalIndices, polygons->m_texcoordIndices})
                stream->AppendRange(block.m_corners.data(), corners);
            if (colors != nullptr) polygons->m_colorIndices->AppendRange(block.m_corners.data(), corners);
            polygons->AppendTexcoordSourceId(texcoords->m_id);
            AppendPointer(m_document, geometry.m_polygons, polygons.release());
        }
        if (build.m_weights) {
            geometry.m_weights = build.m_weights.release();
            geometry.m_weightCount = geometry.m_vertexCount;
        }
    }

    // Every vertex follows one bone with weight 1.
    void BindRigidly(CGeometry& geometry, int64_t slot) {
        const int64_t rows = std::max(geometry.m_vertexCount, 0);
        m_document.Charge(rows * BONE_PAIRS_PER_ROW * int64_t{sizeof(CBoneWeight)});
        delete[] geometry.m_weights;
        geometry.m_weights = rows > 0 ? new CBoneWeight[static_cast<size_t>(rows * BONE_PAIRS_PER_ROW)]() : nullptr;
        geometry.m_weightCount = static_cast<int32_t>(rows);
        for (int64_t row = 0; row < rows; ++row) geometry.m_weights[row * BONE_PAIRS_PER_ROW] = CBoneWeight{static_cast<float>(slot), 1.0f};
    }

    CModelData& m_model;
    CGltfDocument& m_document;
    const tinygltf::Model& m_gltf;
};

}  // namespace

void ImportGltfMeshes(CModelData& model, CGltfDocument& document) {
    CMeshReader reader(model, document);
    for (int node : document.Index().m_sceneNodes) reader.Place(node);
}

}  // namespace gltf
