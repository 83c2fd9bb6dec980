// The primitive elements of a COLLADA mesh as triangles. Each element lists
// corners as groups of indices (one index per input offset); this module says
// which groups make up each triangle:
//
// - triangles: every three groups;
// - polylist: vcount gives each polygon's corner count; a polygon of n >= 3
//   corners becomes a fan of n - 2 triangles around its first corner;
// - polygons: every <p> is one polygon (a fan); a <ph> contributes its outer
//   <p>, its holes (<h>) are ignored;
// - tristrips: every <p> is a strip, every second triangle turned so that all
//   keep the strip's winding;
// - trifans: every <p> is a fan around its first corner.
//
// Lines and line strips have no triangles. Internal to src/collada.
#pragma once

#include "collada/ColladaDocument.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace collada {

enum class CPrimitiveKind { Triangles, Polylist, Polygons, Tristrips, Trifans, Lines, None };

CPrimitiveKind PrimitiveKind(std::string_view elementName);

// The primitive's index lists, with `groupSize` indices per corner, turned
// into the group numbers of its triangles' corners (three per triangle, in
// order), appended to `corners`; `indices` receives all index lists one after
// another. Groups that would reach past the indices are never named.
// Holes of <ph> are reported through `document`'s notices.
void TriangulatePrimitive(CColladaDocument& document, pugi::xml_node primitive, CPrimitiveKind kind,
                          int64_t groupSize, std::vector<int32_t>& indices, std::vector<int64_t>& corners);

}  // namespace collada
