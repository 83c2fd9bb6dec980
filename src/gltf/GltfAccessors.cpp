#include "gltf/GltfAccessors.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace gltf {
namespace {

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
    const std::vector<unsigned char>& buffer = model.buffers[static_cast<size_t>(bufferView.buffer)].data;
    if (bufferView.byteOffset > buffer.size() || bufferView.byteLength > buffer.size() - bufferView.byteOffset)
        Stop("buffer view " + std::to_string(accessor.bufferView) + " reaches past the end of its buffer");
    view.m_stride = bufferView.byteStride == 0 ? elementSize : bufferView.byteStride;
    if (view.m_stride < elementSize || view.m_stride > 252 + elementSize)
        Stop("buffer view " + std::to_string(accessor.bufferView) + " has a byte stride of " + std::to_string(bufferView.byteStride) +
             ", which does not fit " + Name(index, what));
    if (view.m_count > 0) {
        const uint64_t span = uint64_t(accessor.byteOffset) + uint64_t(view.m_stride) * uint64_t(view.m_count - 1) + elementSize;
        if (accessor.byteOffset > bufferView.byteLength || span > bufferView.byteLength)
            Stop(Name(index, what) + " reaches past the end of its buffer view");
    }
    view.m_base = buffer.data() + bufferView.byteOffset + accessor.byteOffset;
    return view;
}

template <class T> T Load(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Component c of element i as a float.
float FloatAt(const CAccessorView& view, int64_t i, int c) {
    if (view.m_base == nullptr) return 0.0f;
    const unsigned char* p = view.m_base + size_t(i) * view.m_stride + size_t(c) * size_t(view.m_componentSize);
    switch (view.m_componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return Load<float>(p);
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            float v = static_cast<float>(Load<int8_t>(p));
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
        default: {
            double v = static_cast<double>(Load<uint32_t>(p));
            return static_cast<float>(view.m_normalized ? v / 4294967295.0 : v);
        }
    }
}

// Appends the elements to `out`.
void ReadAsFloats(CGltfDocument& document, const CAccessorView& view, int index, const std::string& what, std::vector<float>& out) {
    const int64_t total = view.m_count * view.m_components;
    document.Charge(total * int64_t{sizeof(float)});
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(total));
    float* target = out.data() + start;
    if (view.m_componentType == TINYGLTF_COMPONENT_TYPE_FLOAT && view.m_base != nullptr) {
        // The common case: rows of floats, copied a row at a time.
        const size_t rowBytes = size_t(view.m_components) * sizeof(float);
        if (view.m_stride == rowBytes) std::memcpy(target, view.m_base, rowBytes * size_t(view.m_count));
        else
            for (int64_t i = 0; i < view.m_count; ++i) std::memcpy(target + i * view.m_components, view.m_base + size_t(i) * view.m_stride, rowBytes);
        for (int64_t i = 0; i < total; ++i)
            if (!std::isfinite(target[i])) Stop(Name(index, what) + " holds a value that is not a finite number");
        return;
    }
    for (int64_t i = 0; i < view.m_count; ++i)
        for (int c = 0; c < view.m_components; ++c) *target++ = FloatAt(view, i, c);
}

}  // namespace

int64_t AccessorCount(CGltfDocument& document, int accessor, const std::string& what) { return View(document, accessor, what).m_count; }

void ReadFloats(CGltfDocument& document, int accessor, int components, const std::string& what, std::vector<float>& out) {
    out.clear();
    AppendFloats(document, accessor, components, what, out);
}

void AppendFloats(CGltfDocument& document, int accessor, int components, const std::string& what, std::vector<float>& out) {
    CAccessorView view = View(document, accessor, what);
    if (view.m_components != components)
        Stop(Name(accessor, what) + " has " + std::to_string(view.m_components) + " components per element, not " + std::to_string(components));
    ReadAsFloats(document, view, accessor, what, out);
}

void ReadColors(CGltfDocument& document, int accessor, const std::string& what, std::vector<float>& out, int& components) {
    CAccessorView view = View(document, accessor, what);
    if (view.m_components != 3 && view.m_components != 4) Stop(Name(accessor, what) + " is neither VEC3 nor VEC4");
    if (view.m_componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) view.m_normalized = true;  // colours are always normalized
    components = view.m_components;
    out.clear();
    ReadAsFloats(document, view, accessor, what, out);
}

void ReadWeightFloats(CGltfDocument& document, int accessor, const std::string& what, std::vector<float>& out) {
    CAccessorView view = View(document, accessor, what);
    if (view.m_components != 4) Stop(Name(accessor, what) + " is not VEC4");
    if (view.m_componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) view.m_normalized = true;
    out.clear();
    ReadAsFloats(document, view, accessor, what, out);
}

void ReadUnsigned(CGltfDocument& document, int accessor, int components, const std::string& what, std::vector<uint32_t>& out) {
    CAccessorView view = View(document, accessor, what);
    if (view.m_components != components)
        Stop(Name(accessor, what) + " has " + std::to_string(view.m_components) + " components per element, not " + std::to_string(components));
    if (view.m_componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && view.m_componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        view.m_componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        Stop(Name(accessor, what) + " is not of an unsigned integer type");
    const int64_t total = view.m_count * components;
    document.Charge(total * int64_t{sizeof(uint32_t)});
    out.resize(static_cast<size_t>(total));
    if (view.m_base != nullptr && view.m_componentSize == 4 && view.m_stride == size_t(4 * components)) {
        std::memcpy(out.data(), view.m_base, size_t(total) * 4);  // 32-bit indices as they are
        return;
    }
    for (int64_t i = 0; i < view.m_count; ++i)
        for (int c = 0; c < components; ++c) {
            uint32_t value = 0;
            if (view.m_base != nullptr) {
                const unsigned char* p = view.m_base + size_t(i) * view.m_stride + size_t(c) * size_t(view.m_componentSize);
                value = view.m_componentSize == 1 ? Load<uint8_t>(p) : view.m_componentSize == 2 ? Load<uint16_t>(p) : Load<uint32_t>(p);
            }
            out[size_t(i * components + c)] = value;
        }
}

}  // namespace gltf
