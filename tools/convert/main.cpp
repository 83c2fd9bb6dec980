// quellaret-convert: turns a COLLADA document into the game's own files.
//
//   quellaret-convert IN.dae OUT.mdl [--anim OUT.ani]
//
// Imports IN.dae as the game would, writes the model as OUT.mdl and, with
// --anim, its baked clip as OUT.ani (targeting the model, so the registry
// can load it for OUT.mdl). The model identifier is IN's file name without
// ".dae". Texture file names are kept as the document gives them: place the
// images next to OUT.mdl under those names.
//
// Exit status: 0 when everything was written; 1 when IN cannot be read, its
// import stopped on missing data (nothing is written then) or an output
// cannot be written; 2 for a wrong command line. Names the formats cannot hold
// exactly are changed and listed as warnings on standard error, and so is
// what the import left out or changed (lines skipped, holes not cut, ...).
#include "assets/AnimationFileWriter.h"
#include "assets/ModelFileWriter.h"
#include "collada/ColladaImport.h"
#include "platform/base/encoding.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* USAGE = "usage: quellaret-convert IN.dae OUT.mdl [--anim OUT.ani]\n";

struct CCommandLine {
    std::string m_input;
    std::string m_model;
    std::string m_clip;  // empty: no clip file
};

bool ParseCommandLine(int argc, char** argv, CCommandLine& line) {
    std::string* positional[] = {&line.m_input, &line.m_model};
    size_t filled = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--anim") {
            if (i + 1 >= argc || !line.m_clip.empty()) return false;
            line.m_clip = argv[++i];
        } else if (argument.starts_with("--") || filled == 2) {
            return false;
        } else {
            *positional[filled++] = argument;
        }
    }
    return filled == 2;
}

void PrintWarnings(const std::vector<std::string>& messages, const std::string& file) {
    for (const std::string& message : messages)
        std::fprintf(stderr, "quellaret-convert: warning: %s: %s\n", file.c_str(), message.c_str());
}

void PrintNotes(const assets::CWriteNotes& notes, const std::string& file) { PrintWarnings(notes.m_messages, file); }

std::u16string Path(const std::string& utf8) { return platform::encoding::Utf8ToUtf16(utf8); }

}  // namespace

int main(int argc, char** argv) {
    CCommandLine line;
    if (!ParseCommandLine(argc, argv, line)) {
        std::fputs(USAGE, stderr);
        return 2;
    }

    CModelData model;
    collada::CColladaReport report;
    bool imported = collada::ImportCollada(&model, Path(line.m_input), &report);
    PrintWarnings(report.m_notices, line.m_input);  // what the import left out or changed
    if (!imported) {
        std::fprintf(stderr, "quellaret-convert: %s: %s%s\n", line.m_input.c_str(),
                     report.m_loaded ? "import stopped: " : "", report.m_problem.c_str());
        return 1;
    }

    assets::CWriteNotes notes;
    if (!assets::WriteModelFile(model, Path(line.m_model), &notes)) {
        std::fprintf(stderr, "quellaret-convert: %s: cannot be written\n", line.m_model.c_str());
        return 1;
    }
    PrintNotes(notes, line.m_model);

    if (!line.m_clip.empty()) {
        const CAnimation* clip = model.m_animations->PointerAt<CAnimation>(0);
        assets::CWriteNotes clipNotes;
        if (clip == nullptr || !assets::WriteAnimationFile(model, *clip, Path(line.m_clip), &clipNotes)) {
            std::fprintf(stderr, "quellaret-convert: %s: cannot be written\n", line.m_clip.c_str());
            return 1;
        }
        PrintNotes(clipNotes, line.m_clip);
        if (clip->m_tracks->m_count == 0)
            std::fprintf(stderr, "quellaret-convert: warning: %s: the document has no matrix animation; the clip is empty\n",
                         line.m_clip.c_str());
    }
    return 0;
}
