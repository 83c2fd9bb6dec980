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

// The bytes and layout of one accessor, checked.
struct CAccessorView {
    const unsigned char* m_base = nullptr;  // null: no buffer view, every element zero
    size_t m_stride = 0;
    int64_t m_count = 0;
    int m_componentType = 0;
    int m_componentSize = 0;
    int m_components = 0;
    bool m_normalized = false;
};

// One accessor, checked once, whose elements are then read in pieces straight
// into the caller's memory (a record array's new slots), so that a large
// vertex stream is written once and not through a zero-filled copy.
class CAccessorReader {
public:
    // Checks the accessor as the functions below do (stops on a fault).
    CAccessorReader(CGltfDocument& document, int accessor, const std::string& what);

    int64_t Count() const { return m_view.m_count; }
    const CAccessorView& Layout() const { return m_view; }
    // Stops unless the type has `components` components per element.
    void RequireComponents(int components) const;
    // Stops unless the components are unsigned integers.
    void RequireUnsigned() const;
    // Integer components are read as normalized from now on (colours, weights).
    void ReadNormalized();

    // Elements [first, first + count) (within Count()) as floats, as
    // ReadFloats converts them; stops on a value that is not finite.
    void Floats(int64_t first, int64_t count, float* target) const;
    // Elements [first, first + count) as unsigned integers; the largest value.
    uint32_t Unsigned(int64_t first, int64_t count, uint32_t* target) const;

private:
    CAccessorView m_view;
    int m_index;
    std::string m_what;
};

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
