// platform/api/globalization/natives/CurrencyParseResultObject.cpp
#include "platform/api/globalization/natives/CurrencyParseResultObject.h"

#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

// Holds a parsed amount with its currency text, and isolates that text from callers by copying it
// through UTF-16 both when it is stored and when it is read. init fills the two fields after the
// super constructor has run. m_symbol is a counted reference, so storing it, tracing it and
// releasing it at destruction each go through the collector's helpers and have to stay in step.
String* copyOf(TvmCore* core, const String* text)
{
    const StringUtf16Copy units(text);
    return core->newStringUTF16(units.units(), units.length());
}

} // namespace

CurrencyParseResultObject::~CurrencyParseResultObject()
{
    releaseFieldOfDying(this, &m_symbol);
}

bool CurrencyParseResultObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    // The base traces its own references first; m_symbol is the only one this class adds.
    gc->traceObjectPointer(m_symbol);
    return false;
}

void CurrencyParseResultObject::init(double value, String* symbol)
{
    // Checked before either field is written, so a null symbol changes neither.
    static_cast<PlayerToplevel*>(toplevel())->checkNull(symbol, "symbol");
    m_value = value;
    // A plain assignment would bypass the count that the destructor's releaseFieldOfDying gives
    // back.
    storeCountedField(gc(), this, &m_symbol, copyOf(core(), symbol));
}

String* CurrencyParseResultObject::getCurrencyString()
{
    return copyOf(core(), m_symbol);
}

// --- Compiled members ----------------------------------------------------------------

void CurrencyParseResult_construct(
    CurrencyParseResultObject* self, double p_value, String* p_symbol, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->init(p_value, p_symbol);
}

} // namespace tvmplus
