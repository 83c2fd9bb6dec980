#include "mp3_file.h"

#include <lame/lame.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>

namespace assetgen {

namespace {

constexpr int BIT_RATE_KBPS = 128;
constexpr int ENCODE_BLOCK_FRAMES = 8192;

struct CLameCloser {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
using CLameHandle = std::unique_ptr<lame_global_flags, CLameCloser>;

CLameHandle OpenEncoder() {
    CLameHandle lame(lame_init());
    if (!lame) return nullptr;
    lame_global_flags* flags = lame.get();
    lame_set_in_samplerate(flags, SOUND_RATE);
    lame_set_out_samplerate(flags, SOUND_RATE);
    lame_set_num_channels(flags, 2);
    lame_set_mode(flags, JOINT_STEREO);
    lame_set_VBR(flags, vbr_off);
    lame_set_brate(flags, BIT_RATE_KBPS);
    lame_set_quality(flags, 2);
    // The Info frame goes first; no ID3 tag of any kind.
    lame_set_bWriteVbrTag(flags, 1);
    lame_set_write_id3tag_automatic(flags, 0);
    if (lame_init_params(flags) < 0) return nullptr;
    return lame;
}

}  // namespace

std::vector<std::uint8_t> EncodeMp3(const std::vector<std::int16_t>& stereo) {
    CLameHandle lame = OpenEncoder();
    if (!lame) return {};
    const int frames = static_cast<int>(stereo.size() / 2);
    // LAME's own worst-case bound for one call: 1.25 x samples + 7200.
    std::vector<unsigned char> block(ENCODE_BLOCK_FRAMES * 5 / 4 + 7200);
    std::vector<std::uint8_t> file;
    for (int first = 0; first < frames; first += ENCODE_BLOCK_FRAMES) {
        int count = std::min(ENCODE_BLOCK_FRAMES, frames - first);
        // LAME takes a non-const pointer but only reads the samples.
        short* samples = const_cast<short*>(stereo.data() + 2 * static_cast<std::size_t>(first));
        int written = lame_encode_buffer_interleaved(lame.get(), samples, count, block.data(), static_cast<int>(block.size()));
        if (written < 0) return {};
        file.insert(file.end(), block.begin(), block.begin() + written);
    }
    int written = lame_encode_flush(lame.get(), block.data(), static_cast<int>(block.size()));
    if (written < 0) return {};
    file.insert(file.end(), block.begin(), block.begin() + written);

    // The first frame was written as a placeholder; now that the encoder
    // knows the stream's length and delays, the real Info frame replaces it.
    unsigned char info[2048];
    std::size_t infoBytes = lame_get_lametag_frame(lame.get(), info, sizeof info);
    if (infoBytes == 0 || infoBytes > file.size()) return {};
    std::memcpy(file.data(), info, infoBytes);
    return file;
}

std::vector<std::uint8_t> EncodeMp3Loop(const std::vector<std::int16_t>& stereoPass) {
    const std::size_t frames = stereoPass.size() / 2;
    assert(frames % MP3_FRAME_SAMPLES == 0 && frames >= 4 * MP3_FRAME_SAMPLES);
    // The encoder pads the input to whole frames plus one more: with this
    // input length the padding is exactly one frame and the decoded pass has
    // the length of the given one.
    const std::size_t first = MP3_LEAD_SILENCE;
    const std::size_t count = frames - MP3_LEAD_SILENCE - MP3_TAIL_SILENCE;
    std::vector<std::int16_t> input(stereoPass.begin() + static_cast<std::ptrdiff_t>(2 * first),
                                     stereoPass.begin() + static_cast<std::ptrdiff_t>(2 * (first + count)));
    for (std::size_t i = 0; i < MP3_LOOP_EDGE_FADE; ++i) {
        double gain = 0.5 - 0.5 * std::cos(TWO_PI / 2 * static_cast<double>(i) / MP3_LOOP_EDGE_FADE);
        for (std::size_t at : {i, count - 1 - i}) {
            for (int channel = 0; channel < 2; ++channel) {
                std::int16_t& sample = input[2 * at + channel];
                sample = static_cast<std::int16_t>(std::lround(sample * gain));
            }
        }
    }
    return EncodeMp3(input);
}

}  // namespace assetgen
