// game/catalog/GameData.cpp: the game catalogue's construction: its lists are
// made whole from the tables in data/ (gen/catalog/CatalogueLists.cpp) and
// stored in the constructor's order; then the digit sheets, the music tags and
// the check that every month theme has furniture. The class initialiser fills
// the month names from the same month table.
#include "gen/game/GameData.h"
#include "game/catalog/CatalogueScan.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "gen/catalog/CatalogueLists.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <string>

namespace tvmplus {

using namespace game;
using namespace catalog;

void GameData_cinit(ClassClosure* self, MethodEnv* env)
{
    BodyScope s(env);
    gamelib::GameDataClassSlotsAccess<>(self).setMONTH_NAMES(catalog::makeMonthNames(s.toplevel()));
}

void GameData_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // 1 is the declared initial values. 2: each list is made whole, then stored.
    for (const catalog::DigitSheet& sheet : catalog::kDigitSheets)
        set(t, me, sheet.widthsField, numbers(t, sheet.cells)->toAtom());
    gamelib::GameDataSlotsAccess<> slots(self);
    slots.setShopItems(catalog::makeShopItems(t));
    slots.setThemeTagsPerMonth(catalog::makeThemeTagsPerMonth(t));
    slots.setThemeTagNames(catalog::makeThemeTagNames(t));
    slots.setFurniItems(catalog::makeFurniItems(t));
    slots.setMinigamePrizes(catalog::makeMinigamePrizes(t));
    slots.setUnlockArray(catalog::makeUnlockArray(t));
    slots.setSpecials(catalog::makeSpecials(t));
    slots.setSpecialTypes(catalog::makeSpecialTypes(t));
    callSuperConstructor(env, me, 0, nullptr);
    slots.setGameObj(p_gameObj);
    // The text sheets, music tags and furniture tags the game reads.
    call(t, me, gamelib::members::GameData::setupTextSheets);
    call(t, me, gamelib::members::GameData::setMusicTags);
    call(t, me, gamelib::members::GameData::checkFurniTags);
}

void GameData_setupTextSheets(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    for (const catalog::DigitSheet& sheet : catalog::kDigitSheets)
        set(t, self->toAtom(), sheet.sheetField, construct(t, sheet.symbol));
}

// The last music piece of each kind names that kind's music; a piece of no
// known kind is reported and left out.
void GameData_setMusicTags(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom items = get(t, me, gamelib::members::GameData::furniItems);
    static const char* const kinds[][2] = { { "boombox", gamelib::members::GameData::boomboxTag },
        { "phonograph", gamelib::members::GameData::phonographTag },
        { "jukebox", gamelib::members::GameData::jukeboxTag } };
    for (uint32_t i = 0, n = lengthOf(t, items); i < n; ++i) {
        const Atom item = elementOf(t, items, i);
        if (!isText(get(t, item, gamelib::members::FurniData::special), "music"))
            continue;
        const Atom kind = get(t, item, gamelib::members::any::scoreType);
        const char* field = nullptr;
        for (const auto& known : kinds)
            if (isText(kind, known[0]))
                field = known[1];
        if (field)
            set(t, me, field, get(t, item, gamelib::members::any::tag));
        else
            logError(t,
                join(t,
                    { textAtom(t, "Unknown music furniture - scoreType needs to be set to the music type: "),
                        get(t, item, gamelib::members::any::tag) }));
    }
}

void GameData_checkFurniTags(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom themes = get(t, me, gamelib::members::GameData::themeTagsPerMonth);
    const Atom items = get(t, me, gamelib::members::GameData::furniItems);
    for (uint32_t m = 0, months = lengthOf(t, themes); m < months; ++m) {
        const Atom tag = elementOf(t, themes, m);
        if (atomIsNullOrUndefined(tag) || (atomIsString(tag) && atomPointer<String>(tag)->length() == 0))
            continue;
        bool found = false;
        for (uint32_t i = 0, n = lengthOf(t, items); i < n && !found; ++i) {
            const Atom theme = get(t, elementOf(t, items, i), gamelib::members::any::theme);
            found = atomIsString(theme) && atomIsString(tag)
                && atomPointer<String>(theme)->equals(atomPointer<String>(tag));
        }
        if (!found)
            logError(t,
                join(t,
                    { textAtom(t, "Theme Setup Error: Could not find any furniture for Theme \""), tag,
                        textAtom(
                            t, "\".  Make sure themeTagsPerMonth array has the correct themes listed.") }));
    }
}

} // namespace tvmplus
