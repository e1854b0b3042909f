// game/core/tests/PlayedWeek.h: the week a person plays from the title,
// as the input files of content/play hold it: day1.txt to day7.txt, each a
// run of its own that continues the slot the day before saved, and
// week.txt, the same seven days in one run. Each file's first lines say
// how many frames it plays (`--frames N`).
#pragma once

#include <cstdint>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace tvmplus::gametest::playedweek {

constexpr int kDays = 7;

inline std::string playFile(const std::string& name)
{
    return std::string(VH_PLAY_DIR) + "/" + name;
}

// The frames the file's header says it plays; 0 when it says none.
inline int framesOf(const std::string& name)
{
    std::ifstream in(playFile(name));
    static const std::regex frames("--frames ([0-9]+)");
    std::smatch found;
    for (std::string line; std::getline(in, line) && !line.empty() && line[0] == '#';)
        if (std::regex_search(line, found, frames))
            return std::stoi(found[1]);
    return 0;
}

// The points of each order the game graded, as its log traces them.
inline std::vector<long> pointsLogged(const std::string& log)
{
    static const std::regex points("Point Bonus: [^,]*, Total Score: ([0-9]+)\n");
    std::vector<long> all;
    for (std::sregex_iterator it(log.begin(), log.end(), points), end; it != end; ++it)
        all.push_back(std::stol((*it)[1]));
    return all;
}

// The lines of a log that hold "Error".
inline std::vector<std::string> errorLines(const std::string& log)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = log.find("Error", at)) != std::string::npos) {
        const size_t start = log.rfind('\n', at) + 1;
        const size_t end = log.find('\n', at);
        lines.push_back(log.substr(start, end - start));
        at = end;
    }
    return lines;
}

// A whole number the slot's file keeps under name (its name, the integer
// marker and the variable-length integer after it); -1 when none.
inline long savedInteger(const std::string& bytes, const std::string& name)
{
    const std::string key = std::string(1, char(name.size() * 2 + 1)) + name + "\x04";
    size_t at = bytes.find(key);
    if (at == std::string::npos)
        return -1;
    at += key.size();
    long value = 0;
    for (int i = 0; i < 4 && at < bytes.size(); ++i) {
        const uint8_t byte = uint8_t(bytes[at++]);
        if (i == 3)
            return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            return value;
    }
    return -1;
}

} // namespace tvmplus::gametest::playedweek
