// Animations: the channels of library_animations become clips of pose
// matrices, one track per animated node (joint or plain node):
//
// - clips: one per <animation_clip> of library_animation_clips (named by its
//   id, else its name; its key times counted from its start), holding the
//   animations it instances; without clips, one clip "ColladaAnim_001" with
//   every animation of the document;
// - a node whose only channel is a whole matrix (16 numbers per key) takes
//   the keys as written: one pose per key;
// - otherwise the node's channels (translate, rotate, scale, matrix, whole or
//   one member: ".X", ".ANGLE", "(3)(0)") are sampled at the union of their
//   key times, linearly between keys and held beyond the ends, applied to
//   the node's own transform elements by sid, and composed into one pose
//   matrix per key.
//
// A track points at the palette bone of its node (the node step put every
// animated node into the palette), or at none.
#include "collada/ColladaRecords.h"
#include "collada/ColladaSteps.h"
#include "collada/ColladaTransforms.h"

#include <algorithm>
#include <map>
#include <vector>

namespace collada {
namespace {

const CPath ALL_ANIMATIONS("COLLADA/library_animations//animation");
const CPath CLIPS("COLLADA/library_animation_clips/animation_clip");
const CPath CLIP_ANIMATIONS("instance_animation");
const CPath FLOAT_ARRAY("float_array");
const CPath NAME_ARRAY("Name_array");
const CPath INPUT_INPUT("input[@semantic='INPUT']");
const CPath OUTPUT_INPUT("input[@semantic='OUTPUT']");

constexpr char16_t DEFAULT_CLIP_ID[] = u"ColladaAnim_001";

// One channel: its node, what it animates, and its keys.
struct CChannel {
    std::string_view m_nodeId;
    std::string_view m_sid;     // the transform element's sid
    std::string_view m_member;  // "" for the whole element, else "X", "ANGLE", "(3)(0)", ...
    std::vector<float> m_times;
    std::vector<float> m_values;  // m_stride numbers per key
    int64_t m_stride = 0;         // the OUTPUT accessor's stride, else numbers per key time
    bool m_strideGiven = false;
};

// The numbers of the source an input names, among the sources of one animation element.
const pugi::xml_node FindSource(pugi::xml_node animation, pugi::xml_node input) {
    std::string_view id = ReferencedId(RequireAttribute(input, "source"));
    for (pugi::xml_node source : animation.children("source")) {
        std::string_view sourceId;
        if (FindAttribute(source, "id", sourceId) && sourceId == id) return source;
    }
    return pugi::xml_node();
}

const CPath ACCESSOR("technique_common/accessor");

bool ReadNumbers(CColladaDocument& document, pugi::xml_node source, std::vector<float>& out) {
    if (!source) return false;
    pugi::xml_node floatArray = FLOAT_ARRAY.SelectSingle(source);
    if (pugi::xml_node names = NAME_ARRAY.SelectSingle(source)) RequireAttribute(names, "count");
    if (!floatArray) return true;
    document.ReadFloatList(floatArray, RequireIntAttribute(floatArray, "count"), out);
    return true;
}

pugi::xml_node SamplerInput(pugi::xml_node animation, std::string_view samplerId, const CPath& input) {
    for (pugi::xml_node sampler : animation.children("sampler")) {
        std::string_view id;
        if (!FindAttribute(sampler, "id", id) || id != samplerId) continue;
        if (pugi::xml_node found = input.SelectSingle(sampler)) return found;
    }
    return pugi::xml_node();
}

// The channels of one animation element (not of the elements inside it).
void ReadChannels(CColladaDocument& document, pugi::xml_node animation, std::vector<CChannel>& out) {
    for (pugi::xml_node element : animation.children("channel")) {
        std::string_view target = RequireAttribute(element, "target");
        std::string_view samplerId = ReferencedId(RequireAttribute(element, "source"));
        pugi::xml_node input = SamplerInput(animation, samplerId, INPUT_INPUT);
        pugi::xml_node output = SamplerInput(animation, samplerId, OUTPUT_INPUT);
        CChannel channel;
        if (!input || !ReadNumbers(document, FindSource(animation, input), channel.m_times)) continue;
        if (!output || !ReadNumbers(document, FindSource(animation, output), channel.m_values)) continue;
        size_t slash = std::min(target.find('/'), target.size());
        channel.m_nodeId = target.substr(0, slash);
        std::string_view rest = target.substr(std::min(slash + 1, target.size()));
        size_t member = std::min(rest.find_first_of(".("), rest.size());
        channel.m_sid = rest.substr(0, member);
        channel.m_member = rest.substr(member);
        if (!channel.m_member.empty() && channel.m_member[0] == '.') channel.m_member.remove_prefix(1);
        std::string_view strideText;
        pugi::xml_node accessor = ACCESSOR.SelectSingle(FindSource(animation, output));
        channel.m_strideGiven = accessor && FindAttribute(accessor, "stride", strideText);
        if (channel.m_strideGiven) channel.m_stride = std::clamp<int64_t>(ParseIntText(strideText), 0, 16);
        else if (!channel.m_times.empty()) channel.m_stride = static_cast<int64_t>(channel.m_values.size() / channel.m_times.size());
        out.push_back(std::move(channel));
    }
}

// The channels of an animation element and of every animation inside it, in document order.
void ReadChannelsBelow(CColladaDocument& document, pugi::xml_node animation, std::vector<CChannel>& out) {
    std::vector<pugi::xml_node> pending{animation};
    while (!pending.empty()) {
        pugi::xml_node next = pending.back();
        pending.pop_back();
        ReadChannels(document, next, out);
        std::vector<pugi::xml_node> inner;
        for (pugi::xml_node child : next.children("animation")) inner.push_back(child);
        pending.insert(pending.end(), inner.rbegin(), inner.rend());
    }
}

int ElementSize(CTransformKind kind) {
    return kind == CTransformKind::Matrix ? 16 : kind == CTransformKind::Rotate ? 4 : 3;
}

// The position within a transform element that a member selector names; -1
// for the whole element or a selector this element does not have.
int MemberIndex(const CTransformElement& element, std::string_view member) {
    if (member.empty()) return -1;
    if (member == "X") return 0;
    if (member == "Y") return 1;
    if (member == "Z") return 2;
    if (member == "ANGLE") return 3;
    if (member[0] == '(') {
        int first = ParseIntText(member.substr(1));
        size_t second = member.find('(', 1);
        int index = second == std::string_view::npos ? first : first * 4 + ParseIntText(member.substr(second + 1));
        return index >= 0 && index < ElementSize(element.m_kind) ? index : -2;
    }
    return -2;
}

// The channel's value(s) at time t: linear between keys, held beyond the ends.
void Sample(const CChannel& channel, float t, float* out) {
    const std::vector<float>& times = channel.m_times;
    const int64_t keys = std::min<int64_t>(static_cast<int64_t>(times.size()),
                                           static_cast<int64_t>(channel.m_values.size()) / std::max<int64_t>(channel.m_stride, 1));
    if (keys == 0) return;
    auto after = std::lower_bound(times.begin(), times.begin() + keys, t);
    int64_t k = after - times.begin();
    const float* values = channel.m_values.data();
    const int64_t s = channel.m_stride;
    if (k == 0 || k >= keys) {
        const float* held = values + (k == 0 ? 0 : keys - 1) * s;
        std::copy_n(held, s, out);
        return;
    }
    float span = times[k] - times[k - 1];
    float f = span > 0.0f ? (t - times[k - 1]) / span : 1.0f;
    for (int64_t i = 0; i < s; ++i) out[i] = values[(k - 1) * s + i] + (values[k * s + i] - values[(k - 1) * s + i]) * f;
}

class CClipBuilder {
public:
    CClipBuilder(CModelData& model, CColladaDocument& document) : m_model(model), m_document(document) {}

    std::unique_ptr<CAnimation> Build(std::u16string_view id, const std::vector<CChannel>& channels, float start) {
        std::unique_ptr<CAnimation> clip = NewRecord<CAnimation>(m_document);
        clip->m_id.Assign(id);
        // Channels by node, nodes in the order of their first channel.
        std::vector<std::string_view> order;
        std::map<std::string_view, std::vector<const CChannel*>> byNode;
        for (const CChannel& channel : channels) {
            auto& list = byNode[channel.m_nodeId];
            if (list.empty()) order.push_back(channel.m_nodeId);
            list.push_back(&channel);
        }
        for (std::string_view node : order)
            if (std::unique_ptr<CAnimationTrack> track = BuildTrack(node, byNode[node], start)) clip->m_tracks->AppendPointer(track.release());
        return clip;
    }

private:
    void Append(CArray* out, const float* values, int64_t records) {
        m_document.Charge(records * out->m_recordSize);
        out->AppendRange(values, records);
    }

    std::unique_ptr<CAnimationTrack> NewTrack(std::string_view node) {
        std::unique_ptr<CAnimationTrack> track = NewRecord<CAnimationTrack>(m_document);
        AssignUtf8(track->m_target, node);
        auto bone = m_document.Index().m_paletteById.find(track->m_target.View());
        track->m_bone = bone == m_document.Index().m_paletteById.end() ? nullptr : bone->second;
        return track;
    }

    std::unique_ptr<CAnimationTrack> BuildTrack(std::string_view node, const std::vector<const CChannel*>& channels, float start) {
        const CChannel& first = *channels.front();
        // A lone whole-matrix channel (16 numbers per key, or without an
        // accessor at least one matrix): its keys as written.
        const bool wholeMatrix = first.m_member.empty() &&
                                 (first.m_strideGiven ? first.m_stride == 16 : first.m_values.size() >= 16);
        if (channels.size() == 1 && wholeMatrix) {
            std::unique_ptr<CAnimationTrack> track = NewTrack(node);
            std::vector<float> times = first.m_times;
            for (float& time : times) time -= start;
            Append(track->m_keyTimes, times.data(), static_cast<int64_t>(times.size()));
            // Whole matrices only: an incomplete last one is dropped.
            Append(track->m_poseMatrices, first.m_values.data(), static_cast<int64_t>(first.m_values.size() / 16));
            return track;
        }
        return ComposeTrack(node, channels, start);
    }

    std::unique_ptr<CAnimationTrack> ComposeTrack(std::string_view node, const std::vector<const CChannel*>& channels, float start) {
        auto element = m_document.Index().m_nodesById.find(node);
        if (element == m_document.Index().m_nodesById.end()) return nullptr;
        const std::vector<CTransformElement> rest = ReadTransforms(m_document, element->second);
        std::vector<float> times;
        for (const CChannel* channel : channels) times.insert(times.end(), channel->m_times.begin(), channel->m_times.end());
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
        if (times.empty()) return nullptr;
        m_document.Charge(static_cast<int64_t>(times.size()) * 17 * int64_t{sizeof(float)});
        std::unique_ptr<CAnimationTrack> track = NewTrack(node);
        for (float time : times) {
            std::vector<CTransformElement> posed = rest;
            for (const CChannel* channel : channels) Apply(*channel, time, posed);
            float pose[16];
            ToFileOrder(ComposeTransforms(posed), pose);
            Append(track->m_poseMatrices, pose, 1);
            float shifted = time - start;
            Append(track->m_keyTimes, &shifted, 1);
        }
        return track;
    }

    void Apply(const CChannel& channel, float time, std::vector<CTransformElement>& elements) {
        for (CTransformElement& element : elements) {
            if (element.m_sid != channel.m_sid) continue;
            int member = MemberIndex(element, channel.m_member);
            // One number per key for a member, the element's whole size for the element.
            if (member == -2 || channel.m_stride != (member >= 0 ? 1 : ElementSize(element.m_kind))) return;
            float value[16];
            Sample(channel, time, value);
            if (member >= 0) element.m_values[member] = value[0];
            else std::copy_n(value, channel.m_stride, element.m_values);
            return;
        }
        // A whole matrix for a transform the node does not list (a node
        // without transform elements): the matrix is the node's transform.
        if (channel.m_member.empty() && channel.m_stride == 16) {
            CTransformElement matrix{CTransformKind::Matrix, channel.m_sid, {}};
            Sample(channel, time, matrix.m_values);
            elements.assign(1, matrix);
            return;
        }
        m_document.Notice("an animation channel names a transform its node does not have");
    }

    CModelData& m_model;
    CColladaDocument& m_document;
};

}  // namespace

bool ImportColladaAnimations(CModelData& model, CColladaDocument& document, std::string& stopReason) {
    return RunStep(stopReason, [&] {
        CClipBuilder builder(model, document);
        pugi::xpath_node_set clips = CLIPS.SelectNodes(document.Document());
        if (clips.empty()) {
            std::vector<CChannel> channels;
            for (pugi::xml_node top : document.Document().child("COLLADA").child("library_animations").children("animation"))
                ReadChannelsBelow(document, top, channels);
            model.m_animations->AppendPointer(builder.Build(DEFAULT_CLIP_ID, channels, 0.0f).release());
            return;
        }
        CIdMap<pugi::xml_node> animationsById;
        for (const pugi::xpath_node& animation : ALL_ANIMATIONS.SelectNodes(document.Document())) {
            std::string_view id;
            if (FindAttribute(animation.node(), "id", id)) animationsById.emplace(id, animation.node());
        }
        for (const pugi::xpath_node& element : clips) {
            pugi::xml_node clip = element.node();
            std::vector<CChannel> channels;
            for (const pugi::xpath_node& instance : CLIP_ANIMATIONS.SelectNodes(clip)) {
                std::string_view url;
                if (!FindAttribute(instance.node(), "url", url)) continue;
                auto found = animationsById.find(ReferencedId(url));
                if (found != animationsById.end()) ReadChannelsBelow(document, found->second, channels);
            }
            std::string_view name;
            if (!FindAttribute(clip, "id", name)) FindAttribute(clip, "name", name);
            std::string_view startText;
            float start = 0.0f;
            if (FindAttribute(clip, "start", startText)) ParseFloatsInto(startText, &start, 1);
            CText id;
            AssignUtf8(id, name);
            model.m_animations->AppendPointer(builder.Build(id.View(), channels, start).release());
        }
    });
}

}  // namespace collada
