// The manual page the build writes (quellaret.6) and `quellaret --help` say
// the same: both are read back as a reader sees them (troff markup and
// line wrapping removed) and compared part by part: the summary, the usage
// lines, the description, every option with its argument and text, and every
// section. The page on disk is the one the installation ships.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct COptionEntry {
    std::string m_head;  // "--seed N"
    std::string m_text;
    bool operator==(const COptionEntry&) const = default;
};

// Both readers fill this same shape, so the page and the help compare field by field. Sections
// other than name, synopsis, description and options go into m_sections.
struct CReadBack {
    std::string m_summary;
    std::vector<std::string> m_usage;
    std::string m_description;
    std::vector<COptionEntry> m_options;
    std::map<std::string, std::string> m_sections;  // by upper-case title
};

// Splits on LF. A trailing CR would stay in the line, and a final LF adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Words joined by single spaces, the first letter in lower case (the page
// starts its sentences with capitals).
std::string Normal(const std::string& text) {
    std::string out;
    std::istringstream words(text);
    for (std::string word; words >> word;) out += (out.empty() ? "" : " ") + word;
    if (!out.empty()) out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
    return out;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A backslash before a minus gives a minus, and before e a backslash. \fB, \fR and other font
// changes are dropped with their letter. Any other escaped character, such as \&, vanishes, and a
// lone backslash at the end of the line stays.
std::string Unescape(const std::string& line) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        char next = line[++i];
        if (next == '-') out += '-';
        else if (next == 'e') out += '\\';
        else if (next == 'f' && i + 1 < line.size()) ++i;  // a font change
        // "\&" is nothing
    }
    return out;
}

CReadBack ReadManualPage(const std::string& page) {
    CReadBack back;
    // text points at the string that plain lines are added to. It is null where lines are handled
    // by section instead.
    std::string section, *text = nullptr;
    for (const std::string& raw : Lines(page)) {
        if (raw.starts_with(".\\\"") || raw.starts_with(".TH")) continue;
        if (raw.starts_with(".SH ")) {
            section = raw.substr(4);
            // Name, synopsis and options are read line by line below, so only the description and
            // the other sections collect plain text.
            text = section == "DESCRIPTION" ? &back.m_description
                   : section == "NAME" || section == "SYNOPSIS" || section == "OPTIONS" ? nullptr
                                                                                       : &back.m_sections[section];
            continue;
        }
        // .TP opens a new option. With text null, the next plain line becomes its head and the
        // lines after that become its text.
        if (raw == ".TP") {
            back.m_options.push_back({});
            text = nullptr;
            continue;
        }
        if (raw.starts_with(".")) continue;  // .br and other requests that print nothing
        std::string line = Unescape(raw);
        // The summary is the part of the name line after " - ".
        if (section == "NAME") back.m_summary = line.substr(line.find(" - ") + 3);
        else if (section == "SYNOPSIS") back.m_usage.push_back(line);
        else if (section == "OPTIONS" && !text) {
            back.m_options.back().m_head = line;
            text = &back.m_options.back().m_text;
        } else if (text) *text += " " + line;
    }
    return back;
}

// Paragraphs are split by blank lines: the first holds the summary line, the second the usage
// lines, the third the description and the fourth the options. Any other line met while no text is
// open starts a "Title: text" section.
CReadBack ReadHelp(const std::string& help) {
    CReadBack back;
    std::string* text = nullptr;
    int paragraph = 0;
    for (const std::string& line : Lines(help)) {
        if (line.empty()) {
            ++paragraph;
            text = nullptr;
            continue;
        }
        if (paragraph == 0) {
            back.m_summary = line.substr(line.find(": ") + 2);
            if (back.m_summary.ends_with(".")) back.m_summary.pop_back();
        } else if (paragraph == 1) {
            back.m_usage.push_back(line.substr(7));  // after "usage: " or its indent
        } else if (paragraph == 2) {
            back.m_description += " " + line;
        } else if (paragraph == 3 && line.starts_with("  -")) {
            // The head ends at the first double space after the indent: "  --seed N  Sets the
            // seed" gives head "--seed N" and text "  Sets the seed".
            size_t gap = line.find("  ", 2);
            back.m_options.push_back({line.substr(2, gap - 2), line.substr(gap)});
            text = &back.m_options.back().m_text;
        } else if (paragraph == 3 && text && line.starts_with("   ")) {
            *text += " " + line;
        } else if (!text) {
            size_t colon = line.find(": ");
            // Section keys are upper-cased to match the page's .SH titles.
            text = &back.m_sections[Upper(line.substr(0, colon))];
            *text = line.substr(colon + 2);
        } else {
            *text += " " + line;
        }
    }
    return back;
}

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ManualPage, SaysWhatHelpSays) {
    const std::string page = ReadFile(QR_MANUAL_PAGE);
    ASSERT_FALSE(page.empty()) << QR_MANUAL_PAGE << " is missing";
    CReadBack fromPage = ReadManualPage(page), fromHelp = ReadHelp(CommandLineHelpText());

    EXPECT_EQ(Normal(fromPage.m_summary), Normal(fromHelp.m_summary));
    EXPECT_EQ(fromPage.m_usage, fromHelp.m_usage);
    EXPECT_EQ(Normal(fromPage.m_description), Normal(fromHelp.m_description));
    ASSERT_EQ(fromPage.m_options.size(), fromHelp.m_options.size());
    for (size_t i = 0; i < fromHelp.m_options.size(); ++i) {
        SCOPED_TRACE(fromHelp.m_options[i].m_head);
        EXPECT_EQ(fromPage.m_options[i].m_head, fromHelp.m_options[i].m_head);
        EXPECT_EQ(Normal(fromPage.m_options[i].m_text), Normal(fromHelp.m_options[i].m_text));
    }
    // Sizes are compared first, because operator[] below inserts an empty section for any title
    // the page lacks.
    ASSERT_EQ(fromPage.m_sections.size(), fromHelp.m_sections.size());
    for (const auto& [title, text] : fromHelp.m_sections) {
        SCOPED_TRACE(title);
        EXPECT_EQ(Normal(fromPage.m_sections[title]), Normal(text));
    }
    // Every option the parser takes is described (-h is --help's short form).
    for (const char* option : {"--seed", "--record", "--replay", "--headless", "--watch", "--stats", "--help", "--version"})
        EXPECT_NE(page.find("\\fB" + std::string(option).replace(0, 2, "\\-\\-") + "\\fR"), std::string::npos) << option;
}

TEST(ManualPage, NamesTheVersionTheProgramPrints) {
    const std::string page = ReadFile(QR_MANUAL_PAGE);
    std::string version = VersionText();  // "quellaret 1.03 (...)"
    // Cutting at the first space from index 10 keeps the name and version: "quellaret 1.03 (...)"
    // gives "quellaret 1.03".
    version = version.substr(0, version.find(' ', 10));
    // The version is expected as the fourth argument of the .TH line.
    EXPECT_NE(page.find(".TH QUELLARET 6 \"\" \"" + version + "\""), std::string::npos) << page.substr(0, 200);
}

}  // namespace
