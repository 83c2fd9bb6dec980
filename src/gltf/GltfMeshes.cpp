// Meshes: each node of the scene that places a mesh gets a geometry of its
// own (a mesh placed by several nodes is read once per placement). Its
// vertices are the primitives' vertices one after the other; every primitive
// becomes a polygon data of its material whose four index streams are the
// same list of vertex numbers, three per triangle (strips and fans are cut
// into triangles; points and lines are left out).
//
// A large mesh is most of an import's work, and most of that is writing
// memory: the accessors are read straight into the records' arrays (no
// intermediate copy, no zero-fill before the values), the vertex index
// stream is written once and copied into the others, and the weights are
// made a block of vertices at a time from data that stays in the cache. The
// long loops run in two halves at once on a machine with a second core.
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
#include "core/TwoCores.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gltf {
namespace {

constexpr char DEFAULT_MATERIAL_NAME[] = "GltfDefaultMaterial";
constexpr float MISSING_COLOR_GREY = 0.6f;
// Vertices whose joints and weights are read together before their rows are made.
constexpr int64_t WEIGHT_BLOCK = 1024;
// Vertices of an attribute read before their finishing touch (about 32 KB).
constexpr int64_t GATHER_BLOCK = 2048;
// Loops over this many elements or more share the work with a second core.
constexpr int64_t SPLIT_FROM = 32 * 1024;

// A float source of `width` floats per tuple, empty.
std::unique_ptr<CFloatArray> NewSource(CGltfDocument& document, int width) {
    std::unique_ptr<CFloatArray> array = NewRecord<CFloatArray>(document);
    array->m_values->Destroy();
    array->m_values = nullptr;
    array->m_values = CArray::Create(width * int64_t{sizeof(float)});
    return array;
}

// `tuples` new tuples at the end of `array`, to be written in full by the caller.
float* GrowTuples(CGltfDocument& document, CFloatArray& array, int64_t tuples) {
    return reinterpret_cast<float*>(AppendSpaceCharged(document, array.m_values, tuples));
}

// What the primitives of one placement gather before the geometry is made.
struct CMeshBuild {
    explicit CMeshBuild(CGltfDocument& document)
        : m_positions(NewSource(document, 3)), m_normals(NewSource(document, 3)), m_texcoords(NewSource(document, 2)) {}

    std::unique_ptr<CFloatArray> m_positions, m_normals, m_texcoords;
    std::unique_ptr<CFloatArray> m_colors;  // null until a primitive has colours
    // BONE_PAIRS_PER_ROW per vertex, handed to the geometry as it is (no copy).
    std::unique_ptr<CBoneWeight[]> m_weights;
    int64_t m_weightRows = 0;
    // One per primitive, its vertex index stream written; the other streams
    // are copied from it once the geometry is made.
    std::vector<std::unique_ptr<CPolygonData>> m_blocks;

    int64_t VertexCount() const { return m_positions->m_values->m_count; }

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

// The strongest influences first (equal ones in file order); beyond the
// engine's eight the weakest go, and the rest share the whole weight.
void KeepStrongest(CBoneWeight* influences, size_t count, CBoneWeight* row) {
    for (size_t i = 1; i < count; ++i)  // a handful at most: insertion sort, stable
        for (size_t j = i; j > 0 && influences[j].m_weight > influences[j - 1].m_weight; --j) std::swap(influences[j], influences[j - 1]);
    const size_t kept = std::min<size_t>(count, BONE_PAIRS_PER_ROW);
    float bones[BONE_PAIRS_PER_ROW] = {}, weights[BONE_PAIRS_PER_ROW] = {};
    float sum = 0.0f;
    for (size_t k = 0; k < kept; ++k) {
        bones[k] = influences[k].m_boneIndex;
        weights[k] = influences[k].m_weight;
        sum += weights[k];
    }
    // All eight at once (the empty pairs stay 0): one vector division, not one per pair.
    if (!(sum > 0.0f)) sum = 1.0f;
    for (size_t k = 0; k < BONE_PAIRS_PER_ROW; ++k) weights[k] /= sum;
    for (size_t k = 0; k < BONE_PAIRS_PER_ROW; ++k) row[k] = CBoneWeight{bones[k], weights[k]};
}

// The row of four influences (one set), as KeepStrongest would make it, without
// its branches: the four are ranked by a key of the weight's bits (positive
// floats order as their bits do) and the file position (equal weights keep
// file order), unused ones (weight not above 0) last. False, with the row
// unwritten, when a used joint is outside the skin.
bool KeepStrongestOfFour(const uint32_t* joints, const float* weights, const std::vector<float>& slots, CBoneWeight* row) {
    // Scalars, not arrays: values stored one by one and loaded as a vector
    // stall the store forwarding, which cost more than the ranking itself.
    bool outside = false;
    auto key = [&](uint32_t k) {
        const bool used = weights[k] > 0.0f;
        uint32_t bits;
        std::memcpy(&bits, &weights[k], sizeof bits);
        outside |= used && joints[k] >= slots.size();
        return (used ? uint64_t{bits} << 2 : 0) | (3 - k);
    };
    uint64_t k0 = key(0), k1 = key(1), k2 = key(2), k3 = key(3);
    if (outside) return false;
    auto order = [](uint64_t& stronger, uint64_t& weaker) {
        const uint64_t high = std::max(stronger, weaker), low = std::min(stronger, weaker);
        stronger = high;
        weaker = low;
    };
    // Exporters mostly write the influences strongest first: then the file's
    // order is the ranking, and the loads below need not wait for the sort.
    if (!(k0 > k1 && k1 > k2 && k2 > k3)) order(k0, k1), order(k2, k3), order(k0, k2), order(k1, k3), order(k1, k2);
    auto weight = [&](uint64_t k) { return k >= 4 ? weights[3 - (k & 3)] : 0.0f; };  // unused ones: 0
    auto bone = [&](uint64_t k) { return k >= 4 ? slots[joints[3 - (k & 3)]] : 0.0f; };
    const float w0 = weight(k0), w1 = weight(k1), w2 = weight(k2), w3 = weight(k3);
    float sum = ((w0 + w1) + w2) + w3;  // the kept ones in rank order, as KeepStrongest adds them
    if (!(sum > 0.0f)) sum = 1.0f;
#if defined(__SSE2__)
    // One division of four and whole 16-byte stores: the row's pairs are (bone, weight) floats.
    static_assert(sizeof(CBoneWeight) == 2 * sizeof(float));
    const __m128 shares = _mm_div_ps(_mm_setr_ps(w0, w1, w2, w3), _mm_set1_ps(sum));
    const __m128 bones = _mm_setr_ps(bone(k0), bone(k1), bone(k2), bone(k3));
    float* pairs = reinterpret_cast<float*>(row);
    _mm_storeu_ps(pairs, _mm_unpacklo_ps(bones, shares));
    _mm_storeu_ps(pairs + 4, _mm_unpackhi_ps(bones, shares));
    for (size_t k = 8; k < 2 * BONE_PAIRS_PER_ROW; k += 4) _mm_storeu_ps(pairs + k, _mm_setzero_ps());
#else
    row[0] = CBoneWeight{bone(k0), w0 / sum};
    row[1] = CBoneWeight{bone(k1), w1 / sum};
    row[2] = CBoneWeight{bone(k2), w2 / sum};
    row[3] = CBoneWeight{bone(k3), w3 / sum};
    for (size_t k = 4; k < BONE_PAIRS_PER_ROW; ++k) row[k] = CBoneWeight{0, 0};
#endif
    return true;
}

// One JOINTS_n / WEIGHTS_n pair of a primitive.
struct CInfluenceSet {
    CAccessorReader m_joints, m_weights;
};

// The joints and weights of some elements of every set, as read.
struct CInfluenceValues {
    std::vector<std::vector<uint32_t>> m_joints;
    std::vector<std::vector<float>> m_weights;

    // Elements [first, first + count) of each set.
    void Read(const std::vector<CInfluenceSet>& sets, int64_t first, int64_t count) {
        m_joints.resize(sets.size());
        m_weights.resize(sets.size());
        for (size_t s = 0; s < sets.size(); ++s) {
            m_joints[s].resize(static_cast<size_t>(count * 4));
            m_weights[s].resize(static_cast<size_t>(count * 4));
            sets[s].m_joints.Unsigned(first, count, m_joints[s].data());
            sets[s].m_weights.Floats(first, count, m_weights[s].data());
        }
    }
};

class CMeshReader {
public:
    CMeshReader(CModelData& model, CGltfDocument& document) : m_model(model), m_document(document), m_gltf(document.Model()) {}

    void Place(int node) {
        const tinygltf::Node& source = m_gltf.nodes[static_cast<size_t>(node)];
        if (source.mesh < 0) return;
        if (static_cast<size_t>(source.mesh) >= m_gltf.meshes.size()) Stop("node " + std::to_string(node) + " names mesh " + std::to_string(source.mesh) + ", which does not exist");
        const tinygltf::Mesh& mesh = m_gltf.meshes[static_cast<size_t>(source.mesh)];
        const int skin = source.skin;  // checked by the skin step
        CMeshBuild build(m_document);
        for (size_t p = 0; p < mesh.primitives.size(); ++p)
            ReadPrimitive(mesh.primitives[p], "mesh " + std::to_string(source.mesh) + " primitive " + std::to_string(p), skin, build);
        std::unique_ptr<CGeometry> geometry = NewRecord<CGeometry>(m_document);
        AssignUtf8(geometry->m_id, mesh.name.empty() ? "mesh_" + std::to_string(source.mesh) : mesh.name);
        if (skin < 0) Bake(build, m_document.Index().m_worlds[static_cast<size_t>(node)]);
        MakeRecords(build, *geometry);
        if (skin >= 0) m_document.Index().m_zUpGeometries.insert(geometry.get());
        if (skin < 0 && m_document.Index().m_animatedNodes.count(node) != 0) BindRigidly(*geometry, JoinPalette(m_model, m_document, node));
        AppendPointer(m_document, m_model.m_geometries, geometry.get());
        geometry.release();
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
        CAccessorReader positions(m_document, positionAccessor, name + " POSITION");
        const int64_t count = positions.Count();

        // Without normals each corner becomes a vertex of its own (flat
        // normals); else the primitive's vertices are taken as they are, and
        // a list of triangles goes straight into the vertex index stream.
        const int normalAccessor = Attribute(primitive, "NORMAL");
        const bool direct = mode == TINYGLTF_MODE_TRIANGLES && normalAccessor >= 0;
        std::vector<uint32_t> corners;
        if (!direct) corners = Triangles(mode, ReadOrder(primitive, name, count));
        const std::vector<uint32_t>* cornerSources = normalAccessor < 0 ? &corners : nullptr;
        const int64_t added = cornerSources ? static_cast<int64_t>(corners.size()) : count;
        const int64_t base = build.VertexCount();
        if (base + added > std::numeric_limits<int32_t>::max()) Stop(name + " makes the mesh larger than the engine can hold");
        std::unique_ptr<CPolygonData> block = NewRecord<CPolygonData>(m_document);
        if (direct) WriteTriangles(primitive, name, count, base, *block);
        else WriteCorners(corners, cornerSources != nullptr, base, *block);

        // A skinned mesh is not baked: its positions and normals turn into the
        // engine's axes as they are read, while they are in the cache (baked
        // ones are turned by the axes step, after their node's matrix).
        void (*axes)(float*, int64_t) = skin >= 0 ? TuplesToZUp : [](float*, int64_t) {};
        Gather(positions, name + " POSITION", 3, count, cornerSources, *build.m_positions, axes);
        if (cornerSources) FlatNormals(build, base);  // from turned positions: turned too
        else Gather(CAccessorReader(m_document, normalAccessor, name + " NORMAL"), name + " NORMAL", 3, count, nullptr, *build.m_normals, axes);
        const int material = primitive.material;
        ReadTexcoords(primitive, name, MaterialTexCoord(material), count, cornerSources, added, build);
        ReadColors(primitive, name, count, cornerSources, added, base, build);
        ReadWeights(primitive, name, skin, count, cornerSources, added, build);

        block->m_materialId = MaterialName(material, name);
        build.m_blocks.push_back(std::move(block));
    }

    // The primitive's vertex numbers in file order, each checked against its vertices.
    std::vector<uint32_t> ReadOrder(const tinygltf::Primitive& primitive, const std::string& name, int64_t count) {
        std::vector<uint32_t> order;
        if (primitive.indices >= 0) {
            ReadUnsigned(m_document, primitive.indices, 1, name + " indices", order);
            for (uint32_t index : order) CheckIndex(index, count, name);
        } else {
            m_document.Charge(count * int64_t{sizeof(uint32_t)});
            order.resize(static_cast<size_t>(count));
            for (int64_t i = 0; i < count; ++i) order[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
        }
        return order;
    }

    static void CheckIndex(uint32_t index, int64_t count, const std::string& name) {
        if (index >= count) Stop(name + ": index " + std::to_string(index) + " is out of range (" + std::to_string(count) + " vertices)");
    }

    // The streams a primitive's corners go into as they are read: vertex,
    // normal and texture coordinate (the same numbers). The colour stream
    // follows once every primitive is read: only then is it known to exist.
    static constexpr int READ_STREAMS = 3;
    std::array<int32_t*, READ_STREAMS> GrowStreams(CPolygonData& block, int64_t corners) {
        m_document.Charge(101 * int64_t{sizeof(CText)});  // the texture-coordinate source ids to come
        std::array<int32_t*, READ_STREAMS> targets{};
        CArray* streams[READ_STREAMS] = {block.m_vertexIndices, block.m_normalIndices, block.m_texcoordIndices};
        for (int s = 0; s < READ_STREAMS; ++s) targets[static_cast<size_t>(s)] = reinterpret_cast<int32_t*>(AppendSpaceCharged(m_document, streams[s], corners));
        return targets;
    }

    // A list of triangles from the file into the streams, each index checked
    // and moved past the `base` vertices of earlier primitives.
    void WriteTriangles(const tinygltf::Primitive& primitive, const std::string& name, int64_t count, int64_t base, CPolygonData& block) {
        if (primitive.indices < 0) {
            const int64_t corners = count - count % 3;
            for (int32_t* target : GrowStreams(block, corners))
                for (int64_t c = 0; c < corners; ++c) target[c] = static_cast<int32_t>(base + c);
            return;
        }
        CAccessorReader indices(m_document, primitive.indices, name + " indices");
        indices.RequireComponents(1);
        indices.RequireUnsigned();
        const int64_t corners = indices.Count() - indices.Count() % 3;
        const std::array<int32_t*, READ_STREAMS> targets = GrowStreams(block, corners);
        ForHalvesOnTwoCores(corners, SPLIT_FROM, [&](int64_t begin, int64_t end) {
            // A block at a time into the first stream, then copied while in the cache.
            for (int64_t first = begin; first < end; first += GATHER_BLOCK) {
                const int64_t n = std::min(GATHER_BLOCK, end - first);
                uint32_t* part = reinterpret_cast<uint32_t*>(targets[0] + first);
                if (indices.Unsigned(first, n, part) >= count)
                    for (int64_t c = 0; c < n; ++c) CheckIndex(part[c], count, name);
                if (base != 0)  // the sum fits: base + count was checked against the largest int32
                    for (int64_t c = 0; c < n; ++c) part[c] += static_cast<uint32_t>(base);
                for (int s = 1; s < READ_STREAMS; ++s) std::memcpy(targets[static_cast<size_t>(s)] + first, part, static_cast<size_t>(n) * sizeof(int32_t));
            }
        });
    }

    // Corners into the streams: the vertex each names, or with `ownVertices`
    // the vertex each corner became.
    void WriteCorners(const std::vector<uint32_t>& corners, bool ownVertices, int64_t base, CPolygonData& block) {
        for (int32_t* target : GrowStreams(block, static_cast<int64_t>(corners.size())))
            for (size_t c = 0; c < corners.size(); ++c)
                target[c] = static_cast<int32_t>(base + (ownVertices ? static_cast<int64_t>(c) : static_cast<int64_t>(corners[c])));
    }

    // `components` floats per vertex of an attribute appended to `target`: the
    // primitive's `count` vertices, or the vertex of each corner; then
    // finish(tuples, n) over the new tuples, a part at a time (each part
    // right after its read, while it is in the cache).
    template <class TFinish = void (*)(float*, int64_t)>
    void Gather(const CAccessorReader& reader, const std::string& what, int components, int64_t count, const std::vector<uint32_t>* corners,
                CFloatArray& target, TFinish finish = [](float*, int64_t) {}) {
        reader.RequireComponents(components);
        CheckCount(reader.Count(), count, what);
        if (corners == nullptr) {
            float* tuples = GrowTuples(m_document, target, count);
            ForHalvesOnTwoCores(count, SPLIT_FROM, [&](int64_t begin, int64_t end) {
                for (int64_t first = begin; first < end; first += GATHER_BLOCK) {
                    const int64_t n = std::min(GATHER_BLOCK, end - first);
                    reader.Floats(first, n, tuples + first * components);
                    finish(tuples + first * components, n);
                }
            });
            return;
        }
        const size_t width = static_cast<size_t>(components);
        m_document.Charge(count * components * int64_t{sizeof(float)});
        std::vector<float> values(static_cast<size_t>(count) * width);
        reader.Floats(0, count, values.data());
        float* tuples = GrowTuples(m_document, target, static_cast<int64_t>(corners->size()));
        for (size_t c = 0; c < corners->size(); ++c) std::copy_n(values.begin() + (*corners)[c] * width, width, tuples + c * width);
        finish(tuples, static_cast<int64_t>(corners->size()));
    }

    void CheckCount(int64_t got, int64_t count, const std::string& what) {
        if (got < count) Stop(what + " has fewer elements than the primitive has vertices");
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
            AppendPointer(m_document, m_model.m_materials, grey.get());
            grey.release();
        }
        return index.m_defaultMaterialName;
    }

    // Each corner's face normal (the vertices from `base` on are the corners).
    void FlatNormals(CMeshBuild& build, int64_t base) {
        const int64_t vertices = build.VertexCount() - base;
        float* normal = GrowTuples(m_document, *build.m_normals, vertices);
        const float* p = build.m_positions->m_values->GetAs<float>(base);
        for (int64_t v = 0; v + 2 < vertices; v += 3, normal += 9) {
            const float* a = p + v * 3;
            const float* b = a + 3;
            const float* c = a + 6;
            float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (!(length > 0.0f) || !std::isfinite(length)) n[0] = n[1] = 0.0f, n[2] = length = 1.0f;
            for (int corner = 0; corner < 3; ++corner)
                for (int k = 0; k < 3; ++k) normal[corner * 3 + k] = n[k] / length;
        }
    }

    void ReadTexcoords(const tinygltf::Primitive& primitive, const std::string& name, int set, int64_t count,
                       const std::vector<uint32_t>* corners, int64_t added, CMeshBuild& build) {
        int accessor = Attribute(primitive, "TEXCOORD_" + std::to_string(set));
        if (accessor < 0) accessor = Attribute(primitive, "TEXCOORD_0");
        if (accessor < 0) {
            std::fill_n(GrowTuples(m_document, *build.m_texcoords, added), added * 2, 0.0f);
            return;
        }
        const std::string what = name + " TEXCOORD_" + std::to_string(set);
        Gather(CAccessorReader(m_document, accessor, what), what, 2, count, corners, *build.m_texcoords, [](float* uv, int64_t tuples) {
            for (int64_t i = 1; i < tuples * 2; i += 2) uv[i] = 1.0f - uv[i];
        });
    }

    void ReadColors(const tinygltf::Primitive& primitive, const std::string& name, int64_t count, const std::vector<uint32_t>* corners,
                    int64_t added, int64_t base, CMeshBuild& build) {
        const int accessor = Attribute(primitive, "COLOR_0");
        std::vector<float> colors;
        int width = 4;
        if (accessor >= 0) {
            gltf::ReadColors(m_document, accessor, name + " COLOR_0", colors, width);
            CheckCount(static_cast<int64_t>(colors.size()) / width, count, name + " COLOR_0");
            if (!build.m_colors) {
                build.m_colors = NewSource(m_document, 4);
                std::fill_n(GrowTuples(m_document, *build.m_colors, base), base * 4, 0.0f);  // earlier primitives: no tint
            }
        }
        if (!build.m_colors) return;
        float* target = GrowTuples(m_document, *build.m_colors, added);
        for (int64_t v = 0; v < added; ++v) {
            const size_t s = corners ? (*corners)[static_cast<size_t>(v)] : static_cast<size_t>(v);
            for (int k = 0; k < 4; ++k)
                *target++ = colors.empty() ? 0.0f : k < width ? colors[s * static_cast<size_t>(width) + static_cast<size_t>(k)] : 1.0f;
        }
    }

    std::vector<CInfluenceSet> InfluenceSets(const tinygltf::Primitive& primitive, const std::string& name, int64_t count) {
        std::vector<CInfluenceSet> sets;
        for (int set = 0;; ++set) {
            const int jointsAccessor = Attribute(primitive, "JOINTS_" + std::to_string(set));
            const int weightsAccessor = Attribute(primitive, "WEIGHTS_" + std::to_string(set));
            if (jointsAccessor < 0 || weightsAccessor < 0) break;
            const std::string joints = name + " JOINTS_" + std::to_string(set), weights = name + " WEIGHTS_" + std::to_string(set);
            CInfluenceSet& read = sets.emplace_back(CInfluenceSet{CAccessorReader(m_document, jointsAccessor, joints),
                                                                  CAccessorReader(m_document, weightsAccessor, weights)});
            read.m_joints.RequireComponents(4);
            read.m_joints.RequireUnsigned();
            if (read.m_weights.Layout().m_components != 4) Stop(weights + " (accessor " + std::to_string(weightsAccessor) + ") is not VEC4");
            read.m_weights.ReadNormalized();  // integer weights are always normalized
            CheckCount(read.m_joints.Count(), count, joints);
            CheckCount(read.m_weights.Count(), count, weights);
        }
        return sets;
    }

    void ReadWeights(const tinygltf::Primitive& primitive, const std::string& name, int skin, int64_t count,
                     const std::vector<uint32_t>* corners, int64_t added, CMeshBuild& build) {
        if (skin < 0) return;
        std::vector<float> slots;  // palette position of each joint, as the rows hold it
        for (int64_t slot : m_document.Index().m_skinSlots[static_cast<size_t>(skin)]) slots.push_back(static_cast<float>(slot));
        const std::vector<CInfluenceSet> sets = InfluenceSets(primitive, name, count);
        m_document.Charge(added * BONE_PAIRS_PER_ROW * int64_t{sizeof(CBoneWeight)});
        CBoneWeight* rows = build.GrowWeights(added);
        // Joints and weights as read (4 of each per element, 4 bytes apiece): as
        // corners may name any vertex, all of them at once; else a block per core.
        const int64_t elements = corners ? count : 2 * std::min(added, WEIGHT_BLOCK);
        m_document.Charge(static_cast<int64_t>(sets.size()) * elements * 4 * 8);
        if (corners) {
            CInfluenceValues values;
            values.Read(sets, 0, count);
            for (int64_t v = 0; v < added; ++v) MakeRow(values, (*corners)[static_cast<size_t>(v)], slots, name, rows + v * BONE_PAIRS_PER_ROW);
            return;
        }
        ForHalvesOnTwoCores(added, SPLIT_FROM, [&](int64_t begin, int64_t end) {
            CInfluenceValues values;
            for (int64_t first = begin; first < end; first += WEIGHT_BLOCK) {
                const int64_t n = std::min(WEIGHT_BLOCK, end - first);
                values.Read(sets, first, n);
                CBoneWeight* row = rows + first * BONE_PAIRS_PER_ROW;
                if (sets.size() == 1) {  // the common case, apart for its speed
                    const uint32_t* joints = values.m_joints[0].data();
                    const float* weights = values.m_weights[0].data();
                    for (int64_t v = 0; v < n; ++v, row += BONE_PAIRS_PER_ROW)
                        if (!KeepStrongestOfFour(joints + v * 4, weights + v * 4, slots, row)) MakeRow(values, static_cast<size_t>(v), slots, name, row);
                    continue;
                }
                for (int64_t v = 0; v < n; ++v, row += BONE_PAIRS_PER_ROW) MakeRow(values, static_cast<size_t>(v), slots, name, row);
            }
        });
    }

    // The row of element `s` of the values read.
    static void MakeRow(const CInfluenceValues& values, size_t s, const std::vector<float>& slots, const std::string& name, CBoneWeight* row) {
        constexpr size_t MOST_ON_STACK = 16;  // four sets of four
        const size_t sets = values.m_joints.size();
        CBoneWeight onStack[MOST_ON_STACK];
        std::vector<CBoneWeight> onHeap(sets * 4 > MOST_ON_STACK ? sets * 4 : 0);
        CBoneWeight* influences = onHeap.empty() ? onStack : onHeap.data();
        size_t n = 0;
        for (size_t set = 0; set < sets; ++set)
            for (size_t k = s * 4; k < s * 4 + 4; ++k) {
                const float weight = values.m_weights[set][k];
                if (!(weight > 0.0f)) continue;
                const uint32_t joint = values.m_joints[set][k];
                if (joint >= slots.size())
                    Stop(name + ": joint " + std::to_string(joint) + " is out of range (the skin has " + std::to_string(slots.size()) + " joints)");
                influences[n++] = {slots[joint], weight};
            }
        KeepStrongest(influences, n, row);
    }

    // Positions and normals into the world of `world` (row-vector form).
    static void Bake(CMeshBuild& build, const CMatrix& world) {
        CMatrix inverse;
        const CMatrix normalMatrix = matrix::Invert(world, &inverse) ? matrix::Transpose(inverse) : world;
        float* positions = build.m_positions->m_values->GetAs<float>(0);
        float* normals = build.m_normals->m_values->GetAs<float>(0);
        for (int64_t v = 0; v < build.VertexCount(); ++v) {
            float* p = positions + v * 3;
            float* n = normals + v * 3;
            float in[4] = {p[0], p[1], p[2], 1.0f}, out[4];
            matrix::TransformRow(in, world, out);
            std::copy_n(out, 3, p);
            float normal[4] = {n[0], n[1], n[2], 0.0f};
            matrix::TransformRow(normal, normalMatrix, out);
            float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
            if (!(length > 0.0f)) length = 1.0f;
            for (int k = 0; k < 3; ++k) n[k] = out[k] / length;
        }
        const float* e = world.m_elements;
        const float determinant = e[0] * (e[5] * e[10] - e[6] * e[9]) - e[1] * (e[4] * e[10] - e[6] * e[8]) + e[2] * (e[4] * e[9] - e[5] * e[8]);
        if (determinant < 0.0f)
            for (const std::unique_ptr<CPolygonData>& block : build.m_blocks)
                for (CArray* stream : {block->m_vertexIndices, block->m_normalIndices, block->m_texcoordIndices})
                    for (int64_t c = 0; c + 2 < stream->m_count; c += 3) std::swap(*stream->GetAs<int32_t>(c + 1), *stream->GetAs<int32_t>(c + 2));
    }

    // The source's id: the geometry's and a suffix.
    static void NameSource(CFloatArray& source, const CText& geometryId, const char* suffix) {
        std::u16string id(geometryId.View());
        for (const char* c = suffix; *c != '\0'; ++c) id.push_back(static_cast<char16_t>(*c));
        source.m_id.Assign(id);
    }

    void AppendSource(CGeometry& geometry, std::unique_ptr<CFloatArray>& source, const char* suffix) {
        NameSource(*source, geometry.m_id, suffix);
        AppendPointer(m_document, geometry.m_floatArrays, source.get());
        source.release();
    }

    void MakeRecords(CMeshBuild& build, CGeometry& geometry) {
        geometry.m_vertexCount = static_cast<int32_t>(build.VertexCount());
        CFloatArray* positions = build.m_positions.get();
        CFloatArray* normals = build.m_normals.get();
        CFloatArray* texcoords = build.m_texcoords.get();
        CFloatArray* colors = build.m_colors.get();
        AppendSource(geometry, build.m_positions, "-positions");
        AppendSource(geometry, build.m_normals, "-normals");
        AppendSource(geometry, build.m_texcoords, "-texcoords");
        if (colors != nullptr) AppendSource(geometry, build.m_colors, "-colors");
        for (std::unique_ptr<CPolygonData>& polygons : build.m_blocks) {
            polygons->m_vertexSourceId = positions->m_id;
            polygons->m_normalSourceId = normals->m_id;
            if (colors != nullptr) polygons->m_colorSourceId = colors->m_id;
            if (colors != nullptr) CopyColorIndices(*polygons);
            polygons->AppendTexcoordSourceId(texcoords->m_id);
            AppendPointer(m_document, geometry.m_polygons, polygons.get());
            polygons.release();
        }
        if (build.m_weights) {
            geometry.m_weights = build.m_weights.release();
            geometry.m_weightCount = geometry.m_vertexCount;
        }
    }

    // The colour index stream: the vertex index stream again.
    void CopyColorIndices(CPolygonData& polygons) {
        const CArray& vertexIndices = *polygons.m_vertexIndices;
        const int64_t corners = vertexIndices.m_count;
        uint8_t* target = AppendSpaceCharged(m_document, polygons.m_colorIndices, corners);
        ForHalvesOnTwoCores(corners, SPLIT_FROM, [&](int64_t begin, int64_t end) {
            const size_t offset = static_cast<size_t>(begin) * sizeof(int32_t);
            std::memcpy(target + offset, vertexIndices.m_data + offset, static_cast<size_t>(end - begin) * sizeof(int32_t));
        });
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
