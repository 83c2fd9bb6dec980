// Images and materials: library_images into CTexture records (file names
// URI-decoded), library_materials (through each material's effect) into
// CMaterial records with the diffuse texture or colour of a phong, blinn or
// lambert technique of profile_COMMON, or the emission of a constant one
// (which has no diffuse). A texture gives a white base colour, so that the
// texture shows as it is.
//
// A material colour is always opaque: the diffuse colour's alpha is not the
// material's opacity in COLLADA (<transparent> and <transparency> are), and
// exporters write 0 there for opaque materials. A material whose effect gives
// no usable colour or texture is the grey of a missing material, never black;
// a colour that is not a list of numbers ("0,8 0,8 0,8 1" from a localized
// exporter) is not used, with a notice.
#include "collada/ColladaNumberLists.h"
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
// Where an effect keeps its base colour, in the order of preference when it
// holds several techniques: each shading model's texture, then its colour.
struct CColorSource {
    CPath m_texture;
    CPath m_color;
};
const CColorSource COLOR_SOURCES[] = {
    {CPath("profile_COMMON/technique/phong/diffuse/texture"), CPath("profile_COMMON/technique/phong/diffuse/color")},
    {CPath("profile_COMMON/technique/blinn/diffuse/texture"), CPath("profile_COMMON/technique/blinn/diffuse/color")},
    {CPath("profile_COMMON/technique/lambert/diffuse/texture"), CPath("profile_COMMON/technique/lambert/diffuse/color")},
    {CPath("profile_COMMON/technique/constant/emission/texture"), CPath("profile_COMMON/technique/constant/emission/color")},
};
constexpr float MISSING_COLOR_GREY = 0.6f;  // as a material the document lacks
const CPath NEW_PARAMS("profile_COMMON/newparam");
const CPath SAMPLER_SOURCE("sampler2D/source");
const CPath SAMPLER_IMAGE("sampler2D/instance_image");
const CPath SURFACE_IMAGE("surface/init_from");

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

// The first shading model of the effect that has a colour or texture element.
const CColorSource* ColorSourceOf(pugi::xml_node effect) {
    for (const CColorSource& source : COLOR_SOURCES)
        if (source.m_texture.SelectSingle(effect) || source.m_color.SelectSingle(effect)) return &source;
    return nullptr;
}

bool ReadTexture(pugi::xml_node effect, const CColorSource& source, const CColladaIndex& index, CMaterial& material) {
    pugi::xml_node texture = source.m_texture.SelectSingle(effect);
    if (!texture) return false;
    std::string_view samplerSid = RequireAttribute(texture, "texture");
    std::string scratch;
    std::string_view imageId = DiffuseImageId(effect, samplerSid, index, scratch);
    if (imageId.empty()) return false;
    AssignUtf8(material.m_textureName, imageId);
    // The shaders multiply the texel by the material colour: white shows the texture as painted.
    for (float& component : material.m_diffuse) component = 1.0f;
    return true;
}

bool ReadColor(pugi::xml_node effect, const CColorSource& source, std::string_view materialId, CColladaDocument& document,
               CMaterial& material) {
    pugi::xml_node color = source.m_color.SelectSingle(effect);
    if (!color) return false;
    std::string scratch;
    std::string_view text = ElementText(color, scratch);
    float values[4] = {0, 0, 0, 1};
    int read = 0;
    if (!ParseExactFloats(text, values, 4, read) || read < 3) {
        document.Notice("material \"" + std::string(materialId) + "\": the colour \"" + std::string(TrimmedText(color, scratch)) +
                        "\" is not a list of three or four numbers; the material is grey");
        return false;
    }
    std::copy_n(values, 3, material.m_diffuse);
    return true;
}

void ReadEffect(pugi::xml_node effect, std::string_view materialId, CColladaDocument& document, CMaterial& material) {
    const CColorSource* source = ColorSourceOf(effect);
    if (source == nullptr) return;
    if (!ReadTexture(effect, *source, document.Index(), material)) ReadColor(effect, *source, materialId, document, material);
    if (source == &COLOR_SOURCES[std::size(COLOR_SOURCES) - 1]) std::copy_n(material.m_diffuse, 4, material.m_emission);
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
            // No usable colour leaves the grey (and the opaque alpha) in place.
            for (int i = 0; i < 3; ++i) material->m_diffuse[i] = MISSING_COLOR_GREY;
            material->m_diffuse[3] = 1.0f;
            auto effects = effectsById.find(effectId);
            if (effects != effectsById.end())
                for (pugi::xml_node effect : effects->second) ReadEffect(effect, id, document, *material);
            index.m_materialsById.emplace(id, static_cast<size_t>(model.m_materials->m_count));
            model.m_materials->AppendPointer(material.release());
        }
    });
}

}  // namespace collada
