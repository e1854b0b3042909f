// game/core/quillane/api/utils/ArrayUtility.cpp: the studio library's array
// helpers: the deep copy of nested arrays that save slots are written with.
#include "gen/game/ArrayUtility.h"
#include "game/core/quillane/api/utils/ArrayCopies.h"
#include "gen/errors/ErrorIds.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

namespace game {

ArrayObject* copyArray(Toplevel* toplevel, ArrayObject* list)
{
    ArrayObject* copy = arrayClassOf(toplevel)->newArray(list->getLength());
    ArrayObject::appendArray(copy, list);
    return copy;
}

// Each copy is pushed as it is made: the array, on the stack, keeps the
// ones before it alive.
ArrayObject* copyNestedArrays(Toplevel* toplevel, ArrayObject* list)
{
    const uint32_t length = list->getLength();
    ArrayObject* copy = arrayClassOf(toplevel)->newArray(length);
    for (uint32_t i = 0; i < length; ++i) {
        const Atom element = list->getUintProperty(i);
        ArrayObject* inner = atomIsObject(element) && !atomIsNull(element)
            ? dynamic_cast<ArrayObject*>(atomPointer<ScriptObject>(element))
            : nullptr;
        copy->push(inner ? copyNestedArrays(toplevel, inner)->toAtom() : element);
    }
    return copy;
}

} // namespace game

ArrayObject* ArrayUtility_copyMultiArray(ClassClosure* self, ArrayObject* p_list, MethodEnv*)
{
    if (!p_list)
        self->toplevel()->throwTypeError(errors::kError1009);
    return game::copyNestedArrays(self->toplevel(), p_list);
}

} // namespace tvmplus
