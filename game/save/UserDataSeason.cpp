// game/save/UserDataSeason.cpp: the save data's answers about the lobby that
// the stations ask: the ribbon period and the placed furniture (the calendar
// is the customer records').
#include "game/core/ScriptCalls.h"
#include "gen/game/GameMembers.h"
#include "gen/game/UserData.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <string>

namespace tvmplus {

using game::get;

namespace {

using Slots = gamelib::UserDataSlotsAccess<>;

} // namespace

// A ribbon lasts ribbonDaysActive days after the day it was won.
bool UserData_hasRibbon(ScriptObject* self, MethodEnv*)
{
    Slots slots(self);
    return slots.lastRibbon() > 0 && slots.currentDay() <= slots.lastRibbon() + slots.ribbonDaysActive();
}

// Some placement [tag, column, row] carries the tag, read as a String.
bool UserData_isFurniInLobby(ScriptObject* self, String* p_tag, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom placements = get(t, self->toAtom(), gamelib::members::UserData::lobbyPlacement);
    if (!p_tag || atomIsNullOrUndefined(placements))
        return false;
    const uint32_t length = uint32_t(t->core()->atomToInt32(get(t, placements, "length")));
    for (uint32_t i = 0; i < length; ++i) {
        const Atom tag = get(t, get(t, placements, std::to_string(i)), "0");
        if (t->core()->atomToString(tag)->equals(p_tag))
            return true;
    }
    return false;
}

} // namespace tvmplus
