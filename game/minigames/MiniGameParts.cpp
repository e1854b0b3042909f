// game/minigames/MiniGameParts.cpp: the minigames' shared helpers.
#include "game/minigames/MiniGameParts.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/game/GameMembers.h"
#include "gen/game/MiniGame.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>

namespace tvmplus::game::minigames {

using Game = gamelib::MiniGameSlotsAccess<>;

// Lets an empty slot be passed straight to a script call, where it arrives as null.
Atom atomOf(ScriptObject* object)
{
    return object ? object->toAtom() : kNullAtom;
}

Atom atomOf(String* text)
{
    return text ? text->toAtom() : kNullAtom;
}

std::string utf8(String* text)
{
    return text ? std::string(StringUtf8Copy(text).c_str()) : std::string("null");
}

Atom boolAtom(bool value)
{
    return value ? kTrueAtom : kFalseAtom;
}

std::string indexKey(double index)
{
    // The cast drops the fraction, so 3.0 gives "3"; to_string on the double itself would give
    // "3.000000", which is no array index.
    return std::to_string(int(index));
}

ArrayObject* newList(Toplevel* t)
{
    return numbers(t, {});
}

bool isNull(Atom value)
{
    return atomIsNullOrUndefined(value);
}

void setNumber(Toplevel* t, Atom object, std::string_view name, double value)
{
    set(t, object, name, number(t, value));
}

void setFlag(Toplevel* t, Atom object, std::string_view name, bool value)
{
    set(t, object, name, boolAtom(value));
}

// The null test stands before each step, so a null starting object is as acceptable as a missing
// child. Undefined comes back as null, and an empty path returns the object itself.
Atom childAt(Toplevel* t, Atom object, std::initializer_list<std::string_view> path)
{
    Atom at = object;
    for (const std::string_view name : path) {
        if (isNull(at))
            return kNullAtom;
        at = get(t, at, name);
    }
    return isNull(at) ? kNullAtom : at;
}

Atom me(ScriptObject* game)
{
    return game->toAtom();
}

Atom clipOf(ScriptObject* game)
{
    return atomOf(Game(game).clip());
}

// Before the clip is built, or after dropGameClip, the clip is null and so is the answer.
Atom child(ScriptObject* game, std::initializer_list<std::string_view> path)
{
    return childAt(game->toplevel(), clipOf(game), path);
}

void gotoAndStop(Toplevel* t, Atom clip, double frame)
{
    call(t, clip, "gotoAndStop", { number(t, frame) });
}

void gotoAndStop(Toplevel* t, Atom clip, std::string_view label)
{
    call(t, clip, "gotoAndStop", { textAtom(t, label) });
}

void gotoAndPlay(Toplevel* t, Atom clip, double frame)
{
    call(t, clip, "gotoAndPlay", { number(t, frame) });
}

void gotoAndPlay(Toplevel* t, Atom clip, std::string_view label)
{
    call(t, clip, "gotoAndPlay", { textAtom(t, label) });
}

Atom newVectorOf(Toplevel* t, std::string_view elementClass)
{
    auto* vectors = static_cast<VectorClass*>(t->builtinClass(builtinlib::classes::Vector));
    // The name must be that of a class, since its definition is cast to a class closure unchecked.
    // The vector starts at length 0.
    auto* element = static_cast<ClassClosure*>(objectOf(definition(t, elementClass)));
    return vectors->newTypedVector(element, 0)->toAtom();
}

double randomNumber(Toplevel* t)
{
    return numberOf(t, call(t, definition(t, "Math"), "random"));
}

double difficultyOfDraw(double draw)
{
    // A draw of 0 gives 1, 0.5 gives 8 and 0.999 gives 14. The clamp also holds a draw of exactly
    // 1, which would give 15.
    const double level = std::floor(draw * 14) + 1;
    return level < 1 ? 1 : level > 14 ? 14 : level;
}

Atom gameModuleOf(ScriptObject* game)
{
    // Unlike soundManagerOf, this reads straight off the screen without childAt's null steps, so
    // the screen slot must be filled.
    return get(game->toplevel(), atomOf(Game(game).screen()), gamelib::members::any::gameObj);
}

Atom soundManagerOf(Toplevel* t, ScriptObject* game)
{
    return childAt(t, atomOf(Game(game).screen()),
        { gamelib::members::any::gameObj, gamelib::members::GameModule::soundManager });
}

Atom playSound(Toplevel* t, ScriptObject* game, std::string_view name, bool loop)
{
    // Without a sound manager the game simply goes on silently, and the caller gets null for the
    // channel.
    const Atom sound = soundManagerOf(t, game);
    if (isNull(sound))
        return kNullAtom;
    return call(t, sound, gamelib::members::SoundManager::playSound, { textAtom(t, name), boolAtom(loop) });
}

Atom playSoundAt(Toplevel* t, ScriptObject* game, std::string_view name, bool loop, double volume)
{
    const Atom sound = soundManagerOf(t, game);
    if (isNull(sound))
        return kNullAtom;
    return call(t, sound, gamelib::members::SoundManager::playSound,
        { textAtom(t, name), boolAtom(loop), number(t, volume) });
}

void playMusicClip(Toplevel* t, ScriptObject* game, std::string_view name)
{
    const Atom sound = soundManagerOf(t, game);
    if (!isNull(sound))
        call(t, sound, gamelib::members::SoundManager::playMusicClip, { textAtom(t, name) });
}

void trace(Toplevel* t, std::string_view line)
{
    logDebug(t, text(t, line));
}

Atom buildGameClip(Toplevel* t, ScriptObject* game, std::string_view symbol, double y, std::string_view title)
{
    Game g(game);
    const Atom clip = construct(t, symbol);
    // The slot is filled before the other calls, so clipOf and child work from here on. The
    // container, screen and type slots must already be set.
    g.setClip(static_cast<MovieClipObject*>(objectOf(clip)));
    call(t, atomOf(g.container()), "addChild", { clip });
    setNumber(t, clip, "scaleX", 0.75);
    setNumber(t, clip, "scaleY", 0.75);
    setNumber(t, clip, "x", 0);
    setNumber(t, clip, "y", y);
    const Atom screen = atomOf(g.screen());
    call(t, screen, gamelib::members::MiniGameScreen::setTitle, { textAtom(t, title) });
    call(t, game->toAtom(), gamelib::members::MiniGame::setupPrizes, { atomOf(g.type()) });
    call(t, screen, gamelib::members::MiniGameScreen::updateStars);
    return clip;
}

void dropGameClip(Toplevel* t, ScriptObject* game)
{
    Game g(game);
    const Atom clip = atomOf(g.clip());
    const Atom container = atomOf(g.container());
    // The clip is removed only if the container really is its parent. The slot is cleared in
    // either case, so a second call does nothing more.
    if (!isNull(clip) && !isNull(container) && get(t, clip, "parent") == container)
        call(t, container, "removeChild", { clip });
    g.setClip(nullptr);
}

void clearResult(ScriptObject* game)
{
    Game g(game);
    // These four fields are the ones reportToHost sends, so nothing from an earlier result is
    // reported after a loss.
    g.setSkuToWin(nullptr);
    g.setAmountToWin(0);
    g.setSkuIsClothing(false);
    g.setSkuClothingMode(text(game->toplevel(), ""));
}

void reportToHost(Toplevel* t, ScriptObject* game)
{
    Game g(game);
    // The fields go out as they stand. In both games endGame has checkSuccess settle them before
    // the outro that leads here.
    call(t, atomOf(g.screen()), gamelib::members::MiniGameScreen::finishMiniGame,
        { atomOf(g.skuToWin()), number(t, g.amountToWin()), boolAtom(g.skuIsClothing()),
            atomOf(g.skuClothingMode()) });
}

double startingLevel(Toplevel* t, ScriptObject* game)
{
    return numberOf(t, call(t, game->toAtom(), gamelib::members::MiniGame::getStartingLevel, { kFalseAtom }));
}

double maxDifficulty(Toplevel* t, ScriptObject* game)
{
    // The cap is read from the screen, not from the game. Both games compare it with
    // startingLevel, and a level equal to it already counts as capped.
    return numberAt(t, atomOf(Game(game).screen()), gamelib::members::MiniGameScreen::maxDifficulty);
}

} // namespace game::minigames
