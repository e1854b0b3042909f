// game/minigames/MiniGameMess.cpp: Dazuz's Mess. The objects to find are
// cut from the sheets into the thumbnail slots; a tap reads the 42 × 42
// square of the scene's colour map around it and finds the first unfound
// object whose key colour is there; a tap that finds nothing is a strike,
// and three different cookies tapped raise a badge. No display-list hit
// tests: one rectangle read a tap.
#include "gen/game/MiniGameMess.h"
#include "game/core/ScriptCalls.h"
#include "game/minigames/MiniGameParts.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/game/GameMembers.h"
#include "gen/game/MiniGame.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tvmplus {

namespace messgame {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::textAtom;
using namespace game::minigames;
using Mess = gamelib::MiniGameMessSlotsAccess<>;

// Tile ids run row by row across 37 columns, and the picture and colour sheets share that layout.
// Id 40, for example, is row 1, column 3 in both.
constexpr int kSheetColumns = 37;
constexpr double kPictureTile = 72;
constexpr double kColourTile = 45;
// The same id is cut at a different size here than from the picture sheet, so an offset worked out
// for one sheet must not be used on the other.
constexpr double kTapSide = 42;
// The cookies' colours, opaque, in the order a miss looks for them.
constexpr double kCookieColours[] = { 0xFF009900, 0xFF660000, 0xFF333366, 0xFF669999 };
// Objects to find and frames allowed by difficulty (index 0 unused).
constexpr double kObjectsAt[] = { 6, 3, 3, 4, 4, 6, 5, 5 };
// Times are in frames, and formatTime shows 30 of them as one second, so 600 is 20 seconds. Row 0
// of both tables is read too: decideDifficulty falls back to it for a difficulty outside 1 to 7,
// which gives 6 objects in 600 frames.
constexpr double kTimeAt[] = { 600, 600, 540, 540, 480, 600, 540, 480 };
// A first game always asks for these.
constexpr double kFirstObjects[] = { 40, 64, 42 };

// Turns null and undefined into nullptr, the form in which the slot setters below take an absent
// object.
ScriptObject* objectAt(Atom value)
{
    return isNull(value) ? nullptr : game::objectOf(value);
}

Atom rectangle(Toplevel* t, double x, double y, double w, double h)
{
    return construct(t, "vexa.geom.Rectangle", { number(t, x), number(t, y), number(t, w), number(t, h) });
}

Atom origin(Toplevel* t)
{
    return construct(t, "vexa.geom.Point", { number(t, 0), number(t, 0) });
}

// A new opaque black square, and the square of the sheet at (x, y) copied
// into it.
Atom cutTile(Toplevel* t, Atom sheet, double x, double y, double side)
{
    // The caller owns the new tile. In reset the tiles go into the thumbs and colorthumbs vectors,
    // and clearThumbs later disposes of them from there.
    const Atom tile = construct(t, "vexa.display.BitmapData",
        { number(t, side), number(t, side), kFalseAtom, number(t, 0xFF000000) });
    call(t, tile, "copyPixels", { sheet, rectangle(t, x, y, side, side), origin(t) });
    return tile;
}

// The pixels of the tap square around (x, y), clipped to the colour map:
// a Vector of 32-bit colours, or null where the square lies outside it.
Atom tapPixels(Toplevel* t, Atom map, double x, double y)
{
    // The four edges are clipped separately, so a tap near a border keeps its true centre and
    // merely loses the part outside. At x = 100 the square spans 79 to 121; at x = 10 it spans 0
    // to 31, not 0 to 42.
    const double left = std::max(0.0, x - kTapSide / 2);
    const double top = std::max(0.0, y - kTapSide / 2);
    const double right = std::min(numberAt(t, map, "width"), x - kTapSide / 2 + kTapSide);
    const double bottom = std::min(numberAt(t, map, "height"), y - kTapSide / 2 + kTapSide);
    // With nothing left after clipping, no rectangle is read. At x = -30, left is 0 and right is
    // -9, so the answer is null, holds says no to every colour and the tap becomes a miss.
    if (right <= left || bottom <= top)
        return kNullAtom;
    return call(t, map, "getVector", { rectangle(t, left, top, right - left, bottom - top) });
}

// The match is exact on the full 32-bit value, alpha included, so a colour passed in must be
// unsigned with its FF alpha, as in kCookieColours.
bool holds(Toplevel* t, Atom pixels, Atom colour)
{
    return !isNull(pixels) && numberOf(t, call(t, pixels, "indexOf", { colour })) >= 0;
}

// Strikes already used go to frame 2 and the rest to frame 1: after two misses, strike_1 and
// strike_2 show frame 2 and strike_3 shows frame 1.
void showStrikes(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const double misses = Mess(self).currentMisses();
    for (int i = 1; i <= 3; ++i) {
        const Atom strike = child(self, { ("strike_" + std::to_string(i)).c_str() });
        if (!isNull(strike))
            gotoAndStop(t, strike, i <= misses ? 2 : 1);
    }
}

// A miss: a strike, and a cookie counted the first time its colour is tapped.
void miss(ScriptObject* self, Atom pixels)
{
    Toplevel* t = self->toplevel();
    Mess s(self);
    // The strike is added before the cookies are looked at, so a tap on a cookie costs a strike as
    // well.
    s.setCurrentMisses(s.currentMisses() + 1);
    for (const double colour : kCookieColours) {
        if (!holds(t, pixels, number(t, colour)))
            continue;
        const Atom missed = atomOf(s.missedColors());
        // missedColors holds the colours already counted, so a second tap on the same cookie adds
        // nothing. The list is made in the constructor and reset leaves it alone, as it does
        // cookiesClicked, so the two stay in step.
        if (numberOf(t, call(t, missed, "indexOf", { number(t, colour) })) < 0) {
            call(t, missed, "push", { number(t, colour) });
            s.setCookiesClicked(s.cookiesClicked() + 1);
            trace(t, "Clicked Cookie: " + std::to_string(uint32_t(colour)));
            // The count rises by one at a time and is never lowered here, so the equality holds
            // once. A fourth cookie does not send the badge again.
            if (s.cookiesClicked() == 3) {
                const Atom badges = childAt(t, atomOf(gamelib::MiniGameSlotsAccess<>(self).screen()),
                    { gamelib::members::any::gameObj, gamelib::members::GameModule::challengeManager });
                if (!isNull(badges))
                    call(t, badges, gamelib::members::ChallengeManager::recordTagged,
                        { textAtom(t, "cookieclicker"), number(t, 1) });
            }
        }
        // The search stops at the first cookie colour present, whether or not it was new. A square
        // that covers two cookies counts at most the one that comes first in kCookieColours.
        break;
    }
    playSound(t, self, "boing.wav");
    showStrikes(self);
    // This comes after the badge and the strike display, so a third strike that is also the third
    // cookie still earns the badge before the game ends.
    if (s.currentMisses() >= 3)
        call(t, me(self), gamelib::members::any::endGame);
}

} // namespace messgame

using namespace messgame;

void MiniGameMess_construct(
    ScriptObject* self, ScriptObject* p_screen, MovieClipObject* p_container, String* p_type, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    Mess s(self);
    // The lists and vectors are filled before the base constructor runs, so anything it sets off
    // on this object finds them present.
    s.setWhichObjects(newList(t));
    s.setFoundObjects(newList(t));
    s.setMissedColors(newList(t));
    s.setColorthumbs(objectAt(newVectorOf(t, "vexa.display.BitmapData")));
    s.setThumbs(objectAt(newVectorOf(t, "vexa.display.BitmapData")));
    s.setThumbBitmaps(objectAt(newVectorOf(t, "vexa.display.Bitmap")));
    Atom args[] = { self->toAtom(), atomOf(p_screen), atomOf(p_container), atomOf(p_type) };
    // The first entry of args is the receiver, which the count leaves out: four atoms, three
    // arguments.
    callSuperConstructor(env, self->toAtom(), 3, args);
}

void MiniGameMess_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Mess s(self);
    // This has to come first, because it fills the clip slot through which child finds the
    // strikes, thumbs, checks and texts.
    const Atom clip = buildGameClip(t, self, "minigameMessMC", -21, "Dazuz's Mess");
    s.setThumbs(objectAt(newVectorOf(t, "vexa.display.BitmapData")));
    s.setColorthumbs(objectAt(newVectorOf(t, "vexa.display.BitmapData")));
    s.setThumbBitmaps(objectAt(newVectorOf(t, "vexa.display.Bitmap")));
    // The sheets must exist before reset is called below, since reset cuts its tiles from them.
    // They belong to this object until destroy disposes of them.
    s.setTileSheet(static_cast<BitmapDataObject*>(objectAt(construct(t, "mess_thumbimage"))));
    s.setTileColors(static_cast<BitmapDataObject*>(objectAt(construct(t, "mess_thumbcolor"))));
    s.setImageColors(static_cast<BitmapDataObject*>(objectAt(construct(t, "mess_maincolor"))));
    call(t, me(self), "reset", { kNullAtom });
    call(t, clip, "addEventListener",
        { textAtom(t, "mouseDown"), game::method(t, me(self), gamelib::members::any::clickScreen) });
    // Looked at after reset, because reset is what settles whichDifficulty.
    const Atom trainer = child(self, { "trainer" });
    if (!isNull(trainer))
        setFlag(t, trainer, "visible", s.whichDifficulty() == 1);
}

void MiniGameMess_decideDifficulty(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Mess s(self);
    const double level = startingLevel(t, self);
    // Below the host's cap the difficulty is one above the starting level; at or above the cap it
    // is 14.
    const double d = level < maxDifficulty(t, self) ? level + 1 : 14;
    s.setWhichDifficulty(d);
    // A starting level of 3 below the cap gives d = 4, so 4 objects in 480 frames. A d of 10 has
    // no row of its own and takes row 0. The range test also keeps the index inside both tables.
    const int row = d >= 1 && d <= 7 ? int(d) : 0;
    s.setNumObjects(kObjectsAt[row]);
    s.setMaxTime(kTimeAt[row]);
}

void MiniGameMess_reset(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Mess s(self);
    // Runs first because the object count and the time used below come from it.
    call(t, me(self), gamelib::members::any::decideDifficulty);
    for (int i = 1; i <= 3; ++i) {
        const Atom strike = child(self, { ("strike_" + std::to_string(i)).c_str() });
        if (isNull(strike))
            continue;
        // Strikes beyond allowedMisses are hidden, and those shown go back to frame 1.
        setFlag(t, strike, "visible", s.allowedMisses() >= i);
        if (s.allowedMisses() >= i)
            gotoAndStop(t, strike, 1);
    }
    s.setCurrentMisses(0);
    s.setCurrTime(s.maxTime());
    s.setWhichObjects(newList(t));
    s.setFoundObjects(newList(t));
    const Atom which = atomOf(s.whichObjects());
    for (int i = 0; i < s.numObjects(); ++i) {
        // Ids are drawn from 0 up to totalPossibleObjects - 1, and a repeat is drawn again, so the
        // ids differ. The loop can end only if totalPossibleObjects is at least numObjects.
        double id;
        do
            id = std::floor(randomNumber(t) * s.totalPossibleObjects());
        while (numberOf(t, call(t, which, "indexOf", { number(t, id) })) >= 0);
        call(t, which, "push", { number(t, id) });
        // foundObjects runs parallel to whichObjects: entry i tells whether the object at entry i
        // has been found.
        call(t, atomOf(s.foundObjects()), "push", { kFalseAtom });
    }
    // The fixed list replaces the drawn one. It has three ids, as many as kObjectsAt[1], so
    // foundObjects still matches it in length. The local which keeps the drawn list, so the code
    // below reads the slot again.
    if (s.whichDifficulty() == 1)
        s.setWhichObjects(game::numbers(t, kFirstObjects));
    // The old tiles must go before new ones are pushed; otherwise the new entries would follow the
    // old and no longer line up with whichObjects.
    call(t, me(self), gamelib::members::MiniGameMess::clearThumbs);
    // The loop runs to maxObjects, not numObjects, so slots used by an earlier, larger round are
    // hidden as well.
    for (int i = 1; i <= s.maxObjects(); ++i) {
        const Atom thumb = child(self, { ("thumb" + std::to_string(i)).c_str() });
        const Atom check = child(self, { ("check" + std::to_string(i)).c_str() });
        setFlag(t, thumb, "visible", false);
        setFlag(t, check, "visible", false);
        gotoAndStop(t, check, 1);
        if (i > s.numObjects())
            continue;
        setFlag(t, thumb, "visible", true);
        // Clip names count from 1 and the list from 0, so thumb1 shows entry 0.
        const double id = numberAt(t, atomOf(s.whichObjects()), indexKey(i - 1));
        // Id 64 gives row 1 and column 27, so its picture is cut at (1944, 72) and its colour tile
        // at (1215, 45).
        const double r = std::floor(id / kSheetColumns);
        const double c = id - kSheetColumns * r;
        const Atom picture
            = cutTile(t, atomOf(s.tileSheet()), kPictureTile * c, kPictureTile * r, kPictureTile);
        const Atom bitmap = construct(t, "vexa.display.Bitmap", { picture, textAtom(t, "auto"), kTrueAtom });
        // The picture is shrunk by the upscale amount: with an amount of 2, the 72-pixel tile
        // would be 36 wide inside its thumb.
        setNumber(t, bitmap, "scaleX", 1 / s.upscaleAmount());
        setNumber(t, bitmap, "scaleY", 1 / s.upscaleAmount());
        call(t, thumb, "addChild", { bitmap });
        const Atom colours
            = cutTile(t, atomOf(s.tileColors()), kColourTile * c, kColourTile * r, kColourTile);
        // The three vectors are pushed together so that one index means the same object in each of
        // them and in whichObjects. clickScreen and clearThumbs both rely on this.
        call(t, atomOf(s.thumbBitmaps()), "push", { bitmap });
        call(t, atomOf(s.thumbs()), "push", { picture });
        call(t, atomOf(s.colorthumbs()), "push", { colours });
    }
    call(t, me(self), gamelib::members::any::formatTime, { number(t, s.maxTime()) });
    // The clock and the taps do not start here. updateScreen counts the intro first and then calls
    // startSearch.
    s.setIsIntro(true);
    s.setIntroTimer(0);
}

void MiniGameMess_clearThumbs(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Mess s(self);
    const Atom colours = atomOf(s.colorthumbs());
    const Atom pictures = atomOf(s.thumbs());
    const Atom bitmaps = atomOf(s.thumbBitmaps());
    // The length of colorthumbs stands for all three vectors, which reset fills in step. A null
    // vector counts as empty.
    const double count = isNull(colours) ? 0 : numberAt(t, colours, "length");
    for (int i = 0; i < count; ++i) {
        const std::string at = indexKey(i);
        // The pixel data of both tiles is disposed of, while the Bitmap below is just taken off
        // its thumb.
        for (const Atom list : { colours, pictures }) {
            const Atom data = isNull(list) ? kNullAtom : get(t, list, at);
            if (!isNull(data))
                call(t, data, "dispose");
        }
        const Atom bitmap = isNull(bitmaps) ? kNullAtom : get(t, bitmaps, at);
        if (!isNull(bitmap)) {
            const Atom parent = get(t, bitmap, "parent");
            if (!isNull(parent))
                call(t, parent, "removeChild", { bitmap });
        }
    }
    // Fresh empty vectors replace the old ones, so a second call finds nothing to dispose of, and
    // reset can push at once.
    s.setColorthumbs(objectAt(newVectorOf(t, "vexa.display.BitmapData")));
    s.setThumbs(objectAt(newVectorOf(t, "vexa.display.BitmapData")));
    s.setThumbBitmaps(objectAt(newVectorOf(t, "vexa.display.Bitmap")));
}

void MiniGameMess_formatTime(ScriptObject* self, double p_frames, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // With 545 frames left, seconds is 18 and 5 frames remain; 5 / 30 × 100 floors to 16, so the
    // texts read "18" and ":16". The second text carries the colon, and both parts are padded to
    // two digits.
    const double seconds = std::floor(p_frames / 30);
    const double hundredths = std::floor((p_frames - 30 * seconds) / 30 * 100);
    const std::string whole = (seconds < 10 ? "0" : "") + std::to_string(int(seconds));
    const std::string cents = (hundredths < 10 ? ":0" : ":") + std::to_string(int(hundredths));
    const Atom time = child(self, { "time_txt" });
    const Atom centsText = child(self, { "cents_txt" });
    if (!isNull(time))
        game::set(t, time, "text", textAtom(t, whole));
    if (!isNull(centsText))
        game::set(t, centsText, "text", textAtom(t, cents));
}

// clickScreen ignores taps and updateScreen leaves the clock alone until this flag is set.
void MiniGameMess_startSearch(ScriptObject* self, MethodEnv*)
{
    Mess(self).setIsRunning(true);
}

// Reached from the third strike, from the last object found and from the clock running out.
// Clearing isRunning stops both taps and clock, and the host hears the result only when
// updateScreen has counted out the outro.
void MiniGameMess_endGame(ScriptObject* self, MethodEnv*)
{
    Mess s(self);
    s.setIsIntro(false);
    s.setIsOutro(true);
    s.setIsRunning(false);
    call(self->toplevel(), me(self), gamelib::members::any::checkSuccess);
    s.setOutroTimer(0);
}

void MiniGameMess_checkSuccess(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // foundAllObjects must be set before endGame is called, as clickScreen does. Either branch
    // leaves the result fields ready for reportToHost.
    if (Mess(self).foundAllObjects()) {
        call(t, me(self), gamelib::members::MiniGame::decidePrize);
        playMusicClip(t, self, "customer_happy.wav");
    } else {
        clearResult(self);
        playMusicClip(t, self, "customer_decent.wav");
    }
}

void MiniGameMess_clickScreen(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Mess s(self);
    if (!s.isRunning())
        return;
    // The position is read from the clip rather than from the event, so it is in the clip's own
    // coordinates, which are also taken as those of the colour map.
    const Atom clip = clipOf(self);
    const Atom pixels
        = tapPixels(t, atomOf(s.imageColors()), numberAt(t, clip, "mouseX"), numberAt(t, clip, "mouseY"));
    const Atom which = atomOf(s.whichObjects());
    const Atom found = atomOf(s.foundObjects());
    const double count = numberAt(t, which, "length");
    for (int i = 0; i < count; ++i) {
        // Found objects are passed over, so tapping one again counts as a miss unless an unfound
        // object's colour is also in the square.
        if (get(t, found, indexKey(i)) == kTrueAtom)
            continue;
        const Atom tile = get(t, atomOf(s.colorthumbs()), indexKey(i));
        // Pixel (2, 2) of the colour tile gives the object's key colour. A match anywhere in the
        // tap square is enough, so the tap need not land exactly on the object.
        if (isNull(tile) || !holds(t, pixels, call(t, tile, "getPixel32", { number(t, 2), number(t, 2) })))
            continue;
        game::set(t, found, indexKey(i), kTrueAtom);
        const Atom check = child(self, { ("check" + std::to_string(i + 1)).c_str() });
        setFlag(t, check, "visible", true);
        gotoAndPlay(t, check, 2);
        playSound(t, self, "getstar.wav");
        bool all = true;
        for (int j = 0; j < count; ++j)
            all = all && get(t, found, indexKey(j)) == kTrueAtom;
        if (all) {
            s.setFoundAllObjects(true);
            call(t, me(self), gamelib::members::any::endGame);
        }
        // One tap finds at most one object; when several lie in the square, the earliest in
        // whichObjects wins.
        return;
    }
    miss(self, pixels);
}

void MiniGameMess_updateScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Mess s(self);
    // One call is one frame. The phases are tested in the order intro, running, outro, so the call
    // that ends the intro also takes the first frame off the clock, and a time-out counts the
    // first outro frame at once.
    if (s.isIntro()) {
        s.setIntroTimer(s.introTimer() + 1);
        if (s.introTimer() >= s.introTimerMax()) {
            s.setIsIntro(false);
            call(t, me(self), gamelib::members::MiniGameMess::startSearch);
        }
    }
    if (s.isRunning()) {
        s.setCurrTime(s.currTime() - 1);
        // The text is refreshed before the time-out test, so the display reaches zero before the
        // game ends.
        call(t, me(self), gamelib::members::any::formatTime, { number(t, s.currTime()) });
        if (s.currTime() <= 0)
            call(t, me(self), gamelib::members::any::endGame);
    }
    if (s.isOutro()) {
        s.setOutroTimer(s.outroTimer() + 1);
        if (s.outroTimer() >= s.outroTimerMax()) {
            // Cleared before the report, so that the result is sent once.
            s.setIsOutro(false);
            reportToHost(t, self);
        }
    }
}

void MiniGameMess_destroy(ScriptObject* self, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    Mess s(self);
    // clearThumbs leaves new empty vectors behind, so the slots are set to null after it and not
    // before.
    call(t, me(self), gamelib::members::MiniGameMess::clearThumbs);
    s.setColorthumbs(nullptr);
    s.setThumbs(nullptr);
    s.setThumbBitmaps(nullptr);
    s.setMissedColors(nullptr);
    for (const Atom data : { atomOf(s.tileSheet()), atomOf(s.tileColors()), atomOf(s.imageColors()) })
        if (!isNull(data))
            call(t, data, "dispose");
    s.setTileSheet(nullptr);
    s.setTileColors(nullptr);
    s.setImageColors(nullptr);
    // The listener is removed while the clip slot is still filled, because dropGameClip clears it.
    // The base class's destroy comes last.
    const Atom clip = clipOf(self);
    if (!isNull(clip))
        call(t, clip, "removeEventListener",
            { textAtom(t, "mouseDown"), game::method(t, me(self), gamelib::members::any::clickScreen) });
    dropGameClip(t, self);
    MiniGame_destroy(self, env);
}

} // namespace tvmplus
