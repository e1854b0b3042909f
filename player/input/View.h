// player/input/View.h
//
// View: sizing and zooming of the view that shows a display list. The stage
// size follows the platform view's bounds (content of API level 9 and later
// only without zoom) or the root movie's frame; a changed size is announced
// to the stage object and as "Stage" "onResize" to older content. The zoom
// rectangle stays inside the movie's frame.
#pragma once

#include <cstdint>

class DisplayList;
struct SPOINT;
struct SRECT;

class View {
public:
    enum : int { kRedrawNow = 1, kScheduleRedraw = 2 };

    static void updateStageSize(DisplayList& list);
    // Updates the stage size, the quality flags and the view rectangle.
    static void resize(DisplayList& list, int mode);
    // Zooms to a rectangle of size (twips) centred on centre.
    static void zoomTo(DisplayList& list, const SRECT& size, SPOINT centre);
    // Scales the visible rectangle by a 16.16 factor around centre (the
    // rectangle's own centre when null).
    static void zoomBy(DisplayList& list, int32_t factor, const SPOINT* centre);
    static void showAll(DisplayList& list);
    static void applyFullView(DisplayList& list);
    static void redrawFocusRect(DisplayList& list);
};
