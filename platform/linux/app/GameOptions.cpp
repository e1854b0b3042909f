// platform/linux/app/GameOptions.cpp
#include "platform/linux/app/GameOptions.h"

#include "game/core/quillane/api/utils/TraceSink.h"
#include "runtime/vm/core/Random.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool wholeNumber(const char* text, unsigned long long limit, unsigned long long& value)
{
    // strtoull takes a minus sign and wraps the number, so "-1" would come out as its largest
    // value.
    if (!text || !*text || *text == '-' || *text == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    // Refuses overflow, trailing characters as in "12a", and numbers above limit. value has been
    // overwritten even then, so callers use it only on true.
    return errno == 0 && *end == '\0' && value <= limit;
}

void printLine(std::string_view line)
{
    // The view need not end in a zero byte, so its length is what counts.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One range of parseFrameRanges.
bool parseFrameRange(std::string text, FrameRange& range)
{
    // Takes the text apart from its ends: "5-20/5" gives every 5 and leaves "5-20", then first 5
    // and leaves "20", which is last. Without a dash or slash the defaults stand, so "10" means
    // frames 1 to 10.
    unsigned long long number = 0;
    const size_t slash = text.find('/');
    if (slash != std::string::npos) {
        // A step of 0 is refused because inFrameRanges divides by it.
        if (!wholeNumber(text.substr(slash + 1).c_str(), 100000, number) || number < 1)
            return false;
        range.every = long(number);
        text.resize(slash);
    }
    const size_t dash = text.find('-');
    if (dash != std::string::npos) {
        if (!wholeNumber(text.substr(0, dash).c_str(), 100000, number) || number < 1)
            return false;
        range.first = long(number);
        text.erase(0, dash + 1);
    }
    if (!wholeNumber(text.c_str(), 100000, number) || number < 1)
        return false;
    range.last = long(number);
    // A backwards range names no frame: refused, not a run writing none.
    return range.first <= range.last;
}

} // namespace

bool parseFrameRanges(
    const char* option, const char* text, std::vector<FrameRange>& ranges, std::string& error)
{
    ranges.clear();
    const std::string all = text;
    for (size_t at = 0;;) {
        // The last piece has no comma after it and ends with the text. An empty piece, as after
        // the comma of "1-5,", fails as a number.
        const size_t comma = std::min(all.find(',', at), all.size());
        FrameRange range;
        if (!parseFrameRange(all.substr(at, comma - at), range)) {
            error = std::string(option)
                + " takes [FIRST-]LAST[/K] ranges of frames 1 to 100000 apart by commas, not " + text;
            // Ranges read before the bad one are dropped as well.
            ranges.clear();
            return false;
        }
        ranges.push_back(range);
        if (comma == all.size())
            return true;
        at = comma + 1;
    }
}

bool inFrameRanges(const std::vector<FrameRange>& ranges, long frame)
{
    for (const FrameRange& range : ranges)
        if (frame >= range.first && frame <= range.last && (frame - range.first) % range.every == 0)
            return true;
    return false;
}

bool setGameSeed(GameOptions& options, const char* value, std::string& error)
{
    unsigned long long number = 0;
    if (!wholeNumber(value, 0xFFFFFFFFull, number)) {
        error = std::string("--seed takes a whole number from 0 to 4294967295, not ") + value;
        return false;
    }
    // A flag of its own, since 0 is a valid seed.
    options.seedGiven = true;
    options.seed = uint32_t(number);
    return true;
}

bool setGameDataFolder(GameOptions& options, const char* value, std::string& error)
{
    // An empty dataDir stands for the default folder, so an empty value cannot be taken as a
    // choice.
    if (!*value) {
        error = "--data needs a folder";
        return false;
    }
    options.dataDir = value;
    return true;
}

bool setPngEvery(GameOptions& options, const char* value, std::string& error)
{
    unsigned long long number = 0;
    if (!wholeNumber(value, 100000, number)) {
        error = std::string("--png-every takes a whole number from 0 to 100000, not ") + value;
        return false;
    }
    options.pngEvery = long(number);
    return true;
}

bool setPngFrames(GameOptions& options, const char* value, std::string& error)
{
    // The list is cleared first, so a repeated option replaces the earlier ranges.
    return parseFrameRanges("--png-frames", value, options.pngFrames, error);
}

std::string defaultDataFolder()
{
    // A relative $XDG_DATA_HOME is to be ignored, as if unset.
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && home[0] == '/')
        return std::string(home) + "/parlour";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/parlour";
    return std::string();
}

bool applyGameOptions(GameOptions& options, std::string& error)
{
    if (options.seedGiven)
        tvmplus::Random::setFixedSeed(options.seed);
    if (options.dataDir.empty())
        options.dataDir = defaultDataFolder();
    // With no folder given or found, nothing is made and the run still goes ahead.
    if (!options.dataDir.empty()) {
        std::error_code failure;
        // A folder that already exists is no failure.
        std::filesystem::create_directories(options.dataDir, failure);
        if (failure) {
            error = "cannot make " + options.dataDir + ": " + failure.message();
            return false;
        }
    }
    if (options.gameLog)
        tvmplus::game::setTraceSink(printLine);
    return true;
}

bool framePngDue(const GameOptions& options, long frame)
{
    if (!options.pngFrames.empty())
        return inFrameRanges(options.pngFrames, frame);
    // The test for 0 comes first, as it guards the division. With pngEvery 3, frames 3, 6 and 9
    // are due.
    return options.pngEvery > 0 && frame % options.pngEvery == 0;
}

bool framesWritten(const GameOptions& options)
{
    // Looks at the options alone: ranges beyond the run's last frame still count as writing.
    return !options.pngFrames.empty() || options.pngEvery > 0;
}

uint32_t windowFrameDelay(double frameRate)
{
    // Written as negated comparisons so that a NaN rate, which fails every comparison, also gives
    // 0.
    if (!(frameRate > 0) || !(frameRate < 1e6))
        return 0;
    const double ms = std::round(1000 / frameRate);
    // A rate of 24 gives 41.67, rounded to 42. A rate of 5000 rounds to 0 and is raised to 1,
    // because 0 means stopped; a rate of 0.5 is cut from 2000 to 1000.
    return uint32_t(std::clamp(ms, 1.0, 1000.0));
}
