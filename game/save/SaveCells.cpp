// game/save/SaveCells.cpp
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"

#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/StudioText.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>

namespace tvmplus::game {

namespace {

// Cells are addressed by Number, and this test picks the path: whole numbers from 0 to 4294967294
// use the array's indexed cells, anything else the property named by the number's text. The bounds
// also keep the cast to uint32_t in range. The other readers build on cellOf, so a null list reads
// as undefined throughout.
bool isArrayIndex(double index)
{
    return index >= 0 && index < 4294967295.0 && std::floor(index) == index;
}

} // namespace

// An object that is not an array gives null, which the functions here accept as no list.
ArrayObject* listOf(Atom value)
{
    return dynamic_cast<ArrayObject*>(objectOf(value));
}

double lengthOf(ArrayObject* list)
{
    return list ? list->getLength() : 0;
}

// A name that is no array index (-1, 1.5, NaN) reads the property of that
// name, as script's list[i] does.
Atom cellOf(Toplevel* t, ArrayObject* list, double index)
{
    if (!list)
        return kUndefinedAtom;
    if (isArrayIndex(index))
        return list->getUintProperty(uint32_t(index));
    return get(t, list->toAtom(), numberText(index));
}

void setCell(Toplevel* t, ArrayObject* list, double index, Atom value)
{
    if (!list)
        return;
    if (isArrayIndex(index))
        list->setUintProperty(uint32_t(index), value);
    else
        set(t, list->toAtom(), numberText(index), value);
}

double cellNumber(Toplevel* t, ArrayObject* list, double index)
{
    // A missing cell gives NaN rather than 0, so comparisons such as < or >= on it are false.
    return t->core()->atomToNumber(cellOf(t, list, index));
}

bool cellIs(Toplevel* t, ArrayObject* list, double index, double value)
{
    // The text "3" equals 3 here, though positionOf, which compares strictly, would not find the
    // number 3 in that cell.
    return t->core()->equals(cellOf(t, list, index), number(t, value)) == kTrueAtom;
}

double positionOf(Toplevel* t, ArrayObject* list, Atom value)
{
    if (!list)
        return -1;
    for (uint32_t i = 0, n = list->getLength(); i < n; ++i)
        if (t->core()->strictEquals(list->getUintProperty(i), value) == kTrueAtom)
            return i;
    return -1;
}

double positionOf(Toplevel* t, ArrayObject* list, std::string_view text)
{
    return positionOf(t, list, textAtom(t, text));
}

void traceDebug(Toplevel* t, String* message)
{
    // The message is dereferenced, so it must not be null.
    call(t, definition(t, "quillane.api.utils.Tracer"), gamelib::members::Tracer::debug,
        { message->toAtom() });
}

} // namespace tvmplus::game
