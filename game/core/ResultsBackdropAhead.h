// game/core/ResultsBackdropAhead.h: the results screen's lobby backdrop
// drawn ahead, in a still frame of the scene that closes the day, and taken
// by the results screen's createLobbyBackdropBitmap when what it is drawn
// from is what it was drawn from; otherwise drawn then, as always. The
// day's end then does not draw it in the frame that also tears the day down
// and runs the collection the teardown asks for.
#pragma once

#include "runtime/vm/core/Atom.h"

#include <string>

namespace tvmplus {

class ScriptObject;
class Toplevel;

namespace game::resultsahead {

// The results screen's backdrop, kept in the closing scene's slots
// (EndOfDayScreen.cpp, which draws it).
void drawAhead(Toplevel* t, ScriptObject* closingScene);
// The backdrop kept from ahead when it was drawn from `from`; null
// otherwise, its pixels then freed. Either way the scene keeps none.
Atom take(Toplevel* t, ScriptObject* closingScene, const std::string& from);

} // namespace game::resultsahead
} // namespace tvmplus
