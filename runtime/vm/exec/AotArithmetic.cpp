// runtime/vm/exec/AotArithmetic.cpp
#include "runtime/vm/exec/AotArithmetic.h"

#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/XmlServices.h"
#include "runtime/vm/exec/IntegerArithmetic.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {

namespace {

bool isDate(Atom a)
{
    return atomIsObject(a) && atomPointer<ScriptObject>(a)->traits()->builtinType() == kBuiltinDate;
}

// The number of an atom already known to be int or double.
double numberValue(Atom a)
{
    return atomIsInt(a) ? double(atomIntValue(a)) : atomDoubleValue(a);
}

Atom joinStrings(TvmCore* core, Atom left, Atom right)
{
    return core->concatStrings(core->atomToString(left), core->atomToString(right))->toAtom();
}

bool isXmlKind(TvmCore* core, Atom a)
{
    return core->atomToXML(a) || core->atomToXMLList(a);
}

// Two XML or XMLList values: a new XMLList of the left one's toplevel
// holding both.
Atom concatenateXml(TvmCore* core, Atom left, Atom right)
{
    Toplevel* toplevel = atomPointer<ScriptObject>(left)->toplevel();
    return core->xmlServices()->concatenate(toplevel, left, right)->toAtom();
}

// The general half of aotAdd: everything but two numbers or two strings.
[[gnu::noinline]] Atom aotAddSlow(TvmCore* core, Atom left, Atom right)
{
    if (!(atomIsString(left) && !atomIsString(right)) && !isDate(left) && !isDate(right)) {
        if (isXmlKind(core, left) && isXmlKind(core, right))
            return concatenateXml(core, left, right);
        left = core->atomToPrimitive(left);
        right = core->atomToPrimitive(right);
        if (!atomIsString(left) && !atomIsString(right))
            return core->doubleToAtom(core->atomToNumber(left) + core->atomToNumber(right));
    }
    return joinStrings(core, left, right);
}

} // namespace

Atom aotAdd(TvmCore* core, Atom left, Atom right)
{
    // Number and string cases first: nothing here calls out, and only the
    // result allocates.
    if (atomIsNumber(left) && atomIsNumber(right))
        return core->doubleToAtom(numberValue(left) + numberValue(right));
    if (atomIsString(left) && atomIsString(right))
        return String::concatStrings(String::fromAtom(left), String::fromAtom(right))->toAtom();
    return aotAddSlow(core, left, right);
}

Atom addAtoms(TvmCore* core, Atom left, Atom right)
{
    if (atomIsInt(left) && atomIsInt(right)) {
        Atom sum;
        if (tryIntAtomAddAtoms(left, right, sum))
            return sum;
        // Outside the int-atom range, hence never a 32-bit value: boxed.
        return core->doubleToAtom(double(atomIntValue(left) + atomIntValue(right)));
    }
    if (!atomIsNumber(left) || !atomIsNumber(right)) {
        if (atomIsString(left) || atomIsString(right) || isDate(left) || isDate(right))
            return joinStrings(core, left, right);
        if (isXmlKind(core, left) && isXmlKind(core, right))
            return concatenateXml(core, left, right);
        left = core->atomToPrimitive(left);
        right = core->atomToPrimitive(right);
        if (atomIsString(left) || atomIsString(right))
            return joinStrings(core, left, right);
    }
    return core->doubleToAtom(core->atomToNumber(left) + core->atomToNumber(right));
}

String* aotConcatStrings(MethodFrame* frame, String* left, String* right)
{
    return frame->core()->concatStrings(left, right);
}

} // namespace tvmplus
