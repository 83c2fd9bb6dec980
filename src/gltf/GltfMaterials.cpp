// Images and materials: each glTF material becomes a CMaterial whose colour
// is the base colour factor and whose texture is the base colour texture's
// image (a CTexture made once per image). The engine multiplies the texel by
// the material colour, as glTF multiplies the texture by the factor.
//
// alphaMode MASK draws as the engine's cut-outs (texels below half alpha are
// left out); another alphaCutoff and BLEND are drawn that way too, with a
// notice. What the engine cannot show (metal/roughness, normal, occlusion and
// emissive maps, material extensions) is left out with one notice per kind.
#include "gltf/GltfSteps.h"

#include <cmath>
#include <unordered_set>

namespace gltf {
namespace {

constexpr float MISSING_COLOR_GREY = 0.6f;  // as a material the model lacks

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A relative URI as a file name: %XX escapes decoded.
std::string DecodeUri(std::string_view uri) {
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 && HexValue(uri[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2])));
            i += 2;
        } else {
            out.push_back(uri[i]);
        }
    }
    return out;
}

std::string Extension(const std::string& mimeType) { return mimeType == "image/jpeg" ? ".jpg" : ".png"; }

// The encoded bytes of an image kept in a buffer view, the view checked against its buffer.
std::vector<unsigned char> BufferViewBytes(CGltfDocument& document, int image, int viewIndex) {
    const tinygltf::Model& model = document.Model();
    const std::string name = "image " + std::to_string(image);
    if (viewIndex < 0 || static_cast<size_t>(viewIndex) >= model.bufferViews.size()) Stop(name + " names a buffer view that does not exist");
    const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(viewIndex)];
    if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model.buffers.size()) Stop(name + "'s buffer view names a buffer that does not exist");
    const std::span<const unsigned char> buffer = document.BufferBytes(view.buffer);
    if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset)
        Stop("buffer view " + std::to_string(viewIndex) + " of " + name + " reaches past the end of its buffer");
    document.Charge(static_cast<int64_t>(view.byteLength));
    return std::vector<unsigned char>(buffer.begin() + static_cast<std::ptrdiff_t>(view.byteOffset),
                                      buffer.begin() + static_cast<std::ptrdiff_t>(view.byteOffset + view.byteLength));
}

class CMaterialReader {
public:
    CMaterialReader(CModelData& model, CGltfDocument& document) : m_model(model), m_document(document) {}

    void Read() {
        const tinygltf::Model& gltf = m_document.Model();
        CGltfIndex& index = m_document.Index();
        m_textureOfImage.assign(gltf.images.size(), -1);
        for (size_t i = 0; i < gltf.materials.size(); ++i) {
            const tinygltf::Material& source = gltf.materials[i];
            std::unique_ptr<CMaterial> material = NewRecord<CMaterial>(m_document);
            std::string name = UniqueName(source.name.empty() ? "material_" + std::to_string(i) : source.name, i);
            AssignUtf8(material->m_name, name);
            ReadColor(source, name, *material);
            int texCoord = ReadTexture(source, name, *material);
            NoticeLeftOut(source);
            index.m_materialNames.push_back(material->m_name);
            index.m_materialTexCoord.push_back(texCoord);
            AppendPointer(m_document, m_model.m_materials, material.release());
        }
    }

private:
    std::string UniqueName(std::string name, size_t i) {
        if (!m_names.insert(name).second) {
            name.append(1, '_').append(std::to_string(i));
            m_names.insert(name);
        }
        return name;
    }

    void ReadColor(const tinygltf::Material& source, const std::string& name, CMaterial& material) {
        const std::vector<double>& factor = source.pbrMetallicRoughness.baseColorFactor;
        bool usable = factor.size() == 4;
        for (double value : factor) usable = usable && std::isfinite(value);
        for (int c = 0; c < 3; ++c) material.m_diffuse[c] = usable ? static_cast<float>(factor[c]) : MISSING_COLOR_GREY;
        material.m_diffuse[3] = usable ? static_cast<float>(factor[3]) : 1.0f;
        if (!usable) m_document.Notice("material \"" + name + "\": the base colour factor is not four numbers; the material is grey");
    }

    // The texture-coordinate set the base colour texture reads (0 without texture).
    int ReadTexture(const tinygltf::Material& source, const std::string& name, CMaterial& material) {
        const tinygltf::TextureInfo& info = source.pbrMetallicRoughness.baseColorTexture;
        if (info.index < 0) return 0;
        const tinygltf::Model& gltf = m_document.Model();
        if (static_cast<size_t>(info.index) >= gltf.textures.size()) Stop("material \"" + name + "\" names texture " + std::to_string(info.index) + ", which does not exist");
        const int image = gltf.textures[static_cast<size_t>(info.index)].source;
        if (image < 0 || static_cast<size_t>(image) >= gltf.images.size()) {
            m_document.Notice("textures without a PNG or JPEG image (extensions' image formats) are left out");
            return 0;
        }
        material.m_textureName = TextureOfImage(image).m_id;
        if (info.texCoord != 0 && info.texCoord != 1) {
            m_document.Notice("material \"" + name + "\": texture-coordinate set " + std::to_string(info.texCoord) + " is not read; set 0 is used");
            return 0;
        }
        if (!info.extensions.empty()) m_document.Notice("texture extensions (KHR_texture_transform, ...) are left out");
        return info.texCoord;
    }

    const CTexture& TextureOfImage(int image) {
        int& position = m_textureOfImage[static_cast<size_t>(image)];
        if (position >= 0) return *m_model.m_textures->PointerAt<CTexture>(position);
        const tinygltf::Image& source = m_document.Model().images[static_cast<size_t>(image)];
        std::unique_ptr<CTexture> texture = NewRecord<CTexture>(m_document);
        AssignUtf8(texture->m_id, "image_" + std::to_string(image));
        if (!source.uri.empty()) {
            AssignUtf8(texture->m_fileName, DecodeUri(source.uri));  // read by the renderer from the model's folder
        } else {
            // Held by the file: the bytes go with the record, under a name a converter can write them as.
            std::string modelId;
            for (char16_t c : m_model.m_modelId.View()) modelId.push_back(c < 0x80 ? static_cast<char>(c) : '_');
            AssignUtf8(texture->m_fileName, modelId + "_image" + std::to_string(image) + Extension(source.mimeType));
            texture->m_imageBytes = source.bufferView >= 0 ? BufferViewBytes(m_document, image, source.bufferView) : m_document.ImageBytes(image);
            m_document.Charge(static_cast<int64_t>(texture->m_imageBytes.size()));
        }
        position = static_cast<int>(m_model.m_textures->m_count);
        const CTexture& record = *texture;
        AppendPointer(m_document, m_model.m_textures, texture.release());
        return record;
    }

    void NoticeLeftOut(const tinygltf::Material& source) {
        if (source.alphaMode == "MASK" && std::fabs(source.alphaCutoff - 0.5) > 1e-6)
            m_document.Notice("alphaCutoff other than 0.5 is drawn at 0.5 (the engine's cut-out rule)");
        if (source.alphaMode == "BLEND") m_document.Notice("alphaMode BLEND is drawn as cut-outs at half alpha (the engine does not blend)");
        if (source.pbrMetallicRoughness.metallicRoughnessTexture.index >= 0)
            m_document.Notice("metallic-roughness textures are left out");
        if (source.normalTexture.index >= 0) m_document.Notice("normal maps are left out");
        if (source.occlusionTexture.index >= 0) m_document.Notice("occlusion maps are left out");
        bool emissive = source.emissiveTexture.index >= 0;
        for (double value : source.emissiveFactor) emissive = emissive || value != 0.0;
        if (emissive) m_document.Notice("emissive colours and maps are left out");
        for (const auto& [name, value] : source.extensions) m_document.Notice("material extension " + name + " is left out");
    }

    CModelData& m_model;
    CGltfDocument& m_document;
    std::unordered_set<std::string> m_names;
    std::vector<int> m_textureOfImage;
};

}  // namespace

void ImportGltfMaterials(CModelData& model, CGltfDocument& document) {
    for (const std::string& name : document.Model().extensionsRequired)
        document.Notice("the document requires extension " + name + ", which is not read; the model may look wrong");
    CMaterialReader(model, document).Read();
}

}  // namespace gltf
