// Axes: glTF's world (Y up, metres) into the engine's (Z up, metres), the
// conversion the COLLADA import applies to Y-up documents, so that the same
// scene exported both ways imports alike. Every position is moved by C (the
// rotation (x, y, z) -> (x, -z, y)), every normal by it too, and every matrix
// M (joint, inverse bind, bind shape, pose) becomes C^-1 x M x C, so that
// skinning and posing give the converted result of what they gave before.
// The vertices of skinned meshes are turned by the mesh step as it reads them
// (TuplesToZUp); this step turns those of the baked ones.
#include "gltf/GltfSteps.h"
#include "assets/ModelBones.h"
#include "core/TwoCores.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace gltf {
namespace {

// Row r is where axis r goes (row-vector form).
CMatrix YUpToZUp() {
    CMatrix m = matrix::Identity();
    static constexpr float ROWS[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m_elements[r * 4 + c] = ROWS[r * 3 + c];
    return m;
}

// C^-1 x M x C of a matrix in record order. C turns axes into axes, so each
// element of the result is one element of M, perhaps negated: the mapping is
// found once by turning the unit matrices, and each matrix is then moved
// element by element (pose matrices are many; two full products each were
// most of this step).
class CMatrixTurn {
public:
    CMatrixTurn() {
        const CMatrix forward = YUpToZUp(), backward = matrix::Transpose(forward);
        for (int source = 0; source < 16; ++source) {
            float unit[16] = {};
            unit[source] = 1.0f;
            ToRecordOrder(matrix::Multiply(matrix::Multiply(backward, matrix::FromModelMatrix(unit)), forward), unit);
            for (int target = 0; target < 16; ++target)
                if (unit[target] != 0.0f) m_target[source] = target, m_sign[source] = unit[target];
        }
    }

    void operator()(float values[16]) const {
        float turned[16];
        for (int i = 0; i < 16; ++i) turned[m_target[i]] = m_sign[i] * values[i];
        std::copy_n(turned, 16, values);
    }

private:
    int m_target[16] = {};
    float m_sign[16] = {};
};

class CConverter {
public:
    void Matrix(float values[16]) const { m_turn(values); }

    void Tuples(CFloatArray* array) const {
        if (array == nullptr || array->TupleSize() != 3) return;
        constexpr int64_t SPLIT_FROM = 32 * 1024;  // tuples worth a second core
        float* tuples = reinterpret_cast<float*>(array->m_values->m_data);
        ForHalvesOnTwoCores(array->m_values->m_count, SPLIT_FROM,
                            [tuples](int64_t begin, int64_t end) { TuplesToZUp(tuples + begin * 3, end - begin); });
    }

    // `turned`: the mesh step gave its vertices in the engine's axes already.
    void Geometry(CGeometry& geometry, bool turned) const {
        Matrix(geometry.m_bindShapeMatrix);
        if (turned) return;
        std::unordered_set<CFloatArray*> arrays;
        for (int64_t i = 0; i < geometry.m_polygons->m_count; ++i) {
            const CPolygonData* polygons = geometry.m_polygons->PointerAt<CPolygonData>(i);
            arrays.insert(geometry.FindFloatArray(polygons->m_vertexSourceId.View()));
            arrays.insert(geometry.FindFloatArray(polygons->m_normalSourceId.View()));
        }
        for (CFloatArray* array : arrays) Tuples(array);
    }

private:
    CMatrixTurn m_turn;
};

}  // namespace

void TuplesToZUp(float* tuples, int64_t count) {
    for (float* tuple = tuples; tuple < tuples + count * 3; tuple += 3) {
        // The same for positions and directions.
        const float y = tuple[1];
        tuple[1] = -tuple[2];
        tuple[2] = y;
    }
}

void ConvertGltfAxes(CModelData& model, CGltfDocument& document) {
    const CConverter converter;
    for (int64_t i = 0; i < model.m_geometries->m_count; ++i) {
        CGeometry* geometry = model.m_geometries->PointerAt<CGeometry>(i);
        converter.Geometry(*geometry, document.Index().m_zUpGeometries.count(geometry) != 0);
    }
    for (CBone* bone : AllBones(model)) {
        converter.Matrix(bone->m_jointMatrix);
        converter.Matrix(bone->m_invBindMatrix);
    }
    for (int64_t a = 0; a < model.m_animations->m_count; ++a) {
        const CAnimation* clip = model.m_animations->PointerAt<CAnimation>(a);
        for (int64_t t = 0; t < clip->m_tracks->m_count; ++t) {
            CAnimationTrack* track = clip->m_tracks->PointerAt<CAnimationTrack>(t);
            for (int64_t k = 0; k < track->m_poseMatrices->m_count; ++k) converter.Matrix(track->m_poseMatrices->GetAs<float>(k));
        }
    }
}

}  // namespace gltf
