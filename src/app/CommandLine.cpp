/*
 * Parses the program's arguments into a CCommandLine in a single pass over argv. Each argument is
 * split at its first '=' when it starts with "--", looked up in OPTIONS, given a value from the
 * same or the next argument, and handed to Apply, which stores it and refuses repeats and bad
 * values. --help, -h and --version end the pass at once. After the last argument, CheckCombination
 * rejects pairs of options that cannot work together. Every failure writes one reason into
 * *problem and returns false, which can leave options partly filled.
 */
#include "app/CommandLine.h"
#include "app/CommandLineHelp.h"

#include <charconv>
#include <string>
#include <string_view>

namespace {

// The release, from the project's version (CMake).
constexpr const char* VERSION = "quellaret " QR_VERSION " (Quellaret ver" QR_VERSION ")\n";

// An option of the line, and whether it takes a value.
struct COptionRule {
    std::string_view m_name;
    bool m_takesValue;
};

// Names must match exactly. The '=' split applies only to arguments starting with "--", so "-h=1"
// is looked up whole and reported as an unknown option.
constexpr COptionRule OPTIONS[] = {
    {"--help", false},   {"-h", false},        {"--version", false}, {"--seed", true},  {"--record", true},
    {"--replay", true},  {"--headless", false}, {"--watch", false},   {"--stats", false},
    {"--colliders", false},
};

// A plain linear search. It returns nullptr for any name not in OPTIONS, including "--" from an
// argument such as "--=5".
const COptionRule* FindOption(std::string_view name) {
    for (const COptionRule& option : OPTIONS)
        if (option.m_name == name) return &option;
    return nullptr;
}

bool ParseSeed(std::string_view text, std::uint32_t* seed) {
    // from_chars leaves *seed unchanged on failure and rejects whitespace, '+' and '-' for an
    // unsigned type. "4294967296" gives result_out_of_range, and "7x" stops before the end, so
    // both fail.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *seed);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Stores one option's value; false with a reason for a value it cannot take
// or an option given twice.
bool Apply(std::string_view name, std::string_view value, CCommandLine* options, std::string* problem) {
    // Says whether the option may be stored now. When it was already given, this writes the "given
    // twice" reason.
    auto once = [&](bool given) {
        if (given) *problem = std::string(name) + " is given twice";
        return !given;
    };
    if (name == "--seed") {
        if (!once(options->m_seed.has_value())) return false;
        std::uint32_t seed = 0;
        if (!ParseSeed(value, &seed)) {
            *problem = "--seed takes a whole number from 0 to 4294967295, not '" + std::string(value) + "'";
            return false;
        }
        options->m_seed = seed;
        return true;
    }
    // Picks the string for --record or --replay, or nullptr for any other name. An empty string
    // means the option has not been given yet.
    std::string* file = name == "--record" ? &options->m_recordFile : name == "--replay" ? &options->m_replayFile : nullptr;
    if (file) {
        if (!once(!file->empty())) return false;
        // "--record=" and an empty next argument both end up here.
        if (value.empty()) {
            *problem = std::string(name) + " takes a file name";
            return false;
        }
        *file = value;
        return true;
    }
    // Only names from OPTIONS other than help and version reach this point, so a name that matches
    // none of the first three branches is taken as --stats.
    bool* flag = name == "--headless"    ? &options->m_headless
                 : name == "--watch"     ? &options->m_watch
                 : name == "--colliders" ? &options->m_colliders
                                         : &options->m_stats;
    if (!once(*flag)) return false;
    *flag = true;
    return true;
}

// The combinations that cannot work together.
bool CheckCombination(const CCommandLine& options, std::string* problem) {
    // The checks run in order and only the first failure is reported. For example, "--replay A
    // --record B --seed 1" reports only the record/replay clash.
    bool replaying = !options.m_replayFile.empty();
    if (replaying && !options.m_recordFile.empty()) *problem = "--record and --replay cannot be used together";
    else if (replaying && options.m_seed) *problem = "--seed cannot be used with --replay: the replay file holds its seed";
    else if (options.m_headless && !replaying) *problem = "--headless plays a replay: give --replay FILE too";
    else if (options.m_headless && options.m_watch) *problem = "--watch needs the window; it cannot be used with --headless";
    // A recording holds keys, not the model files a reload brings in: a run
    // with reloads would not replay the same.
    else if (options.m_watch && (replaying || !options.m_recordFile.empty()))
        *problem = "--watch cannot be used with --record or --replay: reloaded models are not recorded";
    else return true;
    return false;
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, CCommandLine* options, std::string* problem) {
    // Starts at 1 to skip the program's own name.
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // "--seed=7" gives equals 6, name "--seed" and value "7". Without an '=', npos keeps the
        // whole argument as the name.
        std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string_view::npos;
        std::string_view name = argument.substr(0, equals);
        const COptionRule* known = FindOption(name);
        if (!known) {
            *problem = argument.starts_with("-") ? "unknown option " + std::string(name)
                                                 : "unexpected argument '" + std::string(argument) + "'";
            return false;
        }
        // Returns at once, so later arguments are never read and CheckCombination is skipped.
        // Arguments before this one have already been applied, and any bad one among them has
        // already failed the parse.
        if (name == "--help" || name == "-h" || name == "--version") {
            if (equals != std::string_view::npos) {
                *problem = std::string(name) + " takes no value";
                return false;
            }
            (name == "--version" ? options->m_version : options->m_help) = true;
            return true;
        }
        std::string_view value;
        if (known->m_takesValue) {
            if (equals != std::string_view::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < argc) {
                // The next argument is taken as it is, even when it looks like an option:
                // "--record --stats" records into a file named "--stats".
                value = argv[++i];
            } else {
                *problem = std::string(name) + " needs a value";
                return false;
            }
        } else if (equals != std::string_view::npos) {
            *problem = std::string(name) + " takes no value";
            return false;
        }
        if (!Apply(name, value, options, problem)) return false;
    }
    // Runs only after every argument has been stored, since a clash can involve options in any
    // order.
    return CheckCombination(*options, problem);
}

const char* CommandLineHelpText() {
    // The text is built on the first call only; the static string keeps the returned pointer valid
    // for the rest of the program.
    static const std::string text = FormatHelpText(CommandLineHelp());
    return text.c_str();
}
const char* VersionText() { return VERSION; }
