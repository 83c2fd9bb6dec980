// Field-by-field comparison of two models (and two collider sets), for the
// round-trip tests of the writers and the COLLADA converter. Floats compare
// by their bits (NaN equal to NaN); bones compare by their place: the trees
// are walked side by side, the palettes entry by entry, and every pointer
// (parent, palette entry, a track's bone) must lead to corresponding bones.
// The result lists every difference found, empty when the two are the same.
#pragma once

#include "assets/CColliderSet.h"
#include "assets/CModelData.h"
#include "platform/base/encoding.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

// Walks two models or two collider sets field by field and appends one readable message per
// mismatch to m_found through Differ. Records drives each array of records, handing every index
// present on both sides to a lambda together with a growing label path. Bones fills m_boneMap,
// which links each bone of the first model to its counterpart, and Mapped reads that map so that
// pointer fields can be checked. Models therefore compares the bone trees before the clips. The
// map is never cleared, so one object serves one pair of models.
class CModelDifferences {
public:
    // Entries are label paths such as "geometry 1 polygons 0 vertex indices differ" and are only
    // ever appended.
    std::vector<std::string> m_found;

    // Bones has to run before the clip records: the track bone check in the clip lambda relies on
    // m_boneMap being already filled.
    void Models(const CModelData& a, const CModelData& b) {
        Text("model id", a.m_modelId, b.m_modelId);
        Text("collider path", a.m_colliderFilePath, b.m_colliderFilePath);
        // Records reports a count mismatch first, then calls the lambda only for the indices below
        // the smaller of the two counts.
        Records<CMaterial>("material", a.m_materials, b.m_materials, [&](const std::string& at, const CMaterial& x, const CMaterial& y) {
            Text(at + " name", x.m_name, y.m_name);
            Text(at + " texture", x.m_textureName, y.m_textureName);
            Floats(at + " diffuse", x.m_diffuse, y.m_diffuse, 4);
            Floats(at + " ambient", x.m_ambient, y.m_ambient, 4);
            Floats(at + " emission", x.m_emission, y.m_emission, 4);
            Floats(at + " specular", x.m_specular, y.m_specular, 4);
        });
        Records<CTexture>("texture", a.m_textures, b.m_textures, [&](const std::string& at, const CTexture& x, const CTexture& y) {
            Text(at + " id", x.m_id, y.m_id);
            Text(at + " file", x.m_fileName, y.m_fileName);
        });
        Records<CGeometry>("geometry", a.m_geometries, b.m_geometries, [&](const std::string& at, const CGeometry& x, const CGeometry& y) {
            Text(at + " id", x.m_id, y.m_id);
            Floats(at + " bind shape", x.m_bindShapeMatrix, y.m_bindShapeMatrix, 16);
            Int(at + " vertex count", x.m_vertexCount, y.m_vertexCount);
            FloatArrays(at, x.m_floatArrays, y.m_floatArrays);
            // Labels nest, so a mismatched material in the fourth polygon of the second geometry
            // reads "geometry 1 polygons 3 material: ...".
            Records<CPolygonData>(at + " polygons", x.m_polygons, y.m_polygons, [&](const std::string& p, const CPolygonData& u, const CPolygonData& v) {
                Text(p + " material", u.m_materialId, v.m_materialId);
                Text(p + " vertex source", u.m_vertexSourceId, v.m_vertexSourceId);
                Text(p + " normal source", u.m_normalSourceId, v.m_normalSourceId);
                Text(p + " color source", u.m_colorSourceId, v.m_colorSourceId);
                Bytes(p + " vertex indices", u.m_vertexIndices, v.m_vertexIndices);
                Bytes(p + " normal indices", u.m_normalIndices, v.m_normalIndices);
                Bytes(p + " texcoord indices", u.m_texcoordIndices, v.m_texcoordIndices);
                Bytes(p + " color indices", u.m_colorIndices, v.m_colorIndices);
                Int(p + " texcoord ids", u.TexcoordSourceCount(), v.TexcoordSourceCount());
                // Only the shorter list is walked; the difference in length was already reported
                // by the line above.
                for (int64_t i = 0; i < std::min(u.TexcoordSourceCount(), v.TexcoordSourceCount()); ++i)
                    Text(p + " texcoord id", *u.TexcoordSourceId(i), *v.TexcoordSourceId(i));
            });
            Weights(at, x.m_weights, x.m_weightCount, y.m_weights, y.m_weightCount);
        });
        Bones(a, b);
        Records<CAnimation>("clip", a.m_animations, b.m_animations, [&](const std::string& at, const CAnimation& x, const CAnimation& y) {
            Text(at + " id", x.m_id, y.m_id);
            Records<CAnimationTrack>(at + " track", x.m_tracks, y.m_tracks, [&](const std::string& t, const CAnimationTrack& u, const CAnimationTrack& v) {
                Text(t + " target", u.m_target, v.m_target);
                // A null bone maps to null, so two null bones match. A bone missing from the map
                // yields a sentinel that never equals a real pointer.
                if (Mapped(u.m_bone) != v.m_bone) Differ(t + " bone");
                FloatRecords(t + " key times", u.m_keyTimes, v.m_keyTimes);
                FloatRecords(t + " pose matrices", u.m_poseMatrices, v.m_poseMatrices);
            });
        });
    }

    // Collider sets hold no bone pointers, so m_boneMap is neither read nor written here.
    void Colliders(const CColliderSet& a, const CColliderSet& b) {
        Text("set name", a.m_name, b.m_name);
        Records<CCollider>("collider", a.m_colliders, b.m_colliders, [&](const std::string& at, const CCollider& x, const CCollider& y) {
            Text(at + " id", x.m_id, y.m_id);
            Floats(at + " bind shape", x.m_bindShapeMatrix, y.m_bindShapeMatrix, 16);
            Int(at + " vertex count", x.m_vertexCount, y.m_vertexCount);
            Int(at + " type", x.m_type, y.m_type);
            Int(at + " corner count", x.m_cornerCount, y.m_cornerCount);
            // The single radius is passed as an array of one float.
            Floats(at + " radius", &x.m_radius, &y.m_radius, 1);
            FloatArrays(at, x.m_floatArrays, y.m_floatArrays);
            Records<CColliderPolygon>(at + " block", x.m_polygons, y.m_polygons, [&](const std::string& p, const CColliderPolygon& u, const CColliderPolygon& v) {
                Text(p + " vertex source", u.m_vertexSourceId, v.m_vertexSourceId);
                Text(p + " normal source", u.m_normalSourceId, v.m_normalSourceId);
                Bytes(p + " vertex indices", u.m_vertexIndices, v.m_vertexIndices);
                Bytes(p + " normal indices", u.m_normalIndices, v.m_normalIndices);
            });
            Weights(at, x.m_weights, x.m_weightCount, y.m_weights, y.m_weightCount);
        });
    }

private:
    void Differ(const std::string& what) { m_found.push_back(what); }

    // Both texts are converted to UTF-8 only when they differ, so the message can show their
    // values.
    void Text(const std::string& what, const CText& x, const CText& y) {
        if (!x.Equals(y))
            Differ(what + ": \"" + platform::encoding::Utf16ToUtf8(x.View()) + "\" vs \"" +
                   platform::encoding::Utf16ToUtf8(y.View()) + "\"");
    }
    void Int(const std::string& what, int64_t x, int64_t y) {
        if (x != y) Differ(what + ": " + std::to_string(x) + " vs " + std::to_string(y));
    }
    // Because the comparison is by bits, 0.0 and -0.0 differ. Any two NaNs are equal whatever
    // their payloads.
    static bool SameFloat(float x, float y) {
        return (std::isnan(x) && std::isnan(y)) || std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y);
    }
    // Only the first mismatching index is reported, so a large array that differs everywhere adds
    // one message, not thousands.
    void Floats(const std::string& what, const float* x, const float* y, int64_t count) {
        for (int64_t i = 0; i < count; ++i)
            if (!SameFloat(x[i], y[i])) {
                Differ(what + "[" + std::to_string(i) + "]: " + std::to_string(x[i]) + " vs " + std::to_string(y[i]));
                return;
            }
    }
    // Arrays of float records (key times, matrices, tuples): record size and contents.
    void FloatRecords(const std::string& what, const CArray* x, const CArray* y) {
        // The float count is bytes over 4. For example, 10 records of 64 bytes give 10 * 64 / 4 =
        // 160 floats. Contents are compared only when count and record size agree and there is at
        // least one record.
        Int(what + " count", x->m_count, y->m_count);
        Int(what + " record size", x->m_recordSize, y->m_recordSize);
        if (x->m_count == y->m_count && x->m_recordSize == y->m_recordSize && x->m_count > 0)
            Floats(what, reinterpret_cast<const float*>(x->m_data), reinterpret_cast<const float*>(y->m_data),
                   x->m_count * x->m_recordSize / 4);
    }
    // A content mismatch is reported as a single message without an index, found by memcmp over
    // count times record size bytes.
    void Bytes(const std::string& what, const CArray* x, const CArray* y) {
        Int(what + " count", x->m_count, y->m_count);
        if (x->m_count == y->m_count && x->m_recordSize == y->m_recordSize && x->m_count > 0 &&
            std::memcmp(x->m_data, y->m_data, static_cast<size_t>(x->m_count * x->m_recordSize)) != 0)
            Differ(what + " differ");
    }
    void FloatArrays(const std::string& at, const CArray* x, const CArray* y) {
        Records<CFloatArray>(at + " float array", x, y, [&](const std::string& f, const CFloatArray& u, const CFloatArray& v) {
            Text(f + " id", u.m_id, v.m_id);
            Int(f + " tuple size", u.TupleSize(), v.TupleSize());
            FloatRecords(f + " values", u.m_values, v.m_values);
        });
    }
    // The weight rows are compared as one flat run of floats beginning at the first row's
    // m_boneIndex: rows * BONE_PAIRS_PER_ROW * 2 values. This happens only when both tables exist
    // and their row counts agree.
    void Weights(const std::string& at, const CBoneWeight* x, int32_t xRows, const CBoneWeight* y, int32_t yRows) {
        Int(at + " weight rows", xRows, yRows);
        if ((x == nullptr) != (y == nullptr)) Differ(at + " weights table presence");
        if (x && y && xRows == yRows)
            Floats(at + " weights", &x->m_boneIndex, &y->m_boneIndex, int64_t{xRows} * BONE_PAIRS_PER_ROW * 2);
    }

    template <class T, class TCompare>
    void Records(const std::string& what, const CArray* x, const CArray* y, TCompare compare) {
        Int(what + " count", x->m_count, y->m_count);
        for (int64_t i = 0; i < std::min(x->m_count, y->m_count); ++i) {
            const T* u = x->PointerAt<T>(i);
            const T* v = y->PointerAt<T>(i);
            // A null entry on one side only is a presence difference; null on both sides passes
            // silently.
            if (u && v) compare(what + " " + std::to_string(i), *u, *v);
            else if (u || v) Differ(what + " " + std::to_string(i) + " presence");
        }
    }

    // Two CBone pointers correspond when this returns the second model's pointer for the first
    // model's bone.
    const CBone* Mapped(const CBone* bone) const {
        if (bone == nullptr) return nullptr;
        auto found = m_boneMap.find(bone);
        return found == m_boneMap.end() ? reinterpret_cast<const CBone*>(1) : found->second;
    }

    void BoneFields(const std::string& at, const CBone& x, const CBone& y) {
        Text(at + " name", x.m_name, y.m_name);
        Text(at + " id", x.m_id, y.m_id);
        Int(at + " type", x.m_type, y.m_type);
        Floats(at + " joint matrix", x.m_jointMatrix, y.m_jointMatrix, 16);
        Floats(at + " inverse bind matrix", x.m_invBindMatrix, y.m_invBindMatrix, 16);
    }

    // The trees side by side (iteratively: imported trees can be deep), then the palettes.
    void Bones(const CModelData& a, const CModelData& b) {
        // Roots are paired by index; the surplus on the longer side shows only in the count
        // message.
        Int("bone roots count", a.m_boneRoots->m_count, b.m_boneRoots->m_count);
        std::vector<std::pair<const CBone*, const CBone*>> pending;
        for (int64_t i = 0; i < std::min(a.m_boneRoots->m_count, b.m_boneRoots->m_count); ++i)
            pending.push_back({a.m_boneRoots->PointerAt<CBone>(i), b.m_boneRoots->PointerAt<CBone>(i)});
        // The tree walk stops once 50 differences are recorded, which bounds the output for wholly
        // different trees. The palette pass after it still runs.
        while (!pending.empty() && m_found.size() < 50) {
            auto [x, y] = pending.back();
            pending.pop_back();
            // The emplace fails for a bone already mapped, so a bone reached twice is compared
            // only once. Pairs with a null side are skipped.
            if (!x || !y || !m_boneMap.emplace(x, y).second) continue;
            // The label uses the first model's bone id, so messages name bones as they are called
            // in a.
            std::string at = "bone \"" + platform::encoding::Utf16ToUtf8(x->m_id.View()) + "\"";
            BoneFields(at, *x, *y);
            // This works because a parent is mapped before its children are pushed, so by the time
            // a child is popped, Mapped finds its parent. A root's null parent maps to null.
            if (Mapped(x->m_parent) != y->m_parent) Differ(at + " parent");
            Int(at + " children", x->m_children->m_count, y->m_children->m_count);
            for (int64_t i = 0; i < std::min(x->m_children->m_count, y->m_children->m_count); ++i)
                pending.push_back({x->m_children->PointerAt<CBone>(i), y->m_children->PointerAt<CBone>(i)});
        }
        Int("palette count", a.m_bones->m_count, b.m_bones->m_count);
        for (int64_t i = 0; i < std::min(a.m_bones->m_count, b.m_bones->m_count); ++i) {
            const CBone* x = a.m_bones->PointerAt<CBone>(i);
            const CBone* y = b.m_bones->PointerAt<CBone>(i);
            std::string at = "palette bone " + std::to_string(i);
            // A palette entry that is also in the tree must point to the very bone the tree walk
            // paired it with, not merely an equal one.
            if (m_boneMap.contains(x)) {
                if (m_boneMap.at(x) != y) Differ(at + " is another bone of the tree");
            } else if (x && y) {
                // Bones found only in the palette are paired here, so later Mapped calls from clip
                // tracks can resolve them.
                m_boneMap.emplace(x, y);
                BoneFields(at, *x, *y);
            }
        }
    }

    // Keys are bones of the first model, values the bones of the second that they were paired with
    // by the tree or palette walk.
    std::unordered_map<const CBone*, const CBone*> m_boneMap;
};
