// game/customers/flow/FlowParts.cpp
#include "game/customers/flow/FlowParts.h"
#include "game/core/ScriptValues.h"

#include "game/core/GameLog.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>

namespace tvmplus::flow {

Atom moduleOf(Manager m)
{
    MovieClipObject* module = m.gameObj();
    return module ? module->toAtom() : kNullAtom;
}

Atom moduleOf(Model c)
{
    MovieClipObject* module = c.gameObj();
    return module ? module->toAtom() : kNullAtom;
}

Atom field(Toplevel* t, Atom object, std::string_view name)
{
    return game::get(t, object, name);
}

double fieldNumber(Toplevel* t, Atom object, std::string_view name)
{
    return numberOf(t, game::get(t, object, name));
}

bool fieldTruth(Toplevel* t, Atom object, std::string_view name)
{
    return truthOf(t, game::get(t, object, name));
}

bool isText(Atom value, std::string_view wanted)
{
    // A value that is not a string is never converted to one, so null, undefined or a number
    // matches no text.
    if (!atomIsString(value))
        return false;
    // The copy has to outlive the comparison, because the view only points into it.
    const StringUtf8Copy copy(atomPointer<String>(value));
    return std::string_view(copy.c_str()) == wanted;
}

uint32_t lengthOf(ArrayObject* list)
{
    return list ? list->getLength() : 0;
}

Atom at(ArrayObject* list, uint32_t index)
{
    // Like list[i] in the script, an index past the end or a null list gives undefined, not a read
    // outside the elements.
    return list && index < list->getLength() ? list->element(index) : kUndefinedAtom;
}

int indexOfObject(ArrayObject* list, Atom object)
{
    // lengthOf gives 0 for a null list, so the search then falls through to -1.
    for (uint32_t i = 0; i < lengthOf(list); ++i)
        if (list->element(i) == object)
            return int(i);
    return -1;
}

int indexOfNumber(Toplevel* t, ArrayObject* list, double value)
{
    for (uint32_t i = 0; i < lengthOf(list); ++i) {
        const Atom cell = list->element(i);
        // Cells that are not numbers are skipped, not converted: the text "5" does not match 5.
        // NaN matches nothing.
        if (atomIsNumber(cell) && numberOf(t, cell) == value)
            return int(i);
    }
    return -1;
}

void removeAt(ArrayObject* list, int index)
{
    // An index of -1 is ignored, so a failed search can be passed straight in. The script's own
    // splice would count -1 from the end and remove the last element.
    if (list && index >= 0 && uint32_t(index) < list->getLength())
        list->removeAt(index);
}

ArrayObject* newList(Toplevel* t)
{
    return arrayClassOf(t)->newArray();
}

std::vector<double> numbersOf(Toplevel* t, Atom list)
{
    std::vector<double> out;
    // A value that is no object leaves the array null and the result empty. The result is a copy,
    // so changing it leaves the script's list as it was.
    ArrayObject* array = atomIsObject(list) ? game::objectOf(list)->asArray() : nullptr;
    for (uint32_t i = 0; i < lengthOf(array); ++i)
        out.push_back(numberOf(t, array->element(i)));
    return out;
}

ArrayObject* listOf(Toplevel* t, const std::vector<double>& values)
{
    ArrayObject* list = newList(t);
    for (const double value : values)
        list->push(game::number(t, value));
    return list;
}

ArrayObject* listOf(Toplevel* t, const std::vector<bool>& values)
{
    ArrayObject* list = newList(t);
    for (const bool value : values)
        list->push(value ? kTrueAtom : kFalseAtom);
    return list;
}

double randomNumber(Toplevel* t)
{
    // Each call uses up one draw of the shared sequence, so adding, dropping or reordering calls
    // changes the later results under a fixed seed.
    return numberOf(t, game::call(t, game::definition(t, "Math"), "random"));
}

size_t randomIndex(Toplevel* t, size_t n)
{
    const double draw = std::floor(randomNumber(t) * double(n));
    // With n = 4, a draw of 0.99 gives 3. The clamps keep the result within 0 to n - 1. For n = 0
    // the result would be 0, no valid index, so callers check for an empty list first.
    return std::min(n - 1, size_t(std::max(0.0, draw)));
}

void trace(Toplevel* t, std::initializer_list<Atom> parts)
{
    game::logDebug(t, game::join(t, parts));
}

void traceInfo(Toplevel* t, std::initializer_list<Atom> parts)
{
    game::logInfo(t, game::join(t, parts));
}

void traceError(Toplevel* t, std::initializer_list<Atom> parts)
{
    game::logError(t, game::join(t, parts));
}

ArrayObject* lineOf(Manager m, std::string_view name)
{
    if (name == "orderline")
        return m.orderline();
    if (name == "waitline")
        return m.waitline();
    if (name == "leaveline")
        return m.leaveline();
    if (name == "dining_wait_line")
        return m.dining_wait_line();
    if (name == "dining_order_line")
        return m.dining_order_line();
    // An unknown name gives null, which lengthOf, at and the searches treat as an empty list.
    return nullptr;
}

} // namespace tvmplus::flow
