// The one description of the program's command line, from which both
// `quellaret --help` and the manual page quellaret.6 are made, so that the two
// always say the same thing.
//
// The description is a table: a summary, the usage lines, a paragraph on how
// the game starts, one entry per option (name, argument, what it does) and
// titled sections (controls, files, exit status). Texts are single
// paragraphs; the formatters wrap them. FormatHelpText lays them out for a
// terminal; FormatManualPage writes them as a man(7) page of section 6 (the
// build runs it through tools/manpage). Pure code; any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct CHelpOption {
    std::string_view m_name;      // "--seed"
    std::string_view m_argument;  // "N"; empty for a switch
    std::string_view m_text;
};

struct CHelpSection {
    std::string_view m_title;  // "Exit status"
    std::string_view m_text;
};

struct CHelpDocument {
    std::string_view m_summary;  // what the program is, in one line
    std::span<const std::string_view> m_usage;
    std::string_view m_description;
    std::span<const CHelpOption> m_options;
    std::span<const CHelpSection> m_sections;
};

const CHelpDocument& CommandLineHelp();

std::string FormatHelpText(const CHelpDocument& document);
// `version` names the release in the page's footer ("1.03").
std::string FormatManualPage(const CHelpDocument& document, std::string_view version);
