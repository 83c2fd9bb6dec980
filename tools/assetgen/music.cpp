// The tune "ukiukilalala": the score and its instruments.
//
// 24 bars in C major: a verse (bars 1-8), a bridge that climbs through F, G,
// Em, Am, Dm (bars 9-16) and the verse again with a glockenspiel an octave
// above the lead, whose last bar (G7) turns back to the first. Everything
// is laid on an eighth-note grid; the loop's join falls in the rest at the
// end of the last bar.
#include "sounds.h"

#include <array>
#include <cassert>
#include <cmath>
#include <string>
#include <string_view>

namespace assetgen {

namespace {

constexpr int EIGHTH = TUNE_BEAT_SAMPLES / 2;
constexpr int SIXTEENTH = TUNE_BEAT_SAMPLES / 4;
constexpr int BAR = TUNE_BEAT_SAMPLES * TUNE_BEATS_PER_BAR;
constexpr int EIGHTHS_PER_BAR = 8;
// The first downbeat, a little after the start of the pass: the join of the
// loop (where the MP3 carries no sound) lies just before it.
constexpr int DOWNBEAT = MP3_LEAD_SILENCE + MP3_LOOP_EDGE_FADE + 160;

struct CChord {
    std::string_view m_name;
    int m_bassRoot;               // MIDI note of the bass's root
    std::array<int, 4> m_voicing;  // the ukulele's four strings, low to high
};

constexpr std::array CHORDS{
    CChord{"C", 48, {60, 64, 67, 72}},  CChord{"Am", 45, {57, 60, 64, 69}}, CChord{"F", 41, {57, 60, 65, 69}},
    CChord{"G", 43, {59, 62, 67, 71}},  CChord{"Em", 40, {59, 64, 67, 71}}, CChord{"Dm", 50, {57, 62, 65, 69}},
    CChord{"G7", 43, {59, 62, 65, 67}},
};

const CChord& FindChord(std::string_view name) {
    for (const CChord& chord : CHORDS)
        if (chord.m_name == name) return chord;
    assert(false && "a chord of the score is missing from the table");
    return CHORDS[0];
}

// One bar: its chord (or two, one per half) and the melody as eight
// eighth-note steps: a note name starts a note, "-" holds it, "." rests.
struct CBar {
    std::string_view m_chords;
    std::string_view m_melody;
};

constexpr std::array<CBar, TUNE_BARS> SCORE{{
    // Verse: "uki uki la la", twice.
    {"C", "E5 G5 E5 G5 C6 - A5 -"},
    {"Am", "G5 - E5 - . . C5 D5"},
    {"F", "E5 F5 E5 F5 A5 - G5 -"},
    {"G", "F5 - D5 - . . B4 D5"},
    {"C", "E5 G5 E5 G5 C6 - D6 -"},
    {"Am", "E6 - C6 - A5 - G5 -"},
    {"F G", "A5 - F5 - D5 - B4 -"},
    {"C", "C5 - - - . G4 A4 B4"},
    // Bridge: rising arpeggios.
    {"F", "C5 - F5 - A5 - G5 F5"},
    {"G", "D5 - G5 - B5 - A5 G5"},
    {"Em", "E5 - G5 - B5 - A5 G5"},
    {"Am", "A5 - - - C6 - B5 A5"},
    {"Dm", "F5 - A5 - D6 - C6 A5"},
    {"G", "B5 - G5 - D5 - G5 A5"},
    {"C", "G5 - E5 - C6 - E6 -"},
    {"G7", "D6 - B5 - G5 - F5 D5"},
    // Verse again, brighter, turning back to the start.
    {"C", "E5 G5 E5 G5 C6 - A5 -"},
    {"Am", "G5 - E5 - . . C5 D5"},
    {"F", "E5 F5 E5 F5 A5 - C6 -"},
    {"G", "B5 - G5 - . . G5 A5"},
    {"C", "C6 - G5 - E5 - G5 -"},
    {"Am", "A5 - C6 - E6 - C6 -"},
    {"F G", "A5 - F5 - B5 - D6 -"},
    {"G7", "C6 - B5 G5 F5 D5 . ."},
}};

enum class Section { Verse, Bridge, Reprise };

Section SectionOf(int bar) { return bar < 8 ? Section::Verse : bar < 16 ? Section::Bridge : Section::Reprise; }
bool IsLastBar(int bar) { return bar == TUNE_BARS - 1; }

std::int64_t StepFrame(int bar, double eighth) {
    return DOWNBEAT + static_cast<std::int64_t>(bar) * BAR + static_cast<std::int64_t>(std::lround(eighth * EIGHTH));
}

// "C5", "F#4", "Bb3" as a MIDI note number.
int ParseNote(std::string_view name) {
    static constexpr std::array<int, 7> PITCH_CLASS{9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    assert(name.size() >= 2 && name[0] >= 'A' && name[0] <= 'G');
    int note = PITCH_CLASS[static_cast<std::size_t>(name[0] - 'A')];
    std::size_t at = 1;
    if (name[at] == '#') ++note, ++at;
    if (name[at] == 'b') --note, ++at;
    int octave = name[at] - '0';
    return 12 * (octave + 1) + note;
}

struct CMelodyNote {
    int m_step;    // eighth within the bar
    int m_length;  // eighths
    int m_note;    // MIDI
};

std::vector<CMelodyNote> ParseMelody(std::string_view line) {
    std::vector<CMelodyNote> notes;
    int step = 0;
    while (!line.empty()) {
        std::size_t end = line.find(' ');
        std::string_view token = line.substr(0, end);
        line = end == std::string_view::npos ? std::string_view{} : line.substr(end + 1);
        if (token == "-") {
            if (!notes.empty()) ++notes.back().m_length;
        } else if (token != ".") {
            notes.push_back({step, 1, ParseNote(token)});
        }
        ++step;
    }
    assert(step == EIGHTHS_PER_BAR);
    return notes;
}

// The bar's chord at an eighth: the second chord of a two-chord bar holds its second half.
const CChord& ChordAt(int bar, int eighth) {
    std::string_view chords = SCORE[static_cast<std::size_t>(bar)].m_chords;
    std::size_t space = chords.find(' ');
    if (space == std::string_view::npos) return FindChord(chords);
    return eighth < EIGHTHS_PER_BAR / 2 ? FindChord(chords.substr(0, space)) : FindChord(chords.substr(space + 1));
}

// --- instruments -------------------------------------------------------------

struct CToneVoice {
    enum class Wave { Pulse, Triangle } m_wave;
    double m_duty;
    CEnvelope m_envelope;
    double m_vibratoDepth;  // semitones
    double m_cutoff;        // one-pole low-pass, Hz
};

constexpr CToneVoice LEAD{CToneVoice::Wave::Pulse, 0.25, {0.004f, 0.12f, 0.55f, 0.07f}, 0.18, 4200};
constexpr CToneVoice BASS{CToneVoice::Wave::Triangle, 0.5, {0.004f, 0.16f, 0.6f, 0.04f}, 0.0, 1400};

// A held note of an oscillator voice. The vibrato comes in after the first
// tenth of a second, as a singer's would.
void AddTone(CStereoTrack& track, std::int64_t start, double heldSeconds, int note, const CToneVoice& voice,
             float velocity, float pan) {
    const double frequency = NoteFrequency(note);
    const CPanGains gains = PanGains(pan);
    COnePoleLowPass tone(voice.m_cutoff);
    const auto length = static_cast<std::int64_t>(voice.m_envelope.Length(static_cast<float>(heldSeconds)) * SOUND_RATE);
    double phase = 0;
    for (std::int64_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / SOUND_RATE;
        const double vibrato = voice.m_vibratoDepth * std::min(1.0, std::max(0.0, (t - 0.1) / 0.15)) *
                               std::sin(TWO_PI * 5.5 * t);
        const double step = frequency * std::pow(2.0, vibrato / 12) / SOUND_RATE;
        float sample = voice.m_wave == CToneVoice::Wave::Pulse
            ? PulseWave(phase, step, voice.m_duty)
            : 0.8f * TriangleWave(phase) + 0.2f * PulseWave(phase, step, 0.5);
        phase += step;
        sample = tone.Process(sample) * voice.m_envelope.At(static_cast<float>(t), static_cast<float>(heldSeconds));
        track.Add(start + i, sample * velocity, gains);
    }
}

// A glockenspiel: two-operator FM with a bright, quickly fading strike.
void AddBell(CStereoTrack& track, std::int64_t start, int note, float velocity, float pan) {
    const double frequency = NoteFrequency(note);
    const CPanGains gains = PanGains(pan);
    const auto length = static_cast<std::int64_t>(0.9 * SOUND_RATE);
    for (std::int64_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / SOUND_RATE;
        const double index = 1.6 * std::exp(-t / 0.08);
        const double level = std::min(1.0, t / 0.002) * std::exp(-t / 0.25);
        const double value = std::sin(TWO_PI * frequency * t + index * std::sin(TWO_PI * 3.5 * frequency * t));
        track.Add(start + i, static_cast<float>(value * level) * velocity, gains);
    }
}

// A ukulele stroke: four plucked strings a few milliseconds apart, low to
// high on a down stroke. A chuck is muted by the palm soon after.
void AddStroke(CStereoTrack& track, std::int64_t start, const CChord& chord, bool down, bool muted, float velocity,
               CRandom& random) {
    const double ring = muted ? 0.07 : 0.45;
    for (int string = 0; string < 4; ++string) {
        const int order = down ? string : 3 - string;
        const int note = chord.m_voicing[static_cast<std::size_t>(string)];
        std::vector<float> pluck = PluckString(NoteFrequency(note), ring * 4, 0.55f, 0.25f, random);
        const CPanGains gains = PanGains(-0.45f + 0.12f * static_cast<float>(string));
        const std::int64_t at = start + order * SOUND_RATE * 7 / 1000;
        for (std::size_t i = 0; i < pluck.size(); ++i) {
            const double t = static_cast<double>(i) / SOUND_RATE;
            const double damping = std::exp(-t / ring);
            track.Add(at + static_cast<std::int64_t>(i), pluck[i] * static_cast<float>(damping) * velocity, gains);
        }
    }
}

// The drum kit, each drum rendered once (a drum machine's samples).
struct CDrumKit {
    std::vector<float> m_kick, m_snare, m_closedHat, m_openHat, m_crash;
};

std::vector<float> MakeKick() {
    std::vector<float> out(static_cast<std::size_t>(0.32 * SOUND_RATE));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SOUND_RATE;
        const double frequency = 48 + 110 * std::exp(-t / 0.035);
        phase += frequency / SOUND_RATE;
        const double level = std::min(1.0, t / 0.0015) * std::exp(-t / 0.11);
        out[i] = static_cast<float>(std::sin(TWO_PI * phase) * level);
    }
    return out;
}

std::vector<float> MakeSnare(CRandom& random) {
    std::vector<float> out(static_cast<std::size_t>(0.25 * SOUND_RATE));
    CStateVariableFilter band;
    band.Set(3200, 0.7);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SOUND_RATE;
        const double attack = std::min(1.0, t / 0.001);
        const double noise = band.Process(random.Bipolar()).m_band * std::exp(-t / 0.07);
        const double body = std::sin(TWO_PI * 185 * t) * std::exp(-t / 0.045);
        out[i] = static_cast<float>(attack * (0.9 * noise + 0.5 * body));
    }
    return out;
}

std::vector<float> MakeHat(CRandom& random, double decay, double seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * SOUND_RATE));
    CStateVariableFilter high;
    high.Set(7500, 0.8);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SOUND_RATE;
        out[i] = static_cast<float>(high.Process(random.Bipolar()).m_high * std::min(1.0, t / 0.0005) * std::exp(-t / decay));
    }
    return out;
}

CDrumKit MakeDrumKit() {
    CRandom random(0x6b6974);
    CDrumKit kit;
    kit.m_kick = MakeKick();
    kit.m_snare = MakeSnare(random);
    kit.m_closedHat = MakeHat(random, 0.022, 0.12);
    kit.m_openHat = MakeHat(random, 0.12, 0.45);
    kit.m_crash = MakeHat(random, 0.55, 1.8);
    return kit;
}

void AddDrum(CStereoTrack& track, std::int64_t start, const std::vector<float>& drum, float velocity, float pan) {
    const CPanGains gains = PanGains(pan);
    for (std::size_t i = 0; i < drum.size(); ++i) track.Add(start + static_cast<std::int64_t>(i), drum[i] * velocity, gains);
}

// --- parts ------------------------------------------------------------------------

void AddMelody(CStereoTrack& lead, CStereoTrack& bells) {
    for (int bar = 0; bar < TUNE_BARS; ++bar) {
        for (const CMelodyNote& note : ParseMelody(SCORE[static_cast<std::size_t>(bar)].m_melody)) {
            const std::int64_t start = StepFrame(bar, note.m_step);
            const double held = (note.m_length - 0.22) * EIGHTH / static_cast<double>(SOUND_RATE);
            const float accent = note.m_step % 4 == 0 ? 1.0f : 0.82f;
            AddTone(lead, start, held, note.m_note, LEAD, accent, 0.1f);
            if (SectionOf(bar) == Section::Reprise && !IsLastBar(bar))
                AddBell(bells, start, note.m_note + 12, 0.55f * accent, 0.35f);
        }
    }
}

// The bass line, as offsets from the chord's root per eighth ("-" holds, "." rests).
void AddBass(CStereoTrack& track) {
    static constexpr std::array<std::string_view, 8> VERSE{"0", ".", "12", "0", "7", ".", "12", "7"};
    static constexpr std::array<std::string_view, 8> BRIDGE{"0", "-", "7", "-", "12", "-", "7", "-"};
    static constexpr std::array<std::string_view, 8> TURN{"0", ".", "7", ".", "12", "10", "7", "."};
    for (int bar = 0; bar < TUNE_BARS; ++bar) {
        const auto& pattern = IsLastBar(bar) ? TURN : SectionOf(bar) == Section::Bridge ? BRIDGE : VERSE;
        for (int eighth = 0; eighth < EIGHTHS_PER_BAR; ++eighth) {
            std::string_view token = pattern[static_cast<std::size_t>(eighth)];
            if (token == "-" || token == ".") continue;
            int length = 1;
            while (eighth + length < EIGHTHS_PER_BAR && pattern[static_cast<std::size_t>(eighth + length)] == "-") ++length;
            const int note = ChordAt(bar, eighth).m_bassRoot + std::stoi(std::string(token));
            const double held = (length - 0.3) * EIGHTH / static_cast<double>(SOUND_RATE);
            AddTone(track, StepFrame(bar, eighth), held, note, BASS, eighth % 2 == 0 ? 1.0f : 0.8f, 0.0f);
        }
    }
}

// Off-beat chucks in the verses; in the bridge, open strums on the beats
// with softer chucks between, and a glockenspiel arpeggio.
void AddUkuleleAndArpeggio(CStereoTrack& ukulele, CStereoTrack& bells) {
    CRandom random(0x756b65);
    for (int bar = 0; bar < TUNE_BARS; ++bar) {
        const bool bridge = SectionOf(bar) == Section::Bridge;
        for (int eighth = 0; eighth < EIGHTHS_PER_BAR; ++eighth) {
            if (IsLastBar(bar) && eighth == EIGHTHS_PER_BAR - 1) continue;  // the breath before the loop
            const CChord& chord = ChordAt(bar, eighth);
            const bool offBeat = eighth % 2 == 1;
            if (offBeat)
                AddStroke(ukulele, StepFrame(bar, eighth), chord, false, true, bridge ? 0.7f : 1.0f, random);
            else if (bridge)
                AddStroke(ukulele, StepFrame(bar, eighth), chord, true, false, 0.8f, random);
            if (bridge) {
                static constexpr std::array<int, 8> ARPEGGIO{1, 2, 3, 2, 1, 2, 3, 1};
                AddBell(bells, StepFrame(bar, eighth), chord.m_voicing[static_cast<std::size_t>(ARPEGGIO[static_cast<std::size_t>(eighth)])] + 12,
                        offBeat ? 0.3f : 0.4f, -0.3f);
            }
        }
    }
}

void AddDrums(CStereoTrack& track) {
    const CDrumKit kit = MakeDrumKit();
    struct CPattern {
        std::string_view m_kick, m_snare, m_hat;  // 16 steps; "o" on the hat line is an open hat
    };
    static constexpr CPattern VERSE{"x.....x.x.......", "....x.......x...", "x.x.x.x.x.x.x.o."};
    static constexpr CPattern BRIDGE{"x.......x.....x.", "....x.......x...", "xxxxxxxxxxxxxxo."};
    static constexpr CPattern REPRISE{"x.....x.x.x.....", "....x.......x...", "x.x.x.x.x.x.x.o."};
    static constexpr CPattern TURN{"x.......x.......", "....x.......xx..", "x.x.x.x.x.x....."};
    for (int bar = 0; bar < TUNE_BARS; ++bar) {
        const Section section = SectionOf(bar);
        const CPattern& pattern = IsLastBar(bar) ? TURN
                                  : section == Section::Verse ? VERSE
                                  : section == Section::Bridge ? BRIDGE
                                                               : REPRISE;
        if (bar % 8 == 0) AddDrum(track, StepFrame(bar, 0), kit.m_crash, 0.22f, -0.2f);
        for (int step = 0; step < 16; ++step) {
            const std::int64_t at = StepFrame(bar, step / 2.0);
            const auto index = static_cast<std::size_t>(step);
            if (pattern.m_kick[index] == 'x') AddDrum(track, at, kit.m_kick, 0.85f, 0.0f);
            if (pattern.m_snare[index] == 'x') {
                // The fill at the end leads back into the first bar.
                const float fill = IsLastBar(bar) && step > 12 ? 1.2f : 1.0f;
                AddDrum(track, at, kit.m_snare, 0.42f * fill, 0.08f);
            }
            const char hat = pattern.m_hat[index];
            if (hat == 'x') AddDrum(track, at, kit.m_closedHat, step % 4 == 2 ? 0.26f : 0.18f, 0.3f);
            if (hat == 'o' && bar % 2 == 1) AddDrum(track, at, kit.m_openHat, 0.18f, 0.3f);
            else if (hat == 'o') AddDrum(track, at, kit.m_closedHat, 0.2f, 0.3f);
        }
    }
}

// A ping-pong echo of three sixteenths, run around the loop until it has
// settled, so that the echoes of the last bar sound over the first.
CStereoTrack PingPongEcho(const CStereoTrack& dry) {
    const std::size_t frames = dry.Frames();
    const std::size_t delay = 3 * SIXTEENTH;
    constexpr float FEEDBACK = 0.38f;
    std::vector<float> left(delay, 0.0f), right(delay, 0.0f);
    COnePoleLowPass toneLeft(3500), toneRight(3500);
    CStereoTrack wet(frames, true);
    std::size_t position = 0;
    for (int pass = 0; pass < 4; ++pass) {
        for (std::size_t i = 0; i < frames; ++i) {
            const float outLeft = left[position], outRight = right[position];
            left[position] = toneLeft.Process(0.5f * (dry.m_left[i] + dry.m_right[i]) + FEEDBACK * outRight);
            right[position] = toneRight.Process(FEEDBACK * outLeft);
            position = (position + 1) % delay;
            if (pass == 3) {
                wet.m_left[i] = outLeft;
                wet.m_right[i] = outRight;
            }
        }
    }
    return wet;
}

}  // namespace

std::vector<std::int16_t> MakeTunePass() {
    const std::size_t frames = TUNE_PASS_SAMPLES;
    CStereoTrack lead(frames, true), bells(frames, true), bass(frames, true), ukulele(frames, true), drums(frames, true);
    AddMelody(lead, bells);
    AddBass(bass);
    AddUkuleleAndArpeggio(ukulele, bells);
    AddDrums(drums);

    CStereoTrack mix(frames, true);
    mix.Mix(lead, 0.30f);
    mix.Mix(PingPongEcho(lead), 0.30f * 0.28f);
    mix.Mix(bells, 0.10f);
    mix.Mix(bass, 0.34f);
    mix.Mix(ukulele, 0.16f);
    mix.Mix(drums, 0.55f);
    return ToPcm16(mix, 0.6f);
}

}  // namespace assetgen
