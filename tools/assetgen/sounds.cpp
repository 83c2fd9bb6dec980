#include "sounds.h"

#include <fstream>
#include <system_error>

namespace assetgen {

CSoundFile GenerateSound(GameSound sound) {
    switch (sound) {
    case GameSound::Music: return {"sound/ukiukilalala.mp3", EncodeMp3Loop(MakeTunePass())};
    case GameSound::Swing: return {"sound/SE1.mp3", EncodeMp3(MakeSwingWhoosh())};
    case GameSound::KnockDown: return {"sound/SE2.mp3", EncodeMp3(MakeKnockDownThud())};
    }
    return {};
}

std::vector<CSoundFile> GenerateSounds() {
    return {GenerateSound(GameSound::Music), GenerateSound(GameSound::Swing), GenerateSound(GameSound::KnockDown)};
}

bool WriteSounds(const std::filesystem::path& runDir) {
    for (const CSoundFile& file : GenerateSounds()) {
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
