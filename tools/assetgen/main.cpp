// qr_assetgen <run directory>: writes the game's generated content into the
// run directory. Deterministic: the same bytes on every run. Each kind of
// content has its own generator file.
#include "button_pictures.h"
#include "game_models.h"
#include "sounds.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qr_assetgen <run directory>\n");
        return 2;
    }
    std::filesystem::path runDir = argv[1];
    bool written = assetgen::WriteButtonPictures(runDir);
    written = assetgen::WriteSounds(runDir) && written;
    written = assetgen::WriteGameModels(runDir) && written;
    if (!written) {
        std::fprintf(stderr, "qr_assetgen: cannot write the content into %s\n", runDir.string().c_str());
        return 1;
    }
    return 0;
}
