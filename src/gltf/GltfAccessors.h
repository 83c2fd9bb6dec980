// Reading accessors: every accessor is checked against its buffer view and
// the view against its buffer before a byte is read, counts against the
// budget before anything is allocated, and every number read as a float must
// be finite. A fault stops the import with a message naming the accessor and
// what it was read for ("mesh 2 primitive 0 POSITION").
//
// Internal to src/gltf.
#pragma once

#include "gltf/GltfDocument.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gltf {

// The accessor's element count, after the checks (which stop on a fault).
int64_t AccessorCount(CGltfDocument& document, int accessor, const std::string& what);

// The elements as floats, `components` per element (the accessor's type must
// have that many): floats as they are, normalized integers mapped to 0..1 or
// -1..1 as glTF defines, other integers as their values.
void ReadFloats(CGltfDocument& document, int accessor, int components, const std::string& what, std::vector<float>& out);
// The same appended to what `out` holds.
void AppendFloats(CGltfDocument& document, int accessor, int components, const std::string& what, std::vector<float>& out);
// The same where the accessor may be VEC3 or VEC4 (colours); `components` gets which.
void ReadColors(CGltfDocument& document, int accessor, const std::string& what, std::vector<float>& out, int& components);

// Skin weights (VEC4): integer types are always read as normalized.
void ReadWeightFloats(CGltfDocument& document, int accessor, const std::string& what, std::vector<float>& out);

// Unsigned integer elements (indices: SCALAR; joints: VEC4), `components` per element.
void ReadUnsigned(CGltfDocument& document, int accessor, int components, const std::string& what, std::vector<uint32_t>& out);

}  // namespace gltf
