// game/minigames/MiniGameParts.h: what the minigames' bodies share: their
// clips' members by name, the host's sound manager and log, the random
// draws, and the difficulty every game starts from.
#pragma once

#include "game/core/ScriptValues.h"
#include "runtime/vm/core/Atom.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace tvmplus {

class ArrayObject;
class ScriptObject;
class String;
class Toplevel;

namespace game::minigames {

Atom atomOf(ScriptObject* object);
Atom atomOf(String* text);
Atom boolAtom(bool value);
bool isNull(Atom value);
// A script array's index as its property name.
std::string indexKey(double index);
// A new empty script Array.
ArrayObject* newList(Toplevel* t);
// A new empty Vector of the named class.
Atom newVectorOf(Toplevel* t, std::string_view elementClass);
using game::numberOf;
// The text as UTF-8 ("null" for none, as the script joins it).
std::string utf8(String* text);
using game::numberAt;
void setNumber(Toplevel* t, Atom object, std::string_view name, double value);
void setFlag(Toplevel* t, Atom object, std::string_view name, bool value);
// The game itself, its clip, and a child of its clip by path.
Atom me(ScriptObject* game);
Atom clipOf(ScriptObject* game);
Atom child(ScriptObject* game, std::initializer_list<std::string_view> path);
// object.child, then .child of that, ... (null where one is missing).
Atom childAt(Toplevel* t, Atom object, std::initializer_list<std::string_view> path);
void gotoAndStop(Toplevel* t, Atom clip, double frame);
void gotoAndStop(Toplevel* t, Atom clip, std::string_view label);
void gotoAndPlay(Toplevel* t, Atom clip, double frame);
void gotoAndPlay(Toplevel* t, Atom clip, std::string_view label);

// Math.random(): uniform in [0, 1), seeded by the host's --seed.
double randomNumber(Toplevel* t);
// A difficulty of 1 to 14 from a draw in [0, 1). A draw of 0 must still
// give 1: the ceiling of draw × 14 would give 0, which names no maze and
// the empty hole layout.
double difficultyOfDraw(double draw);

// The host's game module.
Atom gameModuleOf(ScriptObject* game);
// The host's game module's sound manager: an effect (playSound) and a
// jingle (playMusicClip); the channel playSound answers.
Atom soundManagerOf(Toplevel* t, ScriptObject* game);
Atom playSound(Toplevel* t, ScriptObject* game, std::string_view name, bool loop = false);
// The same at a volume (-1 the sound's own).
Atom playSoundAt(Toplevel* t, ScriptObject* game, std::string_view name, bool loop, double volume);
void playMusicClip(Toplevel* t, ScriptObject* game, std::string_view name);
// Tracer.log of the text.
void trace(Toplevel* t, std::string_view text);

// The game clip made from the library symbol, added to the game's
// container at scale 0.75 and (0, y), the title shown, the prizes set up
// and the host's stars updated: the common start of every game's set-up.
Atom buildGameClip(
    Toplevel* t, ScriptObject* game, std::string_view symbol, double y, std::string_view title);
// The clip out of the game's container (where it is there), and the
// game's clip field cleared.
void dropGameClip(Toplevel* t, ScriptObject* game);
// The lost result: no prize.
void clearResult(ScriptObject* game);
// screen.finishMiniGame with the game's four result fields.
void reportToHost(Toplevel* t, ScriptObject* game);
// The starting level (prizes already won, at most 14) and the difficulty
// that follows below the host's cap.
double startingLevel(Toplevel* t, ScriptObject* game);
double maxDifficulty(Toplevel* t, ScriptObject* game);

} // namespace game::minigames
} // namespace tvmplus
