// text/classic/natives/TextRendererClass.cpp
#include "text/classic/natives/TextRendererClass.h"

#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

String* TextRendererClass::getDisplayMode()
{
    return core()->internStringLatin1("crt");
}

void TextRendererClass::setDisplayMode(String* value)
{
    if (value)
        core()->internString(value);
}

} // namespace tvmplus
