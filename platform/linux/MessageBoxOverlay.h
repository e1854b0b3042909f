// platform/linux/MessageBoxOverlay.h: the player's message box as the
// window shows it over the screen: a light panel in the middle of the
// screen, 270 points wide and 120 high (at most eight tenths of the
// screen's sides), with a rule above its two buttons and one between them. The
// texts are printed, not drawn.
#pragma once

#include "platform/linux/ScreenCompositor.h"

// scale: screen pixels a point.
void drawMessageBox(ScreenCompositor& screen, double scale);
