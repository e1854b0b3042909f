// game/art/TimelineStops.h: what the generated constructors of the art
// classes call (gen/content/ParlourartBodies.cpp, from symbols.tsv).
#pragma once

#include <initializer_list>

namespace tvmplus {

class MethodEnv;
class MovieClipObject;

// Runs the MovieClip constructor, then puts a stop on each of the frames
// (counted from 1), as a frame script of the symbol would.
void constructStoppingAt(MovieClipObject* self, MethodEnv* env, std::initializer_list<int> frames);

} // namespace tvmplus
