// quellaret-convert: turns a COLLADA document or a glTF model into the game's
// own files.
//
//   quellaret-convert IN.dae|IN.gltf|IN.glb OUT.mdl [--anim OUT.ani]
//
// Imports IN as the game would, writes the model as OUT.mdl and, with
// --anim, its first clip as OUT.ani (targeting the model, so the registry
// can load it for OUT.mdl). The model identifier is IN's file name without
// ".dae", ".gltf" or ".glb". Texture file names are kept as the document
// gives them: place the images next to OUT.mdl under those names. Images the
// file holds itself (a .glb, data: URIs) are written next to OUT.mdl under
// the names the model gives them.
//
// Exit status: 0 when everything was written; 1 when IN cannot be read, its
// import stopped on missing data (nothing is written then) or an output
// cannot be written; 2 for a wrong command line. Names the formats cannot hold
// exactly are changed and listed as warnings on standard error, and so is
// what the import left out or changed (lines skipped, holes not cut, ...).
#include "assets/AnimationFileWriter.h"
#include "assets/ModelFileWriter.h"
#include "collada/ColladaImport.h"
#include "gltf/GltfImport.h"
#include "platform/base/encoding.h"
#include "platform/base/fs.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* USAGE = "usage: quellaret-convert IN.dae|IN.gltf|IN.glb OUT.mdl [--anim OUT.ani]\n";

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

// What an importer said: whether the file was read, why it stopped, what it left out.
struct CImport {
    bool m_imported = false;
    bool m_loaded = false;
    std::string m_problem;
    std::vector<std::string> m_notices;
};

CImport Import(CModelData& model, const std::string& input) {
    CImport result;
    if (gltf::IsGltfFileName(Path(input))) {
        gltf::CGltfReport report;
        result.m_imported = gltf::ImportGltf(&model, Path(input), &report);
        result.m_loaded = report.m_loaded;
        result.m_problem = report.m_problem;
        result.m_notices = report.m_notices;
    } else {
        collada::CColladaReport report;
        result.m_imported = collada::ImportCollada(&model, Path(input), &report);
        result.m_loaded = report.m_loaded;
        result.m_problem = report.m_problem;
        result.m_notices = report.m_notices;
    }
    return result;
}

// The images the model holds, as files next to the model file. False when one cannot be written.
bool WriteHeldImages(const CModelData& model, const std::string& modelFile) {
    const size_t slash = modelFile.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : modelFile.substr(0, slash + 1);
    for (int64_t t = 0; t < model.m_textures->m_count; ++t) {
        const CTexture* texture = model.m_textures->PointerAt<CTexture>(t);
        if (texture->m_imageBytes.empty()) continue;
        const std::string file = folder + platform::encoding::Utf16ToUtf8(texture->m_fileName.View());
        platform::fs::CFile out = platform::fs::OpenForWrite(Path(file));
        if (!out || std::fwrite(texture->m_imageBytes.data(), 1, texture->m_imageBytes.size(), out.get()) != texture->m_imageBytes.size()) {
            std::fprintf(stderr, "quellaret-convert: %s: cannot be written\n", file.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CCommandLine line;
    if (!ParseCommandLine(argc, argv, line)) {
        std::fputs(USAGE, stderr);
        return 2;
    }

    CModelData model;
    const CImport report = Import(model, line.m_input);
    PrintWarnings(report.m_notices, line.m_input);  // what the import left out or changed
    if (!report.m_imported) {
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
    if (!WriteHeldImages(model, line.m_model)) return 1;

    if (!line.m_clip.empty()) {
        const CAnimation* clip = model.m_animations->PointerAt<CAnimation>(0);
        assets::CWriteNotes clipNotes;
        if (clip == nullptr || !assets::WriteAnimationFile(model, *clip, Path(line.m_clip), &clipNotes)) {
            std::fprintf(stderr, "quellaret-convert: %s: cannot be written\n", line.m_clip.c_str());
            return 1;
        }
        PrintNotes(clipNotes, line.m_clip);
        if (clip->m_tracks->m_count == 0)
            std::fprintf(stderr, "quellaret-convert: warning: %s: the document has no animation; the clip is empty\n",
                         line.m_clip.c_str());
    }
    return 0;
}
