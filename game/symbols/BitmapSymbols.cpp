// game/symbols/BitmapSymbols.cpp: the base constructor of a bitmap class.
#include "game/symbols/BitmapSymbols.h"

#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

void constructBitmap(BitmapDataObject* self, MethodEnv* env, int32_t width, int32_t height)
{
    Atom argv[] = { kNullAtom, intToAtom(width), intToAtom(height) };
    callSuperConstructor(env, self->toAtom(), 2, argv);
}

} // namespace tvmplus
