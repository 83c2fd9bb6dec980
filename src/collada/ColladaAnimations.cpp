// Animations: the baked matrix animations of library_animations become one
// clip, "ColladaAnim_001", with a track per animation element: the key times
// of its sampler's INPUT, a pose matrix per 16 numbers of its OUTPUT, and the
// bone whose id the channel targets.
#include "collada/ColladaRecords.h"
#include "collada/ColladaSteps.h"

#include <algorithm>
#include <vector>

namespace collada {
namespace {

const CPath NESTED_ANIMATIONS("COLLADA/library_animations/animation/animation");
const CPath FLAT_ANIMATIONS("COLLADA/library_animations/animation");
const CPath SOURCES("source");
const CPath FLOAT_ARRAY("float_array");
const CPath NAME_ARRAY("Name_array");
const CPath CHANNEL("channel");
const CPath SAMPLERS("sampler");
const CPath INPUT_INPUT("input[@semantic='INPUT']");
const CPath OUTPUT_INPUT("input[@semantic='OUTPUT']");

constexpr char16_t CLIP_ID[] = u"ColladaAnim_001";

struct CAnimationSources {
    std::vector<std::string_view> m_ids;
    std::vector<std::vector<float>> m_floatLists;

    // The float list of the source an input names, or null.
    const std::vector<float>* Named(pugi::xml_node input) const {
        std::string_view id = ReferencedId(RequireAttribute(input, "source"));
        auto found = std::find(m_ids.begin(), m_ids.end(), id);
        return found == m_ids.end() ? nullptr : &m_floatLists[static_cast<size_t>(found - m_ids.begin())];
    }
};

CAnimationSources ReadSources(pugi::xml_node animation) {
    CAnimationSources sources;
    std::string scratch;
    for (const pugi::xpath_node& node : SOURCES.SelectNodes(animation)) {
        pugi::xml_node source = node.node();
        sources.m_ids.push_back(RequireAttribute(source, "id"));
        std::vector<float>& values = sources.m_floatLists.emplace_back();
        if (pugi::xml_node floatArray = FLOAT_ARRAY.SelectSingle(source))
            ParseFloatList(ElementText(floatArray, scratch), RequireIntAttribute(floatArray, "count"), values);
        // Name lists (interpolations) play no part; only their count is required.
        if (pugi::xml_node names = NAME_ARRAY.SelectSingle(source)) RequireAttribute(names, "count");
    }
    return sources;
}

// The first input of the given semantic under a sampler of this animation
// whose id is `samplerId`, in document order.
pugi::xml_node SamplerInput(pugi::xml_node animation, std::string_view samplerId, const CPath& input) {
    for (const pugi::xpath_node& sampler : SAMPLERS.SelectNodes(animation)) {
        std::string_view id;
        if (!FindAttribute(sampler.node(), "id", id) || id != samplerId) continue;
        if (pugi::xml_node found = input.SelectSingle(sampler.node())) return found;
    }
    return pugi::xml_node();
}

void AppendFloats(CColladaDocument& document, CArray* out, const float* values, int64_t records) {
    document.Charge(records * out->m_recordSize);
    out->AppendRange(values, records);
}

// The track of one animation element, or null when it has none.
std::unique_ptr<CAnimationTrack> ReadTrack(const CModelData& model, CColladaDocument& document,
                                           pugi::xml_node animation) {
    CAnimationSources sources = ReadSources(animation);
    pugi::xml_node channel = CHANNEL.SelectSingle(animation);
    if (!channel) return nullptr;
    std::string_view target = RequireAttribute(channel, "target");
    std::string_view samplerId = ReferencedId(RequireAttribute(channel, "source"));
    pugi::xml_node input = SamplerInput(animation, samplerId, INPUT_INPUT);
    pugi::xml_node output = SamplerInput(animation, samplerId, OUTPUT_INPUT);

    std::unique_ptr<CAnimationTrack> track = NewRecord<CAnimationTrack>(document);
    const std::vector<float>* times = input ? sources.Named(input) : nullptr;
    if (times == nullptr) return nullptr;
    AppendFloats(document, track->m_keyTimes, times->data(), static_cast<int64_t>(times->size()));
    const std::vector<float>* matrices = output ? sources.Named(output) : nullptr;
    if (matrices == nullptr) return nullptr;
    // Whole matrices only: an incomplete last one is dropped.
    AppendFloats(document, track->m_poseMatrices, matrices->data(), static_cast<int64_t>(matrices->size() / 16));

    AssignUtf8(track->m_target, target.substr(0, std::min(target.find('/'), target.size())));
    track->m_bone = model.FindBoneById(track->m_target.View());
    return track;
}

}  // namespace

bool ImportColladaAnimations(CModelData& model, CColladaDocument& document, std::string& stopReason) {
    return RunStep(stopReason, [&] {
        // Animations grouped one level deep (a clip holding one animation per
        // bone) are read at the inner level, a flat library at the top; never both.
        pugi::xpath_node_set animations = NESTED_ANIMATIONS.SelectNodes(document.Document());
        if (animations.empty()) animations = FLAT_ANIMATIONS.SelectNodes(document.Document());
        std::unique_ptr<CAnimation> clip = NewRecord<CAnimation>(document);
        clip->m_id.Assign(CLIP_ID);
        for (const pugi::xpath_node& animation : animations) {
            if (std::unique_ptr<CAnimationTrack> track = ReadTrack(model, document, animation.node()))
                clip->m_tracks->AppendPointer(track.release());
        }
        model.m_animations->AppendPointer(clip.release());
    });
}

}  // namespace collada
