// The building blocks of the generated sounds: a stereo track that notes and
// effects are mixed into, band-limited oscillators, an envelope, a few
// filters, a plucked string and a noise source with a fixed seed.
//
// Everything is plain arithmetic over sample indices: no clock, no system
// random source, so the same code gives the same samples on every run.
// Samples are floats around -1..1 while mixing; ToPcm16 sets the final level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace assetgen {

constexpr int SOUND_RATE = 44100;
constexpr double TWO_PI = 6.283185307179586476925;

// Frequency of a MIDI note number (69 is A4, 440 Hz).
double NoteFrequency(double midiNote);

// Equal-power gains of a pan position: -1 left, 0 centre, 1 right.
struct CPanGains {
    float m_left, m_right;
};
CPanGains PanGains(float pan);

// Stereo samples. A looping track folds what is mixed past its end back to
// its start (a note's tail at the end of a loop is heard at its beginning);
// a one-shot track drops it.
class CStereoTrack {
public:
    CStereoTrack(std::size_t frames, bool loops);

    std::size_t Frames() const { return m_left.size(); }
    bool Loops() const { return m_loops; }
    void Add(std::int64_t frame, float left, float right);
    void Add(std::int64_t frame, float mono, CPanGains pan) { Add(frame, mono * pan.m_left, mono * pan.m_right); }
    // Mixes another track of the same length in, scaled.
    void Mix(const CStereoTrack& other, float gain);
    void Scale(float gain);
    float PeakLevel() const;

    std::vector<float> m_left, m_right;

private:
    bool m_loops;
};

// A small fast generator (PCG32) with a fixed seed.
class CRandom {
public:
    explicit CRandom(std::uint64_t seed);
    std::uint32_t Next();
    // Uniform in -1..1.
    float Bipolar();

private:
    std::uint64_t m_state;
};

// Oscillators over a phase in 0..1 that advances by `step` (frequency /
// rate) per sample. The pulse and saw are band-limited with PolyBLEP, so
// high notes do not alias into harsh tones.
float PulseWave(double phase, double step, double duty);
float SawWave(double phase, double step);
float TriangleWave(double phase);

// Attack, decay to the sustain level, hold while the note is held, release.
struct CEnvelope {
    float m_attack;   // seconds
    float m_decay;    // seconds
    float m_sustain;  // 0..1
    float m_release;  // seconds
    // Level at time t of a note held for `held` seconds.
    float At(float t, float held) const;
    // How long a note held for `held` seconds sounds.
    float Length(float held) const { return held + m_release; }
};

class COnePoleLowPass {
public:
    explicit COnePoleLowPass(double cutoff) { SetCutoff(cutoff); }
    void SetCutoff(double cutoff);
    float Process(float input);

private:
    float m_coefficient = 0;
    float m_state = 0;
};

class COnePoleHighPass {
public:
    explicit COnePoleHighPass(double cutoff) : m_lowPass(cutoff) {}
    float Process(float input) { return input - m_lowPass.Process(input); }

private:
    COnePoleLowPass m_lowPass;
};

// State-variable filter (trapezoidal, stable under fast cutoff changes):
// low-, band- and high-pass outputs of one input sample.
class CStateVariableFilter {
public:
    struct COutput {
        float m_low, m_band, m_high;
    };
    void Set(double cutoff, double resonanceQ);
    COutput Process(float input);

private:
    double m_g = 0, m_k = 1, m_a1 = 0, m_a2 = 0, m_a3 = 0;
    double m_ic1 = 0, m_ic2 = 0;
};

// A plucked string (Karplus-Strong with a fractional-delay all-pass for the
// tuning): `seconds` of samples of one pluck at the frequency. `brightness`
// 0..1 shapes the initial noise burst, `sustain` 0..1 how slowly it dies.
std::vector<float> PluckString(double frequency, double seconds, float brightness, float sustain, CRandom& random);

// Interleaved 16-bit stereo of the track, scaled so that its peak is `peak`
// of full scale (a silent track stays silent).
std::vector<std::int16_t> ToPcm16(const CStereoTrack& track, float peak);

}  // namespace assetgen
