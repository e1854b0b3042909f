// platform/linux/app/GameOptions.h: the main program's options for playing
// the game: a fixed random seed, the data folder, how often frames are
// written and whether the game's log is shown. Kept apart from the
// program's own options, which main.cpp parses.
#pragma once

#include <cstdint>
#include <string>

struct GameOptions {
    bool seedGiven = false;
    uint32_t seed = 0;
    std::string dataDir; // the session's data folder; empty: one of its own
    long pngEvery = 1; // 0: no frames written
    bool gameLog = false;
};

// The lines the usage text adds for these options.
extern const char kGameUsage[];

// Takes argv[i] (and its value) when it is one of these options: 1 when
// taken (i moved past its value), 0 when it is not one, -1 with error set
// when its value is missing or bad.
int takeGameOption(int argc, char** argv, int& i, GameOptions& options, std::string& error);

// Puts the options in force for the run: the seed of Math.random, the game
// log's sink, and the data folder made (the session keeps its saves there).
// False with error when the data folder cannot be made.
bool applyGameOptions(const GameOptions& options, std::string& error);

// Whether frame (1-based) is written as a PNG.
bool framePngDue(const GameOptions& options, long frame);

// Milliseconds from one window frame to the next at the movie's frame rate
// (1 to 1000); 0 when the rate is 0 or not a rate: frames are stopped, and
// the window waits for events rather than spinning.
uint32_t windowFrameDelay(double frameRate);
