/*
 * Turns each GameSound into its run-relative file path and encoded bytes, and writes all three
 * under a run directory. The music goes through the loop encoder so that its repeat keeps the
 * beat.
 */
#include "sounds.h"

#include "game/GameContent.h"

#include <fstream>
#include <system_error>

namespace assetgen {

namespace {
// lexically_normal collapses '.' and '..' segments without touching the disk.
std::string RunPath(const char16_t* path) { return std::filesystem::path(path).lexically_normal().string(); }
}  // namespace

CSoundFile GenerateSound(GameSound sound) {
    switch (sound) {
    case GameSound::Music: return {RunPath(content::MUSIC_FILE), EncodeMp3Loop(MakeTunePass())};
    case GameSound::Swing: return {RunPath(content::ATTACK_SOUND_FILE), EncodeMp3(MakeSwingWhoosh())};
    case GameSound::KnockDown: return {RunPath(content::KNOCKDOWN_SOUND_FILE), EncodeMp3(MakeKnockDownThud())};
    }
    // A value outside the enum yields an empty path and no bytes.
    return {};
}

std::vector<CSoundFile> GenerateSounds() {
    return {GenerateSound(GameSound::Music), GenerateSound(GameSound::Swing), GenerateSound(GameSound::KnockDown)};
}

bool WriteSounds(const std::filesystem::path& runDir) {
    for (const CSoundFile& file : GenerateSounds()) {
        // Writing stops at the first failure; files written before it stay on disk.
        if (file.m_bytes.empty()) return false;
        std::filesystem::path path = runDir / file.m_path;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) return false;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.m_bytes.data()), static_cast<std::streamsize>(file.m_bytes.size()));
        if (!out) return false;
    }
    return true;
}

}  // namespace assetgen
