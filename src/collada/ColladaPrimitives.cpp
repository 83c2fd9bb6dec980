/*
 * Turns the primitive elements of a COLLADA mesh into triangle corners, each named by its group
 * number. Every index list goes onto one shared index vector and is trimmed to whole groups.
 * AppendIndexList reports the group where the list starts, and the fan and strip helpers name
 * groups counted from that start. Group g covers indices g*groupSize up to (g+1)*groupSize - 1.
 */
#include "collada/ColladaPrimitives.h"

#include <algorithm>
#include <numeric>

namespace collada {
namespace {

const CPath INDEX_LISTS("p");
const CPath VCOUNT("vcount");
const CPath HOLES("h");

// Appends the index list of one <p>; the group number of its first corner.
int64_t AppendIndexList(CColladaDocument& document, pugi::xml_node list, int64_t groupSize, std::vector<int32_t>& indices,
                        int64_t* groups) {
    // Whole groups only: a list cut short loses its incomplete last corner.
    indices.resize(static_cast<size_t>((static_cast<int64_t>(indices.size()) / groupSize) * groupSize));
    // The vector is trimmed first so the new list starts on a group boundary. For example, with
    // groupSize 3 and 7 indices already present, it shrinks to 6 and the list starts at group 2.
    int64_t first = static_cast<int64_t>(indices.size()) / groupSize;
    document.ReadIntList(list, INT64_MAX, indices);
    // Reading 10 more indices gives 16, which is cut to 15, so *groups is 5 - 2 = 3.
    indices.resize(static_cast<size_t>((static_cast<int64_t>(indices.size()) / groupSize) * groupSize));
    *groups = static_cast<int64_t>(indices.size()) / groupSize - first;
    return first;
}

void AddTriangle(std::vector<int64_t>& corners, int64_t a, int64_t b, int64_t c) {
    corners.push_back(a);
    corners.push_back(b);
    corners.push_back(c);
}

void AddFan(std::vector<int64_t>& corners, int64_t first, int64_t count) {
    // A polygon of count corners gives count - 2 triangles, all sharing corner first. Count 5
    // gives (f, f+1, f+2), (f, f+2, f+3) and (f, f+3, f+4); fewer than three corners give none.
    for (int64_t i = 1; i + 1 < count; ++i) AddTriangle(corners, first, first + i, first + i + 1);
}

void AddStrip(std::vector<int64_t>& corners, int64_t first, int64_t count) {
    for (int64_t i = 0; i + 2 < count; ++i) {
        // Odd triangles swap their first two corners. For i = 1 that gives (f+2, f+1, f+3), which
        // winds the same way as (f, f+1, f+2).
        if (i % 2 == 0) AddTriangle(corners, first + i, first + i + 1, first + i + 2);
        else AddTriangle(corners, first + i + 1, first + i, first + i + 2);
    }
}

void TriangulatePolylist(CColladaDocument& document, pugi::xml_node primitive, int64_t first, int64_t groups, std::vector<int64_t>& corners) {
    pugi::xml_node vcount = VCOUNT.SelectSingle(primitive);
    if (!vcount) {  // without vcount a polylist can only be read as triangles
        for (int64_t g = 0; g + 2 < groups; g += 3) AddTriangle(corners, first + g, first + g + 1, first + g + 2);
        return;
    }
    std::vector<int32_t> counts;
    document.ReadIntList(vcount, INT64_MAX, counts);
    int64_t next = 0;
    for (int32_t count : counts) {
        // A negative count, or one needing more groups than remain, ends the polylist. With 7
        // groups and counts 4, 4, the first polygon uses groups 0–3, and the second, needing 4
        // with only 3 left, is dropped along with every later count.
        if (count < 0 || count > groups - next) break;  // the polygons stop where the indices do
        AddFan(corners, first + next, count);
        next += count;
    }
}

}  // namespace

CPrimitiveKind PrimitiveKind(std::string_view name) {
    if (name == "triangles") return CPrimitiveKind::Triangles;
    if (name == "polylist") return CPrimitiveKind::Polylist;
    if (name == "polygons") return CPrimitiveKind::Polygons;
    if (name == "tristrips") return CPrimitiveKind::Tristrips;
    if (name == "trifans") return CPrimitiveKind::Trifans;
    if (name == "lines" || name == "linestrips") return CPrimitiveKind::Lines;
    return CPrimitiveKind::None;
}

void TriangulatePrimitive(CColladaDocument& document, pugi::xml_node primitive, CPrimitiveKind kind,
                          int64_t groupSize, std::vector<int32_t>& indices, std::vector<int64_t>& corners) {
    int64_t groups = 0;
    switch (kind) {
        case CPrimitiveKind::Triangles:
        case CPrimitiveKind::Polylist: {
            pugi::xml_node list = RequireSingle(primitive, INDEX_LISTS);
            int64_t first = AppendIndexList(document, list, groupSize, indices, &groups);
            // For a polylist, 3 corners per group is an upper bound, since a fan of n groups needs
            // 3(n - 2) corners. Plain triangles need at most one corner per group.
            corners.reserve(corners.size() + static_cast<size_t>(kind == CPrimitiveKind::Polylist ? 3 * groups : groups));
            if (kind == CPrimitiveKind::Polylist) {
                TriangulatePolylist(document, primitive, first, groups, corners);
            } else {  // the groups in order, three to a triangle; an incomplete last one left out
                const size_t start = corners.size();
                corners.resize(start + static_cast<size_t>(groups / 3 * 3));
                // The corners are simply consecutive group numbers. With first 4 and 7 groups this
                // gives 4, 5, ..., 9, and the seventh group is left out.
                std::iota(corners.begin() + static_cast<std::ptrdiff_t>(start), corners.end(), first);
            }
            return;
        }
        case CPrimitiveKind::Polygons:
        case CPrimitiveKind::Tristrips:
        case CPrimitiveKind::Trifans:
            // Each <p> child, or for polygons the <p> inside each <ph>, is its own polygon, strip
            // or fan. groups is overwritten per list, and other children are skipped.
            for (pugi::xml_node child : primitive.children()) {
                pugi::xml_node list;
                if (std::string_view(child.name()) == "p") {
                    list = child;
                } else if (kind == CPrimitiveKind::Polygons && std::string_view(child.name()) == "ph") {
                    list = INDEX_LISTS.SelectSingle(child);
                    if (HOLES.SelectSingle(child)) document.Notice("polygon holes (<ph>/<h>) ignored: the outer polygons are filled");
                }
                if (!list) continue;
                int64_t first = AppendIndexList(document, list, groupSize, indices, &groups);
                if (kind == CPrimitiveKind::Tristrips) AddStrip(corners, first, groups);
                else AddFan(corners, first, groups);
            }
            return;
        case CPrimitiveKind::Lines:
        case CPrimitiveKind::None:
            return;
    }
}

}  // namespace collada
