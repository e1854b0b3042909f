// runtime/vm/exec/AotConversions.cpp
#include "runtime/vm/exec/AotConversions.h"

#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/EntryPointErrors.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {

// Carries atoms and native numbers across the boundary of compiled code, mostly by forwarding to
// the core found through the frame. Number conversions read int and double atoms directly and send
// other kinds through the general conversion. The unsigned forms differ in how they treat doubles
// outside the 32-bit range.
Atom aotToPrimitive(MethodFrame* frame, Atom a)
{
    return frame->core()->atomToPrimitive(a);
}

double aotToNumber(MethodFrame* frame, Atom a)
{
    if (atomIsInt(a))
        return double(atomIntValue(a));
    if (atomIsDouble(a))
        return atomDoubleValue(a);
    return frame->core()->atomToNumber(a);
}

int32_t aotToInt32(MethodFrame* frame, Atom a)
{
    return frame->core()->atomToInt32(a);
}

uint32_t aotToUint32(MethodFrame* frame, Atom a)
{
    return uint32_t(frame->core()->atomToInt32(a));
}

bool aotToBoolean(MethodFrame* frame, Atom a)
{
    return frame->core()->atomToBoolean(a);
}

String* aotToString(MethodFrame* frame, Atom a)
{
    return frame->core()->atomToString(a);
}

String* aotCoerceString(MethodFrame* frame, Atom a)
{
    return frame->core()->atomToStringOrNull(a);
}

Namespace* aotCoerceNamespace(MethodFrame* frame, Atom a)
{
    if (atomIsNullOrUndefined(a))
        return nullptr;
    if (atomKind(a) == kNamespaceKind)
        return atomPointer<Namespace>(a);
    // This call must not return, since no result follows it.
    raiseCoercionFailed(frame->core(), a, "Namespace");
}

String* aotEscapeXml(MethodFrame* frame, Atom a)
{
    return frame->core()->toXMLString(a);
}

Atom aotNumberToAtom(TvmCore* core, double x)
{
    return core->doubleToAtom(x);
}

int32_t aotDoubleToInt32(const void*, double x)
{
    return doubleToInt32(x);
}

double aotNumberAtomToDouble(MethodFrame* frame, Atom a)
{
    // aotToNumber reads the two number kinds first and converts anything
    // else, so a wrongly proved kind never has its payload read as a box.
    return aotToNumber(frame, a);
}

uint32_t aotNumberAtomToUint32(MethodFrame* frame, Atom a)
{
    // An int atom wraps, so -1 gives 4294967295, while the double -1.0 is clamped to 0 below.
    if (atomIsInt(a))
        return uint32_t(uint64_t(atomIntValue(a)));
    return aotDoubleToUint32Truncate(aotToNumber(frame, a));
}

uint32_t aotAtomToUint32(MethodFrame* frame, Atom a)
{
    if (atomIsNull(a))
        return 0;
    // Int atoms can be wider than 32 bits: 4294967301 gives 5.
    if (atomIsInt(a))
        return uint32_t(uint64_t(atomIntValue(a)));
    // Doubles wrap modulo 2^32 instead of clamping, so 4294967298.0 gives 2 and 3000000000.0 stays
    // whole.
    return doubleToUint32(aotToNumber(frame, a));
}

} // namespace tvmplus
