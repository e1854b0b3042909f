// game/progress/ChallengeManager.cpp: the least form of ChallengeManager: the game module makes it at
// start-up, and a save slot keeps the badges' tallies. The rest of the class is declared and grows here.
#include "gen/game/ChallengeManager.h"
#include "game/core/ScriptCalls.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

using namespace game;

void ChallengeManager_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    set(self->toplevel(), self->toAtom(), "gameObj", p_gameObj ? p_gameObj->toAtom() : kNullAtom);
}

// One tally a badge, in badge order; none before the catalogue of badges
// is made.
ArrayObject* ChallengeManager_getMedalProgressArray(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* progress = arrayClassOf(t)->newArray();
    auto* badges = dynamic_cast<ArrayObject*>(objectOf(get(t, self->toAtom(), "badges")));
    if (!badges)
        return progress;
    for (uint32_t i = 0; i < badges->getLength(); ++i)
        progress->push(number(t, t->core()->atomToNumber(get(t, badges->getUintProperty(i), "tally"))));
    return progress;
}

// Adds the amount to the tally of every badge tagged with that name. Earning
// a badge that reaches its target is the badges' own (docs/waits.md), so
// none is newly earned yet.
bool ChallengeManager_recordTagged(ScriptObject* self, String* p_tag, double p_amount, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    auto* badges = dynamic_cast<ArrayObject*>(objectOf(get(t, self->toAtom(), "badges")));
    if (!badges || !p_tag)
        return false;
    for (uint32_t i = 0; i < badges->getLength(); ++i) {
        const Atom badge = badges->getUintProperty(i);
        const Atom name = get(t, badge, "tagName");
        if (!atomIsString(name) || !atomPointer<String>(name)->equals(p_tag))
            continue;
        set(t, badge, "tally", number(t, t->core()->atomToNumber(get(t, badge, "tally")) + p_amount));
    }
    return false;
}

} // namespace tvmplus
