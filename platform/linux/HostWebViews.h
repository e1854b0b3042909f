// platform/linux/HostWebViews.h: the stage web views on this host. Each is
// the device's web view over the host's page engine (platform/linux/webview),
// whose images the project's PNG decoder reads. The screen shows every
// attached page over the stage at its frame; a touch that begins inside one
// is the page's (a link there is followed), not the player's.
#pragma once

#include <cstdint>

class ScreenCompositor;

// The makers and the stage view's hit test, before any movie plays.
void installStageWebViews();
// The loads of every web view, each waited for within the tick (a bound of
// seconds), so headless runs see a page by the frame after its load.
void pumpStageWebViews();
// Every web view placed again over the stage as it shows now (its matrix,
// or the root view's fit of a full screen's source rectangle, changed).
void refreshStageWebViews();
// scale: screen pixels a point; (x, y): where the stage view, whose
// subviews the pages are, sits on the screen, in pixels.
void drawStageWebViews(ScreenCompositor& screen, double scale, int32_t x = 0, int32_t y = 0);
