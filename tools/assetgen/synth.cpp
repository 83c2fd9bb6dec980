/*
 * Supplies the synthesis building blocks that the sound generators share: pitch and pan maths, a
 * seeded random source, band-limited oscillators, an envelope, two filters and a plucked-string
 * model. Voices write samples into a CStereoTrack with Add, and tracks combine with Mix. ToPcm16
 * then scales the finished track to a chosen peak and interleaves it as 16-bit stereo. Oscillators
 * take an unbounded phase in cycles and wrap it themselves. Filters keep per-instance state, so
 * each voice needs its own.
 */
#include "synth.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace assetgen {

namespace {

// The correction that removes a step's aliasing: t is the phase, dt the step.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        // Just after a step (t from 0 to dt) the correction runs from −1 up to 0; just before it
        // (t from 1 − dt to 1) it runs from 0 up to +1.
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

double Wrap(double phase) { return phase - std::floor(phase); }

}  // namespace

double NoteFrequency(double midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0); }

CPanGains PanGains(float pan) {
    // Equal-power pan: −1 gives gains (1, 0), 0 gives about (0.707, 0.707), and +1 gives (0, 1).
    float angle = (std::clamp(pan, -1.0f, 1.0f) + 1) * static_cast<float>(TWO_PI) / 8;
    return CPanGains{std::cos(angle), std::sin(angle)};
}

CStereoTrack::CStereoTrack(std::size_t frames, bool loops) : m_left(frames, 0.0f), m_right(frames, 0.0f), m_loops(loops) {}

void CStereoTrack::Add(std::int64_t frame, float left, float right) {
    const auto size = static_cast<std::int64_t>(m_left.size());
    if (size == 0) return;
    if (m_loops) {
        // Example with 100 frames: frame −3 stays −3 under % and wraps to 97, while frame 205
        // becomes 5.
        frame %= size;
        if (frame < 0) frame += size;
    } else if (frame < 0 || frame >= size) {
        return;
    }
    m_left[static_cast<std::size_t>(frame)] += left;
    m_right[static_cast<std::size_t>(frame)] += right;
}

void CStereoTrack::Mix(const CStereoTrack& other, float gain) {
    assert(other.Frames() == Frames());
    for (std::size_t i = 0; i < Frames(); ++i) {
        m_left[i] += other.m_left[i] * gain;
        m_right[i] += other.m_right[i] * gain;
    }
}

void CStereoTrack::Scale(float gain) {
    for (float& sample : m_left) sample *= gain;
    for (float& sample : m_right) sample *= gain;
}

float CStereoTrack::PeakLevel() const {
    float peak = 0;
    for (float sample : m_left) peak = std::max(peak, std::fabs(sample));
    for (float sample : m_right) peak = std::max(peak, std::fabs(sample));
    return peak;
}

// The state starts odd (seed × 2 + 1) and is stepped once before the first value is returned.
CRandom::CRandom(std::uint64_t seed) : m_state(seed * 2 + 1) { Next(); }

std::uint32_t CRandom::Next() {
    std::uint64_t old = m_state;
    m_state = old * 6364136223846793005ULL + 1442695040888963407ULL;
    auto shifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rotation = static_cast<std::uint32_t>(old >> 59u);
    // The output is a permutation: an xor-shift of the old state, then a rotation by its top five
    // bits.
    return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
}

// The top 24 bits divided by 2^23, minus 1, give values from −1 up to just below +1.
float CRandom::Bipolar() { return static_cast<float>(Next() >> 8) / static_cast<float>(1u << 23) - 1.0f; }

float PulseWave(double phase, double step, double duty) {
    phase = Wrap(phase);
    double value = phase < duty ? 1.0 : -1.0;
    value += PolyBlep(phase, step);
    // The rising edge is at phase 0 and the falling edge at phase duty; the second correction is
    // measured from that falling edge.
    value -= PolyBlep(Wrap(phase + 1 - duty), step);
    // Centre the wave: a narrow pulse has a DC offset of 2 x duty - 1.
    return static_cast<float>(value - (2 * duty - 1));
}

float SawWave(double phase, double step) {
    phase = Wrap(phase);
    return static_cast<float>(2 * phase - 1 - PolyBlep(phase, step));
}

// Phase 0 gives +1 and phase 0.5 gives −1. The wave has corners but no steps, so it needs no
// correction.
float TriangleWave(double phase) { return static_cast<float>(4 * std::fabs(Wrap(phase) - 0.5) - 1); }

float CEnvelope::At(float t, float held) const {
    auto heldLevel = [this](float time) {
        if (time < 0) return 0.0f;
        if (time < m_attack) return time / m_attack;
        time -= m_attack;
        if (time < m_decay) return 1 - (1 - m_sustain) * (time / m_decay);
        return m_sustain;
    };
    if (t < held) return heldLevel(t);
    if (t >= held + m_release) return 0.0f;
    float start = heldLevel(held);
    float u = (t - held) / m_release;
    // Example: with attack 0.01, decay 0.1 and sustain 0.5, released at 0.05, the level at release
    // is 0.8, and halfway through the release it is 0.8 × 0.25 = 0.2.
    return start * (1 - u) * (1 - u);
}

void COnePoleLowPass::SetCutoff(double cutoff) {
    // Example: a 5000 Hz cutoff gives 1 − exp(−0.712) ≈ 0.51.
    m_coefficient = static_cast<float>(1 - std::exp(-TWO_PI * cutoff / SOUND_RATE));
}

float COnePoleLowPass::Process(float input) {
    m_state += m_coefficient * (input - m_state);
    return m_state;
}

void CStateVariableFilter::Set(double cutoff, double resonanceQ) {
    // The clamp keeps the tangent finite below half the sample rate. Q is floored at 0.05, so k is
    // at most 20.
    cutoff = std::clamp(cutoff, 10.0, SOUND_RATE * 0.45);
    m_g = std::tan(TWO_PI / 2 * cutoff / SOUND_RATE);
    m_k = 1 / std::max(resonanceQ, 0.05);
    m_a1 = 1 / (1 + m_g * (m_g + m_k));
    m_a2 = m_g * m_a1;
    m_a3 = m_g * m_a2;
}

CStateVariableFilter::COutput CStateVariableFilter::Process(float input) {
    double v3 = input - m_ic2;
    double v1 = m_a1 * m_ic1 + m_a2 * v3;
    double v2 = m_ic2 + m_a2 * m_ic1 + m_a3 * v3;
    m_ic1 = 2 * v1 - m_ic1;
    m_ic2 = 2 * v2 - m_ic2;
    return COutput{static_cast<float>(v2), static_cast<float>(v1), static_cast<float>(input - m_k * v1 - v2)};
}

std::vector<float> PluckString(double frequency, double seconds, float brightness, float sustain, CRandom& random) {
    // The loop delays by D samples, half a sample in the averaging filter and
    // `fraction` in the all-pass; together one period of the note.
    double period = SOUND_RATE / frequency - 0.5;
    auto delay = static_cast<std::size_t>(std::max(2.0, std::floor(period - 0.1)));
    double fraction = std::max(0.1, period - static_cast<double>(delay));
    double allPass = (1 - fraction) / (1 + fraction);
    double ringSeconds = 0.15 + 2.5 * sustain;
    // Example at 440 Hz: period 99.73, delay 99, fraction 0.73. loopGain shrinks the note on each
    // pass so that it falls to 0.001 after ringSeconds.
    double loopGain = std::pow(0.001, 1 / (frequency * ringSeconds));

    std::vector<float> line(delay);
    COnePoleLowPass shaping(500 + 9000 * brightness);
    float mean = 0;
    for (float& value : line) {
        value = shaping.Process(random.Bipolar());
        mean += value;
    }
    mean /= static_cast<float>(delay);
    // Removing the mean keeps the initial noise free of DC.
    for (float& value : line) value -= mean;

    auto count = static_cast<std::size_t>(seconds * SOUND_RATE);
    std::vector<float> out(count);
    std::size_t index = 0;
    double previous = 0, allPassIn = 0, allPassOut = 0;
    for (std::size_t n = 0; n < count; ++n) {
        double current = line[index];
        out[n] = static_cast<float>(current);
        double averaged = loopGain * 0.5 * (current + previous);
        previous = current;
        double shifted = allPass * averaged + allPassIn - allPass * allPassOut;
        allPassIn = averaged;
        allPassOut = shifted;
        line[index] = static_cast<float>(shifted);
        index = (index + 1) % delay;
    }
    return out;
}

std::vector<std::int16_t> ToPcm16(const CStereoTrack& track, float peak) {
    float level = track.PeakLevel();
    // A silent track gets gain 0 and comes out as all zeros.
    float gain = level > 0 ? peak / level : 0.0f;
    std::vector<std::int16_t> pcm(track.Frames() * 2);
    auto convert = [gain](float sample) {
        long value = std::lround(static_cast<double>(sample) * gain * 32767.0);
        return static_cast<std::int16_t>(std::clamp(value, -32767L, 32767L));
    };
    for (std::size_t i = 0; i < track.Frames(); ++i) {
        pcm[2 * i] = convert(track.m_left[i]);
        pcm[2 * i + 1] = convert(track.m_right[i]);
    }
    return pcm;
}

}  // namespace assetgen
