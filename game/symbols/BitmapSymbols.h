// game/symbols/BitmapSymbols.h: what the generated constructors of the art
// library's bitmap classes call (gen/content/ParlourartBodies.cpp).
#pragma once

#include <cstdint>

namespace tvmplus {

class BitmapDataObject;
class MethodEnv;

// Runs the BitmapData constructor for a bitmap of that size (the class's
// defaults are its library bitmap's size).
void constructBitmap(BitmapDataObject* self, MethodEnv* env, int32_t width, int32_t height);

} // namespace tvmplus
