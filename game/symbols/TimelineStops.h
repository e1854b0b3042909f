// game/symbols/TimelineStops.h: what the generated constructors of the art
// classes call (gen/content/ParlourartBodies.cpp, from symbols.tsv).
#pragma once

#include "gen/platform/MovieClip.h"
#include "player/display/natives/MovieClipObject.h"

#include <span>

namespace tvmplus {

class MethodEnv;

// The stop on frame (counted from 1): the clip's own stop at index frame - 1.
constexpr OwnFrameScript stopOn(int frame)
{
    return { frame - 1, platformlib::MovieClipDispatch::stop };
}

// Runs the MovieClip constructor, then puts the stops on their frames, as a
// frame script of the symbol would. stops is a constant list, ascending by
// frame.
void constructStoppingAt(MovieClipObject* self, MethodEnv* env, std::span<const OwnFrameScript> stops);

} // namespace tvmplus
