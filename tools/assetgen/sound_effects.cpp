// The two effects: the stick's swing and the enemy's knock-down.
#include "sounds.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

// 0 at both ends, 1 at `peak` (0..1 of the length): a swell that rises with
// the swing's speed and dies away after it.
double Swell(double u, double peak) {
    const double exponent = std::log(0.5) / std::log(peak);
    return std::pow(std::sin(TWO_PI / 2 * std::pow(std::clamp(u, 0.0, 1.0), exponent)), 2);
}

}  // namespace

// Noise through two band-passes whose centres follow the stick's speed: low
// as it starts, highest at the bottom of the arc, lower again as it ends;
// the sound crosses from left to right with the stick.
std::vector<std::int16_t> MakeSwingWhoosh() {
    const auto frames = static_cast<std::size_t>(SWING_WHOOSH_SECONDS * SOUND_RATE);
    CStereoTrack track(frames, false);
    CRandom random(0x73776e67);
    CStateVariableFilter body, air;
    COnePoleLowPass soft(5000);
    double rumblePhase = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(frames);
        const double speed = Swell(u, 0.4);
        body.Set(350 + 1700 * speed, 2.0);
        air.Set(1800 + 3600 * speed, 0.9);
        const float noise = soft.Process(random.Bipolar());
        const double hiss = body.Process(noise).m_band + 0.35 * air.Process(noise).m_band;
        rumblePhase += (70 + 60 * speed) / SOUND_RATE;
        const double rumble = 0.25 * std::sin(TWO_PI * rumblePhase);
        const double level = Swell(u, 0.38);
        const float pan = static_cast<float>(-0.85 + 1.7 * u);
        track.Add(static_cast<std::int64_t>(i), static_cast<float>((hiss + rumble) * level), PanGains(pan));
    }
    return ToPcm16(track, 0.7f);
}

// A thump (a sine that drops from 140 Hz to 45 Hz under a short burst of
// dull noise), then a "boing": a sawtooth that sags in pitch, through a
// resonant low-pass that wobbles open and shut ever slower.
std::vector<std::int16_t> MakeKnockDownThud() {
    const auto frames = static_cast<std::size_t>(KNOCK_DOWN_SECONDS * SOUND_RATE);
    CStereoTrack track(frames, false);
    CRandom random(0x74687564);
    COnePoleLowPass dull(500);
    CStateVariableFilter mouth;
    double thumpPhase = 0, boingPhase = 0, wobblePhase = 0;
    constexpr double BOING_START = 0.07;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / SOUND_RATE;

        thumpPhase += (45 + 95 * std::exp(-t / 0.04)) / SOUND_RATE;
        const double thumpLevel = std::min(1.0, t / 0.0015) * std::exp(-t / 0.16);
        const double thump = std::sin(TWO_PI * thumpPhase) * thumpLevel;
        const double impact = dull.Process(random.Bipolar()) * std::exp(-t / 0.03) * 2.2;

        double boing = 0;
        if (t >= BOING_START) {
            const double s = t - BOING_START;
            const double wobbleRate = 7 + 7 * std::exp(-s / 0.25);
            wobblePhase += wobbleRate / SOUND_RATE;
            const double wobble = std::sin(TWO_PI * wobblePhase);
            const double frequency = 196 * (1 - 0.18 * s) * (1 + 0.06 * wobble);
            const double step = frequency / SOUND_RATE;
            boingPhase += step;
            mouth.Set(450 + 1500 * (0.5 + 0.5 * wobble) * std::exp(-s / 0.6), 4.0);
            const double level = std::min(1.0, s / 0.006) * std::exp(-s / 0.26) * (0.6 + 0.4 * (0.5 + 0.5 * wobble)) *
                                 std::min(1.0, (KNOCK_DOWN_SECONDS - t) / 0.05);
            boing = mouth.Process(SawWave(boingPhase, step)).m_low * level * 0.55;
        }
        const float mono = static_cast<float>(0.9 * thump + 0.6 * impact + boing);
        track.Add(static_cast<std::int64_t>(i), mono, PanGains(0.0f));
    }
    return ToPcm16(track, 0.75f);
}

}  // namespace assetgen
