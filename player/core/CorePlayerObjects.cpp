// player/core/CorePlayerObjects.cpp: allocation of legacy objects, arrays and
// numbers.
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/GC.h"
#include "tools/debug/PlayerDebugger.h"

namespace {

// A current context changes only when it differs, and the arguments
// accessors, which the code of every domain shares, follow it.
void changeContext(SecurityContext*& held, SecurityContext* context,
    LegacyScriptObject* const (&accessors)[2], void (LegacyScriptObject::*follow)(SecurityContext*))
{
    if (context == held)
        return;
    held = context;
    for (LegacyScriptObject* accessor : accessors)
        if (accessor)
            (accessor->*follow)(context);
}

} // namespace

void CorePlayer::setCurrentSecurityContext(SecurityContext* context)
{
    changeContext(m_currentContext, context, m_argumentsAccessors, &LegacyScriptObject::setSecurityContext);
}

void CorePlayer::setCurrentTargetSecurityContext(SecurityContext* context)
{
    changeContext(
        m_overrideContext, context, m_argumentsAccessors, &LegacyScriptObject::setOverrideSecurityContext);
}

LegacyScriptObject* CorePlayer::newLegacyObject(uint32_t capacity)
{
    LegacyScriptObject* object = LegacyScriptObject::create(this, capacity);
    object->setSecurityContext(m_currentContext);
    object->setOverrideSecurityContext(m_overrideContext);
    m_debugger->reportNewObject(object);
    return object;
}

LegacyScriptObject* CorePlayer::newArray(uint32_t lengthHint)
{
    const uint32_t capacity = lengthHint > 0x7FFFFFF0u ? 0x7FFFFFF3u : lengthHint + 3;
    LegacyScriptObject* array = newLegacyObject(capacity);
    array->setMember(m_names.length, ScriptAtom::integer(0), kMemberDontEnum | kMemberDontDelete);
    array->setKind(kKindArray);
    // The prototype of the global "Array", when the global object has one.
    if (LegacyScriptObject* global = getGlobalObject(false)) {
        LegacyMemberRecord* arrayClass = global->findMemberByName("Array");
        if (arrayClass && arrayClass->value.isObject()) {
            LegacyScriptObject* classObject = arrayClass->value.objectValue();
            if (LegacyMemberRecord* prototype = classObject->findMember(m_names.prototype))
                array->setProto(prototype->value, 0);
        }
    }
    return array;
}

ScriptAtom CorePlayer::newNumberAtom(double value)
{
    // The integer form when the double is integral and fits 29 bits (so -0
    // gives integer 0); the comparisons are false for NaN.
    if (value >= kAtomIntegerMin && value <= kAtomIntegerMax) {
        const auto truncated = int32_t(value);
        if (double(truncated) == value)
            return ScriptAtom::integer(truncated);
    }
    auto* boxed = static_cast<double*>(m_gc->alloc(sizeof(double), 0));
    *boxed = value;
    return ScriptAtom::pointer(boxed, kAtomTagNumber);
}
