// game/customers/registry/RegistryParts.h: what the registry's files share:
// a customer's definition by index (as the script's `customerDataFiles[i] as
// CustomerDataFile`, so an index without one is the null-reference error),
// the save record and badge manager of the game module, and small script
// conversions.
#pragma once

#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "gen/game/CustomerDataFile.h"
#include "runtime/vm/core/Atom.h"

#include <initializer_list>
#include <string_view>

namespace tvmplus {

class ArrayObject;
class ScriptObject;
class String;
class Toplevel;

namespace registry {

using Definition = gamelib::CustomerDataFileSlotsAccess<>;

// customerDataFiles[index]; TypeError #1009 when there is no definition there.
ScriptObject* definitionAt(ScriptObject* self, double index);
// this.customerDataFiles (every entry, the placeholder at 0).
ArrayObject* definitions(ScriptObject* self);

// gameObj.userData, gameObj.gameData, gameObj.challengeManager (null atoms
// where the module lacks them, so a call on one is the null-reference error).
Atom userData(ScriptObject* self);
Atom gameData(ScriptObject* self);
Atom challengeManager(ScriptObject* self);
// gameObj.customerManager is set (a working day is under way).
Atom customerManager(ScriptObject* self);

// A new empty script Array.
ArrayObject* newArray(Toplevel* t);

using game::numberOf;
using game::truthOf;
// object.name(args) as a Number / Boolean.
double callNumber(Toplevel* t, Atom object, std::string_view name, std::initializer_list<Atom> args = {});
bool callTruth(Toplevel* t, Atom object, std::string_view name, std::initializer_list<Atom> args = {});
// list[index] of a script Array-like value (undefined past its end).
Atom elementAt(Atom list, uint32_t index);
uint32_t lengthOf(Toplevel* t, Atom list);

bool sameText(String* a, std::string_view b);
// The script's `a == b` for two texts, null included.
bool sameText(String* a, String* b);

// From the next frame on, the portrait sheet is drawn a few heads a frame
// until a day's set-up takes it (Portraits.cpp).
void drawPortraitsAhead(ScriptObject* self);

// The customer index of the food critic, whose orders are made, not stored.
inline constexpr double kFoodCritic = 1;

} // namespace registry
} // namespace tvmplus
