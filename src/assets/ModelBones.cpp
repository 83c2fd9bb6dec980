/*
 * Walks the palette and every tree under the roots with an explicit stack instead of recursion.
 * The set of visited pointers lists each bone once, even one that is shared or reached again
 * through a loop, and null entries are skipped.
 */
#include "assets/ModelBones.h"

#include <unordered_set>

std::vector<CBone*> AllBones(const CModelData& model) {
    std::unordered_set<CBone*> seen;
    std::vector<CBone*> bones, pending;
    for (int64_t i = 0; i < model.m_bones->m_count; ++i) pending.push_back(model.m_bones->PointerAt<CBone>(i));
    for (int64_t i = 0; i < model.m_boneRoots->m_count; ++i) pending.push_back(model.m_boneRoots->PointerAt<CBone>(i));
    while (!pending.empty()) {
        CBone* bone = pending.back();
        pending.pop_back();
        if (bone == nullptr || !seen.insert(bone).second) continue;
        bones.push_back(bone);
        for (int64_t i = 0; i < bone->m_children->m_count; ++i) pending.push_back(bone->m_children->PointerAt<CBone>(i));
    }
    return bones;
}
