// game/stations/BuildScreenToppings.cpp: the build station's row of topping
// bins: the owned toppings of the month on eight reused bin clips, scrolled
// by a finger and coasting after it, wrapping from one edge to the other,
// the bin under the spout open, and the tutorial's highlight on a bin.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/orders/OrderParts.h"
#include "game/stations/BuildScreenToppingsParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace buildtoppings {

Atom me(ScriptObject* self)
{
    return self->toAtom();
}

Atom moduleOf(ScriptObject* self)
{
    return atomOf(Screen(self).gameObj());
}

Atom binholderOf(ScriptObject* self)
{
    return get(self->toplevel(), atomOf(Screen(self).clip()), "binholder");
}

bool isMultiTouch(ScriptObject* self)
{
    return isTrue(self->toplevel(), moduleOf(self), gamelib::members::GameModule::isMultiTouch);
}

Atom foodData(Toplevel* t)
{
    return game::definition(t, "verodIred.data.FoodData");
}

Atom foodConstant(Toplevel* t, std::string_view name)
{
    return get(t, foodData(t), name);
}

bool foodTest(Toplevel* t, std::string_view test, Atom name)
{
    // Just the true atom counts as a yes; undefined or some other truthy value is a no.
    return call(t, foodData(t), test, { name }) == kTrueAtom;
}

bool inMode(ScriptObject* self, std::string_view mode)
{
    String* current = Screen(self).mode();
    // A station without a mode matches none. The comparison is by text, unlike the shared inMode,
    // which takes one of the station's own mode strings.
    return current && isText(current->toAtom(), mode);
}

uint32_t toppingCount(ScriptObject* self)
{
    ScriptObject* types = Screen(self).toppingBinTypes();
    return types ? game::lengthOf(self->toplevel(), types->toAtom()) : 0;
}

// Two numberings meet here: a bin is one of the reused clips, an index is a place in the topping
// lists. The result is the index the bin now shows, or -1 when the list is missing, the bin lies
// outside it, or the bin was stored with no topping.
double indexOfBin(ScriptObject* self, double bin)
{
    Toplevel* t = self->toplevel();
    ScriptObject* indexes = Screen(self).binToppingIndexes();
    if (!indexes || bin < 0 || bin >= game::lengthOf(t, indexes->toAtom()))
        return -1;
    return numberOf(t, game::elementAt(t, indexes->toAtom(), uint32_t(bin)));
}

bool namesTopping(ScriptObject* self, double index)
{
    // Both ends matter: -1 marks an empty bin, and with fewer toppings than bins wrap can store an
    // index past the end of the lists. With 5 toppings and 8 bins, an index of 7 names nothing.
    return index >= 0 && index < toppingCount(self);
}

Kind kindAt(ScriptObject* self, double index)
{
    if (!namesTopping(self, index))
        return Kind::None;
    Toplevel* t = self->toplevel();
    const Atom kind = game::elementAt(t, atomOf(Screen(self).toppingBinToppingTypes()), uint32_t(index));
    if (isText(kind, "shaker"))
        return Kind::Shaker;
    if (isText(kind, "syrup"))
        return Kind::Syrup;
    if (isText(kind, "drop"))
        return Kind::Drop;
    if (isText(kind, "longdrop"))
        return Kind::LongDrop;
    return Kind::None;
}

Kind kindOfBin(ScriptObject* self, double bin)
{
    return kindAt(self, indexOfBin(self, bin));
}

Atom binClip(ScriptObject* self, double bin)
{
    // There is no range test here; callers must pass a bin from 0 to numBins - 1.
    return game::elementAt(self->toplevel(), atomOf(Screen(self).binClips()), uint32_t(bin));
}

Atom pieceAt(ScriptObject* self, double index)
{
    return namesTopping(self, index)
        ? game::elementAt(self->toplevel(), atomOf(Screen(self).binToppings()), uint32_t(index))
        : kNullAtom;
}

} // namespace buildtoppings

namespace buildbins {

template <class Object> Object* as(Atom value)
{
    // The cast is unchecked, so the caller must know the value's class; build uses it on a clip it
    // has just constructed.
    return static_cast<Object*>(game::objectOf(value));
}

void stopAt(Toplevel* t, Atom clip, double frame)
{
    if (!atomIsNullOrUndefined(clip))
        call(t, clip, "gotoAndStop", { number(t, frame) });
}

// A lid or piece easing towards target by fraction, snapped when the
// difference before the step was within snap.
void easeBefore(
    Toplevel* t, Atom clip, std::string_view field, double target, double fraction, double snap, bool rounded)
{
    const double y = numberAt(t, clip, field);
    if (y == target)
        return;
    // With rounding, 10 towards 0 by 0.5 goes 5, 3, 2 and then 0, the last because 2 was within
    // the snap of 2 before the step. The snap is needed: at 1 the half step of 0.5 would round
    // back to 1 and the value would stick.
    if (std::fabs(target - y) <= snap) {
        setNumber(t, clip, field, target);
        return;
    }
    const double next = y + (target - y) * fraction;
    setNumber(t, clip, field, rounded ? std::floor(next + 0.5) : next);
}

// The same, snapped when within snap after the step.
void easeAfter(Toplevel* t, Atom clip, std::string_view field, double target, double fraction, double snap)
{
    double y = numberAt(t, clip, field);
    if (y == target)
        return;
    // The distance is tested after the step: 10 towards 0 by 0.5 with a snap of 2 goes 5, 2.5 and
    // then 0, because the next value, 1.25, is already within 2. easeBefore would take one step
    // more.
    y += (target - y) * fraction;
    setNumber(t, clip, field, std::fabs(target - y) <= snap ? target : y);
}

// The drop piece of a topping: its picture from the catalogue, at the bin's
// drop scale.
Atom dropPiece(ScriptObject* self, Atom name, double paddingX, double paddingY, Atom* pictureOut)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    const Atom gameData = get(t, buildtoppings::moduleOf(self), gamelib::members::GameModule::gameData);
    const double upscale = numberAt(
        t, game::definition(t, "verodIred.data.GameData"), gamelib::members::GameData::PLACEABLE_UPSCALE);
    const Atom piece = construct(t, "vexa.display.MovieClip");
    const Atom picture = construct(t, "vexa.display.Bitmap",
        { call(t, gameData, gamelib::members::GameData::getPlaceableBitmap, { name }), textAtom(t, "auto"),
            kTrueAtom });
    // The bitmap is divided by PLACEABLE_UPSCALE while the offsets below are not: with a drop
    // scale of 0.5 and an upscale of 2 the picture is drawn at 0.25, and an offset of -20 becomes
    // -10.
    setNumber(t, picture, "scaleX", s.dropScale() / upscale);
    setNumber(t, picture, "scaleY", s.dropScale() / upscale);
    setNumber(t, picture, "x",
        numberOf(t, call(t, gameData, gamelib::members::GameData::getPlaceableOffsetX, { name }))
            * s.dropScale());
    setNumber(t, picture, "y",
        numberOf(t, call(t, gameData, gamelib::members::GameData::getPlaceableOffsetY, { name }))
            * s.dropScale());
    call(t, piece, "addChild", { picture });
    // The height is read after the scale is set, so it is the drawn height. A bin of 100 with
    // padding 10 and a picture 40 high puts the piece at 100 - 10 - 20 = 70.
    const double y = s.binHeight() - paddingY - numberAt(t, picture, "height") / 2;
    setNumber(t, piece, "x", paddingX);
    setNumber(t, piece, "y", y);
    // The resting height is stored on the piece itself, because updateBins eases the piece back to
    // it after it has been moved.
    setNumber(t, piece, gamelib::members::DoughBin::normalY, y);
    *pictureOut = picture;
    return piece;
}

// A syrup's or shaker's piece: its library clip, the nozzle drawn in.
Atom pourPiece(ScriptObject* self, Atom symbol, double x, double y)
{
    Toplevel* t = self->toplevel();
    const Atom piece = libraryClip(t, symbol);
    setFlag(t, get(t, piece, "bg"), "visible", false);
    // The nozzle starts at the position closeBin also gives it, so a piece added to a closed bin
    // needs no movement.
    setNumber(t, get(t, piece, "nozzle"), "y", buildtoppings::Screen(self).nozzleRetractedY());
    setNumber(t, piece, "x", x);
    setNumber(t, piece, "y", y);
    return piece;
}

void build(ScriptObject* self, double p_month)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    const Atom module = buildtoppings::moduleOf(self);
    const Atom user = get(t, module, gamelib::members::GameModule::userData);
    // The month whose toppings fill the bins.
    Atom month = call(t, user, gamelib::members::UserData::getMonth);
    Atom newYear = call(t, user, gamelib::members::UserData::isNewYear);
    // -1 stands for the player's own month and new-year flag. Another value replaces the month,
    // and the starter month also forces the new-year flag on; for other months the player's flag
    // is kept.
    if (p_month != -1) {
        if (p_month
            == numberAt(
                t, game::definition(t, "verodIred.data.GameData"), gamelib::members::GameData::STARTER_MONTH))
            newYear = kTrueAtom;
        month = number(t, p_month);
    }
    // The bin lists start empty.
    s.setToppingBinTypes(game::objectOf(game::newVectorOf(t, "String")));
    s.setToppingBinToppingTypes(game::objectOf(game::newVectorOf(t, "String")));
    s.setBinToppings(game::objectOf(game::newVectorOf(t, "vexa.display.MovieClip")));
    s.setBinToppingsBitmapParts(game::objectOf(game::newVectorOf(t, "vexa.display.Bitmap")));
    s.setBinClips(game::objectOf(game::newVectorOf(t, "vexa.display.MovieClip")));
    s.setBinToppingIndexes(game::objectOf(game::newVectorOf(t, "int")));
    s.setSorters(game::objectOf(game::newVectorOf(t, "Object")));
    s.setBinLeftmostX(0);
    s.setBinRightmostX(0);
    const Atom types = atomOf(s.toppingBinTypes());
    const Atom kinds = atomOf(s.toppingBinToppingTypes());
    const Atom pieces = atomOf(s.binToppings());
    const Atom pictures = atomOf(s.binToppingsBitmapParts());
    // The month's syrups, shakers and drops.
    const Atom candidates = call(t,
        call(t, buildtoppings::foodData(t), gamelib::members::FoodData::getSyrupsAndShakers,
            { month, newYear }),
        "concat",
        { call(t, buildtoppings::foodData(t), gamelib::members::FoodData::getDrops, { month, newYear }) });
    for (uint32_t i = 0; i < game::lengthOf(t, candidates); ++i) {
        const Atom name = game::elementAt(t, candidates, i);
        // A topping the player does not own is skipped before anything is pushed, so it leaves no
        // gap in the lists.
        if (call(t, user, gamelib::members::UserData::hasTopping, { name }) != kTrueAtom)
            continue;
        call(t, types, "push", { name });
        Atom piece = kNullAtom;
        Atom picture = kNullAtom;
        const char* kind = gamelib::members::FoodData::TYPE_SHAKER;
        // The first match wins: a name that passes both drop tests is taken as a long drop, with
        // its own padding, and a name that passes none of the three is a shaker.
        if (buildtoppings::foodTest(t, gamelib::members::any::isLongDrop, name)) {
            piece = dropPiece(self, name, s.longDropPaddingX(), s.longDropPaddingY(), &picture);
            kind = gamelib::members::FoodData::TYPE_LONGDROP;
        } else if (buildtoppings::foodTest(t, gamelib::members::FoodData::isDrop, name)) {
            piece = dropPiece(self, name, s.dropPaddingX(), s.dropPaddingY(), &picture);
            kind = gamelib::members::FoodData::TYPE_DROP;
        } else if (buildtoppings::foodTest(t, gamelib::members::FoodData::isSyrup, name)) {
            piece = pourPiece(self, name, s.syrupPaddingX(), s.syrupPaddingY());
            kind = gamelib::members::FoodData::TYPE_SYRUP;
        } else {
            // A shaker's clip is found by putting shake_ before the topping's name, where a
            // syrup's clip uses the name as it is.
            piece = pourPiece(self, game::join(t, { textAtom(t, "shake_"), name })->toAtom(),
                s.shakerPaddingX(), s.shakerPaddingY());
        }
        call(t, kinds, "push", { buildtoppings::foodConstant(t, kind) });
        // A pouring topping has no bitmap of its own, yet null is pushed for it: the four lists
        // share one index, and skipping an entry would shift those after it.
        call(t, pictures, "push", { picture });
        call(t, pieces, "push", { piece });
    }
    // The bins, in a row.
    const Atom binholder = buildtoppings::binholderOf(self);
    const Atom clips = atomOf(s.binClips());
    const uint32_t bins = uint32_t(s.numBins());
    for (uint32_t k = 0; k < bins; ++k) {
        const Atom bin = construct(t, "station_build_bin");
        setFlag(t, bin, "mouseChildren", false);
        stopAt(t, bin, 1);
        for (const char* part : { "shadow", "glass", "door" })
            stopAt(t, get(t, bin, part), 1);
        // Bins start at multiples of binSpacing, 0, 100 and 200 for a spacing of 100; long
        // toppings push the later ones further right below.
        setNumber(t, bin, "x", k * s.binSpacing());
        setNumber(t, get(t, bin, "glass"), "y", s.glassDownY());
        setNumber(t, get(t, bin, "door"), "y", s.doorDownY());
        call(t, clips, "push", { bin });
        call(t, binholder, "addChild", { bin });
    }
    // The training highlight, hidden until asked for.
    if (isTrue(t, module, gamelib::members::GameModule::training)) {
        // Added after the bins, the highlight is drawn above them. Outside training it is not
        // created here, so the methods that use it test its slot first.
        const Atom hilite = construct(t, "bin_training_hilite");
        s.setTrainingBinHilite(as<MovieClipObject>(hilite));
        call(t, binholder, "addChild", { hilite });
        setFlag(t, hilite, "visible", false);
        setNumber(t, hilite, "alpha", 0);
        setNumber(t, hilite, "y", s.trainingHiliteY());
    }
    // Each bin takes its topping.
    const uint32_t count = buildtoppings::toppingCount(self);
    const Atom indexes = atomOf(s.binToppingIndexes());
    const Atom sorters = atomOf(s.sorters());
    for (uint32_t i = 0; i < bins; ++i) {
        const Atom bin = buildtoppings::binClip(self, i);
        // Bins beyond the last topping keep -1 and stay empty.
        double index = -1;
        if (i < count) {
            index = i;
            call(t, get(t, bin, "holder"), "addChild", { game::elementAt(t, pieces, i) });
            // A long topping widens its place, so the bins after it move by the difference: with
            // spacings of 100 and 150, a long topping in bin 0 moves bin 1 from 100 to 150 and bin
            // 2 from 200 to 250. The shifts of several long toppings add up.
            if (buildtoppings::kindAt(self, i) == buildtoppings::Kind::LongDrop)
                for (uint32_t j = i + 1; j < bins; ++j) {
                    const Atom later = buildtoppings::binClip(self, j);
                    setNumber(t, later, "x", numberAt(t, later, "x") + s.longBinSpacing() - s.binSpacing());
                }
        }
        // The index goes in before updateBinContainer is called, because that method finds the
        // bin's topping through this list.
        call(t, indexes, "push", { intToAtom(int32_t(index)) });
        call(t, buildtoppings::me(self), gamelib::members::BuildScreen::updateBinContainer,
            { intToAtom(int32_t(i)) });
        // A sorter pairs a bin's number with a copy of its x. updateBins sorts these records and
        // leaves binClips in its own order, so bin numbers stay valid.
        const Atom sorter = construct(t, "Object");
        setNumber(t, sorter, "idx", i);
        set(t, sorter, "x", get(t, bin, "x"));
        call(t, sorters, "push", { sorter });
    }
    // Where the row ends.
    if (bins > 0) {
        const Atom last = buildtoppings::binClip(self, bins - 1);
        const bool lastLong = buildtoppings::kindOfBin(self, bins - 1) == buildtoppings::Kind::LongDrop;
        // binLeftmostX is where the first bin begins, but this is the edge after the last one:
        // eight bins of 100 have the last at 700 and end at 800. A long topping in the last bin
        // adds its own width.
        s.setBinRightmostX(numberAt(t, last, "x") + (lastLong ? s.longBinSpacing() : s.binSpacing()));
    }
    trace(t,
        { textAtom(t, "Bin Rightmost X: "), number(t, s.binRightmostX()), textAtom(t, ".  binholder width: "),
            get(t, binholder, "width") });
    // The row starts off screen and is heard.
    set(t, binholder, "x", get(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT));
    call(t, binholder, "addEventListener",
        { textAtom(t, buildtoppings::isMultiTouch(self) ? "touchBegin" : "mouseDown"),
            game::method(t, buildtoppings::me(self), gamelib::members::BuildScreen::clickBins), kFalseAtom,
            number(t, 0), kFalseAtom });
    // This call is forced because outside topping mode updateBins would return before it wrapped,
    // opened or closed the bins.
    call(t, buildtoppings::me(self), gamelib::members::BuildScreen::updateBins, { kTrueAtom });
}

// Empties a list from its last entry to its first, each entry let go of.
template <class Each> void emptyList(Toplevel* t, Atom list, Each each)
{
    if (atomIsNullOrUndefined(list))
        return;
    // Testing before the decrement lets the unsigned index end at 0 without running past it, and
    // an empty list skips the loop. The callback sees the entry while it is still in the list.
    for (uint32_t i = game::lengthOf(t, list); i-- > 0;) {
        each(game::elementAt(t, list, i));
        call(t, list, "pop");
    }
}

void tearDown(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    // The picture lets go of the bitmap data it got from the game data; the data itself is not
    // disposed of here. Null entries belong to syrups and shakers.
    emptyList(t, atomOf(s.binToppingsBitmapParts()), [&](Atom picture) {
        if (!atomIsNullOrUndefined(picture)) {
            removeFromParent(t, picture);
            set(t, picture, "bitmapData", kNullAtom);
        }
    });
    emptyList(t, atomOf(s.binToppings()), [&](Atom piece) {
        removeFromParent(t, piece);
        if (!atomIsNullOrUndefined(piece))
            call(t, piece, "stop");
    });
    emptyList(t, atomOf(s.binClips()), [&](Atom bin) {
        call(t, bin, "stop");
        removeFromParent(t, bin);
    });
    for (ScriptObject* list :
        { s.toppingBinTypes(), s.toppingBinToppingTypes(), s.binToppingIndexes(), s.sorters() })
        emptyList(t, atomOf(list), [](Atom) {});
    // With binClips null, updateBins returns at its first test, so frames after the teardown leave
    // the row alone until the next build.
    s.setBinToppingsBitmapParts(nullptr);
    s.setBinToppings(nullptr);
    s.setBinClips(nullptr);
    s.setToppingBinTypes(nullptr);
    s.setToppingBinToppingTypes(nullptr);
    s.setBinToppingIndexes(nullptr);
    s.setSorters(nullptr);
    const Atom binholder = buildtoppings::binholderOf(self);
    // The event name is chosen the same way as in build, since a listener must be removed under
    // the name it was added with.
    if (!atomIsNullOrUndefined(binholder))
        call(t, binholder, "removeEventListener",
            { textAtom(t, buildtoppings::isMultiTouch(self) ? "touchBegin" : "mouseDown"),
                game::method(t, buildtoppings::me(self), gamelib::members::BuildScreen::clickBins) });
}

// The bin under the spout: its lid or shadow, and the nozzle of its piece.
void openBin(ScriptObject* self, double b, Atom bin, buildtoppings::Kind kind, double previous)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    s.setOpenWhichBin(b);
    if (kind == buildtoppings::Kind::Shaker || kind == buildtoppings::Kind::Syrup) {
        setFlag(t, get(t, bin, "shadow"), "visible", false);
        const Atom nozzle
            = get(t, buildtoppings::pieceAt(self, buildtoppings::indexOfBin(self, b)), "nozzle");
        // A newly opened bin starts from the drawn-in nozzle, which then slides out. While the
        // same bin stays open this is skipped, or the nozzle would be pulled back at each frame.
        if (b != previous)
            setNumber(t, nozzle, "y", s.nozzleRetractedY());
        // While pouring, the nozzle moves by nozzleDirY a frame between the two limits. With a
        // limit of 2 and a step of 1 the offset runs 1, 2, 1, 0, -1, -2, -1. The direction is
        // turned before the step, so the offset comes back from the limit and does not pass it.
        if (s.isPouring()) {
            if (s.nozzleOffsetY() >= s.nozzleOffsetYMax()) {
                s.setNozzleOffsetY(s.nozzleOffsetYMax());
                s.setNozzleDirY(-1);
            } else if (s.nozzleOffsetY() <= -s.nozzleOffsetYMax()) {
                s.setNozzleOffsetY(-s.nozzleOffsetYMax());
                s.setNozzleDirY(1);
            }
            s.setNozzleOffsetY(s.nozzleOffsetY() + s.nozzleDirY());
            setNumber(t, nozzle, "y", s.nozzleTargetY() + s.nozzleOffsetY());
        } else {
            easeAfter(t, nozzle, "y", s.nozzleTargetY(), 0.5, 1);
        }
    } else {
        // Drops and empty bins come here. An empty bin's glass moves too, but updateBinContainer
        // has hidden it.
        easeBefore(t, get(t, bin, "glass"), "y", s.glassUpY(), 0.5, 2, true);
    }
}

void closeBin(ScriptObject* self, double b, Atom bin, buildtoppings::Kind kind)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    // A drop's lid eases down over several frames, whereas the shadow and nozzle of the other
    // kinds go back at once.
    if (kind == buildtoppings::Kind::Drop || kind == buildtoppings::Kind::LongDrop) {
        easeBefore(t, get(t, bin, "glass"), "y", s.glassDownY(), 0.5, 2, true);
        return;
    }
    setFlag(t, get(t, bin, "shadow"), "visible", true);
    if (kind != buildtoppings::Kind::None)
        setNumber(t, get(t, buildtoppings::pieceAt(self, buildtoppings::indexOfBin(self, b)), "nozzle"), "y",
            s.nozzleRetractedY());
}

// A bin leaving one edge of the row takes its place at the other with the
// topping numBins further on (or back), the piece moved between holders.
void wrap(ScriptObject* self, double b, Atom bin, double spacing, bool toLeft)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    const double n = s.numBins();
    // The ring of indexes is as long as the larger of bins and toppings. With 8 bins and 11
    // toppings, a bin showing 7 and going left takes 7 - 8 + 11 = 10, and one showing 0 and going
    // right takes 8. With 5 toppings the ring is 8, so 4 - 8 + 8 leaves the bin its own topping.
    const double m = std::max(n, double(buildtoppings::toppingCount(self)));
    const double old = buildtoppings::indexOfBin(self, b);
    const double x = numberAt(t, bin, "x");
    if (toLeft) {
        // The edge moves in when this bin is the one that forms it, so spacing must be the width
        // of the topping the bin still holds, not of the one it is about to take.
        if (s.binRightmostX() == x + spacing)
            s.setBinRightmostX(s.binRightmostX() - spacing);
    } else if (s.binLeftmostX() == x) {
        s.setBinLeftmostX(s.binLeftmostX() + spacing);
    }
    // A topping has one piece, which moves from holder to holder, so the old piece is detached
    // before the new one is added.
    const Atom oldPiece = buildtoppings::pieceAt(self, old);
    if (!atomIsNullOrUndefined(oldPiece) && !atomIsNullOrUndefined(get(t, oldPiece, "parent")))
        removeFromParent(t, oldPiece);
    double index = toLeft ? old - n : old + n;
    if (toLeft && index < 0)
        index += m;
    if (!toLeft && index >= m)
        index -= m;
    const bool named = buildtoppings::namesTopping(self, index);
    // The new place is measured by the topping coming in, whose width may differ from that of the
    // one leaving.
    const double newSpacing = named && buildtoppings::kindAt(self, index) == buildtoppings::Kind::LongDrop
        ? s.longBinSpacing()
        : s.binSpacing();
    if (named)
        call(t, get(t, bin, "holder"), "addChild", { buildtoppings::pieceAt(self, index) });
    if (toLeft) {
        // Going left, the new width decides x: with the edge at 0 a long topping of 150 stands at
        // -150, which becomes the edge. Going right, x is the old edge and the width moves the
        // edge on.
        setNumber(t, bin, "x", s.binLeftmostX() - newSpacing);
        s.setBinLeftmostX(numberAt(t, bin, "x"));
    } else {
        setNumber(t, bin, "x", s.binRightmostX());
        s.setBinRightmostX(s.binRightmostX() + newSpacing);
    }
    // The new index must be in the list before the call below, which chooses the bin's look by it.
    game::setElement(t, atomOf(s.binToppingIndexes()), uint32_t(b), intToAtom(int32_t(index)));
    call(t, buildtoppings::me(self), gamelib::members::BuildScreen::updateBinContainer,
        { intToAtom(int32_t(b)) });
}

void scroll(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    const Atom binholder = buildtoppings::binholderOf(self);
    if (s.isScrollingBins()) {
        // During a drag the row is moved by the drag itself and this step just measures it: the
        // change in x since the last measured frame becomes the speed for coasting.
        const double delta = numberAt(t, binholder, "x") - s.lastScrollX();
        // Up to three still frames in a row keep the last speed, as framesAtZero goes from 0 to 3;
        // the fourth records 0. A short pause of the finger before release therefore does not end
        // the coasting.
        if (delta == 0 && s.framesAtZero() <= 2) {
            s.setFramesAtZero(s.framesAtZero() + 1);
            return;
        }
        s.setLastScrollX(numberAt(t, binholder, "x"));
        s.setScrollSpeed(delta);
        s.setFramesAtZero(0);
        return;
    }
    if (s.scrollSpeed() == 0)
        return;
    // The speed is limited before it decays: 50 with a limit of 30 and a decay of 0.9 moves the
    // row by 27. Once it is within 1 it becomes 0, which ends the coasting. The limit must not be
    // negative, or clamp has no valid range.
    double speed = std::clamp(s.scrollSpeed(), -s.maxFreeScrollSpeed(), s.maxFreeScrollSpeed());
    speed *= s.scrollDecay();
    if (std::fabs(speed) <= 1)
        speed = 0;
    s.setScrollSpeed(speed);
    setNumber(t, binholder, "x", numberAt(t, binholder, "x") + speed);
}

// The row's place: down in topping mode, put away otherwise.
void rowInOrOut(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    const Atom binholder = buildtoppings::binholderOf(self);
    String* next = s.isTransitioningToMode();
    // A pending change to choosing counts as having left topping mode, so the row is put away
    // while the doors are still closing.
    const bool leaving = next && isText(next->toAtom(), "chooseicecream");
    const double y = numberAt(t, binholder, "y");
    if (buildtoppings::inMode(self, "topping") && !leaving) {
        if (y < 0)
            easeAfter(t, binholder, "y", 0, 1.0 / 3, 1);
    } else if (y > s.binOffscreenY()) {
        easeAfter(t, binholder, "y", s.binOffscreenY(), 1.0 / 3, 2);
    }
}

void sortRecords(ScriptObject* self, const char* comparator)
{
    Toplevel* t = self->toplevel();
    call(t, atomOf(buildtoppings::Screen(self).sorters()), "sort",
        { game::method(t, buildtoppings::me(self), comparator) });
}

} // namespace buildbins

void BuildScreen_setupToppingBins(ScriptObject* self, bool p_rebuild, double p_month, MethodEnv*)
{
    // build adds a new row without removing an old one, so a standing row has to be torn down
    // first by a call with p_rebuild false. p_month has no part in the teardown.
    if (p_rebuild)
        buildbins::build(self, p_month);
    else
        buildbins::tearDown(self);
}

void BuildScreen_updateBinContainer(ScriptObject* self, int32_t p_bin, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    const Atom bin = buildtoppings::binClip(self, p_bin);
    // A look holds the bin's frame, whether glass and door show and at which frame, and the same
    // for the shadow. The lid goes with the drops and the shadow with the other kinds, so the two
    // are not shown together.
    struct Look {
        double frame;
        bool lid;
        double lidFrame;
        bool shadow;
        double shadowFrame;
    };
    Look look {};
    switch (buildtoppings::kindOfBin(self, p_bin)) {
    case buildtoppings::Kind::None:
    case buildtoppings::Kind::Shaker:
        look = { 1, false, 1, true, 1 };
        break;
    case buildtoppings::Kind::LongDrop:
        look = { 4, true, 2, false, 1 };
        break;
    case buildtoppings::Kind::Drop:
        look = { 3, true, 1, false, 1 };
        break;
    case buildtoppings::Kind::Syrup:
        look = { 2, false, 1, true, 2 };
        break;
    }
    buildbins::stopAt(t, bin, look.frame);
    for (const char* part : { "glass", "door" }) {
        const Atom child = get(t, bin, part);
        setFlag(t, child, "visible", look.lid);
        buildbins::stopAt(t, child, look.lidFrame);
    }
    const Atom shadow = get(t, bin, gamelib::members::MiniGamePitching::shadow);
    setFlag(t, shadow, "visible", look.shadow);
    buildbins::stopAt(t, shadow, look.shadowFrame);
    // A reused bin may arrive with its glass raised or its door moved under the topping before, so
    // both go back down.
    setNumber(t, get(t, bin, "glass"), "y", s.glassDownY());
    setNumber(t, get(t, bin, "door"), "y", s.doorDownY());
}

void BuildScreen_updateBins(ScriptObject* self, bool p_force, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    if (!s.binClips())
        return;
    const Atom module = buildtoppings::moduleOf(self);
    // The row slides in or out.
    buildbins::rowInOrOut(self);
    // Outside topping mode, only when forced.
    const bool topping = buildtoppings::inMode(self, "topping");
    if (!topping && !p_force)
        return;
    buildbins::scroll(self);
    // The bins are ordered by their place.
    buildbins::sortRecords(self, gamelib::members::BuildScreen::sortByIndex);
    const Atom sorters = atomOf(s.sorters());
    const uint32_t bins = uint32_t(s.numBins());
    // The records hold copies, and wrapping moves the clips, so x is taken from the clips anew
    // through idx before the sort by place.
    for (uint32_t i = 0; i < bins; ++i) {
        const Atom record = game::elementAt(t, sorters, i);
        set(t, record, "x", get(t, buildtoppings::binClip(self, numberAt(t, record, "idx")), "x"));
    }
    buildbins::sortRecords(self, gamelib::members::BuildScreen::sortByX);
    // The bin over the spout opens; the others close.
    const Atom binholder = buildtoppings::binholderOf(self);
    const double right = numberAt(t, module, gamelib::members::GameModule::OFFSCREEN_RIGHT);
    const double left = numberAt(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT);
    const double spout = numberAt(t, module, gamelib::members::GameModule::originalScreenWidth) / 2;
    bool opened = false;
    for (uint32_t p = 0; p < bins; ++p) {
        // Moving right or forced, the bins are walked from the right, otherwise from the left. If
        // two have passed the right edge, the outer one must go first: wrap moves binRightmostX in
        // when a bin's right side meets it, and the inner bin meets it once the outer has gone.
        const bool fromRight = s.scrollSpeed() > 0 || p_force;
        const Atom record = game::elementAt(t, sorters, fromRight ? bins - 1 - p : p);
        const double b = numberAt(t, record, "idx");
        const Atom bin = buildtoppings::binClip(self, b);
        // This is asked before wrap can change the topping, since wrap compares the edges with the
        // width the bin had.
        const bool isLong
            = call(t, buildtoppings::me(self), gamelib::members::any::isLongDrop, { number(t, b) })
            == kTrueAtom;
        const double spacing = isLong ? s.longBinSpacing() : s.binSpacing();
        // A bin's x is its place within the row, so the row's own x is added before comparing with
        // the screen's edges.
        const double screenX = numberAt(t, bin, "x") + numberAt(t, binholder, "x");
        // a, b
        if (fromRight && screenX >= right)
            buildbins::wrap(self, b, bin, spacing, true);
        else if (s.scrollSpeed() < 0 && screenX <= left - spacing)
            buildbins::wrap(self, b, bin, spacing, false);
        // c
        const buildtoppings::Kind kind = buildtoppings::kindOfBin(self, b);
        const double centre = numberAt(t, bin, "x") + spacing / 2 + numberAt(t, binholder, "x");
        // Bins 100 wide centred at 350 and 450 are both 50 from a spout at 400 and both pass;
        // opened lets the first one walked take it and closes the other.
        if (!opened && std::fabs(centre - spout) <= spacing / 2) {
            // openBin overwrites openWhichBin, so the old value is taken first; it tells a bin
            // just opened from one that was open already.
            const double previous = s.openWhichBin();
            buildbins::openBin(self, b, bin, kind, previous);
            opened = true;
        } else {
            buildbins::closeBin(self, b, bin, kind);
        }
        // d: the door and piece a released drop pushed up come back.
        if (kind == buildtoppings::Kind::Drop || kind == buildtoppings::Kind::LongDrop) {
            buildbins::easeAfter(t, get(t, bin, "door"), "y", s.doorDownY(), 0.5, 2);
            const Atom piece = buildtoppings::pieceAt(self, buildtoppings::indexOfBin(self, b));
            if (!atomIsNullOrUndefined(piece))
                buildbins::easeBefore(t, piece, "y", numberAt(t, piece, gamelib::members::DoughBin::normalY),
                    1.0 / 3, 2, false);
        }
        // e
        call(t, buildtoppings::me(self), gamelib::members::BuildScreen::updateTrainingHilite,
            { intToAtom(int32_t(b)) });
    }
    if (!opened)
        s.setOpenWhichBin(-1);
    // The tutorial's step for the topping it asked for, once it is open.
    if (isTrue(t, module, gamelib::members::GameModule::training) && topping)
        game::guarded([&] {
            const Atom open
                = call(t, buildtoppings::me(self), gamelib::members::BuildScreen::getOpenBinTopping);
            // The open topping is compared by text with the three the lesson uses, and the
            // matching step number is sent at each frame it stays open; whether that step is the
            // current one is not tested here.
            for (const auto& [name, step] : { std::pair { gamelib::members::FoodData::SYRUP_STRAWBERRY, 24 },
                     std::pair { gamelib::members::FoodData::MIXABLE_PEANUTS, 27 },
                     std::pair { gamelib::members::FoodData::DROP_WAFFLECONE, 30 } })
                if (sameText(stringOf(open), stringOf(buildtoppings::foodConstant(t, name))))
                    call(t, module, gamelib::members::GameModule::finishTrainingStep, { number(t, step) });
        });
}

String* BuildScreen_getOpenBinTopping(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    const double open = s.openWhichBin();
    // The open bin leads to an index and the index to a name. No open bin and an open but empty
    // one give the same answer, an empty text.
    const double index = open > -1 ? buildtoppings::indexOfBin(self, open) : -1;
    if (!buildtoppings::namesTopping(self, index))
        return game::text(t, "");
    return stringOf(game::elementAt(t, atomOf(s.toppingBinTypes()), uint32_t(index)));
}

bool BuildScreen_isLongDrop(ScriptObject* self, double p_bin, MethodEnv*)
{
    return p_bin > -1 && p_bin < buildtoppings::Screen(self).numBins()
        && buildtoppings::kindOfBin(self, p_bin) == buildtoppings::Kind::LongDrop;
}

void BuildScreen_clickBins(ScriptObject* self, Atom p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    const Atom module = buildtoppings::moduleOf(self);
    // A row already being dragged, or a topping being aimed, dropped or poured, keeps the press
    // from starting another drag.
    if (!buildtoppings::inMode(self, "topping") || s.isScrollingBins() || s.isAimingDrop()
        || s.isDroppingDrop() || s.isPouring())
        return;
    // In training the module is asked about steps 24 to 31, which include those the highlight
    // uses, and an answer other than true ignores the press.
    if (isTrue(t, module, gamelib::members::GameModule::training)
        && call(t, module, gamelib::members::GameModule::isTraining,
               { number(t, 24), number(t, 25), number(t, 26), number(t, 27), number(t, 28), number(t, 29),
                   number(t, 30), number(t, 31) })
            != kTrueAtom)
        return;
    const Atom binholder = buildtoppings::binholderOf(self);
    // The start is stored before the drag moves the row, so the first frame measures from here:
    // 100 now and 112 at the next frame give a speed of 12.
    s.setLastScrollX(numberAt(t, binholder, "x"));
    s.setIsScrollingBins(true);
    // A height of 0 at the row's present y holds the drag to the horizontal, and the great width
    // leaves it free sideways while wrap brings the bins round.
    const Atom bounds = construct(t, "vexa.geom.Rectangle",
        { number(t, -500000), get(t, binholder, "y"), number(t, 1000000), number(t, 0) });
    if (buildtoppings::isMultiTouch(self)) {
        // The release is listened for on the game module and not on the row, so it is also heard
        // when the finger lifts over another part of the game.
        call(t, module, "addEventListener",
            { textAtom(t, "touchEnd"),
                game::method(t, buildtoppings::me(self), gamelib::members::BuildScreen::releaseBins),
                kFalseAtom, number(t, 0), kFalseAtom });
        const Atom id = get(t, p_e, "touchPointID");
        call(t, binholder, "startTouchDrag", { id, kFalseAtom, bounds });
        s.setScrollBinsTouchPointID(t->core()->atomToInt32(id));
    } else {
        call(t, module, "addEventListener",
            { textAtom(t, "mouseUp"),
                game::method(t, buildtoppings::me(self), gamelib::members::BuildScreen::releaseBins),
                kFalseAtom, number(t, 0), kFalseAtom });
        call(t, binholder, "startDrag", { kFalseAtom, bounds });
    }
    playEffect(t, module, "buttonclick.wav");
}

void BuildScreen_releaseBins(ScriptObject* self, Atom p_e, bool p_forced, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    const Atom module = buildtoppings::moduleOf(self);
    const bool touch = buildtoppings::isMultiTouch(self);
    // Another finger lifting must not end the drag, so its event is ignored. A forced call, or one
    // without an event, skips the test.
    if (!p_forced && touch && !atomIsNullOrUndefined(p_e)
        && t->core()->atomToInt32(get(t, p_e, "touchPointID")) != s.scrollBinsTouchPointID())
        return;
    s.setIsScrollingBins(false);
    const Atom binholder = buildtoppings::binholderOf(self);
    const Atom listener
        = game::method(t, buildtoppings::me(self), gamelib::members::BuildScreen::releaseBins);
    if (touch) {
        call(t, module, "removeEventListener", { textAtom(t, "touchEnd"), listener });
        // The id is needed to stop the drag, so it is reset to -1 afterwards.
        call(t, binholder, "stopTouchDrag", { intToAtom(s.scrollBinsTouchPointID()) });
        s.setScrollBinsTouchPointID(-1);
    } else {
        call(t, module, "removeEventListener", { textAtom(t, "mouseUp"), listener });
        call(t, binholder, "stopDrag");
    }
    // A speed of 3 or less in either direction stops the row where it is; a faster one is left in
    // scrollSpeed, and scroll coasts it down over the following frames.
    if (std::fabs(s.scrollSpeed()) <= 3) {
        s.setScrollSpeed(0);
        s.setLastScrollX(numberAt(t, binholder, "x"));
    } else {
        playEffect(t, module, "trayslide.wav");
    }
}

double BuildScreen_sortByIndex(ScriptObject* self, Atom p_a, Atom p_b, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double a = numberAt(t, p_a, "idx");
    const double b = numberAt(t, p_b, "idx");
    return a > b ? 1 : a < b ? -1 : 0;
}

double BuildScreen_sortByX(ScriptObject* self, Atom p_a, Atom p_b, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // x comes from the record and not from the clip, so the records must be refreshed before this
    // comparator is used.
    const double a = numberAt(t, p_a, "x");
    const double b = numberAt(t, p_b, "x");
    return a > b ? 1 : a < b ? -1 : 0;
}

void BuildScreen_hideBinTrainingHilite(ScriptObject* self, MethodEnv*)
{
    // Hiding also stops the pulse, because updateTrainingHilite returns for a hidden highlight.
    // During a step that matches a cue it is shown again.
    if (MovieClipObject* hilite = buildtoppings::Screen(self).trainingBinHilite())
        setFlag(self->toplevel(), hilite->toAtom(), "visible", false);
}

void BuildScreen_updateTrainingHilite(ScriptObject* self, int32_t p_bin, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    const Atom module = buildtoppings::moduleOf(self);
    MovieClipObject* hilite = s.trainingBinHilite();
    if (!hilite || !isTrue(t, module, gamelib::members::GameModule::training)
        || !buildtoppings::inMode(self, "topping"))
        return;
    const Atom h = hilite->toAtom();
    // updateBins calls this for its bins in turn; the bin holding the wanted topping places the
    // highlight and the others leave it where it is. An empty bin has a null name.
    if (p_bin >= 0 && p_bin < s.numBins()) {
        const double index = buildtoppings::indexOfBin(self, p_bin);
        const Atom name = buildtoppings::namesTopping(self, index)
            ? game::elementAt(t, atomOf(s.toppingBinTypes()), uint32_t(index))
            : kNullAtom;
        // A cue joins a topping to the two training steps it belongs to and to the highlight's
        // frame for it.
        struct Cue {
            const char* topping;
            double steps[2];
            double frame;
        };
        static constexpr Cue kCues[] = { { gamelib::members::FoodData::SYRUP_STRAWBERRY, { 24, 25 }, 2 },
            { gamelib::members::FoodData::MIXABLE_PEANUTS, { 27, 28 }, 1 },
            { gamelib::members::FoodData::DROP_WAFFLECONE, { 30, 31 }, 3 } };
        for (const Cue& cue : kCues) {
            if (!sameText(stringOf(name), stringOf(buildtoppings::foodConstant(t, cue.topping)))
                || call(t, module, gamelib::members::GameModule::isTraining,
                       { number(t, cue.steps[0]), number(t, cue.steps[1]) })
                    != kTrueAtom)
                continue;
            set(t, h, "x", get(t, buildtoppings::binClip(self, p_bin), "x"));
            if (numberAt(t, h, "currentFrame") != cue.frame)
                buildbins::stopAt(t, h, cue.frame);
            setFlag(t, h, "visible", true);
            break;
        }
    }
    if (!isTrue(t, h, "visible"))
        return;
    // The pulse moves one step per call while the highlight is visible, so a frame that walks
    // eight bins moves it eight steps. With a step of 0.25 and a maximum of 1 it runs 0.25, 0.5,
    // 0.75, 1 and then back down.
    double alpha = numberAt(t, h, "alpha") + s.trainingAlphaChange() * s.trainingAlphaDir();
    // At either limit the value is clamped as well as turned, so a step that overshoots does not
    // leave the range from 0 to trainingMaxAlpha.
    if (alpha >= s.trainingMaxAlpha()) {
        alpha = s.trainingMaxAlpha();
        s.setTrainingAlphaDir(-1);
    } else if (alpha <= 0) {
        alpha = 0;
        s.setTrainingAlphaDir(1);
    }
    setNumber(t, h, "alpha", alpha);
}

} // namespace tvmplus
