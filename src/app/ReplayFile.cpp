/*
 * Parses a replay file line by line into a CReplay, and writes one as the game runs.
 * ReadReplayFile opens the file, clears the replay, checks the first line against REPLAY_HEADER
 * itself and hands every later line to a CReplayParser. Once the lines run out, the parser's
 * Finish settles the end tick. The parser keeps what the rules need across lines: whether SEED was
 * seen, and the last event's tick. CReplayWriter is the mirror image: Open writes the header and
 * SEED, AddEvent writes one line per key and Finish writes the END line, each flushed.
 */
#include "app/ReplayFile.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <string_view>

namespace {

// The space-separated words of a line (at most four; more gives four).
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (words.size() < 4) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) break;
        size_t end = line.find_first_of(" \t", at);
        words.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end;
    }
    return words;
}

// Whole text or nothing: "12x", an empty word, a minus sign for an unsigned T, or a number past
// T's range (such as a SEED above 4294967295) all give false.
template <class T> bool ParseWhole(std::string_view text, T* value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

constexpr const char* BEYOND_LIMIT = "the tick is past 100000000 (about 34 days of play), the longest run a replay may hold";
// Ties the message's figure to the constant, so changing one without the other fails to build.
static_assert(MAX_REPLAY_TICK == 100'000'000, "BEYOND_LIMIT names the limit");

// Reads the lines after the header; false with the reason for line `number`.
class CReplayParser {
public:
    explicit CReplayParser(CReplay* replay) : m_replay(replay) {}

    bool Line(std::string_view line, std::string* reason) {
        std::vector<std::string_view> words = Words(line);
        // Empty or blank lines, and lines whose first word starts with '#', are skipped, even
        // after END.
        if (words.empty() || words[0].starts_with("#")) return true;
        if (m_replay->m_hasEnd) return Fail("nothing may follow the END line", reason);
        // SEED is looked at before the seed check, so it must be the first line that is not a
        // comment; a second SEED is refused in Seed.
        if (words[0] == "SEED") return Seed(words, reason);
        if (!m_hasSeed) return Fail("expected 'SEED <number>' before any event", reason);
        if (words[0] == "END") return End(words, reason);
        return Event(words, reason);
    }
    bool Finish(std::string* reason) {
        if (!m_hasSeed) return Fail("the file ends before its SEED line", reason);
        // Without END the replay stops at its last event's tick; a file with a SEED and no events
        // ends at tick 0 and replays nothing.
        if (!m_replay->m_hasEnd) m_replay->m_endTick = m_lastTick;
        return true;
    }

private:
    static bool Fail(const char* why, std::string* reason) {
        *reason = why;
        return false;
    }
    bool Seed(const std::vector<std::string_view>& words, std::string* reason) {
        if (m_hasSeed) return Fail("a second SEED line", reason);
        if (words.size() != 2 || !ParseWhole(words[1], &m_replay->m_seed))
            return Fail("expected 'SEED <number from 0 to 4294967295>'", reason);
        m_hasSeed = true;
        return true;
    }
    bool End(const std::vector<std::string_view>& words, std::string* reason) {
        std::uint64_t tick = 0;
        if (words.size() != 2 || !ParseWhole(words[1], &tick)) return Fail("expected 'END <tick>'", reason);
        // An END equal to the last event's tick is accepted.
        if (tick < m_lastTick) return Fail("END comes before the last event's tick", reason);
        if (tick > MAX_REPLAY_TICK) return Fail(BEYOND_LIMIT, reason);
        m_replay->m_endTick = tick;
        m_replay->m_hasEnd = true;
        return true;
    }
    bool Event(const std::vector<std::string_view>& words, std::string* reason) {
        CReplayEvent event;
        // Words returns at most four, so a line of five or more words still fails the size test;
        // key 0 and keys from 256 up are refused.
        bool formed = words.size() == 3 && ParseWhole(words[0], &event.m_tick) && (words[1] == "DOWN" || words[1] == "UP") &&
                      ParseWhole(words[2], &event.m_key) && event.m_key >= 1 && event.m_key <= 255;
        if (!formed) return Fail("expected '<tick> DOWN|UP <key code 1-255>', 'SEED <n>' or 'END <tick>'", reason);
        // Equal ticks are allowed, so several keys may share one tick, as in '12 DOWN 38' followed
        // by '12 DOWN 32'.
        if (event.m_tick < m_lastTick) return Fail("the ticks go back: events must be in the order they happened", reason);
        if (event.m_tick > MAX_REPLAY_TICK) return Fail(BEYOND_LIMIT, reason);
        event.m_pressed = words[1] == "DOWN";
        m_lastTick = event.m_tick;
        m_replay->m_events.push_back(event);
        return true;
    }

    CReplay* m_replay;
    bool m_hasSeed = false;
    std::uint64_t m_lastTick = 0;
};

}  // namespace

bool ReadReplayFile(const std::string& path, CReplay* replay, std::string* problem) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *problem = path + ": cannot be opened (missing, a folder, or not readable)";
        return false;
    }
    *replay = CReplay();
    CReplayParser parser(replay);
    std::string line, reason;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        // Strips the CR of a CR LF line before any check, the header's included.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find('\0') != std::string::npos) {
            *problem = path + " line " + std::to_string(number) + ": not a text line (a damaged file?)";
            return false;
        }
        // The first line must equal the header exactly, so trailing blanks fail it; only the later
        // lines go to the parser.
        bool fine = number == 1 ? line == REPLAY_HEADER : parser.Line(line, &reason);
        if (number == 1 && !fine) reason = std::string("not a replay file: the first line must be '") + REPLAY_HEADER + "'";
        if (!fine) {
            *problem = path + " line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    // A file holding only the header passes this test and then fails in Finish for want of a SEED.
    if (number == 0) {
        *problem = path + ": the file is empty";
        return false;
    }
    if (!parser.Finish(&reason)) {
        *problem = path + ": " + reason;
        return false;
    }
    return true;
}

bool CReplayWriter::Open(const std::string& path, std::uint32_t seed, std::string* problem) {
    // "wb" empties an existing file of that name.
    m_file.reset(std::fopen(path.c_str(), "wb"));
    if (!m_file) {
        *problem = path + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    // The second line starts with '#', so ReadReplayFile skips it.
    std::fprintf(m_file.get(), "%s\n# the world's seed, then '<tick> DOWN|UP <key>' per input, then END <tick>\nSEED %u\n",
                 REPLAY_HEADER, seed);
    std::fflush(m_file.get());
    return true;
}

void CReplayWriter::AddEvent(const CReplayEvent& event) {
    // Does nothing after a failed Open, or after Finish, which closes the file.
    if (!m_file) return;
    std::fprintf(m_file.get(), "%llu %s %u\n", static_cast<unsigned long long>(event.m_tick), event.m_pressed ? "DOWN" : "UP",
                 event.m_key);
    // Flushed line by line: a game that is killed still leaves its input behind.
    std::fflush(m_file.get());
}

void CReplayWriter::Finish(std::uint64_t endTick) {
    if (!m_file) return;
    std::fprintf(m_file.get(), "END %llu\n", static_cast<unsigned long long>(endTick));
    // Closes through CClose; from then on IsOpen is false and AddEvent and Finish do nothing.
    m_file.reset();
}
