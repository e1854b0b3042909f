// game/screens/SectionHosting.h: what every section screen of the pause
// menu and the between-days panel does as its host shows and hides it. The
// screen's clip goes into the host's container, from one side or in place;
// a black cover hides the edge it comes from until the clip settles, and
// the clip covers half its remaining way each frame. The screen keeps the
// fields gameObj, container, clip and coverPiece.
#pragma once

namespace tvmplus {

class ScriptObject;

namespace game {

// direction 1 from the right, -1 from the left, anything else in place. A
// failure is logged, never raised: the host's switch goes on.
void addSectionToContainer(ScriptObject* self, double direction);
void removeSectionFromContainer(ScriptObject* self);
// One frame of the slide; at rest (x 0) nothing happens.
void stepSectionSlide(ScriptObject* self);
// The cover, when there is one, cleared, taken off and forgotten.
void dropCoverPiece(ScriptObject* self);

} // namespace game
} // namespace tvmplus
