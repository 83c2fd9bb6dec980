/*
 * Reads glTF accessor data out of the document's buffers into float or 32-bit unsigned arrays.
 * View follows an accessor to its buffer view and buffer, checks every index, offset, stride and
 * length against what exists, and packs the result into a CAccessorView; CAccessorReader holds one
 * view and copies element ranges out of it. The Read and Append functions build a reader, demand
 * the layout they need, charge the document for the bytes the output will hold, and then fill the
 * output. Every failure goes to Stop with a message that names the accessor by the caller's
 * `what`.
 */
#include "gltf/GltfAccessors.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

namespace gltf {
namespace {

// Bytes per component for each glTF component type; 0 for any other type, which View refuses.
int ComponentSize(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
        default: return 0;
    }
}

// Components per element; matrices count all their cells, so MAT3 is 9.
int ComponentCount(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR: return 1;
        case TINYGLTF_TYPE_VEC2: return 2;
        case TINYGLTF_TYPE_VEC3: return 3;
        case TINYGLTF_TYPE_VEC4: return 4;
        case TINYGLTF_TYPE_MAT2: return 4;
        case TINYGLTF_TYPE_MAT3: return 9;
        case TINYGLTF_TYPE_MAT4: return 16;
        default: return 0;
    }
}

std::string Name(int accessor, const std::string& what) { return what + " (accessor " + std::to_string(accessor) + ")"; }

CAccessorView View(CGltfDocument& document, int index, const std::string& what) {
    const tinygltf::Model& model = document.Model();
    if (index < 0 || static_cast<size_t>(index) >= model.accessors.size()) Stop(what + " names accessor " + std::to_string(index) + ", which does not exist");
    const tinygltf::Accessor& accessor = model.accessors[static_cast<size_t>(index)];
    CAccessorView view;
    view.m_componentType = accessor.componentType;
    view.m_componentSize = ComponentSize(accessor.componentType);
    view.m_components = ComponentCount(accessor.type);
    view.m_normalized = accessor.normalized;
    if (view.m_componentSize == 0 || view.m_components == 0) Stop(Name(index, what) + " has an unknown component type or type");
    if (accessor.sparse.isSparse) document.Notice("sparse accessors are read without their sparse values");
    const uint64_t elementSize = uint64_t(view.m_componentSize) * uint64_t(view.m_components);
    // No element is smaller than a byte: a count beyond the input's bytes is not backed by data.
    if (accessor.count > uint64_t{1} << 31) Stop(Name(index, what) + " claims " + std::to_string(accessor.count) + " elements");
    view.m_count = static_cast<int64_t>(accessor.count);
    // Without a buffer view the view is returned with no base set; Floats and Unsigned fill zeros
    // when the base is null.
    if (accessor.bufferView < 0) {
        // Without a buffer view every element is zero; the count costs what it fills.
        document.Charge(view.m_count * static_cast<int64_t>(elementSize) * 4);
        return view;
    }
    if (static_cast<size_t>(accessor.bufferView) >= model.bufferViews.size())
        Stop(Name(index, what) + " names buffer view " + std::to_string(accessor.bufferView) + ", which does not exist");
    const tinygltf::BufferView& bufferView = model.bufferViews[static_cast<size_t>(accessor.bufferView)];
    if (bufferView.buffer < 0 || static_cast<size_t>(bufferView.buffer) >= model.buffers.size())
        Stop("buffer view " + std::to_string(accessor.bufferView) + " names buffer " + std::to_string(bufferView.buffer) + ", which does not exist");
    const std::span<const unsigned char> buffer = document.BufferBytes(bufferView.buffer);
    // Written as a subtraction so that offset plus length cannot overflow: with a 100-byte buffer,
    // offset 90 and length 20, the 20 exceeds the 10 bytes left and the read stops.
    if (bufferView.byteOffset > buffer.size() || bufferView.byteLength > buffer.size() - bufferView.byteOffset)
        Stop("buffer view " + std::to_string(accessor.bufferView) + " reaches past the end of its buffer");
    // A stride of 0 means the elements are packed. The accepted range is elementSize to 252 +
    // elementSize; for a float VEC3 (12 bytes) that is 12 to 264.
    view.m_stride = bufferView.byteStride == 0 ? elementSize : bufferView.byteStride;
    if (view.m_stride < elementSize || view.m_stride > 252 + elementSize)
        Stop("buffer view " + std::to_string(accessor.bufferView) + " has a byte stride of " + std::to_string(bufferView.byteStride) +
             ", which does not fit " + Name(index, what));
    if (view.m_count > 0) {
        // End of the last element: offset 8, stride 16, count 3 and 12-byte elements give 8 + 32 +
        // 12 = 52, which must not exceed the view's byteLength. A count of 0 reads nothing and
        // skips the check.
        const uint64_t span = uint64_t(accessor.byteOffset) + uint64_t(view.m_stride) * uint64_t(view.m_count - 1) + elementSize;
        if (accessor.byteOffset > bufferView.byteLength || span > bufferView.byteLength)
            Stop(Name(index, what) + " reaches past the end of its buffer view");
    }
    view.m_base = buffer.data() + bufferView.byteOffset + accessor.byteOffset;
    return view;
}

// Read through memcpy because offsets and strides in a glTF buffer need not be aligned to the
// type.
template <class T> T Load(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Component c of element i as a float.
float FloatAt(const CAccessorView& view, int64_t i, int c) {
    // A null base stands for an accessor without a buffer view, which reads as zeros.
    if (view.m_base == nullptr) return 0.0f;
    const unsigned char* p = view.m_base + size_t(i) * view.m_stride + size_t(c) * size_t(view.m_componentSize);
    switch (view.m_componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return Load<float>(p);
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            float v = static_cast<float>(Load<int8_t>(p));
            // The clamp maps the most negative value to -1, since -128 / 127 is about -1.008.
            return view.m_normalized ? std::max(v / 127.0f, -1.0f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
            float v = static_cast<float>(Load<uint8_t>(p));
            return view.m_normalized ? v / 255.0f : v;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            float v = static_cast<float>(Load<int16_t>(p));
            return view.m_normalized ? std::max(v / 32767.0f, -1.0f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            float v = static_cast<float>(Load<uint16_t>(p));
            return view.m_normalized ? v / 65535.0f : v;
        }
        // View admits only six component types, so this is UNSIGNED_INT; it is divided in double
        // because 4294967295 has no exact float.
        default: {
            double v = static_cast<double>(Load<uint32_t>(p));
            return static_cast<float>(view.m_normalized ? v / 4294967295.0 : v);
        }
    }
}

// Floats copied in blocks that stay in the first-level cache, each checked
// right after its copy: one pass over memory instead of a copy and a scan.
// False when a value is not finite.
bool CopyFinite(const unsigned char* source, int64_t total, float* target) {
    // 2048 floats make 8 KiB per block.
    constexpr int64_t BLOCK = 2048;
    for (int64_t start = 0; start < total; start += BLOCK) {
        const int64_t n = std::min(BLOCK, total - start);
        std::memcpy(target + start, source + start * int64_t{sizeof(float)}, size_t(n) * sizeof(float));
        uint32_t infiniteOrNan = 0;
        for (int64_t i = start; i < start + n; ++i) {
            uint32_t bits;
            std::memcpy(&bits, target + i, sizeof bits);
            // An all-ones exponent marks infinity or NaN; the flags are ORed together so the inner
            // loop has no branch.
            infiniteOrNan |= static_cast<uint32_t>((bits & 0x7f800000u) == 0x7f800000u);
        }
        // On failure the target already holds the blocks copied so far.
        if (infiniteOrNan != 0) return false;
    }
    return true;
}

// `count` rows of `components` unsigned integers of type T into target; the largest.
template <class T> uint32_t CopyUnsigned(const unsigned char* source, size_t stride, int64_t count, int components, uint32_t* target) {
    // The largest value is gathered during the copy, so no second pass is needed to find it.
    uint32_t largest = 0;
    if (stride == size_t(components) * sizeof(T)) {  // packed: one flat run the compiler can vectorise
        for (int64_t k = 0; k < count * components; ++k) {
            const uint32_t value = Load<T>(source + size_t(k) * sizeof(T));
            target[k] = value;
            largest = std::max(largest, value);
        }
        return largest;
    }
    // Strided rows: each row starts stride bytes after the last, and only its first components *
    // sizeof(T) bytes are read.
    for (int64_t i = 0; i < count; ++i, source += stride)
        for (int c = 0; c < components; ++c) {
            const uint32_t value = Load<T>(source + size_t(c) * sizeof(T));
            target[i * components + c] = value;
            largest = std::max(largest, value);
        }
    return largest;
}

// Appends the elements to `out`.
void ReadAsFloats(CGltfDocument& document, const CAccessorReader& reader, std::vector<float>& out, int components) {
    const int64_t total = reader.Count() * components;
    // The output's bytes are charged before the resize that allocates them.
    document.Charge(total * int64_t{sizeof(float)});
    // Elements go after whatever `out` already holds, which AppendFloats relies on.
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(total));
    reader.Floats(0, reader.Count(), out.data() + start);
}

}  // namespace

// View runs in the initialiser, so an accessor that fails its checks reaches Stop before the
// reader exists.
CAccessorReader::CAccessorReader(CGltfDocument& document, int accessor, const std::string& what)
    : m_view(View(document, accessor, what)), m_index(accessor), m_what(what) {}

void CAccessorReader::RequireComponents(int components) const {
    if (m_view.m_components != components)
        Stop(Name(m_index, m_what) + " has " + std::to_string(m_view.m_components) + " components per element, not " + std::to_string(components));
}

void CAccessorReader::RequireUnsigned() const {
    if (m_view.m_componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && m_view.m_componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        m_view.m_componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        Stop(Name(m_index, m_what) + " is not of an unsigned integer type");
}

void CAccessorReader::ReadNormalized() {
    // Integer components are then scaled to 0..1 or -1..1 whatever the file says: an UNSIGNED_BYTE
    // 255 reads as 1.0, not 255. Floats are unaffected.
    if (m_view.m_componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) m_view.m_normalized = true;
}

void CAccessorReader::Floats(int64_t first, int64_t count, float* target) const {
    assert(first >= 0 && count >= 0 && first + count <= m_view.m_count);
    const int components = m_view.m_components;
    if (m_view.m_base == nullptr) {
        std::fill_n(target, count * components, 0.0f);
        return;
    }
    if (m_view.m_componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        // The common case: rows of floats, copied as they are.
        const size_t rowBytes = size_t(components) * sizeof(float);
        const unsigned char* source = m_view.m_base + size_t(first) * m_view.m_stride;
        bool finite = true;
        // Packed rows are checked as one run; strided rows are checked one row at a time, stopping
        // at the first row with a non-finite value.
        if (m_view.m_stride == rowBytes) finite = CopyFinite(source, count * components, target);
        else
            for (int64_t i = 0; i < count && finite; ++i) finite = CopyFinite(source + size_t(i) * m_view.m_stride, components, target + i * components);
        if (!finite) Stop(Name(m_index, m_what) + " holds a value that is not a finite number");
        return;
    }
    // Integer components go one at a time through FloatAt; a converted integer is always finite,
    // so no check is needed.
    for (int64_t i = first; i < first + count; ++i)
        for (int c = 0; c < components; ++c) *target++ = FloatAt(m_view, i, c);
}

uint32_t CAccessorReader::Unsigned(int64_t first, int64_t count, uint32_t* target) const {
    assert(first >= 0 && count >= 0 && first + count <= m_view.m_count);
    const int components = m_view.m_components;
    if (m_view.m_base == nullptr) {
        std::fill_n(target, count * components, 0u);
        return 0;
    }
    const unsigned char* source = m_view.m_base + size_t(first) * m_view.m_stride;
    // View admits only sizes 1, 2 and 4, so default is 4 bytes. The bits are read as unsigned
    // whatever the sign of the type; ReadUnsigned calls RequireUnsigned first.
    switch (m_view.m_componentSize) {
        case 1: return CopyUnsigned<uint8_t>(source, m_view.m_stride, count, components, target);
        case 2: return CopyUnsigned<uint16_t>(source, m_view.m_stride, count, components, target);
        default: return CopyUnsigned<uint32_t>(source, m_view.m_stride, count, components, target);
    }
}

// Runs every check of View even though only the count is returned.
int64_t AccessorCount(CGltfDocument& document, int accessor, const std::string& what) { return View(document, accessor, what).m_count; }

void ReadFloats(CGltfDocument& document, int accessor, int components, const std::string& what, std::vector<float>& out) {
    out.clear();
    AppendFloats(document, accessor, components, what, out);
}

void AppendFloats(CGltfDocument& document, int accessor, int components, const std::string& what, std::vector<float>& out) {
    CAccessorReader reader(document, accessor, what);
    reader.RequireComponents(components);
    ReadAsFloats(document, reader, out, components);
}

void ReadColors(CGltfDocument& document, int accessor, const std::string& what, std::vector<float>& out, int& components) {
    CAccessorReader reader(document, accessor, what);
    // Colours may be RGB or RGBA; the count found is passed back through `components`.
    if (reader.Layout().m_components != 3 && reader.Layout().m_components != 4) Stop(Name(accessor, what) + " is neither VEC3 nor VEC4");
    reader.ReadNormalized();  // colours are always normalized
    components = reader.Layout().m_components;
    out.clear();
    ReadAsFloats(document, reader, out, components);
}

void ReadWeightFloats(CGltfDocument& document, int accessor, const std::string& what, std::vector<float>& out) {
    CAccessorReader reader(document, accessor, what);
    // Weights must be VEC4 and, like colours, integer weights are read normalized.
    if (reader.Layout().m_components != 4) Stop(Name(accessor, what) + " is not VEC4");
    reader.ReadNormalized();
    out.clear();
    ReadAsFloats(document, reader, out, 4);
}

void ReadUnsigned(CGltfDocument& document, int accessor, int components, const std::string& what, std::vector<uint32_t>& out) {
    CAccessorReader reader(document, accessor, what);
    reader.RequireComponents(components);
    reader.RequireUnsigned();
    const int64_t total = reader.Count() * components;
    document.Charge(total * int64_t{sizeof(uint32_t)});
    // Unlike AppendFloats, this replaces the contents of `out`.
    out.resize(static_cast<size_t>(total));
    reader.Unsigned(0, reader.Count(), out.data());
}

}  // namespace gltf
