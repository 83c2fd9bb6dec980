// The command line of quellaret-view, and its help text.
//
//   quellaret-view MODEL [--anim FILE.ani]... [--clip N] [--frame F]
//                  [--size WxH] [--out image.png] [--as character|scenery] [--turn DEG] [--watch]
//
// ParseViewOptions checks only the form of the line (one model path with the
// engine's extensions, whole numbers in range, known options); whether the
// files load and the clip exists is found out later.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace view {

// How the model is drawn: with the characters' pipeline or the scenery's.
enum class DrawAs { Auto, Character, Scenery };

struct CViewOptions {
    std::string m_model;
    std::vector<std::string> m_clipFiles;  // in load order
    int32_t m_clip = -1;                   // -1: no clip, the model as stored
    int64_t m_frame = 0;                   // the animation clock the pose is taken at
    bool m_frameGiven = false;
    int32_t m_width = 0, m_height = 0;     // 0: the render size
    std::string m_out;                     // empty: "<model name>-view.png" in the current directory
    DrawAs m_drawAs = DrawAs::Auto;
    float m_turnDegrees = 0;               // about the vertical (z) axis
    bool m_help = false;
    bool m_watch = false;                  // draw again whenever the model or a clip file changes
    bool m_colliders = false;              // the collision shapes drawn over the picture
};

// Largest accepted picture side.
constexpr int32_t MAX_PICTURE_SIDE = 8192;

// False with a reason in *problem when the line is malformed.
bool ParseViewOptions(int argc, const char* const* argv, CViewOptions* options, std::string* problem);

// One line of usage, and the full help.
const char* UsageText();
const char* HelpText();

// The PNG path used when --out is not given.
std::string DefaultPicturePath(const std::string& modelPath);

}  // namespace view
