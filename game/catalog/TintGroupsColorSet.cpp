// game/catalog/TintGroupsColorSet.cpp: the shop's colour choices of one
// clothing type, a list per colour slot. Its lists are handed out and held
// elsewhere, so destroy empties each in place before letting it go.
#include "gen/game/TintGroupsColorSet.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

void TintGroupsColorSet_construct(ScriptObject* self, String* p_type, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    gamelib::TintGroupsColorSetSlotsAccess<> slots(self);
    slots.setType(p_type);
    slots.setColor1(arrayClassOf(t)->newArray());
    slots.setColor2(arrayClassOf(t)->newArray());
    slots.setColor3(arrayClassOf(t)->newArray());
    slots.setColor4(arrayClassOf(t)->newArray());
}

void TintGroupsColorSet_destroy(ScriptObject* self, MethodEnv*)
{
    gamelib::TintGroupsColorSetSlotsAccess<> slots(self);
    using Access = gamelib::TintGroupsColorSetSlotsAccess<>;
    constexpr struct {
        ArrayObject* (Access::*get)() const;
        void (Access::*set)(ArrayObject*);
    } kLists[] = { { &Access::color1, &Access::setColor1 }, { &Access::color2, &Access::setColor2 },
        { &Access::color3, &Access::setColor3 }, { &Access::color4, &Access::setColor4 } };
    for (const auto& list : kLists) {
        if (ArrayObject* colours = (slots.*list.get)()) {
            // Last to first, so every holder of the list sees it empty.
            while (colours->getLength() > 0)
                colours->pop();
            (slots.*list.set)(nullptr);
        }
    }
    slots.setType(nullptr);
}

} // namespace tvmplus
