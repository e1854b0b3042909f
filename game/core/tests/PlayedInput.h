// game/core/tests/PlayedInput.h: the input file of a played day, as the
// main program's end-to-end tests write it for `parlour --input`: taps,
// drags and the scooper's turn, and one order's presses from the counter
// through the build station's darid.
#pragma once

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>

namespace tvmplus::gametest {

// Steps in screen pixels at 1136 x 640 (stage (x, y) is at (88 + 2x, 2y)),
// or in stage units where a step says " stage".
struct PlayedInput {
    std::string script;
    void add(int frame, const char* what, int x, int y, const char* space = "")
    {
        char line[80];
        std::snprintf(line, sizeof line, "%d %s %d %d%s\n", frame, what, x, y, space);
        script += line;
    }
    void tap(int frame, int x, int y, const char* space = "") { add(frame, "tap", x, y, space); }
    // The steps of a file of content/play (the files a person plays)
    // before frame before, its comments left out, so that a test plays
    // what a person plays and adds its own steps after.
    static PlayedInput fromPlayFile(const std::string& name, int before = 1 << 30)
    {
        PlayedInput in;
        std::ifstream file(std::string(VH_PLAY_DIR) + "/" + name);
        for (std::string line; std::getline(file, line);)
            if (!line.empty() && line[0] != '#' && std::stoi(line) < before)
                in.script += line + "\n";
        return in;
    }
    // Down, even moves over frames, a rest of still frames, up.
    void drag(int frame, int frames, int fromX, int fromY, int toX, int toY, int rest = 0)
    {
        add(frame, "down", fromX, fromY);
        for (int i = 1; i <= frames; ++i)
            add(frame + i, "move", fromX + (toX - fromX) * i / frames, fromY + (toY - fromY) * i / frames);
        for (int i = 1; i <= rest; ++i)
            add(frame + frames + i, "move", toX, toY);
        add(frame + frames + rest + 1, "up", toX, toY);
    }
    // Once around the circle at (x, y) of radius r from its top, clockwise,
    // two moves past the full turn.
    void turn(int frame, int frames, int x, int y, int r)
    {
        add(frame, "down", x, y - r);
        for (int i = 1; i <= frames + 2; ++i) {
            const double a = 2 * std::numbers::pi * i / frames;
            add(frame + i, "move", int(std::lround(x + r * std::sin(a))),
                int(std::lround(y - r * std::cos(a))));
        }
        add(frame + frames + 3, "up", x, y - r);
    }
    // One order from the frame the counter shows again after the order
    // scene: a regular darid with chocolate chips at the dough station, the
    // ball baked and plated, a strawberry darid at the build station, which
    // then turns to its toppings (some 965 frames on). offThePlate first
    // drags the plated cookie off its plate to where it has no place, so
    // that it falls back onto it, which puts the rest 40 frames later.
    // doughX picks another bin of the first row (the regular dough's at
    // 650, the fudge's 372 pixels left of it).
    void orderToDarid(int counter, bool offThePlate = false, int doughX = 650)
    {
        int s = counter;
        tap(s, 1096, 320); // the right arrow: the dough station
        tap(s + 20, doughX, 160); // the dough
        drag(s + 60, 75, 229, 308, 851, 308); // the scooper across the zoomed bin
        tap(s + 147, 575, 365); // the chocolate chips
        tap(s + 170, 1096, 320); // the right arrow: the bake station
        drag(s + 250, 10, 100, 482, 488, 230); // the ball from the track into an oven spot
        drag(s + 650, 10, 488, 240, 288, 440); // the cookie, baked, onto plate 0
        if (offThePlate) {
            drag(s + 670, 10, 288, 440, 700, 330);
            s += 40;
        }
        tap(s + 670, 345, 590); // the plate's finish button: on to the build station
        tap(s + 810, 145, 190); // the strawberry bin
        turn(s + 850, 75, 360, 341, 166); // the scooper once around the large bin
        drag(s + 945, 10, 126, 232, 568, 240); // the darid from the waiting scooper over the cookie
    }
};

} // namespace tvmplus::gametest
