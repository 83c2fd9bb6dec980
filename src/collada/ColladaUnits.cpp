// Units and axes: the document's <unit meter> and <up_axis> are converted,
// once, into the engine's world: Z up, one unit a metre. Every position is
// moved by C (a rotation that takes the document's up axis to +Z, times the
// metre factor), every normal by its rotation, and every matrix M (joint,
// inverse bind, bind shape, pose) becomes C^-1 x M x C, so skinning and
// posing give the converted result of what they gave before.
#include "collada/ColladaRecords.h"
#include "collada/ColladaSteps.h"
#include "collada/ColladaTransforms.h"
#include "assets/ModelBones.h"

#include <cmath>
#include <unordered_set>
#include <vector>

namespace collada {
namespace {

const CPath UP_AXIS("COLLADA/asset/up_axis");
const CPath UNIT("COLLADA/asset/unit");

struct CConversion {
    CMatrix m_rotation = matrix::Identity();  // row-vector form
    float m_scale = 1.0f;

    CMatrix Forward() const { return matrix::Multiply(m_rotation, matrix::Scaling(m_scale, m_scale, m_scale)); }
    CMatrix Backward() const {
        float inverse = 1.0f / m_scale;
        return matrix::Multiply(matrix::Scaling(inverse, inverse, inverse), matrix::Transpose(m_rotation));
    }
};

// Row r of the rotation is where the document's axis r goes.
CMatrix AxisRows(const float rows[9]) {
    CMatrix m = matrix::Identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m_elements[r * 4 + c] = rows[r * 3 + c];
    return m;
}

CConversion ReadConversion(CColladaDocument& document) {
    CConversion conversion;
    std::string scratch;
    if (pugi::xml_node up = UP_AXIS.SelectSingle(document.Document())) {
        std::string_view axis = TrimmedText(up, scratch);
        static constexpr float Y_UP[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};   // (x, y, z) -> (x, -z, y)
        static constexpr float X_UP[9] = {0, 0, 1, -1, 0, 0, 0, -1, 0};  // (x, y, z) -> (-y, -z, x)
        if (axis == "Y_UP") conversion.m_rotation = AxisRows(Y_UP);
        else if (axis == "X_UP") conversion.m_rotation = AxisRows(X_UP);
    }
    if (pugi::xml_node unit = UNIT.SelectSingle(document.Document())) {
        std::string_view meter;
        float value = 1.0f;
        int read = 0;
        // A factor that is missing, not positive or not a number is taken as a metre.
        if (FindAttribute(unit, "meter", meter)) {
            if (ParseExactFloats(meter, &value, 1, read) && read == 1 && value > 0.0f && std::isfinite(value))
                conversion.m_scale = value;
            else
                document.Notice("the unit's size \"" + std::string(meter) + "\" is not a positive number; metres are assumed");
        }
    }
    return conversion;
}

class CConverter {
public:
    CConverter(const CConversion& conversion)
        : m_forward(conversion.Forward()), m_backward(conversion.Backward()), m_rotation(conversion.m_rotation) {}

    void Matrix(float values[16]) const {
        CMatrix m = matrix::Multiply(matrix::Multiply(m_backward, FromFileOrder(values)), m_forward);
        ToFileOrder(m, values);
    }

    void Tuples(CFloatArray* array, bool normals) const {
        if (array == nullptr || array->TupleSize() != 3) return;
        const CMatrix& m = normals ? m_rotation : m_forward;
        for (int64_t i = 0; i < array->m_values->m_count; ++i) {
            float* tuple = reinterpret_cast<float*>(array->m_values->Get(i));
            float in[4] = {tuple[0], tuple[1], tuple[2], normals ? 0.0f : 1.0f}, out[4];
            matrix::TransformRow(in, m, out);
            std::copy_n(out, 3, tuple);
        }
    }

    void Geometry(CGeometry& geometry) const {
        Matrix(geometry.m_bindShapeMatrix);
        std::unordered_set<CFloatArray*> positions, normals;
        for (int64_t i = 0; i < geometry.m_polygons->m_count; ++i) {
            const CPolygonData* polygons = geometry.m_polygons->PointerAt<CPolygonData>(i);
            if (!polygons->m_vertexSourceId.IsEmpty()) positions.insert(geometry.FindFloatArray(polygons->m_vertexSourceId.View()));
            if (!polygons->m_normalSourceId.IsEmpty()) normals.insert(geometry.FindFloatArray(polygons->m_normalSourceId.View()));
        }
        for (CFloatArray* array : positions) Tuples(array, false);
        for (CFloatArray* array : normals) Tuples(array, true);
    }

private:
    CMatrix m_forward, m_backward, m_rotation;
};

}  // namespace

bool ImportColladaUnits(CModelData& model, CColladaDocument& document, std::string& stopReason) {
    return RunStep(stopReason, [&] {
        CConversion conversion = ReadConversion(document);
        const CMatrix identity = matrix::Identity();
        if (conversion.m_scale == 1.0f && std::equal(identity.m_elements, identity.m_elements + 16, conversion.m_rotation.m_elements)) return;
        CConverter converter(conversion);
        for (int64_t i = 0; i < model.m_geometries->m_count; ++i) converter.Geometry(*model.m_geometries->PointerAt<CGeometry>(i));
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
    });
}

}  // namespace collada
