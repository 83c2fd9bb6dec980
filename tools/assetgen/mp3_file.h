// Encoding generated sounds as MP3 with libmp3lame: MPEG-1 Layer III,
// 44100 Hz, joint stereo, 128 kbit/s constant bit rate, no ID3 tag.
//
// The first frame of every file is a LAME "Info" frame (no audio; it records
// the encoder delay and padding for players that trim them). The game's
// player starts reading 12 bytes into the audio data, so it skips that
// frame and loses no sound.
//
// A decoder that starts afresh at the first audio frame gives, per frame,
// 1152 samples: first MP3_LEAD_SILENCE samples of silence (the encoder's own
// 576-sample delay plus the decoder's 529), then the input, then silence up
// to the end of the last frame. The same bytes always encode the same way.
#pragma once

#include "synth.h"

#include <cstdint>
#include <vector>

namespace assetgen {

constexpr int MP3_FRAME_SAMPLES = 1152;
constexpr int MP3_LEAD_SILENCE = 576 + 529;
// The least silence after the input: the encoder pads by at least one frame,
// of which the decoder's delay leaves 1152 - 529 samples in the output.
constexpr int MP3_TAIL_SILENCE = MP3_FRAME_SAMPLES - 529;
// How the edges of a loop's input are faded (about 10 ms).
constexpr int MP3_LOOP_EDGE_FADE = 441;

// The MP3 file of interleaved 16-bit stereo at 44100 Hz. Empty when the
// encoder fails.
std::vector<std::uint8_t> EncodeMp3(const std::vector<std::int16_t>& stereo);

// The MP3 file of one pass of a loop whose length is a whole number of
// frames (asserted). Decoded from its first audio frame, it gives exactly
// the pass again, sample for sample in time: the first MP3_LEAD_SILENCE and
// the last MP3_TAIL_SILENCE samples cannot carry sound and are left out (the
// pass should be quiet there: that is where it joins its own start), and
// the input's edges are faded over MP3_LOOP_EDGE_FADE samples so that the
// join has no step. A player that restarts the file at its end keeps the
// rhythm of a pass that is a whole number of bars.
std::vector<std::uint8_t> EncodeMp3Loop(const std::vector<std::int16_t>& stereoPass);

}  // namespace assetgen
