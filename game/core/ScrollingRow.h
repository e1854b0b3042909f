// game/core/ScrollingRow.h: the steps every dragged and flung row of cells
// takes each frame (the shop's rows, the lobby's strip, the editor's rows),
// over the row's own fields: lastScrollX, scrollSpeed, framesAtZero,
// clickX, clickThreshold, didMoveScroller, maxFreeScrollSpeed, scrollDecay.
#pragma once

#include <algorithm>
#include <cmath>

namespace tvmplus::game::scrollingrow {

// While the finger drags the row to x: the speed is the last frame's move;
// three still frames keep it for the fling, the fourth takes the stillness.
// A drag past the click threshold makes the press no tap.
template <class Row> void followDrag(Row& row, double x)
{
    const double moved = x - row.lastScrollX();
    if (moved != 0 || row.framesAtZero() > 2) {
        row.setLastScrollX(x);
        row.setScrollSpeed(moved);
        row.setFramesAtZero(0);
    } else {
        row.setFramesAtZero(row.framesAtZero() + 1);
    }
    if (std::fabs(x - row.clickX()) >= row.clickThreshold())
        row.setDidMoveScroller(true);
}

// Coasting after the release: the speed capped and decayed; true on the
// frame it falls to a pixel or less, when the row stops.
template <class Row> bool coast(Row& row)
{
    if (row.scrollSpeed() == 0)
        return false;
    const double cap = row.maxFreeScrollSpeed();
    const double speed = std::clamp(row.scrollSpeed(), -cap, cap) * row.scrollDecay();
    row.setScrollSpeed(speed);
    if (std::fabs(speed) > 1)
        return false;
    row.setScrollSpeed(0);
    return true;
}

} // namespace tvmplus::game::scrollingrow
