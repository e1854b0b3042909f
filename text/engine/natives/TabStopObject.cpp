// text/engine/natives/TabStopObject.cpp
#include "text/engine/natives/TabStopObject.h"

#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "text/engine/natives/TextEngineNames.h"

namespace tvmplus {

TabStopObject::~TabStopObject()
{
    releaseFieldOfDying(this, &m_decimalAlignmentToken);
}

bool TabStopObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_decimalAlignmentToken);
    return false;
}

String* TabStopObject::getAlignment()
{
    return enumNameOrNull(this, kTabAlignmentNames, m_alignment);
}

void TabStopObject::setAlignment(String* value)
{
    m_alignment = playerToplevelOf(this)->enumArgumentValue(kTabAlignmentNames, "alignment", value);
}

// A NaN position is kept: it compares below nothing.
void TabStopObject::setPosition(double value)
{
    if (value < 0)
        toplevel()->throwArgumentError(kInvalidParameter);
    m_position = value;
}

void TabStopObject::setDecimalAlignmentToken(String* value)
{
    playerToplevelOf(this)->checkNull(value, "decimalAlignmentToken");
    storeCountedField(gc(), this, &m_decimalAlignmentToken, core()->internString(value));
}

} // namespace tvmplus
