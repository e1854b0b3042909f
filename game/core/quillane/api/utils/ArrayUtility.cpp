// game/core/quillane/api/utils/ArrayUtility.cpp: the studio library's array
// helpers: the deep copy of nested arrays that save slots are written with.
#include "gen/game/ArrayUtility.h"
#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/ArrayCopies.h"
#include "gen/errors/ErrorIds.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>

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

void ArrayUtility_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// The element at index modulo the length (the remainder keeping the index's
// sign, so a negative index names no element); NaN, from a NaN or infinite
// index, reads the first element; an empty list answers null.
Atom ArrayUtility_getElementFromArray(ClassClosure* self, ArrayObject* p_list, double p_index, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (!p_list)
        t->throwTypeError(errors::kError1009);
    const uint32_t length = p_list->getLength();
    if (length == 0)
        return kNullAtom;
    const double i = std::fmod(p_index, double(length));
    if (std::isnan(i))
        return p_list->getUintProperty(0);
    if (i >= 0 && i == std::floor(i))
        return p_list->getUintProperty(uint32_t(i));
    return t->getPublicProperty(p_list->toAtom(), t->core()->numberToString(i));
}

// A uniformly chosen element, through the script's own generator;
// undefined for an empty list.
Atom ArrayUtility_getRandom(ClassClosure* self, ArrayObject* p_list, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (!p_list)
        t->throwTypeError(errors::kError1009);
    const double draw = t->core()->atomToNumber(game::call(t, game::definition(t, "Math"), "random"));
    const double at = std::floor(draw * double(p_list->getLength()));
    return at < double(p_list->getLength()) ? p_list->getUintProperty(uint32_t(at)) : kUndefinedAtom;
}

ArrayObject* ArrayUtility_copyMultiArray(ClassClosure* self, ArrayObject* p_list, MethodEnv*)
{
    if (!p_list)
        self->toplevel()->throwTypeError(errors::kError1009);
    return game::copyNestedArrays(self->toplevel(), p_list);
}

} // namespace tvmplus
