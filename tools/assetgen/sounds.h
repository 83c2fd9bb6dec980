// The game's three sounds, synthesised and written as MP3 into <run>/sound/:
//
// - "ukiukilalala.mp3", the music: a cheerful 24-bar tune in C major at 140
//   beats a minute (about 41 s) for a square-wave lead, a bouncy bass, a
//   plucked ukulele, a glockenspiel and a small drum kit. The game plays it
//   in a loop for the whole run: the last bar turns back to the first, and
//   the file decodes to exactly 24 bars, so the join keeps the beat.
// - "SE1.mp3", the stick's swing: a whoosh of filtered noise that rises and
//   falls in pitch and sweeps from left to right (0.4 s).
// - "SE2.mp3", the enemy knocked down: a low thump and a comic, wobbling
//   "boing" (0.85 s).
//
// The game plays all three at full volume, music and effects together, so
// the music peaks lower (60 % of full scale, against 70-75 % for the
// effects): a swing or a knock-down stands out over it, and their sum seldom
// reaches full scale.
//
// Each sound comes first as PCM (interleaved 16-bit stereo at 44100 Hz),
// then as the bytes of its file; the same bytes on every run.
#pragma once

#include "mp3_file.h"
#include "synth.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

constexpr int TUNE_TEMPO_BPM = 140;
constexpr int TUNE_BEATS_PER_BAR = 4;
constexpr int TUNE_BARS = 24;
constexpr int TUNE_BEAT_SAMPLES = SOUND_RATE * 60 / TUNE_TEMPO_BPM;
constexpr int TUNE_PASS_SAMPLES = TUNE_BARS * TUNE_BEATS_PER_BAR * TUNE_BEAT_SAMPLES;
// At this tempo a beat is 18900 samples, so whole bars are whole MP3 frames
// and the encoded loop can decode to exactly its own length.
static_assert(SOUND_RATE * 60 % TUNE_TEMPO_BPM == 0);
static_assert(TUNE_PASS_SAMPLES % MP3_FRAME_SAMPLES == 0);

constexpr double SWING_WHOOSH_SECONDS = 0.4;
constexpr double KNOCK_DOWN_SECONDS = 0.85;

// One pass of the tune's loop: TUNE_PASS_SAMPLES frames.
std::vector<std::int16_t> MakeTunePass();
std::vector<std::int16_t> MakeSwingWhoosh();
std::vector<std::int16_t> MakeKnockDownThud();

struct CSoundFile {
    std::string m_path;  // relative to the run directory
    std::vector<std::uint8_t> m_bytes;  // empty when the encoder failed
};

enum class GameSound { Music, Swing, KnockDown };
CSoundFile GenerateSound(GameSound sound);
// The three files, in the order music, swing, knock-down.
std::vector<CSoundFile> GenerateSounds();
// Writes them under the run directory. False when one cannot be made or written.
bool WriteSounds(const std::filesystem::path& runDir);

}  // namespace assetgen
