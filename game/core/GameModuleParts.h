// game/core/GameModuleParts.h: what the game module's files share.
#pragma once

#include "runtime/vm/core/Atom.h"

#include <initializer_list>

namespace tvmplus {

class MovieClipObject;
class Toplevel;

namespace game {

// A static constant of a platform class: StageQuality.HIGH.
Atom platformConstant(Toplevel* toplevel, const char* cls, const char* name);
// A new MovieClip that takes no pointer input itself, added to parent.
Atom newLayer(Toplevel* toplevel, Atom parent);
bool isSet(Toplevel* toplevel, Atom object, const char* field);
// The show and remove pairs: construct cls with the module and args into
// field unless it holds a screen (replace: destroy that one first); destroy
// and clear it.
void showScreen(MovieClipObject* self, const char* field, const char* cls,
    std::initializer_list<Atom> args = {}, bool replace = false);
void removeScreen(MovieClipObject* self, const char* field);

} // namespace game
} // namespace tvmplus
