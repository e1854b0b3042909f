// player/movie/BitmapCoreFactory.h
//
// The hook through which a movie's bitmap definitions get their cores:
// the image codecs, above the movie code, register the factory at
// start-up; without one bitmap characters keep only their bytes.
#pragma once

#include <cstdint>

class CorePlayer;
class SBitmapCore;
class ScriptPlayer;
class SharedDataBuffer;

// A core over the tag at tagStart (header included) of tagLength bytes in
// buffer, nothing decoded; movie serves a code-6 record's JPEG tables.
using BitmapCoreFactory = SBitmapCore* (*)(CorePlayer* player, SharedDataBuffer* buffer, int32_t tagStart,
    int32_t tagLength, ScriptPlayer* movie);

void setBitmapCoreFactory(BitmapCoreFactory factory);
BitmapCoreFactory bitmapCoreFactory();
