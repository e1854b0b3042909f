// game/save/SaveCells.h: how the record's bodies read and write the cells
// of its lists as script does (list[i], list[i] == v, indexOf).
#pragma once

#include "runtime/vm/core/Atom.h"

#include <string_view>

namespace tvmplus {

class ArrayObject;
class String;
class Toplevel;

namespace game {

ArrayObject* listOf(Atom value);
// 0 for no list.
double lengthOf(ArrayObject* list);
// list[i]; undefined past the end, for no list or an index that is no
// array index.
Atom cellOf(Toplevel* t, ArrayObject* list, double index);
void setCell(Toplevel* t, ArrayObject* list, double index, Atom value);
double cellNumber(Toplevel* t, ArrayObject* list, double index);
// list[i] == value, the loose equality: true counts as 1, an empty or
// missing cell as neither 0 nor 1.
bool cellIs(Toplevel* t, ArrayObject* list, double index, double value);
// list.indexOf(value): -1 when absent or for no list.
double positionOf(Toplevel* t, ArrayObject* list, Atom value);
double positionOf(Toplevel* t, ArrayObject* list, std::string_view text);

// Tracer.debug, which the game core's log helpers leave out.
void traceDebug(Toplevel* t, String* message);

} // namespace game
} // namespace tvmplus
