// The skeleton and clip copies of CRenderModel: the model's bones become render
// bones in row-vector form, its clips become tracks bound to render bones.

#include "assets/CModelData.h"
#include "render/CRenderModel.h"
#include "core/RecordLookup.h"

#include <unordered_set>
#include <vector>

namespace {

void CopyBoneRecord(const CBone& source, CRenderBone* bone) {
    bone->m_id = source.m_id;
    bone->m_name = source.m_name;
    bone->m_jointMatrix = matrix::FromModelMatrix(source.m_jointMatrix);
    bone->m_invBindMatrix = matrix::FromModelMatrix(source.m_invBindMatrix);
    bone->m_finalMatrix = matrix::Identity();
    bone->PrepareBindPose();
}

// Copies the palette, then the tree, creating every render bone once.
//
// The tree reuses a palette bone for the tree bone it was made from (the same
// CBone), else for the first palette bone with the same non-empty id; other
// tree bones get new render bones. A palette bone takes one place in the tree
// only, and a CBone reached a second time (listed under two parents, or a
// cycle in a hostile file) is copied at its first place only, so the render
// skeleton is always a tree. The walk is iterative: trees from files can be
// deep.
class CSkeletonCopy {
public:
    CSkeletonCopy(std::vector<CRenderBone*>& owned, CArray* palette, CArray* roots)
        : m_owned(owned), m_palette(palette), m_roots(roots) {}

    void CopyPalette(const CArray* bones) {
        for (int64_t i = 0; i < bones->m_count; ++i) {
            const CBone* source = bones->PointerAt<CBone>(i);
            CRenderBone* bone = NewBone();
            if (source != nullptr) CopyBoneRecord(*source, bone);
            m_palette->AppendPointer(bone);
            m_paletteSources.push_back(source);
        }
        m_placed.assign(m_paletteSources.size(), false);
    }

    void CopyTree(const CArray* boneRoots) {
        std::vector<CPending> pending;
        for (int64_t i = boneRoots->m_count - 1; i >= 0; --i) pending.push_back({boneRoots->PointerAt<CBone>(i), nullptr});
        while (!pending.empty()) {
            CPending next = pending.back();
            pending.pop_back();
            if (next.m_source == nullptr || !m_visited.insert(next.m_source).second) continue;
            CRenderBone* bone = PlaceBone(*next.m_source, next.m_parent);
            const CArray* children = next.m_source->m_children;
            for (int64_t i = children->m_count - 1; i >= 0; --i) pending.push_back({children->PointerAt<CBone>(i), bone});
        }
    }

private:
    struct CPending {
        const CBone* m_source;
        CRenderBone* m_parent;  // null for a root
    };

    CRenderBone* NewBone() {
        CRenderBone* bone = new CRenderBone();
        m_owned.push_back(bone);
        return bone;
    }

    CRenderBone* PlaceBone(const CBone& source, CRenderBone* parent) {
        CRenderBone* bone = TreeBoneFor(source);
        CopyBoneRecord(source, bone);
        if (parent == nullptr) {
            m_roots->AppendPointer(bone);
            return bone;
        }
        bone->m_localMatrix = matrix::Identity();
        bone->m_parent = parent;
        parent->m_children->AppendPointer(bone);
        return bone;
    }

    CRenderBone* TreeBoneFor(const CBone& source) {
        for (size_t i = 0; i < m_paletteSources.size(); ++i)
            if (!m_placed[i] && m_paletteSources[i] == &source) return TakePaletteBone(i);
        if (!source.m_id.IsEmpty())
            for (size_t i = 0; i < m_paletteSources.size(); ++i)
                if (!m_placed[i] && m_paletteSources[i] != nullptr && m_paletteSources[i]->m_id.Equals(source.m_id))
                    return TakePaletteBone(i);
        return NewBone();
    }

    CRenderBone* TakePaletteBone(size_t i) {
        m_placed[i] = true;
        return m_palette->PointerAt<CRenderBone>(static_cast<int64_t>(i));
    }

    std::vector<CRenderBone*>& m_owned;
    CArray* m_palette;
    CArray* m_roots;
    std::vector<const CBone*> m_paletteSources;  // the CBone of each palette bone
    std::vector<bool> m_placed;                  // palette bone already in the tree
    std::unordered_set<const CBone*> m_visited;
};

CRenderAnimationTrack* CopyTrack(const CAnimationTrack& source, CRenderBone* bone) {
    CRenderAnimationTrack* track = new CRenderAnimationTrack();
    track->m_target = source.m_target;
    track->m_bone = bone;
    for (int64_t i = 0; i < source.m_keyTimes->m_count; ++i) track->m_keyTimes->AppendValue(*source.m_keyTimes->GetAs<float>(i));
    for (int64_t i = 0; i < source.m_poseMatrices->m_count; ++i)
        track->m_poseMatrices->AppendValue(matrix::FromModelMatrix(source.m_poseMatrices->GetAs<float>(i)));
    return track;
}

}  // namespace

void CRenderModel::CopySkeleton(const CModelData& model) {
    CSkeletonCopy copy(m_ownedBones, m_bones, m_boneRoots);
    copy.CopyPalette(model.m_bones);
    copy.CopyTree(model.m_boneRoots);
    ListTreeParentsFirst();
}

// Iterative, like the copy: a tree from a file can be deeper than the stack.
void CRenderModel::ListTreeParentsFirst() {
    m_treeOrder.clear();
    std::vector<CRenderBone*> pending;
    for (int64_t i = m_boneRoots->m_count - 1; i >= 0; --i) pending.push_back(m_boneRoots->PointerAt<CRenderBone>(i));
    while (!pending.empty()) {
        CRenderBone* bone = pending.back();
        pending.pop_back();
        m_treeOrder.push_back(bone);
        for (int64_t i = bone->m_children->m_count - 1; i >= 0; --i) pending.push_back(bone->m_children->PointerAt<CRenderBone>(i));
    }
}

// An empty id names no bone, as in the model's own look-ups.
CRenderBone* CRenderModel::FindPaletteBoneById(const CText& id) const {
    return FindRecordByText(m_bones, &CRenderBone::m_id, id.View());
}

void CRenderModel::CopyAnimations(const CModelData* model) {
    if (model == nullptr) return;
    for (int64_t i = 0; i < model->m_animations->m_count; ++i) {
        const CAnimation* source = model->m_animations->PointerAt<CAnimation>(i);
        if (source == nullptr) continue;
        CRenderAnimation* clip = new CRenderAnimation();
        clip->m_id = source->m_id;
        for (int64_t k = 0; k < source->m_tracks->m_count; ++k) {
            const CAnimationTrack* track = source->m_tracks->PointerAt<CAnimationTrack>(k);
            if (track != nullptr) clip->m_tracks->AppendPointer(CopyTrack(*track, FindPaletteBoneById(track->m_target)));
        }
        m_animations->AppendPointer(clip);
    }
}
