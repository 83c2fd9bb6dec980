/*
 * Parses quellaret-view's command line into CViewOptions and holds its usage and help texts.
 * ParseViewOptions walks the arguments once, left to right, and hands numbers and sizes to
 * ParseWhole and ParseSize. It checks the model's extension with HasModelExtension at the end, and
 * the first problem stops it with a reason. DefaultPicturePath gives the output name when --out is
 * missing.
 */
#include "ViewOptions.h"

#include <charconv>
#include <string_view>

namespace view {

namespace {

// Printed after a parse error, below the reason.
constexpr const char* USAGE =
    "usage: quellaret-view MODEL [--anim FILE.ani]... [--clip N] [--frame F] [--size WxH] [--out image.png]\n"
    "                      [--as character|scenery] [--turn DEG] [--colliders] [--watch]\n"
    "                      (quellaret-view --help explains)\n";

// Printed in full to standard output by main on --help or -h.
constexpr const char* HELP =
    "quellaret-view: shows a model as the game's renderer draws it, in a PNG picture.\n"
    "\n"
    "usage: quellaret-view MODEL [--anim FILE.ani]... [--clip N] [--frame F] [--size WxH] [--out image.png]\n"
    "                      [--as character|scenery] [--turn DEG]\n"
    "\n"
    "  MODEL           a .mdl, .dae, .gltf or .glb file (lower-case extension, as the game requires).\n"
    "                  Its textures and collider file are found next to it, as in the game.\n"
    "  --anim FILE     loads a .ani clip for the model; repeat for several, in the game's load order.\n"
    "  --clip N        poses the model with clip N of the list printed under \"clips\" (from 0).\n"
    "                  For a .mdl these are the --anim files in order. A .dae brings its own clip as\n"
    "                  clip 0, a .gltf or .glb one clip per animation; with --anim files the engine\n"
    "                  copies them again, so the files follow after twice as many.\n"
    "                  Without --clip the model is shown as stored, without any pose.\n"
    "  --frame F       the animation clock the pose is taken at (a whole number, 0 by default; with\n"
    "                  --frame and no --clip, clip 0 is used). The game adds 8 to the clock every\n"
    "                  30 ms tick, and clip time in seconds is F / 50 at speed 1: F = 25 is 0.5 s into\n"
    "                  the clip, the 50 in \"clock 50\" of a 1 s clip is its end. A clock past the\n"
    "                  clip's end shows its last pose, as the engine does.\n"
    "  --size WxH      the picture's size in pixels (at most 8192 each). The model is rendered at the\n"
    "                  game's 1920x1080; the picture is the centre of that frame cut to the requested\n"
    "                  shape and scaled. Default: 1920x1080.\n"
    "  --out FILE      where the PNG goes. Default: <model file name>-view.png in the current folder.\n"
    "  --as KIND       draw with the characters' pass or the scenery's. Default: a model with bones is\n"
    "                  a character, one without is scenery.\n"
    "  --turn DEG      turns the model about the vertical (z) axis by DEG degrees (a whole number,\n"
    "                  -360 to 360) before it is framed, to see it from another side.\n"
    "  --colliders     draws the model's collision shapes (its .cdr) over the picture, in translucent\n"
    "                  green, moved with the pose: spheres and boxes as balls, capsules and rects as\n"
    "                  capsules, meshes as their triangles.\n"
    "  --watch         after drawing, keeps watching the model and clip files and draws the picture\n"
    "                  again whenever one of them changes (Ctrl+C ends it).\n"
    "\n"
    "The camera looks at the centre of the posed model from the front left and above, from a\n"
    "distance at which the whole model fits. The renderer only sees depths from 1 to 50, and the\n"
    "light's shadow covers about 10 units around the origin: the model is moved to the origin, and\n"
    "one much smaller or larger than that is scaled to fit (the summary prints the scale).\n"
    "\n"
    "The summary on standard output lists meshes, vertices, triangles, materials, textures that did\n"
    "not load, bones, clips with their lengths and collider shapes. For a .dae, .gltf or .glb, what\n"
    "the import left out or changed (lines skipped, holes not cut, ...) follows as warnings on standard error.\n"
    "\n"
    "Exit status: 0 picture written; 1 the model or a clip cannot be read, the model has nothing to\n"
    "draw, or the picture cannot be written; 2 wrong command line (also a clip the model does not\n"
    "have); 3 no usable Vulkan device, or the shader files next to the program are missing.\n";

// Takes the whole text as one decimal number in [low, high]. from_chars accepts a leading minus
// but no plus, spaces or trailing text, so "12" passes while "12a", "+5" and "" fail, and values
// outside int64 fail as errors. *value is written only on success.
bool ParseWhole(std::string_view text, int64_t low, int64_t high, int64_t* value) {
    int64_t parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return false;
    if (parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

bool ParseSize(std::string_view text, int32_t* width, int32_t* height) {
    // Splits at the first x or X: "640x480" gives 640 and 480, while "640x", "x480" and "0x10"
    // fail because a side is empty or below 1.
    size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    int64_t w = 0, h = 0;
    if (!ParseWhole(text.substr(0, x), 1, MAX_PICTURE_SIDE, &w) || !ParseWhole(text.substr(x + 1), 1, MAX_PICTURE_SIDE, &h))
        return false;
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return true;
}

bool HasModelExtension(std::string_view path) {
    // ends_with is case-sensitive, so .MDL is refused; the length check rejects a path of just
    // four characters such as ".mdl".
    return path.size() > 4 && (path.ends_with(".mdl") || path.ends_with(".dae") || path.ends_with(".glb") || path.ends_with(".gltf"));
}

}  // namespace

bool ParseViewOptions(int argc, const char* const* argv, CViewOptions* options, std::string* problem) {
    // Stores the reason and yields false, so each error path is a single return; fields already
    // parsed stay set in *options.
    auto fail = [&](std::string reason) {
        *problem = std::move(reason);
        return false;
    };
    // Each of these options may be given once; --anim may repeat, and repeating --watch or
    // --colliders changes nothing.
    bool clipGiven = false, outGiven = false, sizeGiven = false, asGiven = false, turnGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // Help wins as soon as it is reached, even if later arguments are malformed or no model
        // was given; earlier arguments have already been applied.
        if (argument == "--help" || argument == "-h") {
            options->m_help = true;
            return true;
        }
        if (argument == "--watch") {
            options->m_watch = true;
            continue;
        }
        if (argument == "--colliders") {
            options->m_colliders = true;
            continue;
        }
        // A lone "-" is not an option and falls through to be taken as the model path.
        if (argument.starts_with("-") && argument.size() > 1) {
            bool takesValue = argument == "--anim" || argument == "--clip" || argument == "--frame" ||
                              argument == "--size" || argument == "--out" || argument == "--as" ||
                              argument == "--turn";
            if (!takesValue) return fail("unknown option " + std::string(argument));
            if (i + 1 >= argc) return fail(std::string(argument) + " needs a value");
            // The next argument is the value even when it starts with "-", so "--turn -90" works.
            std::string_view value = argv[++i];
            if (argument == "--anim") {
                options->m_clipFiles.emplace_back(value);
            } else if (argument == "--clip") {
                int64_t clip = 0;
                // The upper bound INT32_MAX keeps the cast to int32_t lossless.
                if (clipGiven || !ParseWhole(value, 0, INT32_MAX, &clip))
                    return fail("--clip takes one whole number from 0");
                options->m_clip = static_cast<int32_t>(clip);
                clipGiven = true;
            } else if (argument == "--frame") {
                // ParseWhole writes straight into m_frame, and only on success.
                if (options->m_frameGiven || !ParseWhole(value, 0, INT32_MAX, &options->m_frame))
                    return fail("--frame takes one whole number from 0");
                options->m_frameGiven = true;
            } else if (argument == "--size") {
                if (sizeGiven || !ParseSize(value, &options->m_width, &options->m_height))
                    return fail("--size takes one WxH, each side from 1 to 8192");
                sizeGiven = true;
            } else if (argument == "--out") {
                if (outGiven || value.empty()) return fail("--out takes one file name");
                options->m_out = value;
                outGiven = true;
            } else if (argument == "--turn") {
                int64_t degrees = 0;
                if (turnGiven || !ParseWhole(value, -360, 360, &degrees)) return fail("--turn takes one whole number from -360 to 360");
                options->m_turnDegrees = static_cast<float>(degrees);
                turnGiven = true;
            } else {
                if (asGiven || (value != "character" && value != "scenery"))
                    return fail("--as takes character or scenery");
                options->m_drawAs = value == "character" ? DrawAs::Character : DrawAs::Scenery;
                asGiven = true;
            }
            continue;
        }
        // Every other argument is the model path, and only one is allowed.
        if (!options->m_model.empty()) return fail("one model at a time (also got " + std::string(argument) + ")");
        options->m_model = argument;
    }
    if (options->m_model.empty()) return fail("no model given");
    // The extension is checked after the loop, so the rule applies wherever the model stood on the
    // line.
    if (!HasModelExtension(options->m_model))
        return fail(options->m_model + ": the game reads .mdl, .dae, .gltf and .glb files (lower-case extension)");
    // --frame alone poses with clip 0, as the help text says; an explicit --clip keeps its value.
    if (options->m_frameGiven && !clipGiven) options->m_clip = 0;
    return true;
}

const char* UsageText() { return USAGE; }
const char* HelpText() { return HELP; }

std::string DefaultPicturePath(const std::string& modelPath) {
    // Keeps the file name after the last / or \, so the picture goes in the current directory, not
    // beside the model.
    size_t slash = modelPath.find_last_of("/\\");
    std::string name = slash == std::string::npos ? modelPath : modelPath.substr(slash + 1);
    return name.substr(0, name.size() - 4) + "-view.png";
}

}  // namespace view
