// text/classic/natives/FontObject.cpp
#include "text/classic/natives/FontObject.h"

#include "player/core/vm/PlayerToplevel.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"

namespace tvmplus {

ArrayObject* FontClass::enumerateFonts(bool)
{
    return arrayClassOf(toplevel())->newArray();
}

void FontClass::registerFont(ClassClosure* font)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(font, "font");
}

} // namespace tvmplus
