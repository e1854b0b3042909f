// game/minigames/MiniGameLeastZmini1.cpp: least forms of the base's prize
// code, which the minigame host's folder writes in full: the starting level
// from the save record's count, no prize lists, and as the prize the list's
// entry at that level (none while the lists are empty). They go when the
// full bodies arrive.
#include "game/core/ScriptCalls.h"
#include "game/minigames/MiniGameParts.h"
#include "gen/game/MiniGame.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

#include <cmath>
#include <string>

namespace tvmplus {

namespace minigameleast {

double countWon(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    gamelib::MiniGameSlotsAccess<> game(self);
    const Atom screen = game::minigames::atomOf(game.screen());
    const Atom games = game::minigames::childAt(t, screen, { "possibleGames" });
    const Atom prizes = game::minigames::childAt(t, screen, { "gameObj", "userData", "minigamePrizes" });
    if (game::minigames::isNull(games) || game::minigames::isNull(prizes))
        return 0;
    const double index = game::minigames::numberOf(
        t, game::call(t, games, "indexOf", { game::minigames::atomOf(game.type()) }));
    if (index < 0)
        return 0;
    const double count = game::minigames::numberOf(t, game::get(t, prizes, std::to_string(int(index))));
    return std::isnan(count) ? 0 : count;
}

} // namespace minigameleast

double MiniGame_getStartingLevel(ScriptObject* self, bool p_wrap, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double count = minigameleast::countWon(self);
    const double level = count < 14 ? count : p_wrap ? std::fmod(count, 14) : 14;
    game::minigames::trace(t, "Get starting level: " + std::to_string(int(level)));
    return level;
}

void MiniGame_setupPrizes(ScriptObject*, String*, MethodEnv*)
{
}

void MiniGame_decidePrize(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    gamelib::MiniGameSlotsAccess<> game(self);
    const double level = minigameleast::countWon(self);
    const Atom sku = game::get(t, game::minigames::atomOf(game.prizeSKUs()), std::to_string(int(level)));
    game.setSkuToWin(atomIsString(sku) ? atomPointer<String>(sku) : nullptr);
    game.setAmountToWin(1);
    game.setSkuIsClothing(false);
    game.setSkuClothingMode(game::text(t, ""));
}

} // namespace tvmplus
