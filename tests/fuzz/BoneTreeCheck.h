// What every fuzz target that reads a model checks of its bones: the bones
// form trees — each root has no parent, no bone is reached twice, and each
// child names its parent back.
#pragma once

#include "FuzzFile.h"
#include "assets/CModelData.h"

#include <unordered_set>
#include <vector>

inline void CheckBoneTrees(const CModelData& model) {
    std::unordered_set<const CBone*> seen;
    std::vector<const CBone*> pending;
    for (int64_t i = 0; i < model.m_boneRoots->m_count; ++i) {
        const CBone* root = model.m_boneRoots->PointerAt<CBone>(i);
        FUZZ_CHECK(root != nullptr && root->m_parent == nullptr);
        pending.push_back(root);
    }
    while (!pending.empty()) {
        const CBone* bone = pending.back();
        pending.pop_back();
        FUZZ_CHECK(seen.insert(bone).second);
        for (int64_t i = 0; i < bone->m_children->m_count; ++i) {
            const CBone* child = bone->m_children->PointerAt<CBone>(i);
            FUZZ_CHECK(child != nullptr && child->m_parent == bone);
            pending.push_back(child);
        }
    }
}
