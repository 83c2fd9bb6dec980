// A node's transform as COLLADA writes it: a list of transform elements
// (matrix, translate, rotate, scale) applied in document order, the last one
// first to the node's content. The node step composes them into the node's
// local matrix; the animation step composes them again per key, with the
// animated elements (by sid) replaced by the keyed values.
//
// Matrices here are CMatrix in row-vector form (core/Matrix.h); the model
// records store the transpose (file order). Internal to src/collada.
#pragma once

#include "collada/ColladaDocument.h"
#include "core/Matrix.h"

#include <string_view>
#include <vector>

namespace collada {

enum class CTransformKind { Matrix, Translate, Rotate, Scale };

struct CTransformElement {
    CTransformKind m_kind;
    std::string_view m_sid;
    float m_values[16];  // matrix: 16 in file order; translate, scale: x y z; rotate: axis x y z, degrees
};

// The transform elements of a node, in document order. lookat and skew are
// not read (a notice says so).
std::vector<CTransformElement> ReadTransforms(CColladaDocument& document, pugi::xml_node node);

// The local matrix of the elements (identity for none), row-vector form.
CMatrix ComposeTransforms(const std::vector<CTransformElement>& elements);

// Row-vector matrix <-> 16 floats in file order.
CMatrix FromFileOrder(const float values[16]);
void ToFileOrder(const CMatrix& m, float values[16]);

}  // namespace collada
