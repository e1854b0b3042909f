// game/save/Purchases.h: what buying and winning share across the record's
// inventories: the catalogue record of a tag (a tag the catalogue lacks is
// the runtime's null-object error, raised before anything changes) and the
// count of prizes won in a minigame.
#pragma once

#include "runtime/vm/core/Atom.h"

#include <string_view>

namespace tvmplus {

class ScriptObject;
class String;
class Toplevel;

namespace game {

// gameData.<lookup>(tag), raising error 1009 when it answers null.
Atom catalogueRecord(ScriptObject* userData, std::string_view lookup, String* tag);
// One more prize of minigame n in minigamePrizes; none for n of -1 or less.
void countMinigamePrize(ScriptObject* userData, double minigame);
// The kind a furniture purchase tells the badge tracker: "wallfloor" for a
// wallpaper or a flooring, else the piece's own type.
Atom purchaseKind(Toplevel* t, Atom type);

} // namespace game
} // namespace tvmplus
