/*
 * Works out edge positions from the game module's fields, read afresh on each call with nothing
 * kept.
 */
#include "game/core/ScreenEdges.h"

#include "game/core/ScriptValues.h"
#include "gen/game/GameMembers.h"

namespace tvmplus::game {

using fields = gamelib::members::GameModule;

double offStageX(Toplevel* toplevel, Atom gameModule, bool left)
{
    // The left side also subtracts the width, since a clip extends rightwards from its x: with
    // edge -50, width 640 and offset 100, x is -790.
    if (left)
        return numberOf(toplevel, gameModule, fields::OFFSCREEN_LEFT)
            - numberOf(toplevel, gameModule, fields::screenWidth)
            - numberOf(toplevel, gameModule, fields::maxScreenOffset);
    return numberOf(toplevel, gameModule, fields::OFFSCREEN_RIGHT)
        + numberOf(toplevel, gameModule, fields::maxScreenOffset);
}

Atom edgeBlur(Toplevel* toplevel, Atom gameModule, bool leftEdge)
{
    const Atom blur = construct(toplevel, leftEdge ? "blurLeftEdgeMC" : "blurRightEdgeMC");
    set(toplevel, blur, "x",
        get(toplevel, gameModule, leftEdge ? fields::OFFSCREEN_LEFT : fields::OFFSCREEN_RIGHT));
    return blur;
}

} // namespace tvmplus::game
