// game/minigames/MiniGameScreenLeast.cpp: least forms of the minigame host,
// whose folder's next part writes it in full. Enough for a game to be made
// in its "holder", to set its title and stars and to hand back its result,
// and to be shown over the day and taken down after it. They go when the
// full bodies arrive.
#include "game/core/ScriptCalls.h"
#include "game/minigames/MiniGameParts.h"
#include "gen/game/MiniGameScreen.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <string_view>

namespace tvmplus {

void MiniGameScreen_construct(
    ScriptObject* self, MovieClipObject* p_gameObj, String* p_forceGame, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    callSuperConstructor(env, me, 0, nullptr);
    gamelib::MiniGameScreenSlotsAccess<> screen(self);
    screen.setGameObj(p_gameObj);
    screen.setForceGame(p_forceGame ? p_forceGame : game::text(t, ""));
    const Atom clip = game::construct(t, "vexa.display.MovieClip");
    const Atom holder = game::construct(t, "vexa.display.MovieClip");
    game::call(t, clip, "addChild", { holder });
    game::set(t, clip, "holder", holder);
    screen.setClip(static_cast<MovieClipObject*>(game::objectOf(clip)));
    constexpr std::string_view games[]
        = { "hotshot", "skeeball", "fashion", "slider", "chili", "mess", "pitching" };
    constexpr double sets[] = { 0, 1, 2, 3, 4, 5, 6 };
    screen.setPossibleGames(game::texts(t, games));
    screen.setPrizeSets(game::numbers(t, sets));
    if (p_gameObj) {
        const Atom overlay = game::get(t, p_gameObj->toAtom(), "gameOverlay");
        if (!atomIsNullOrUndefined(overlay))
            game::call(t, overlay, "addChild", { clip });
    }
}

void MiniGameScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = game::get(t, me, "clip");
    if (atomIsNullOrUndefined(clip))
        return;
    const Atom parent = game::get(t, clip, "parent");
    if (!atomIsNullOrUndefined(parent))
        game::call(t, parent, "removeChild", { clip });
    game::set(t, me, "clip", kNullAtom);
    game::set(t, me, "gameObj", kNullAtom);
}

void MiniGameScreen_setTitle(ScriptObject*, String*, MethodEnv*)
{
}

void MiniGameScreen_updateStars(ScriptObject*, MethodEnv*)
{
}

void MiniGameScreen_finishMiniGame(
    ScriptObject* self, String* p_sku, double p_amount, bool p_isClothing, String* p_clothingMode, MethodEnv*)
{
    gamelib::MiniGameScreenSlotsAccess<> screen(self);
    screen.setWonPrizeSKU(p_sku);
    screen.setWonPrizeAmount(p_amount);
    screen.setWonPrizeIsClothing(p_isClothing);
    screen.setWonPrizeClothingMode(p_clothingMode);
}

} // namespace tvmplus
