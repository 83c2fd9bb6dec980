// CSoundManager: the sound device and the table of loaded sounds, each known
// by a small integer id that the caller chooses.
//
// Init opens the output device (false, and every later Load fails, when
// there is none). Load opens a WAV or MP3 file by the last three characters
// of its name ("wav"/"WAV", "mp3"/"MP3", nothing else) and adds it to the
// table; a sound plays looping at volume 0.5 until told otherwise. Play starts
// a sound (its worker thread at the first Play) or restarts a stopped one from
// its start; Stop silences it. At the end of each pass of a sound the
// listener given to Init hears the id (see SoundEndListener for its thread).
//
// Look-up is by id, in load order, first match: of two sounds loaded with one
// id only the first is ever found.
//
// Threads: Init and Load on the start-up thread; Play, Stop, SetLoop and
// SetVolume from it and from the frame tick. The destructor closes every
// sound, waits for the workers and closes the device.
#pragma once

#include "audio/CSoundPlayer.h"
#include "core/CList.h"
#include "core/CText.h"
#include "platform/sound/sound.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace audio {

constexpr std::int32_t SOUND_KIND_WAV = 1;
constexpr std::int32_t SOUND_KIND_MP3 = 2;
constexpr std::size_t SOUND_PATH_CAPACITY = 512;

// The kind that the file name's last three characters choose, or 0.
std::int32_t SoundKindOf(std::u16string_view fileName);

}  // namespace audio

// One loaded sound.
struct CSoundEntry {
    CSoundPlayer* m_player = nullptr;  // a CWavPlayer or a CMp3Player, by m_kind; owned
    std::int32_t m_kind = 0;
    char16_t m_path[audio::SOUND_PATH_CAPACITY] = {};  // as passed to Load, at most 511 characters
    CText m_fileName{};                         // the part of the path after its last '/' or '\'

    CSoundEntry() = default;
    ~CSoundEntry();
    CSoundEntry(const CSoundEntry&) = delete;
    CSoundEntry& operator=(const CSoundEntry&) = delete;

    std::u16string_view Path() const;
};

class CSoundManager {
public:
    std::unique_ptr<platform::sound::CDevice> m_device;  // none when no device could be opened
    CList m_sounds;                                      // CSoundEntry pointers keyed by id
    platform::sound::CPcmFormat m_primaryFormat{};       // the device's output format
    audio::SoundEndListener m_onEnd;                     // told of the end of each pass

    CSoundManager() = default;
    ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // Records the end-of-sound listener (none by default) and opens the
    // device; false without one.
    bool Init(audio::SoundEndListener onEnd = {});
    // True when the sound was added under id.
    bool Load(std::u16string_view path, std::int32_t id);
    // False when no sound has the id.
    bool Play(std::int32_t id);
    bool Stop(std::int32_t id);
    // Returns the flag, or 0 when no sound has the id.
    std::uint8_t SetLoop(std::int32_t id, std::uint8_t loop);
    void SetVolume(std::int32_t id, double volume);

    // The first sound loaded under id, or null.
    CSoundEntry* Find(std::int32_t id) const;
};
