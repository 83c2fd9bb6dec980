/*
 * Load picks a player by the file name, opens it on the device and files the entry under its id;
 * Play, Stop, SetLoop and SetVolume find the first entry with that id and act on its player. Each
 * entry owns its player and deletes it through the type recorded in m_kind. Teardown closes every
 * player before deleting any entry, and releases the device last.
 */
#include "audio/CSoundManager.h"

#include "audio/CMp3Player.h"
#include "audio/CWavPlayer.h"

#include <algorithm>
#include <utility>

using namespace audio;

CSoundEntry::~CSoundEntry() {
    // CSoundPlayer's destructor is protected and not virtual, so the cast to the kind's own type
    // is what runs the right destructor; an entry of kind 0 deletes nothing.
    if (m_kind == SOUND_KIND_WAV) delete static_cast<CWavPlayer*>(m_player);
    else if (m_kind == SOUND_KIND_MP3) delete static_cast<CMp3Player*>(m_player);
}

std::u16string_view CSoundEntry::Path() const {
    // m_path starts zero-filled and Load copies at most 511 characters, so a terminating zero
    // always remains.
    return std::u16string_view(m_path, std::char_traits<char16_t>::length(m_path));
}

std::int32_t audio::SoundKindOf(std::u16string_view fileName) {
    // Only the last three characters count, and only all-lower or all-upper case matches: "a.Mp3"
    // gives 0.
    if (fileName.size() < 3) return 0;
    std::u16string_view last = fileName.substr(fileName.size() - 3);
    if (last == u"wav" || last == u"WAV") return SOUND_KIND_WAV;
    if (last == u"mp3" || last == u"MP3") return SOUND_KIND_MP3;
    return 0;
}

CSoundManager::~CSoundManager() {
    // Every worker ends before its player, and every player before the device.
    for (std::int32_t i = 1; i <= m_sounds.m_count; ++i) m_sounds.ItemAt<CSoundEntry>(i)->m_player->Close();
    for (std::int32_t i = 1; i <= m_sounds.m_count; ++i) delete m_sounds.ItemAt<CSoundEntry>(i);
    m_sounds.Clear();
    m_device.reset();
}

bool CSoundManager::Init(SoundEndListener onEnd) {
    // The listener is kept even when no device opens.
    m_onEnd = std::move(onEnd);
    m_device = platform::sound::CDevice::Open();
    if (!m_device) return false;
    m_primaryFormat = platform::sound::OUTPUT_FORMAT;
    return true;
}

bool CSoundManager::Load(std::u16string_view path, std::int32_t id) {
    if (!m_device) return false;
    auto entry = std::make_unique<CSoundEntry>();
    // The shortened path is also the one opened: a 600-character path opens its first 511
    // characters.
    path = path.substr(0, std::min(path.size(), SOUND_PATH_CAPACITY - 1));
    std::copy(path.begin(), path.end(), entry->m_path);
    std::size_t separator = path.find_last_of(u"/\\");
    entry->m_fileName.Assign(separator == std::u16string_view::npos ? path : path.substr(separator + 1));

    entry->m_kind = SoundKindOf(entry->m_fileName.View());
    CSoundPlayer* player = nullptr;
    if (entry->m_kind == SOUND_KIND_WAV) {
        auto wav = std::make_unique<CWavPlayer>();
        // On failure the unique pointers free the player and the entry, and nothing is added.
        if (!wav->Open(*m_device, path)) return false;
        player = wav.release();
    } else if (entry->m_kind == SOUND_KIND_MP3) {
        auto mp3 = std::make_unique<CMp3Player>();
        if (!mp3->Open(*m_device, path)) return false;
        player = mp3.release();
    } else {
        return false;
    }
    entry->m_player = player;
    player->m_id = id;
    player->m_onEnd = m_onEnd;
    // Starting without a worker is what makes the first Play start one.
    player->m_state = STATE_STARTING;
    // Applies the default 0.5 (-1039) to the new buffer.
    player->SetVolume(player->m_volume.load());
    // A second sound under the same id goes after the first and is never found.
    m_sounds.PushBackKeyed(entry.release(), id);
    return true;
}

CSoundEntry* CSoundManager::Find(std::int32_t id) const {
    CListNode* node = m_sounds.FindByKey(id);
    return node ? static_cast<CSoundEntry*>(node->m_item) : nullptr;
}

bool CSoundManager::Play(std::int32_t id) {
    CSoundEntry* entry = Find(id);
    if (!entry) return false;
    CSoundPlayer* player = entry->m_player;
    player->SetVolume(player->m_volume.load());
    if (!player->m_buffer) return true;
    std::int32_t state = player->m_state.load();
    bool wav = entry->m_kind == SOUND_KIND_WAV;
    // A stopped sound restarts from the start of its data; a playing one, or a starting one whose
    // worker already runs, is left as it is.
    if (state == STATE_STOPPED) {
        if (wav) CSoundPlayer::Restart(static_cast<CWavPlayer*>(player));
        else CSoundPlayer::Restart(static_cast<CMp3Player*>(player));
    } else if (state == STATE_STARTING && !player->m_worker.joinable()) {
        if (wav) CSoundPlayer::StartWorker(static_cast<CWavPlayer*>(player));
        else CSoundPlayer::StartWorker(static_cast<CMp3Player*>(player));
    }
    return true;
}

bool CSoundManager::Stop(std::int32_t id) {
    CSoundEntry* entry = Find(id);
    if (!entry) return false;
    entry->m_player->Stop();
    return true;
}

std::uint8_t CSoundManager::SetLoop(std::int32_t id, std::uint8_t loop) {
    CSoundEntry* entry = Find(id);
    if (!entry) return 0;
    entry->m_player->m_loop = loop;
    return loop;
}

void CSoundManager::SetVolume(std::int32_t id, double volume) {
    if (CSoundEntry* entry = Find(id)) entry->m_player->SetVolume(volume);
}
