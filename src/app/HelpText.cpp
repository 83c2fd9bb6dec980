// The terminal layout of the command-line description (`quellaret --help`).
#include "app/CommandLineHelp.h"

#include <algorithm>

namespace {

constexpr size_t WIDTH = 96;         // columns of the longest line
constexpr size_t OPTION_COLUMN = 18;  // where an option's text starts

// Appends `text` wrapped at WIDTH; the first line continues `out`'s last line
// (which is `firstColumn` wide), the others start at `indent`.
void AppendWrapped(std::string& out, std::string_view text, size_t firstColumn, size_t indent) {
    size_t column = firstColumn;
    bool lineStart = true;
    while (!text.empty()) {
        size_t end = text.find(' ');
        std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!lineStart && column + 1 + word.size() > WIDTH) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineStart = false;
    }
    out += '\n';
}

}  // namespace

std::string FormatHelpText(const CHelpDocument& document) {
    // Built by appending: GCC 12 takes "literal" + string for an overlapping copy (-Wrestrict).
    std::string out = "Quellaret: ";
    out.append(document.m_summary).append(".\n\n");
    for (size_t i = 0; i < document.m_usage.size(); ++i)
        out.append(i == 0 ? "usage: " : "       ").append(document.m_usage[i]).append("\n");
    out += '\n';
    AppendWrapped(out, document.m_description, 0, 0);
    out += '\n';
    for (const CHelpOption& option : document.m_options) {
        std::string head = "  ";
        head.append(option.m_name);
        if (!option.m_argument.empty()) head.append(" ").append(option.m_argument);
        head.resize(std::max(head.size() + 1, OPTION_COLUMN), ' ');
        out += head;
        AppendWrapped(out, option.m_text, head.size(), OPTION_COLUMN);
    }
    for (const CHelpSection& section : document.m_sections) {
        out += '\n';
        std::string head(section.m_title);
        head += ": ";
        out += head;
        AppendWrapped(out, section.m_text, head.size(), 0);
    }
    return out;
}
