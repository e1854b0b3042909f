// runtime/vm/core/ScriptObjectIndexed.cpp: indexed access of any script
// object by an int or a Number, as compiled code and the array element
// entry points use it.
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {
// Whether d is an index: equal to its ToUint32 (so -0 is index 0).
bool isUintIndex(double d, uint32_t& index)
{
    index = doubleToUint32(d);
    return double(index) == d;
}
} // namespace

Atom ScriptObject::getIntProperty(int32_t index)
{
    if (index >= 0)
        return getUintProperty(uint32_t(index));
    return getAtomProperty(core()->internInt(index)->toAtom());
}

void ScriptObject::setIntProperty(int32_t index, Atom value)
{
    if (index >= 0)
        setUintProperty(uint32_t(index), value);
    else
        setAtomProperty(core()->internInt(index)->toAtom(), value);
}

Atom ScriptObject::getDoubleProperty(double index)
{
    uint32_t u;
    if (isUintIndex(index, u))
        return getUintProperty(u);
    return getAtomProperty(core()->internNumber(index)->toAtom());
}

void ScriptObject::setDoubleProperty(double index, Atom value)
{
    uint32_t u;
    if (isUintIndex(index, u))
        setUintProperty(u, value);
    else
        setAtomProperty(core()->internNumber(index)->toAtom(), value);
}

} // namespace tvmplus
