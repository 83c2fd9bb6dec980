// Where each player's config.ini lives, and writing it there on close.
//
// A build's run directory keeps its own config.ini, read at start and written
// on close, as it always has (the current directory holds the content). An
// installed game keeps each player's settings in
// $XDG_CONFIG_HOME/quellaret/config.ini, or ~/.config/quellaret/config.ini
// when XDG_CONFIG_HOME is unset, empty or relative (the XDG base directory
// rule). On the first start that file is copied from the config.ini shipped
// with the content; the folder is created (0700), and so is the config home
// itself, but nothing above it: a home that is missing is not made up.
//
// Whatever stops the settings from being kept (no home, a read-only home, a
// full disk) never stops the game: one line on standard error says that the
// settings will not be kept, and the game plays with the shipped ones.
// The file is always replaced whole (platform::fs::WriteFileAtomically).
//
// The entry point chooses the place once (PrepareSettingsPlace) and hands it
// to UseSettingsPlace; the main window reads TheSettingsPlace().m_readFrom at
// start and calls SaveSettings on close. Main thread.
#pragma once

#include "app/ContentLocation.h"

#include <filesystem>
#include <string>

class CConfig;

struct CSettingsPlace {
    std::filesystem::path m_file;      // written on close; empty: the settings are not kept
    std::filesystem::path m_readFrom;  // read at start: m_file, or the shipped default when not kept
};

// The player's config.ini by the XDG rule; empty when there is no home to
// put it in (neither variable set).
std::filesystem::path PlayerSettingsFile(const char* xdgConfigHome, const char* home);

// Chooses the place for this run and prepares it (the folder, the first copy).
// *notice receives the one line to print when the settings will not be kept,
// and stays empty otherwise.
CSettingsPlace PrepareSettingsPlace(const CContentPlace& content, const char* xdgConfigHome, const char* home,
                                    std::string* notice);

// The place of this run; "config.ini" in the current directory until the
// entry point sets one.
void UseSettingsPlace(const CSettingsPlace& place);
const CSettingsPlace& TheSettingsPlace();

// Writes the settings to TheSettingsPlace().m_file; false (with one line on
// standard error when a write failed) when they were not kept.
bool SaveSettings(const CConfig& config);
