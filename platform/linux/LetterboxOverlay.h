// platform/linux/LetterboxOverlay.h: the letterbox extension's bars, drawn
// by the host over each frame it shows: the horizontal pair down the left
// and right edges, the vertical pair along the top and bottom, each of its
// size in pixels, colour and alpha over what the stage drew.
#pragma once

#include "platform/api/extensions/ExtensionState.h"

#include <cstdint>
#include <vector>

// image: 0xAARRGGBB words, width x height, row 0 at the top.
void drawLetterbox(
    std::vector<uint32_t>& image, int32_t width, int32_t height, const extensions::ExtensionState& bars);
