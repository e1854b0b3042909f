// platform/linux/window-tests/WindowPixels.h: a window's pixels as the X
// server holds them (kept apart: the X headers' macros clash with the
// test framework's names).
#pragma once

#include <cstdint>
#include <vector>

// 0x00RRGGBB words row by row, with the window's size; empty when the
// window cannot be read.
std::vector<uint32_t> readWindowPixels(
    void* x11Display, unsigned long window, int32_t* width, int32_t* height);

// The first top-level window of that name (0: none yet).
unsigned long findWindowNamed(void* x11Display, const char* name);

// Asks the X server to give window that size (what a user's drag does).
void resizeWindowTo(void* x11Display, unsigned long window, int32_t width, int32_t height);

// A press and release of the left button at window pixel (x, y), as real
// pointer events from the X server (its test extension), the pointer moved
// there first; false when the server has no such extension.
bool clickWindowAt(void* x11Display, unsigned long window, int32_t x, int32_t y);

// Whether the window lies whole on the screen, and its size.
bool windowWholeOnScreen(void* x11Display, unsigned long window, int32_t* width, int32_t* height);

// A connection of the test's own to the X server of $DISPLAY (null: none),
// and its end.
void* openX11Display();
void closeX11Display(void* x11Display);
