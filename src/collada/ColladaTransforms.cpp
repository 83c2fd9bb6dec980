/*
 * Turns a node's transform children into row-vector matrices. ReadTransforms keeps the matrix,
 * translate, rotate and scale children with their numbers and sid, and ElementMatrix builds each
 * one's matrix. ComposeTransforms multiplies them so that the last element acts first on a point.
 * Rotation axes are normalised; all other values are used as read.
 */
#include "collada/ColladaTransforms.h"

#include <cmath>

namespace collada {
namespace {

constexpr double PI = 3.14159265358979323846;

// The rotation by `degrees` about the axis, row-vector form.
CMatrix AxisRotation(const float* values) {
    double x = values[0], y = values[1], z = values[2];
    double length = std::sqrt(x * x + y * y + z * z);
    // A zero-length or infinite axis such as (0, 0, 0) gives identity instead of dividing by its
    // length.
    if (!(length > 0.0) || !std::isfinite(length)) return matrix::Identity();
    x /= length;
    y /= length;
    z /= length;
    double angle = values[3] * PI / 180.0;
    double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    // The column-vector rotation, then transposed into row form.
    const double column[9] = {c + x * x * t,     x * y * t - z * s, x * z * t + y * s,
                              y * x * t + z * s, c + y * y * t,     y * z * t - x * s,
                              z * x * t - y * s, z * y * t + x * s, c + z * z * t};
    CMatrix m = matrix::Identity();
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) m.m_elements[col * 4 + r] = static_cast<float>(column[r * 3 + col]);
    return m;
}

CMatrix ElementMatrix(const CTransformElement& element) {
    const float* v = element.m_values;
    switch (element.m_kind) {
        case CTransformKind::Matrix: return FromFileOrder(v);
        case CTransformKind::Translate: return matrix::Translation(v[0], v[1], v[2]);
        case CTransformKind::Rotate: return AxisRotation(v);
        case CTransformKind::Scale: return matrix::Scaling(v[0], v[1], v[2]);
    }
    return matrix::Identity();
}

}  // namespace

CMatrix FromFileOrder(const float values[16]) { return matrix::FromModelMatrix(values); }

void ToFileOrder(const CMatrix& m, float values[16]) {
    CMatrix transposed = matrix::Transpose(m);
    std::copy_n(transposed.m_elements, 16, values);
}

std::vector<CTransformElement> ReadTransforms(CColladaDocument& document, pugi::xml_node node) {
    std::vector<CTransformElement> elements;
    std::string scratch;
    for (pugi::xml_node child : node.children()) {
        std::string_view name = child.name();
        CTransformElement element{};
        int wanted = 0;
        if (name == "matrix") element.m_kind = CTransformKind::Matrix, wanted = 16;
        else if (name == "translate") element.m_kind = CTransformKind::Translate, wanted = 3;
        else if (name == "rotate") element.m_kind = CTransformKind::Rotate, wanted = 4;
        else if (name == "scale") element.m_kind = CTransformKind::Scale, wanted = 3;
        else if (name == "lookat" || name == "skew") document.Notice(std::string("<").append(name).append("> transforms are not read"));
        // Unknown children are skipped without any notice.
        if (wanted == 0) continue;
        if (element.m_kind == CTransformKind::Scale) element.m_values[0] = element.m_values[1] = element.m_values[2] = 1.0f;
        // Positions without a number keep 0 (a matrix) or their default (a scale of 1).
        float read[16] = {};
        // Only count values are copied, so defaults survive. "translate 1 2" reads 2 numbers and z
        // stays 0, while "scale 2" gives (2, 1, 1).
        int count = ParseFloatsInto(ElementText(child, scratch), read, wanted);
        if (count == 0) continue;  // an empty element changes nothing
        std::copy_n(read, count, element.m_values);
        FindAttribute(child, "sid", element.m_sid);
        elements.push_back(element);
    }
    return elements;
}

CMatrix ComposeTransforms(const std::vector<CTransformElement>& elements) {
    // Column form: M = E1 x E2 x ... x En. Row form: En x ... x E1.
    CMatrix composed = matrix::Identity();
    for (auto element = elements.rbegin(); element != elements.rend(); ++element)
        composed = matrix::Multiply(composed, ElementMatrix(*element));
    return composed;
}

}  // namespace collada
