// Images and materials: library_images into CTexture records, library_materials
// (through each material's effect) into CMaterial records with the diffuse
// texture or colour of a phong or lambert technique of profile_COMMON.
#include "collada/ColladaRecords.h"
#include "collada/ColladaSteps.h"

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

// texture -> sampler newparam -> surface newparam -> the image id.
void ReadDiffuseTexture(pugi::xml_node effect, CMaterial& material) {
    pugi::xml_node texture = FirstOf(effect, PHONG_TEXTURE, LAMBERT_TEXTURE);
    if (!texture) return;
    std::string_view samplerSid = RequireAttribute(texture, "texture");
    pugi::xml_node source = ParamElement(effect, samplerSid, SAMPLER_SOURCE);
    if (!source) return;
    std::string scratch;
    std::string surfaceSid(TrimmedText(source, scratch));
    pugi::xml_node image = ParamElement(effect, surfaceSid, SURFACE_IMAGE);
    if (image) AssignUtf8(material.m_textureName, TrimmedText(image, scratch));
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
        for (const pugi::xpath_node& image : IMAGES.SelectNodes(document.Document())) {
            std::unique_ptr<CTexture> texture = NewRecord<CTexture>(document);
            AssignUtf8(texture->m_id, RequireAttribute(image.node(), "id"));
            AssignUtf8(texture->m_fileName, TrimmedText(RequireSingle(image.node(), IMAGE_FILE), scratch));
            model.m_textures->AppendPointer(texture.release());
        }
    });
}

bool ImportColladaMaterials(CModelData& model, CColladaDocument& document, std::string& stopReason) {
    return RunStep(stopReason, [&] {
        pugi::xpath_node_set effects = EFFECTS.SelectNodes(document.Document());
        for (const pugi::xpath_node& element : MATERIALS.SelectNodes(document.Document())) {
            std::unique_ptr<CMaterial> material = NewRecord<CMaterial>(document);
            AssignUtf8(material->m_name, RequireAttribute(element.node(), "id"));
            pugi::xml_node instanceEffect = RequireSingle(element.node(), INSTANCE_EFFECT);
            std::string_view effectId = ReferencedId(RequireAttribute(instanceEffect, "url"));
            // Every effect with that id, in order; a later one overwrites what an earlier one set.
            for (const pugi::xpath_node& effect : effects) {
                std::string_view id;
                if (!FindAttribute(effect.node(), "id", id) || id != effectId) continue;
                ReadDiffuseTexture(effect.node(), *material);
                ReadDiffuseColor(effect.node(), *material);
            }
            model.m_materials->AppendPointer(material.release());
        }
    });
}

}  // namespace collada
