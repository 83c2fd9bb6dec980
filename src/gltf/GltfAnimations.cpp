// Animations: each glTF animation becomes a clip of the same name (else
// "animation_N") with one track per node it moves. The engine blends pose
// matrices linearly between keys, so the channels are sampled onto the
// engine's clock (50 keys a second) from 0 to the animation's end, and at
// every key time of the animation's channels too (so a pose the file gives
// is met exactly, wherever it falls between two ticks): translation, rotation and scale each by its sampler's
// interpolation (LINEAR with rotations along the shortest arc, STEP,
// CUBICSPLINE), held before the first key and after the last, and composed
// with the node's untouched parts into one pose matrix per key.
#include "gltf/GltfAccessors.h"
#include "gltf/GltfSteps.h"
#include "core/TwoCores.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_set>

namespace gltf {
namespace {

constexpr float KEYS_PER_SECOND = 50.0f;    // the engine's clock
constexpr float MAX_CLIP_SECONDS = 3600.0f;  // longer is not an animation but a fault

enum class CPath { Translation, Rotation, Scale };
enum class CInterpolation { Linear, Step, CubicSpline };

// Where the sampling of one channel stands: the key interval of the last
// time sampled, and the arc of that interval (for LINEAR rotations).
struct CCursor {
    size_t m_next = 0;  // the first key after the last time sampled
    size_t m_arcKey = SIZE_MAX;  // the interval whose arc is below
    float m_sign = 1.0f, m_angle = 0.0f, m_sine = 0.0f;
    bool m_short = false;  // an arc so short that it is blended linearly
};

struct CChannel {
    CPath m_path;
    CInterpolation m_interpolation;
    std::vector<float> m_times;
    std::vector<float> m_values;  // width per key; three times that for CUBICSPLINE (in-tangent, value, out-tangent)
    int m_width;

    // The value at `time` into out[0..width). Times sampled with one cursor
    // must not fall: the cursor walks forward through the keys instead of
    // searching them for every sample.
    void Sample(float time, float* out, CCursor& cursor) const {
        const size_t keys = m_times.size();
        const size_t stride = m_interpolation == CInterpolation::CubicSpline ? 3 : 1;
        auto value = [&](size_t key, size_t part) { return m_values.data() + (key * stride + part) * size_t(m_width); };
        const size_t valuePart = stride == 3 ? 1 : 0;
        if (time <= m_times.front() || keys == 1) return Copy(value(0, valuePart), out);
        if (time >= m_times.back()) return Copy(value(keys - 1, valuePart), out);
        while (cursor.m_next < keys && m_times[cursor.m_next] <= time) ++cursor.m_next;  // the first key after `time`
        const size_t next = cursor.m_next;
        const size_t key = next - 1;
        const float span = m_times[next] - m_times[key];
        const float s = span > 0.0f ? (time - m_times[key]) / span : 0.0f;
        if (m_interpolation == CInterpolation::Step) return Copy(value(key, valuePart), out);
        if (m_interpolation == CInterpolation::Linear && s == 0.0f) {  // at a key: its value, without the arc's trigonometry
            Copy(value(key, 0), out);
            if (m_path == CPath::Rotation) Normalise(out);
            return;
        }
        if (m_interpolation == CInterpolation::CubicSpline) {
            const float s2 = s * s, s3 = s2 * s;
            const float* p0 = value(key, 1);
            const float* m0 = value(key, 2);
            const float* p1 = value(next, 1);
            const float* m1 = value(next, 0);
            for (int k = 0; k < m_width; ++k)
                out[k] = (2 * s3 - 3 * s2 + 1) * p0[k] + (s3 - 2 * s2 + s) * span * m0[k] + (-2 * s3 + 3 * s2) * p1[k] + (s3 - s2) * span * m1[k];
        } else if (m_path == CPath::Rotation) {
            Slerp(value(key, 0), value(next, 0), s, key, cursor, out);
        } else {
            const float* a = value(key, 0);
            const float* b = value(next, 0);
            for (int k = 0; k < m_width; ++k) out[k] = a[k] + (b[k] - a[k]) * s;
        }
        if (m_path == CPath::Rotation) Normalise(out);
    }

private:
    void Copy(const float* from, float* out) const { std::copy_n(from, m_width, out); }

    static void Normalise(float* q) {
        float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        if (!(length > 0.0f)) return;
        for (int k = 0; k < 4; ++k) q[k] /= length;
    }

    // Along the shortest arc from a to b (keys `key` and the next); the arc
    // of an interval is worked out once for all its samples.
    static void Slerp(const float* a, const float* b, float s, size_t key, CCursor& cursor, float* out) {
        if (cursor.m_arcKey != key) {
            float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
            cursor.m_sign = dot < 0.0f ? -1.0f : 1.0f;
            dot *= cursor.m_sign;
            cursor.m_short = !(dot < 0.9995f);
            if (!cursor.m_short) {
                cursor.m_angle = std::acos(std::min(dot, 1.0f));
                cursor.m_sine = std::sin(cursor.m_angle);
            }
            cursor.m_arcKey = key;
        }
        float wa = 1.0f - s, wb = s;
        if (!cursor.m_short) {
            wa = std::sin((1.0f - s) * cursor.m_angle) / cursor.m_sine;
            wb = std::sin(s * cursor.m_angle) / cursor.m_sine;
        }
        for (int k = 0; k < 4; ++k) out[k] = wa * a[k] + wb * cursor.m_sign * b[k];
    }
};

// A track whose poses are still to be sampled, with what they are sampled from.
struct CPosed {
    CAnimationTrack* m_track;
    int m_node;
    const std::vector<CChannel>* m_channels;
};

class CAnimationReader {
public:
    CAnimationReader(CModelData& model, CGltfDocument& document) : m_model(model), m_document(document), m_gltf(document.Model()) {}

    void Read(size_t index) {
        const tinygltf::Animation& animation = m_gltf.animations[index];
        const std::string name = "animation " + std::to_string(index);
        std::map<int, std::vector<CChannel>> channelsOfNode;  // ordered: tracks follow the nodes' order
        std::vector<float> keyTimes;
        std::unordered_set<int> timesTaken;  // key time accessors whose times are in keyTimes (channels often share one)
        float end = 0.0f;
        for (size_t c = 0; c < animation.channels.size(); ++c) {
            const tinygltf::AnimationChannel& channel = animation.channels[c];
            const std::string channelName = name + " channel " + std::to_string(c);
            if (channel.target_path == "weights") {
                m_document.Notice("morph target animations are left out");
                continue;
            }
            CPath path;
            if (channel.target_path == "translation") path = CPath::Translation;
            else if (channel.target_path == "rotation") path = CPath::Rotation;
            else if (channel.target_path == "scale") path = CPath::Scale;
            else {
                m_document.Notice("animation channels of path \"" + channel.target_path + "\" are left out");
                continue;
            }
            if (channel.target_node < 0 || static_cast<size_t>(channel.target_node) >= m_gltf.nodes.size() ||
                m_document.Index().m_bones[static_cast<size_t>(channel.target_node)] == nullptr) {
                m_document.Notice("animation channels of nodes outside the scene are left out");
                continue;
            }
            if (m_document.Index().m_transforms[static_cast<size_t>(channel.target_node)].m_hasMatrix) {
                m_document.Notice("animation channels of nodes given by a matrix are left out");
                continue;
            }
            CChannel read = ReadChannel(animation, channel, path, channelName);
            end = std::max(end, read.m_times.back());
            m_document.Charge(static_cast<int64_t>(read.m_times.size() * sizeof(float)));
            if (timesTaken.insert(animation.samplers[static_cast<size_t>(channel.sampler)].input).second)
                keyTimes.insert(keyTimes.end(), read.m_times.begin(), read.m_times.end());
            channelsOfNode[channel.target_node].push_back(std::move(read));
        }
        std::unique_ptr<CAnimation> clip = NewRecord<CAnimation>(m_document);
        std::string id = animation.name.empty() ? "animation_" + std::to_string(index) : animation.name;
        if (!m_ids.insert(id).second) {
            id.append(1, '_').append(std::to_string(index));
            m_ids.insert(id);
        }
        AssignUtf8(clip->m_id, id);
        const std::vector<float> times = SampleTimes(end, keyTimes);
        std::vector<CPosed> poses;
        for (const auto& [node, channels] : channelsOfNode) {
            std::unique_ptr<CAnimationTrack> track = MakeTrack(node, times);
            AppendPointer(m_document, clip->m_tracks, track.get());
            poses.push_back({track.release(), node, &channels});
        }
        // The sampling is most of the work and each track's own: the tracks in two halves.
        constexpr int64_t SAMPLES_ON_TWO_CORES = 8192;
        const int64_t tracks = static_cast<int64_t>(poses.size());
        const bool split = tracks * static_cast<int64_t>(times.size()) >= SAMPLES_ON_TWO_CORES;
        ForHalvesOnTwoCores(tracks, split ? 2 : tracks + 1, [&](int64_t begin, int64_t end) {
            for (int64_t t = begin; t < end; ++t) Pose(poses[static_cast<size_t>(t)], times);
        });
        AppendPointer(m_document, m_model.m_animations, clip.get());
        clip.release();
    }

private:
    CChannel ReadChannel(const tinygltf::Animation& animation, const tinygltf::AnimationChannel& channel, CPath path, const std::string& name) {
        if (channel.sampler < 0 || static_cast<size_t>(channel.sampler) >= animation.samplers.size()) Stop(name + " names a sampler that does not exist");
        const tinygltf::AnimationSampler& sampler = animation.samplers[static_cast<size_t>(channel.sampler)];
        CChannel read;
        read.m_path = path;
        read.m_width = path == CPath::Rotation ? 4 : 3;
        if (sampler.interpolation == "STEP") read.m_interpolation = CInterpolation::Step;
        else if (sampler.interpolation == "CUBICSPLINE") read.m_interpolation = CInterpolation::CubicSpline;
        else read.m_interpolation = CInterpolation::Linear;
        ReadFloats(m_document, sampler.input, 1, name + " key times", read.m_times);
        ReadFloats(m_document, sampler.output, read.m_width, name + " values", read.m_values);
        if (read.m_times.empty()) Stop(name + " has no keys");
        for (size_t k = 0; k < read.m_times.size(); ++k) {
            if (!std::isfinite(read.m_times[k]) || read.m_times[k] < 0.0f || read.m_times[k] > MAX_CLIP_SECONDS)
                Stop(name + " has a key time that is not between 0 and an hour");
            if (k > 0 && read.m_times[k] < read.m_times[k - 1]) Stop(name + "'s key times do not rise");
        }
        const size_t perKey = read.m_interpolation == CInterpolation::CubicSpline ? 3 : 1;
        if (read.m_values.size() < read.m_times.size() * perKey * size_t(read.m_width)) Stop(name + " has fewer values than key times");
        return read;
    }

    // The clock's ticks from 0 to `end` and the key times, in order, without
    // times closer than a ten-thousandth of a second (the engine's clock resolution).
    std::vector<float> SampleTimes(float end, std::vector<float>& keyTimes) {
        const int64_t steps = static_cast<int64_t>(std::floor(end * KEYS_PER_SECOND));
        m_document.Charge((steps + 2) * int64_t{sizeof(float)});
        for (int64_t k = 0; k <= steps; ++k) keyTimes.push_back(static_cast<float>(k) / KEYS_PER_SECOND);
        std::sort(keyTimes.begin(), keyTimes.end());
        std::vector<float> times;
        for (float time : keyTimes)
            if (times.empty() || time - times.back() > 1e-4f) times.push_back(time);
            else if (time == end) times.back() = end;
        return times;
    }

    // The track of a node with its key times; its poses are left to Pose.
    std::unique_ptr<CAnimationTrack> MakeTrack(int node, const std::vector<float>& times) {
        CBone* bone = m_document.Index().m_bones[static_cast<size_t>(node)];
        JoinPalette(m_model, m_document, node);
        std::unique_ptr<CAnimationTrack> track = NewRecord<CAnimationTrack>(m_document);
        track->m_target = bone->m_id;
        track->m_bone = bone;
        const int64_t keys = static_cast<int64_t>(times.size());
        m_document.Charge(keys * (16 + 1) * int64_t{sizeof(float)} + 2 * 101 * 64);
        track->m_keyTimes->AppendRange(times.data(), keys);
        track->m_poseMatrices->AppendSpace(keys);
        return track;
    }

    // Every pose of the track: the node's rest transform with the channels' values at each time.
    void Pose(const CPosed& posed, const std::vector<float>& times) const {
        const CNodeTransform& rest = m_document.Index().m_transforms[static_cast<size_t>(posed.m_node)];
        std::vector<CCursor> cursors(posed.m_channels->size());
        for (size_t k = 0; k < times.size(); ++k) {
            CNodeTransform pose = rest;
            for (size_t c = 0; c < posed.m_channels->size(); ++c) {
                const CChannel& channel = (*posed.m_channels)[c];
                float* target = channel.m_path == CPath::Translation ? pose.m_translation : channel.m_path == CPath::Rotation ? pose.m_rotation : pose.m_scale;
                channel.Sample(times[k], target, cursors[c]);
            }
            ToRecordOrder(LocalMatrix(pose), posed.m_track->m_poseMatrices->GetAs<float>(static_cast<int64_t>(k)));
        }
    }

    CModelData& m_model;
    CGltfDocument& m_document;
    const tinygltf::Model& m_gltf;
    std::unordered_set<std::string> m_ids;
};

}  // namespace

void ImportGltfAnimations(CModelData& model, CGltfDocument& document) {
    CAnimationReader reader(model, document);
    for (size_t i = 0; i < document.Model().animations.size(); ++i) reader.Read(i);
}

}  // namespace gltf
