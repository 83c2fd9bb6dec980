// quellaret-installgen OUTDIR: writes the files an installation ships that
// are made from the program's own code, so that they never drift from it:
//
//   quellaret.6  the manual page, from the same description as `quellaret --help`;
//   config.ini   the default settings, in the form the game itself writes.
//
// Runs at build time; exit status 1 when a file cannot be written.
#include "app/CConfig.h"
#include "app/CommandLineHelp.h"
#include "platform/base/atomic_file.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quellaret-installgen OUTDIR\n");
        return 2;
    }
    std::filesystem::path out = argv[1];
    std::string problem;
    bool written = platform::fs::WriteFileAtomically(out / "quellaret.6",
                                                     FormatManualPage(CommandLineHelp(), QR_VERSION), &problem) &&
                   CConfig().Save(out / "config.ini", &problem);
    if (!written) {
        std::fprintf(stderr, "quellaret-installgen: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
