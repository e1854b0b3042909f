// platform/linux/app/GameOptions.h: the main program's options for playing
// the game: a fixed random seed, the data folder, how often frames are
// written and whether the game's log is shown. main.cpp's option table
// names them; what they mean is here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Frames from first to last, every every-th of them counted from first.
struct FrameRange {
    long first = 1;
    long last = 100000;
    long every = 1;
};

// Ranges "[FIRST-]LAST[/K]" apart by commas (each number 1..100000), the
// value of option; false with error for a bad one.
bool parseFrameRanges(
    const char* option, const char* text, std::vector<FrameRange>& ranges, std::string& error);
bool inFrameRanges(const std::vector<FrameRange>& ranges, long frame);

struct GameOptions {
    bool seedGiven = false;
    uint32_t seed = 0;
    std::string dataDir; // the session's data folder; empty: the user's (defaultDataFolder)
    long pngEvery = 1; // 0: no frames written
    // When given (--png-frames), only these frames are written, whatever
    // pngEvery says.
    std::vector<FrameRange> pngFrames;
    bool gameLog = false;
};

// The values of --seed, --data and --png-every (rows of main.cpp's option
// table); false with error for a bad one.
bool setGameSeed(GameOptions& options, const char* value, std::string& error);
bool setGameDataFolder(GameOptions& options, const char* value, std::string& error);
bool setPngEvery(GameOptions& options, const char* value, std::string& error);
bool setPngFrames(GameOptions& options, const char* value, std::string& error);

// The user's data folder for the game: "parlour" in $XDG_DATA_HOME, or in
// ~/.local/share when that is unset or not an absolute path; empty when
// neither it nor $HOME is known.
std::string defaultDataFolder();

// Puts the options in force for the run: the seed of Math.random, the game
// log's sink, and the data folder made (the session keeps its saves there;
// without --data the user's, so that saves outlive the run). False with
// error when the data folder cannot be made.
bool applyGameOptions(GameOptions& options, std::string& error);

// Whether frame (1-based) is written as a PNG; whether any frame is.
bool framePngDue(const GameOptions& options, long frame);
bool framesWritten(const GameOptions& options);

// Milliseconds from one window frame to the next at the movie's frame rate
// (1 to 1000); 0 when the rate is 0 or not a rate: frames are stopped, and
// the window waits for events rather than spinning.
uint32_t windowFrameDelay(double frameRate);
