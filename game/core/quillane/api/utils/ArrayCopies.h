// game/core/quillane/api/utils/ArrayCopies.h: the studio library's array
// copies, for bodies that copy without a script call.
#pragma once

namespace tvmplus {

class ArrayObject;
class Toplevel;

namespace game {

// A new array with the elements in order, as concat() copies them.
ArrayObject* copyArray(Toplevel* toplevel, ArrayObject* list);
// The same, with every element that is an Array replaced by its own copy
// made this way (ArrayUtility.copyMultiArray).
ArrayObject* copyNestedArrays(Toplevel* toplevel, ArrayObject* list);

} // namespace game
} // namespace tvmplus
