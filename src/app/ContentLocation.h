// Where the game's content (model/, sound/, pict/, shader/) lies, and making
// that folder current.
//
// The game reads all of its content by paths relative to the current
// directory. A build's run directory (build/run/, where scripts/run starts the
// game) holds the content itself, and is kept. An installed game is started
// from anywhere (a menu, a terminal in the player's home): there the content
// lies in share/games/quellaret/ next to the games/ folder of the executable,
// and the entry point makes that folder current before anything is loaded, so
// that every relative path in the game and its data files keeps working. A
// build's program started from elsewhere finds the content next to itself.
//
// Main thread, at start-up (the current directory is process-wide).
#pragma once

#include <filesystem>

struct CContentPlace {
    std::filesystem::path m_dir;  // the folder holding the content; empty when none was found
    bool m_inStartDir = false;    // the current directory at start holds it
};

// A folder holds the content when it has model/ and shader/ in it.
bool HoldsContent(const std::filesystem::path& dir);

// <prefix>/share/games/quellaret for an executable in <prefix>/games/ (or <prefix>/bin/).
std::filesystem::path InstalledContentDir(const std::filesystem::path& executable);

// The first of these that holds the content: the start directory, the
// executable's own folder, the installed folder; otherwise an empty place.
CContentPlace FindContent(const std::filesystem::path& startDir, const std::filesystem::path& executable);

// FindContent, then makes the installed folder current. When no content is
// found, one line on standard error says where the game looked, and the game
// plays on in the start directory (every missing file is handled as missing).
CContentPlace EnterContent(const std::filesystem::path& startDir, const std::filesystem::path& executable);
