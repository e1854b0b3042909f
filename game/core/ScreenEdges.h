// game/core/ScreenEdges.h: the stage's edges as the sliding screens read them
// from the game module's fields: where a clip waits just off the stage, and
// the motion-blur strip drawn on the edge a screen slides in from or out to.
#pragma once

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class Toplevel;

namespace game {

// x just beyond the stage on the left or the right: the left edge less the
// screen's width and widest offset, the right edge plus that offset.
double offStageX(Toplevel* toplevel, Atom gameModule, bool left);

// A new blur strip for that edge, its x on the edge; the caller keeps it and
// adds it to its clip.
Atom edgeBlur(Toplevel* toplevel, Atom gameModule, bool leftEdge);

} // namespace game
} // namespace tvmplus
