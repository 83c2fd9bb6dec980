// The man(7) form of the command-line description: quellaret.6.
#include "app/CommandLineHelp.h"

#include <cctype>

namespace {

// Text as troff reads it literally: a minus is \- (so that options can be
// searched and copied), a backslash is \e, and a line never starts with a
// control character.
std::string Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '-') out += "\\-";
        else if (c == '\\') out += "\\e";
        else out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Sentences in the man page start with a capital, as in any manual.
std::string Sentence(std::string_view text) {
    std::string out = Escape(text);
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

}  // namespace

// Built by appending: GCC 12 takes "literal" + string for an overlapping copy (-Wrestrict).
std::string FormatManualPage(const CHelpDocument& document, std::string_view version) {
    std::string out = ".\\\" Made by the build from the same description as quellaret --help; do not edit.\n";
    out.append(".TH QUELLARET 6 \"\" \"quellaret ").append(version).append("\" \"Games\"\n");
    out.append(".nh\n.ad l\n");  // paths and options are never hyphenated nor spread out
    out.append(".SH NAME\nquellaret \\- ").append(Escape(document.m_summary)).append("\n");
    out.append(".SH SYNOPSIS\n");
    for (size_t i = 0; i < document.m_usage.size(); ++i)
        out.append(i == 0 ? "" : ".br\n").append(Escape(document.m_usage[i])).append("\n");
    out.append(".SH DESCRIPTION\n").append(Escape(document.m_description)).append("\n");
    out.append(".SH OPTIONS\n");
    for (const CHelpOption& option : document.m_options) {
        out.append(".TP\n\\fB").append(Escape(option.m_name)).append("\\fR");
        if (!option.m_argument.empty()) out.append(" \\fI").append(Escape(option.m_argument)).append("\\fR");
        out.append("\n").append(Sentence(option.m_text)).append("\n");
    }
    for (const CHelpSection& section : document.m_sections)
        out.append(".SH ").append(Upper(section.m_title)).append("\n").append(Sentence(section.m_text)).append("\n");
    return out;
}
