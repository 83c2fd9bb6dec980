// Images and materials: library_images into CTexture records (file names
// URI-decoded), library_materials (through each material's effect) into
// CMaterial records with the diffuse texture or colour of a phong or lambert
// technique of profile_COMMON. A diffuse texture gives a white base colour,
// so that the texture shows as it is.
#include "collada/ColladaRecords.h"
#include "collada/ColladaSteps.h"
#include "collada/ColladaUri.h"

namespace collada {
namespace {

const CPath IMAGES("COLLADA/library_images/image");
const CPath IMAGE_FILE("init_from");
const CPath MATERIALS("COLLADA/library_materials/material");
const CPath INSTANCE_EFFECT("instance_effect");
const CPath EFFECTS("COLLADA/library_effects/effect");
const CPath PHONG_TEXTURE("profile_COMMON/technique/phong/diffuse/texture");
const CPath LAMBERT_TEXTURE("profile_COMMON/technique/lambert/diffuse/texture");
const CPath PHONG_COLOR("profile_COMMON/technique/phong/diffuse/color");
const CPath LAMBERT_COLOR("profile_COMMON/technique/lambert/diffuse/color");
const CPath NEW_PARAMS("profile_COMMON/newparam");
const CPath SAMPLER_SOURCE("sampler2D/source");
const CPath SAMPLER_IMAGE("sampler2D/instance_image");
const CPath SURFACE_IMAGE("surface/init_from");

pugi::xml_node FirstOf(pugi::xml_node context, const CPath& preferred, const CPath& fallback) {
    pugi::xml_node found = preferred.SelectSingle(context);
    return found ? found : fallback.SelectSingle(context);
}

// The first `inner` element under a newparam of the effect whose sid is `sid`,
// in document order, as "profile_COMMON/newparam[@sid=sid]/inner" would select.
pugi::xml_node ParamElement(pugi::xml_node effect, std::string_view sid, const CPath& inner) {
    for (const pugi::xpath_node& param : NEW_PARAMS.SelectNodes(effect)) {
        std::string_view paramSid;
        if (!FindAttribute(param.node(), "sid", paramSid) || paramSid != sid) continue;
        if (pugi::xml_node element = inner.SelectSingle(param.node())) return element;
    }
    return pugi::xml_node();
}

// The image id a diffuse texture samples: texture -> sampler newparam ->
// surface newparam -> image id (COLLADA 1.4), the sampler's instance_image
// (1.5), or, as some exporters write it, the image id itself.
std::string_view DiffuseImageId(pugi::xml_node effect, std::string_view samplerSid, const CColladaIndex& index,
                                std::string& scratch) {
    if (pugi::xml_node source = ParamElement(effect, samplerSid, SAMPLER_SOURCE)) {
        std::string surfaceSid(TrimmedText(source, scratch));
        if (pugi::xml_node image = ParamElement(effect, surfaceSid, SURFACE_IMAGE)) return TrimmedText(image, scratch);
    }
    if (pugi::xml_node instance = ParamElement(effect, samplerSid, SAMPLER_IMAGE)) {
        std::string_view url;
        if (FindAttribute(instance, "url", url)) return ReferencedId(url);
    }
    if (index.m_imagesById.count(samplerSid) != 0) return samplerSid;
    return std::string_view();
}

void ReadDiffuseTexture(pugi::xml_node effect, const CColladaIndex& index, CMaterial& material) {
    pugi::xml_node texture = FirstOf(effect, PHONG_TEXTURE, LAMBERT_TEXTURE);
    if (!texture) return;
    std::string_view samplerSid = RequireAttribute(texture, "texture");
    std::string scratch;
    std::string_view imageId = DiffuseImageId(effect, samplerSid, index, scratch);
    if (imageId.empty()) return;
    AssignUtf8(material.m_textureName, imageId);
    // The shaders multiply the texel by the material colour: white shows the texture as painted.
    for (float& component : material.m_diffuse) component = 1.0f;
}

void ReadDiffuseColor(pugi::xml_node effect, CMaterial& material) {
    pugi::xml_node color = FirstOf(effect, PHONG_COLOR, LAMBERT_COLOR);
    if (!color) return;
    std::string scratch;
    float values[4];
    int read = ParseFloatsInto(ElementText(color, scratch), values, 4);
    for (int i = 0; i < read; ++i) material.m_diffuse[i] = values[i];  // missing components keep their value
}

}  // namespace

bool ImportColladaImages(CModelData& model, CColladaDocument& document, std::string& stopReason) {
    return RunStep(stopReason, [&] {
        std::string scratch;
        CColladaIndex& index = document.Index();
        const pugi::xpath_node_set images = IMAGES.SelectNodes(document.Document());
        MakeRoom(document, model.m_textures, static_cast<int64_t>(images.size()));
        for (const pugi::xpath_node& image : images) {
            std::unique_ptr<CTexture> texture = NewRecord<CTexture>(document);
            std::string_view id = RequireAttribute(image.node(), "id");
            AssignUtf8(texture->m_id, id);
            std::string_view uri = TrimmedText(RequireSingle(image.node(), IMAGE_FILE), scratch);
            AssignUtf8(texture->m_fileName, DecodeImageUri(uri));
            index.m_imagesById.emplace(id, image.node());
            model.m_textures->AppendPointer(texture.release());
        }
    });
}

bool ImportColladaMaterials(CModelData& model, CColladaDocument& document, std::string& stopReason) {
    return RunStep(stopReason, [&] {
        CColladaIndex& index = document.Index();
        // Every effect by id, in document order: a material reads all effects
        // of its id, and a later one overwrites what an earlier one set.
        std::unordered_map<std::string_view, std::vector<pugi::xml_node>> effectsById;
        for (const pugi::xpath_node& effect : EFFECTS.SelectNodes(document.Document())) {
            std::string_view id;
            if (FindAttribute(effect.node(), "id", id)) effectsById[id].push_back(effect.node());
        }
        const pugi::xpath_node_set materials = MATERIALS.SelectNodes(document.Document());
        MakeRoom(document, model.m_materials, static_cast<int64_t>(materials.size()));
        for (const pugi::xpath_node& element : materials) {
            std::unique_ptr<CMaterial> material = NewRecord<CMaterial>(document);
            std::string_view id = RequireAttribute(element.node(), "id");
            AssignUtf8(material->m_name, id);
            pugi::xml_node instanceEffect = RequireSingle(element.node(), INSTANCE_EFFECT);
            std::string_view effectId = ReferencedId(RequireAttribute(instanceEffect, "url"));
            auto effects = effectsById.find(effectId);
            if (effects != effectsById.end()) {
                for (pugi::xml_node effect : effects->second) {
                    ReadDiffuseTexture(effect, index, *material);
                    ReadDiffuseColor(effect, *material);
                }
            }
            index.m_materialsById.emplace(id, static_cast<size_t>(model.m_materials->m_count));
            model.m_materials->AppendPointer(material.release());
        }
    });
}

}  // namespace collada
