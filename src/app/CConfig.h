// CConfig: the user-editable settings, persisted in a "config.ini" file (the
// one in the current directory, or the player's own: app/SettingsLocation.h).
//
// The application object creates one at start-up (defaults, then Load over
// them) and the close button writes it back (SaveSettings). Only the background and title-bar colours take
// effect; every other key is loaded and saved back unchanged.
//
// File format: 8-bit text, one "Key = value" per line, CR LF written, CR LF or
// LF read. Lines are read in pieces of at most 1023 bytes; each piece counts as
// a line of its own. The key is the first token split at space and "="; the
// value is the next token split at space, "=" and line feed (a tab is not a
// separator). Keys match exactly and case-sensitively, the last occurrence
// wins, unknown keys are dropped on the next save. String values are CP932 in
// the file. Numbers are read and written in the C locale; integers beyond
// the 32-bit range are clamped to it, and a float key whose value is no
// finite float (inf, nan, 1e39) keeps the value it had.
//
// Main thread only.
#pragma once

#include "core/CText.h"

#include <cstdint>
#include <filesystem>
#include <string>

class CConfig {
public:
    float m_rotationX;
    float m_rotationZ;
    float m_lightPos[3];
    // Colours: A, R, G, B, stored as read (no range check); drawing uses the low byte.
    int32_t m_bkColor[4];
    int32_t m_textColor[4];
    int32_t m_barColor[4];
    int32_t m_viewerBkColor[4];
    int32_t m_menuBkColor[4];
    int32_t m_menuTextColor[4];
    CText m_modelPath;
    CText m_extModel;
    CText m_extAnim;
    CText m_extDae;
    CText m_extCdr;

    // Zero-fills the record, then gives every key its default.
    CConfig();

    // Loads the file over the current values; false when it cannot be opened.
    // Without a file, "config.ini" in the current directory.
    bool Load();
    bool Load(const std::filesystem::path& file);
    // Writes all 34 keys in canonical form, replacing the file whole (a failed
    // write leaves the old file as it was); false with the reason in *problem
    // when the file cannot be written.
    bool Save() const;
    bool Save(const std::filesystem::path& file, std::string* problem) const;
    // The canonical form that Save writes.
    std::string Text() const;
};
