// game/save/BadgeAnswers.cpp: what the save record answers about badges and
// the upgrades bought: a badge earned (its cell equal to 1), every badge of a
// list of stickers, an upgrade's tag among the bonuses.
#include "game/core/ScriptCalls.h"
#include "gen/errors/ErrorIds.h"
#include "gen/game/GameMembers.h"
#include "gen/game/UserData.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>

namespace tvmplus {

// Kept apart from the folder's other files, which share one unit.
namespace save_badges {

using Access = gamelib::UserDataSlotsAccess<>;

bool cellIsSet(ArrayObject* list, double index)
{
    if (!list || !(index >= 0) || index >= list->getLength() || std::floor(index) != index)
        return false;
    return list->core()->atomToNumber(list->getUintProperty(uint32_t(index))) == 1;
}

bool holdsText(ArrayObject* list, String* text)
{
    if (!list || !text)
        return false;
    for (uint32_t i = 0; i < list->getLength(); ++i) {
        const Atom entry = list->getUintProperty(i);
        if (atomIsString(entry) && atomPointer<String>(entry)->equals(text))
            return true;
    }
    return false;
}

} // namespace save_badges

bool UserData_hasBadge(ScriptObject* self, double p_badge, MethodEnv*)
{
    return save_badges::cellIsSet(save_badges::Access(self).medalsEarned(), p_badge);
}

// Every sticker's badge earned; true for none.
bool UserData_hasAllStickers(ScriptObject* self, ArrayObject* p_stickers, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    if (!p_stickers)
        t->throwTypeError(errors::kError1009);
    const Atom badges = game::get(t, game::get(t, self->toAtom(), gamelib::members::UserData::gameObj),
        gamelib::members::GameModule::challengeManager);
    for (uint32_t i = 0; i < p_stickers->getLength(); ++i) {
        const Atom badge
            = game::call(t, badges, gamelib::members::ChallengeManager::getChallengeIndexForSticker,
                { p_stickers->getUintProperty(i) });
        if (!UserData_hasBadge(self, t->core()->atomToNumber(badge), env))
            return false;
    }
    return true;
}

bool UserData_hasBonus(ScriptObject* self, String* p_tag, MethodEnv*)
{
    return save_badges::holdsText(save_badges::Access(self).bonusUpgrades(), p_tag);
}

} // namespace tvmplus
