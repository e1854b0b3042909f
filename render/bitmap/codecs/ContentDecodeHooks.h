// render/bitmap/codecs/ContentDecodeHooks.h
//
// What the movie intake and the display code ask of the codecs for loaded
// image content: the image size of a content type's header (for the movie
// the intake makes of an image) and the background decode of a Loader's
// image (the image decode job's work). installBitmapDefinitions registers
// both.
#pragma once

#include <cstdint>
#include <string>

// Width and height from the header of image data of a content type (1 JPEG,
// 2 PNG, 3 GIF, 4 JPEG XR, 5 texture container); false when unreadable,
// why (when not null) then saying so, or that the size is beyond what the
// player draws. A PNG needs the player: its version limits the size.
class CorePlayer;

bool readContentImageSize(CorePlayer* player, int32_t type, const uint8_t* data, uint32_t length,
    int32_t* width, int32_t* height, std::string* why = nullptr);

void installContentDecodeHooks();
