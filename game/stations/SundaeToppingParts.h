// game/stations/SundaeToppingParts.h: what the poured-topping system's
// bodies share: its slots, the catalogue record of the topping poured, the
// blob records (plain objects, by property name), the maps as lists of
// numbers, and the layer a resting blob counts into.
#pragma once

#include "gen/game/SundaeTopping.h"
#include "runtime/vm/core/Atom.h"

#include <string_view>

namespace tvmplus {

class ArrayObject;
class ScriptObject;
class Toplevel;

namespace sundae {

using Topping = gamelib::SundaeToppingSlotsAccess<>;

// Math.round: the integer nearest to v, halves going up.
double nearest(double v);

Atom me(ScriptObject* self);
// getToppingData(false), the record every step reads.
Atom dataOf(ScriptObject* self);
double dataNumber(ScriptObject* self, Atom data, std::string_view name);
bool dataFlag(ScriptObject* self, Atom data, std::string_view name);
// The game module's build station, or null.
Atom buildScreenOf(ScriptObject* self);
Atom foodData(Toplevel* t);
bool foodTest(Toplevel* t, std::string_view test, Atom name);

// A list of numbers as script's list[i] reads and writes it.
double cell(ArrayObject* list, uint32_t i);
void setCell(Toplevel* t, ArrayObject* list, uint32_t i, double value);
uint32_t length(ArrayObject* list);
// list.push(value)
void push(Toplevel* t, Atom list, Atom value);

// The index of the layer of currentTopping: the last one when it is of that
// topping, else a new one with a zero tally and six empty bins.
uint32_t layerOfCurrent(ScriptObject* self);
// A new [0, 0, 0, 0, 0, 0].
ArrayObject* emptyBins(Toplevel* t, double areas);

// A blob record's property as a number, and whether it is strictly true.
double blobNumber(Toplevel* t, Atom blob, std::string_view name);
bool blobIs(Toplevel* t, Atom blob, std::string_view name);

} // namespace sundae
} // namespace tvmplus
