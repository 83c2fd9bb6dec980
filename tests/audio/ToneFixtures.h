// Sound fixtures made at test time, and the measurements the sound tests
// take of what was played: sine tones as PCM, encoded to MP3 with libmp3lame
// or wrapped in a RIFF WAVE file, the amplitude of one frequency in a stretch
// of output (Goertzel), loudness, and the output file of SDL's disk driver.
#pragma once

#include <lame/lame.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tone {

constexpr double PI = 3.14159265358979323846;

// Interleaved 16-bit PCM of one or more tones, one after another.
struct CToneSegment {
    double m_frequency;  // 0: silence
    double m_seconds;
    double m_amplitude;  // peak, in 16-bit units
};
inline std::vector<std::int16_t> MakePcm(const std::vector<CToneSegment>& segments, int rate, int channels) {
    std::vector<std::int16_t> samples;
    for (const CToneSegment& segment : segments) {
        int frames = static_cast<int>(segment.m_seconds * rate);
        for (int i = 0; i < frames; ++i) {
            double value = segment.m_amplitude * std::sin(2 * PI * segment.m_frequency * i / rate);
            for (int c = 0; c < channels; ++c) samples.push_back(static_cast<std::int16_t>(std::lround(value)));
        }
    }
    return samples;
}
inline std::vector<std::int16_t> MakeTone(double frequency, double seconds, double amplitude, int rate = 44100,
                                          int channels = 2) {
    return MakePcm({{frequency, seconds, amplitude}}, rate, channels);
}

// MP3 of the PCM at a constant bit rate, without a leading info frame.
inline std::string EncodeMp3(const std::vector<std::int16_t>& pcm, int rate, int channels, int kbps = 128) {
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, kbps);
    lame_set_quality(lame, 5);
    lame_set_bWriteVbrTag(lame, 0);
    lame_init_params(lame);
    int frames = static_cast<int>(pcm.size() / channels);
    std::vector<unsigned char> out(static_cast<std::size_t>(frames) * 5 / 4 + 7200 + 16384);
    int written = channels == 1
        ? lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, out.data(), static_cast<int>(out.size()))
        : lame_encode_buffer_interleaved(lame, const_cast<short*>(pcm.data()), frames, out.data(),
                                         static_cast<int>(out.size()));
    written += lame_encode_flush(lame, out.data() + written, static_cast<int>(out.size()) - written);
    lame_close(lame);
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(written));
}

inline void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
inline std::string Chunk(const char* id, const std::string& content) {
    std::string out(id, 4);
    PutLe(out, static_cast<std::uint32_t>(content.size()), 4);
    out += content;
    if (content.size() % 2) out.push_back('\0');
    return out;
}
inline std::string FormatChunkContent(int channels, int rate, int bits) {
    std::string fmt;
    int block = channels * bits / 8;
    PutLe(fmt, 1, 2);
    PutLe(fmt, static_cast<std::uint32_t>(channels), 2);
    PutLe(fmt, static_cast<std::uint32_t>(rate), 4);
    PutLe(fmt, static_cast<std::uint32_t>(rate * block), 4);
    PutLe(fmt, static_cast<std::uint32_t>(block), 2);
    PutLe(fmt, static_cast<std::uint32_t>(bits), 2);
    return fmt;
}
// A RIFF WAVE file of the chunks given after "WAVE".
inline std::string RiffWave(const std::string& chunks) {
    std::string out = "RIFF";
    PutLe(out, static_cast<std::uint32_t>(4 + chunks.size()), 4);
    return out + "WAVE" + chunks;
}
inline std::string MakeWav(const std::vector<std::int16_t>& pcm, int rate, int channels) {
    std::string data(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2);
    return RiffWave(Chunk("fmt ", FormatChunkContent(channels, rate, 16)) + Chunk("data", data));
}

// Amplitude (peak) of the frequency in channel `channel` of interleaved
// stereo frames [first, first + count), by the Goertzel filter.
inline double AmplitudeAt(const std::vector<std::int16_t>& stereo, std::size_t first, std::size_t count,
                          double frequency, int channel = 0, int rate = 44100) {
    if (count == 0 || (first + count) * 2 > stereo.size()) return 0;
    double coefficient = 2 * std::cos(2 * PI * frequency / rate);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < count; ++i) {
        double s0 = stereo[(first + i) * 2 + channel] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(count);
}
inline double Rms(const std::vector<std::int16_t>& stereo, std::size_t first, std::size_t count) {
    if (count == 0 || (first + count) * 2 > stereo.size()) return 0;
    double sum = 0;
    for (std::size_t i = first * 2; i < (first + count) * 2; ++i) sum += double(stereo[i]) * stereo[i];
    return std::sqrt(sum / (count * 2));
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
// The disk driver's output: raw interleaved 16-bit stereo at 44100 Hz.
inline std::vector<std::int16_t> ReadOutput(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

}  // namespace tone
