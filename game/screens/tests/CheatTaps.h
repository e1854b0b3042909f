// game/screens/tests/CheatTaps.h: the taps of the main program's input that
// switch cheat mode on at the title: Settings, then the settings panel's
// hidden buttons in the title's sequence. At 1136 x 640 the design area is
// scaled 2 from x 88: stage (x, y) is at (88 + 2x, 2y).
#pragma once

#include "gen/title/TitleSettings.h"

#include <string>

namespace tvmplus::screenstest {

// The panel's hidden buttons sit in its corners, cheat1 at the top left,
// cheat2 top right, cheat3 bottom left, cheat4 bottom right (screen pixels).
constexpr int kCheatX[] = { 0, 352, 784, 352, 784 };
constexpr int kCheatY[] = { 0, 40, 40, 312, 312 };

// "--input" lines: Settings at frame 60 (x -24 for the visible width of
// 568), then the sequence from frame 70, a press every 4 frames.
inline std::string cheatModeTaps()
{
    std::string lines = "60 tap 60 580\n";
    int frame = 70;
    for (const char* at = tvmplus::game::title::cheatSequence; *at; ++at) {
        if (*at < '1' || *at > '4')
            continue;
        const int k = *at - '0';
        lines += std::to_string(frame) + " tap " + std::to_string(kCheatX[k]) + " "
            + std::to_string(kCheatY[k]) + "\n";
        frame += 4;
    }
    return lines;
}

} // namespace tvmplus::screenstest
