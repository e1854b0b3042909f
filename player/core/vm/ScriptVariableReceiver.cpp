// player/core/vm/ScriptVariableReceiver.cpp
#include "player/core/vm/ScriptVariableReceiver.h"

#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cstring>

namespace tvmplus {

namespace {

// Texts come from one decoded URL text, far below 2^31 bytes; a longer one
// is cut there rather than wrapped.
int32_t lengthOf(const char* text)
{
    const size_t length = std::strlen(text);
    return length > size_t(INT32_MAX) ? INT32_MAX : int32_t(length);
}

} // namespace

void ScriptVariableReceiver::setVariable(const char* name, const char* value)
{
    TvmCore* core = m_toplevel->core();
    String* key = core->internStringUTF8(reinterpret_cast<const uint8_t*>(name), lengthOf(name));
    String* text = core->newStringUTF8(reinterpret_cast<const uint8_t*>(value), lengthOf(value));
    m_toplevel->setPublicProperty(m_object, key, text->toAtom());
}

} // namespace tvmplus
