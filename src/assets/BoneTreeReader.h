// ReadBoneTree: reads one bone tree of a .mdl file.
//
// A tree is written depth-first: a bone block (BONE_NAME, BONE_ID, BONE_TYPE,
// INV_BIND_MATRIX, JOINT_MATRIX, ending with CHILD_COUNT c) is followed
// directly by the complete blocks of its c children. BONE_NAME picks the
// palette bone (CModelData::m_bones) of that name, or creates a bone when the
// palette has none; the tree's root is appended to m_boneRoots, every other
// bone to its parent's m_children in file order.
//
// Files from outside cannot break the tree: the reader is iterative (no
// recursion for a deep file to overflow), a child count larger than the rest
// of the file simply ends at the end of the file, and a palette bone is placed
// in the trees only once (naming it again creates a new bone), so the bones
// always form trees without cycles. Keys of a block before its BONE_NAME, and a
// second BONE_NAME in one block, are ignored (a value line still belongs to
// its key). Separators in bone blocks: space, tab, '<', '>'.
//
// Called by ReadModelFile on the loading thread.
#pragma once

#include "assets/CModelData.h"
#include "assets/LineReader.h"

namespace assets {

// Reads the lines after a top-level BONE key up to the end of the tree (or of
// the input). Returns the root, or null when no BONE_NAME was read.
CBone* ReadBoneTree(CModelData* model, CLineReader& lines);

}  // namespace assets
