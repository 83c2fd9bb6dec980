/*
 * Reads one bone tree, written depth-first, without recursion. Read walks the lines: BONE_NAME
 * opens a block through StartBone, other keys fill the open bone through FillBone, and CHILD_COUNT
 * closes the block through EndBlock. A stack of pending parents, each with the number of children
 * still to come, tells StartBone where to attach a bone and tells EndBlock when the tree is
 * complete.
 */
#include "assets/BoneTreeReader.h"

#include "assets/KeyLines.h"
#include "assets/RecordBudget.h"
#include "assets/TextValues.h"
#include "core/Numbers.h"

#include <algorithm>
#include <vector>

namespace assets {

namespace {

constexpr CLineLimit MATRIX_LINE_LIMIT = LimitInBytes(2347);

// A bone whose own block is complete while its children are being read.
struct CPendingParent {
    CBone* m_bone;
    int64_t m_childrenLeft;
};

// A bone is placed when it has a parent or is already one of the roots. StartBone then makes a new
// bone rather than attaching the palette bone a second time.
bool IsPlaced(const CModelData& model, const CBone* bone) {
    if (bone->m_parent != nullptr) return true;
    for (int64_t i = 0; i < model.m_boneRoots->m_count; ++i)
        if (model.m_boneRoots->PointerAt<CBone>(i) == bone) return true;
    return false;
}

class CBoneTreeReader {
public:
    CBoneTreeReader(CModelData& model, CLineReader& lines) : m_model(model), m_lines(lines) {}

    CBone* Read() {
        std::string_view line;
        while (m_lines.ReadLine(line)) {
            CKeyLine keyLine = SplitKeyLine(line, BONE_SEPARATORS);
            if (keyLine.m_key == "BONE_NAME") {
                if (m_current == nullptr) StartBone(keyLine.m_value);
            } else if (keyLine.m_key == "CHILD_COUNT") {
                if (m_current != nullptr && EndBlock(numbers::ParseInt(keyLine.m_value))) break;
            } else {
                FillBone(keyLine);
            }
        }
        return m_root;
    }

private:
    CBone* Parent() const { return m_parents.empty() ? nullptr : m_parents.back().m_bone; }

    void StartBone(std::string_view nameBytes) {
        CText name;
        AssignText(name, nameBytes);
        CBone* bone = m_model.FindBoneByName(name.View());
        std::unique_ptr<CBone> fresh;
        if (bone == nullptr || IsPlaced(m_model, bone)) {
            fresh = NewRecord<CBone>(m_lines);
            // When the budget refuses the record, the bone is skipped and m_current stays null.
            // The block's other keys are then dropped (matrix value lines are still consumed), and
            // its CHILD_COUNT is ignored.
            if (!fresh) return;
            bone = fresh.get();
        }
        CBone* parent = Parent();
        if (!AppendPointerCharged(m_lines, parent == nullptr ? m_model.m_boneRoots : parent->m_children, bone)) return;
        fresh.release();  // owned through the tree from here on
        if (parent == nullptr) m_root = bone;
        bone->m_parent = parent;
        bone->m_name = name;
        m_current = bone;
    }

    void FillBone(const CKeyLine& keyLine) {
        std::string_view key = keyLine.m_key;
        bool isMatrix = key == "INV_BIND_MATRIX" || key == "JOINT_MATRIX";
        if (m_current == nullptr) {
            std::string_view ignored;
            if (isMatrix) m_lines.ReadLine(ignored, MATRIX_LINE_LIMIT);
            return;
        }
        if (key == "BONE_ID") AssignText(m_current->m_id, keyLine.m_value);
        else if (key == "BONE_TYPE") m_current->m_type = numbers::ParseInt(keyLine.m_value);
        else if (key == "INV_BIND_MATRIX") ReadFloatLine(m_lines, m_current->m_invBindMatrix, 16, MATRIX_LINE_LIMIT);
        else if (key == "JOINT_MATRIX") ReadFloatLine(m_lines, m_current->m_jointMatrix, 16, MATRIX_LINE_LIMIT);
    }

    // CHILD_COUNT ends the current block. True when that completes the tree.
    bool EndBlock(int32_t childCount) {
        if (childCount > 0) {
            // The stack grows as deep as the file nests its bones.
            if (m_parents.size() == m_parents.capacity()) {
                // Capacity doubles (1, 2, 4, ...), and each growth is charged before reserve, so
                // push_back never reallocates uncharged. A refused charge returns true, which ends
                // the tree where it stands.
                const int64_t grown = std::max<int64_t>(1, 2 * static_cast<int64_t>(m_parents.capacity()));
                if (!m_lines.Charge(HeapBytes(grown * int64_t{sizeof(CPendingParent)}))) return true;
                m_parents.reserve(static_cast<size_t>(grown));
            }
            m_parents.push_back(CPendingParent{m_current, childCount});
            m_current = nullptr;
            return false;
        }
        m_current = nullptr;
        // A finished child may finish its parent, and so on up the tree.
        while (!m_parents.empty()) {
            // Example: a root with CHILD_COUNT 2 whose first child has CHILD_COUNT 0. The root's
            // count drops from 2 to 1 and reading goes on. After the second leaf it drops to 0,
            // the root is popped, the stack is empty and the tree is done.
            if (--m_parents.back().m_childrenLeft > 0) return false;
            m_parents.pop_back();
        }
        return true;
    }

    CModelData& m_model;
    CLineReader& m_lines;
    std::vector<CPendingParent> m_parents;  // from the root down to the parent of the block being read
    CBone* m_current = nullptr;             // null until the block's BONE_NAME
    CBone* m_root = nullptr;
};

}  // namespace

CBone* ReadBoneTree(CModelData* model, CLineReader& lines) { return CBoneTreeReader(*model, lines).Read(); }

}  // namespace assets
