// game/customers/flow/FlowParts.h: what the day's customer files share: the
// manager's and the customer's own slots, script lists read as the script
// reads them (list[i], indexOf, splice), the runtime's unseeded random draw,
// the trace lines, and the day's objects of the game module.
#pragma once

#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "gen/game/Customer.h"
#include "gen/game/CustomerManager.h"
#include "runtime/vm/core/Atom.h"

#include <initializer_list>
#include <string_view>
#include <vector>

namespace tvmplus {

class ArrayObject;
class ScriptObject;
class Toplevel;

namespace flow {

using Manager = gamelib::CustomerManagerSlotsAccess<>;
using Model = gamelib::CustomerSlotsAccess<>;

// The game module as an atom (null when the object has none).
Atom moduleOf(Manager m);
Atom moduleOf(Model c);
// module.name (undefined for no module).
Atom field(Toplevel* t, Atom object, std::string_view name);
using game::numberOf;
using game::truthOf;
double fieldNumber(Toplevel* t, Atom object, std::string_view name);
bool fieldTruth(Toplevel* t, Atom object, std::string_view name);
bool isText(Atom value, std::string_view wanted);

// 0 for no list.
uint32_t lengthOf(ArrayObject* list);
Atom at(ArrayObject* list, uint32_t index);
// The first index of the object (by identity) or of the number; -1.
int indexOfObject(ArrayObject* list, Atom object);
int indexOfNumber(Toplevel* t, ArrayObject* list, double value);
void removeAt(ArrayObject* list, int index);
ArrayObject* newList(Toplevel* t);
std::vector<double> numbersOf(Toplevel* t, Atom list);
ArrayObject* listOf(Toplevel* t, const std::vector<double>& values);
ArrayObject* listOf(Toplevel* t, const std::vector<bool>& values);

// Math.random(): uniform in [0, 1), seeded only by the host's --seed.
double randomNumber(Toplevel* t);
// floor(random × n), one draw; n > 0.
size_t randomIndex(Toplevel* t, size_t n);

// Tracer.log / Tracer.info / Tracer.error of the values joined as the
// script's `a + b + ...` joins them (a list as its elements and commas).
void trace(Toplevel* t, std::initializer_list<Atom> parts);
void traceInfo(Toplevel* t, std::initializer_list<Atom> parts);
void traceError(Toplevel* t, std::initializer_list<Atom> parts);

// The customer's place in its queue of the manager: "orderline" etc.
ArrayObject* lineOf(Manager m, std::string_view name);

} // namespace flow
} // namespace tvmplus
