// game/stations/BuildScreenToppingsPour.cpp: the build station's side of a
// topping: the spout's x under the open bin, the plate slid under it, a drop
// aimed, released and landed, and a pour started with its capacity by the
// cookies on the plate and its looping sound, then finished.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/orders/OrderParts.h"
#include "game/stations/BuildScreenToppingsParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "media/sound/natives/SoundChannelObject.h"
#include "player/display/natives/MovieClipObject.h"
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

namespace buildpour {

// Reads the screen's slot afresh on each call, and the result may be null or undefined. Most
// callers test it before reading members.
Atom orderOf(ScriptObject* self)
{
    return atomOf(buildtoppings::Screen(self).currentOrder());
}

// A current order with a topping system that still takes toppings.
bool orderTakesToppings(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom order = orderOf(self);
    // The order is tested before its topping is read, and the topping before the done flag, so a
    // missing order ends the test at the first step.
    return !atomIsNullOrUndefined(order)
        && !atomIsNullOrUndefined(get(t, order, gamelib::members::any::topping))
        && !isTrue(t, order, gamelib::members::FoodOrder::isDoneTopping);
}

// Does nothing when the row is still. The aim and the pour both call this before they look at the
// order, so the row stops even if the press then comes to nothing.
void stopScrolling(ScriptObject* self)
{
    if (buildtoppings::Screen(self).isScrollingBins())
        call(self->toplevel(), buildtoppings::me(self), gamelib::members::BuildScreen::releaseBins,
            { kNullAtom, kTrueAtom });
}

// Only x is put back; y is left as it is. It runs before a drag starts and again when a drop or a
// pour ends.
void draggerHome(ScriptObject* self)
{
    buildtoppings::Screen s(self);
    setNumber(self->toplevel(), atomOf(s.orderDragger()), "x", s.orderTargetX());
}

// A topping's capacity for the cookies on the plate: half as much again
// for two, twice as much for three or more.
double capacityFor(double capacity, double cookies, double* countOut)
{
    // The result is rounded up to a whole number: a capacity of 15 with two cookies gives 22.5, so
    // 23.
    if (cookies == 2) {
        *countOut = 2;
        return std::ceil(capacity * 1.5);
    }
    // The count stops at 3 however many cookies there are, so four or five get the same doubled
    // capacity as three.
    if (cookies >= 3) {
        *countOut = 3;
        return std::ceil(capacity * 2);
    }
    *countOut = 1;
    // One cookie, and also none, leaves the capacity as it came, without rounding.
    return capacity;
}

} // namespace buildpour

double BuildScreen_getPouringX(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    const double open = s.openWhichBin();
    ScriptObject* clips = s.binClips();
    // With no bin open, no clips yet, or an index past the last clip, x falls back to 240. The
    // clips are tested for null before their length is taken.
    if (open == -1 || open < 0 || !clips || open >= game::lengthOf(t, clips->toAtom()))
        return 240;
    const Atom bin = buildtoppings::binClip(self, open);
    // The bin's x is relative to the holder, so the holder's own x is added to follow the scrolled
    // row. Adding 0.5 before the floor rounds to the nearest pixel: bin x 100, width 75 and holder
    // x -20 give 117.5, so 118.
    return std::floor(numberAt(t, bin, "x") + numberAt(t, bin, "width") / 2
        + numberAt(t, buildtoppings::binholderOf(self), "x") + 0.5);
}

void BuildScreen_startDraggingOrder(
    ScriptObject* self, double p_touchPointID, bool p_resetDragger, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    if (p_resetDragger)
        buildpour::draggerHome(self);
    trace(t,
        { textAtom(t, "START DRAGGING ORDER.  BEFORE DRAG: ORDER AT "),
            get(t, get(t, buildpour::orderOf(self), gamelib::members::any::clip), "x") });
    // The order may be dragged only so far either side of the pour.
    s.setIsDraggingOrder(true);
    // Only the rectangle's left edge is set, one bound left of the pour: a pour at 240 with a
    // bound of 60 starts it at 180. Its width is not touched here, so it must already span both
    // sides.
    const Atom rect = atomOf(s.dragRect());
    setNumber(t, rect, "x",
        numberOf(t, call(t, buildtoppings::me(self), gamelib::members::BuildScreen::getPouringX))
            - s.orderTargetDragBounds());
    // The dragger follows the pointer or the finger that started it.
    const Atom dragger = atomOf(s.orderDragger());
    if (!buildtoppings::isMultiTouch(self)) {
        // The false argument keeps the dragger from jumping its centre to the pointer; the
        // rectangle limits how far it moves.
        call(t, dragger, "startDrag", { kFalseAtom, rect });
    } else if (s.dragTouchPointID() == -1) {
        // A finger is taken only while the stored id is -1, so a second touch cannot take over the
        // drag. The id arrives as a Number and is made an integer for the touch call.
        const int32_t id = t->core()->atomToInt32(number(t, p_touchPointID));
        call(t, dragger, "startTouchDrag", { intToAtom(id), kFalseAtom, rect });
        s.setDragTouchPointID(id);
    }
}

void BuildScreen_startAimingDrop(ScriptObject* self, String* p_name, double p_touchPointID, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    // The row stops; an order that takes no toppings takes no drop.
    buildpour::stopScrolling(self);
    if (!buildpour::orderTakesToppings(self))
        return;
    // The drop being aimed.
    s.setIsAimingDrop(true);
    // Kept until the release, when releaseDrop builds the piece from this name.
    s.setWhichDrop(p_name);
    // The order moves under it.
    call(t, buildtoppings::me(self), gamelib::members::BuildScreen::startDraggingOrder,
        { number(t, p_touchPointID), kTrueAtom });
    // Marks the order itself as busy with a topping; dropFinished clears the mark.
    setFlag(t, buildpour::orderOf(self), gamelib::members::FoodOrder::isToppingDragging, true);
    playEffect(t, buildtoppings::moduleOf(self), "buttonclick.wav");
}

// Turns the aimed drop into a falling piece: builds it, works out its start and landing inside the
// order's clip, hands both to the piece, then moves the screen from aiming to dropping.
// dropFinished closes the sequence.
void BuildScreen_releaseDrop(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    const Atom module = buildtoppings::moduleOf(self);
    const Atom order = buildpour::orderOf(self);
    // Nothing to drop without an order, its topping or a drop chosen.
    trace(t, { textAtom(t, "RELEASE DROP!") });
    if (atomIsNullOrUndefined(order) || atomIsNullOrUndefined(get(t, order, gamelib::members::any::topping))
        || !s.whichDrop())
        return;
    const Atom topping = get(t, order, gamelib::members::any::topping);
    const Atom drop = atomOf(s.whichDrop());
    // The drop's piece.
    const Atom placeable = construct(t, "verodIred.models.PlaceableTopping",
        { module, drop, atomOf(s.clip()), number(t, 0), number(t, 0) });
    const Atom piece = get(t, placeable, gamelib::members::PlaceableTopping::clip);
    // It falls from the bin's mouth.
    const bool isLong = buildtoppings::foodTest(t, gamelib::members::any::isLongDrop, drop);
    // Half the piece's scaled height and the padding come off the bin's height. With a bin height
    // of 120, a piece height of 40, a scale of 0.5 and a padding of 5, that is 120 - 10 - 5 = 105.
    const double dropY = s.binHeight() - numberAt(t, piece, "height") / 2 * s.dropScale()
        - (isLong ? s.longDropPaddingY() : s.dropPaddingY());
    // Inside the order's clip, against its resting place.
    const Atom orderClip = get(t, order, gamelib::members::OrderScreen::clip);
    const double pouringX
        = numberOf(t, call(t, buildtoppings::me(self), gamelib::members::BuildScreen::getPouringX));
    // Screen x becomes clip x by taking off the clip's position and dividing by its scale: a pour
    // at 240 over a clip at 200 with scale 0.5 gives 80. The clip's x is read now, so dragging the
    // order changes where the piece lands.
    double newX = (pouringX - numberAt(t, orderClip, "x")) / numberAt(t, orderClip, "scaleX");
    double newY = (dropY - s.orderTargetY()) / numberAt(t, orderClip, "scaleY");
    // The target x equals the start x, so the piece is sent straight down.
    const double newTargetX = newX;
    // Stays NaN when nothing lies below, that is when the height found at this x is 0 or less, and
    // goes to dropTopping in that form.
    double newTargetY = std::nan("");
    // A long drop rests at a fixed height; others on the scoop below.
    if (isLong) {
        // Taking off half the height makes tall pieces rest higher: a height of 60 gives 74. If
        // the start were already lower, say at 90, it is moved up to 54 so that the piece still
        // has 20 to fall.
        newTargetY = 104 - numberAt(t, piece, "height") / 2;
        if (newY > newTargetY)
            newY = newTargetY - 20;
    } else {
        const double mapHeightY = numberOf(
            t, call(t, topping, gamelib::members::SundaeTopping::getHeightAtX, { number(t, newX) }));
        if (mapHeightY > 0) {
            // Bounds in the piece's own coordinates give the distance from its origin to its
            // bottom edge, wherever the origin sits: y -15 and height 30 give 15. With a surface
            // at 50 and a bitmapY of 10 the target is 50 + 10 - 15 + 20 = 65, the last 20 setting
            // the piece lower into the topping.
            const Atom bounds = call(t, piece, "getBounds", { piece });
            newTargetY
                = numberOf(
                      t, call(t, topping, gamelib::members::SundaeTopping::getHeightAtX, { number(t, newX) }))
                + numberAt(t, topping, gamelib::members::SundaeTopping::bitmapY)
                - (numberAt(t, bounds, "height") + numberAt(t, bounds, "y")) + 20;
            // Y grows downwards, so a start below the target would make the piece rise; it is
            // moved to 20 above the target instead.
            if (newY > newTargetY)
                newY = newTargetY - 20;
        }
    }
    // The piece falls onto the order.
    call(t, placeable, gamelib::members::PlaceableTopping::dropTopping,
        { get(t, order, gamelib::members::FoodOrder::placeableHolder), order, number(t, newX),
            number(t, newY), number(t, newTargetX), number(t, newTargetY), number(t, 0) });
    call(t, order, gamelib::members::FoodOrder::addPlaceableTopping, { placeable });
    // The two flags change over together here, and dropFinished later clears both.
    s.setIsAimingDrop(false);
    s.setIsDroppingDrop(true);
    // The bin's piece and door pop out of sight and slide back in.
    game::guarded(
        [&] {
            // Two lookups: the open bin gives an index into the topping list, and that index picks
            // the piece. If bin 1 holds index 4, the fifth piece moves, not the second.
            const Atom shown = game::elementAt(t, atomOf(s.binToppings()),
                uint32_t(numberOf(
                    t, game::elementAt(t, atomOf(s.binToppingIndexes()), uint32_t(s.openWhichBin())))));
            // The piece goes its own height and 40 more above zero, so a height of 30 puts it at
            // -70.
            setNumber(t, shown, "y", -numberAt(t, shown, "height") - 40);
            const Atom door = get(t, buildtoppings::binClip(self, s.openWhichBin()), "door");
            setNumber(t, door, "y", -numberAt(t, door, "height"));
        },
        [&](const ScriptException& e) {
            // A failure here is only logged. The drop is already on its way, so the sound and the
            // training step below still follow.
            game::logError(t,
                game::join(t,
                    { textAtom(t, "ERROR popping the bin's topping/door for "), drop,
                        textAtom(t, " (Open Bin "), number(t, s.openWhichBin()), textAtom(t, "): "),
                        game::errorMessage(t, e) }));
        });
    // The drop's lesson ends.
    playEffect(t, module, "grabtopping.wav");
    call(t, module, gamelib::members::GameModule::finishTrainingStep, { number(t, 31) });
    if (s.trainingBinHilite())
        call(t, buildtoppings::me(self), gamelib::members::BuildScreen::hideBinTrainingHilite);
}

// The screen's state is reset even if the order has gone in the meantime; only the order's own
// mark needs an order.
void BuildScreen_dropFinished(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    s.setIsAimingDrop(false);
    s.setIsDroppingDrop(false);
    buildpour::draggerHome(self);
    const Atom order = buildpour::orderOf(self);
    if (!atomIsNullOrUndefined(order))
        setFlag(t, order, gamelib::members::FoodOrder::isToppingDragging, false);
    call(t, buildtoppings::moduleOf(self), gamelib::members::GameModule::finishTrainingStep,
        { number(t, 32) });
}

// Works in two stages: an order that takes toppings is first given the topping and its capacity,
// then any order that reports it is pouring gets the drag, the flag and the sound.
void BuildScreen_startPouring(ScriptObject* self, String* p_name, double p_touchPointID, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    const Atom module = buildtoppings::moduleOf(self);
    buildpour::stopScrolling(self);
    // An order that takes toppings gets the chosen one.
    if (buildpour::orderTakesToppings(self)) {
        const Atom order = buildpour::orderOf(self);
        s.setSelectedTopping(p_name);
        const Atom record = call(t, get(t, module, gamelib::members::GameModule::toppingData),
            gamelib::members::ToppingData::getToppingItemData, { atomOf(p_name) });
        s.setToppingData(game::objectOf(record));
        // Filled in by capacityFor and used only in the trace below.
        double count = 1;
        const double capacity
            = buildpour::capacityFor(numberAt(t, record, gamelib::members::ToppingItem::capacity),
                numberOf(t, call(t, order, gamelib::members::FoodOrder::getCookieAmount)), &count);
        s.setToppingCapacity(capacity);
        trace(t,
            { textAtom(t, "Start Pouring "), atomOf(p_name), textAtom(t, ", Cookies :"), number(t, count),
                textAtom(t, ", Capacity: "), number(t, capacity) });
        // The remaining amount starts out equal to the full capacity.
        s.setToppingRemaining(capacity);
        call(t, get(t, order, gamelib::members::any::topping), gamelib::members::any::startPouring);
    }
    // Pouring starts with the order under the spout.
    const Atom order = buildpour::orderOf(self);
    // This test stands outside the block above, so an order that was already pouring goes on from
    // here too. Only a true Boolean counts, not another value that would convert to true.
    if (atomIsNullOrUndefined(order) || call(t, order, gamelib::members::any::isPouring) != kTrueAtom)
        return;
    call(t, buildtoppings::me(self), gamelib::members::BuildScreen::startDraggingOrder,
        { number(t, p_touchPointID), kTrueAtom });
    s.setIsPouring(true);
    const Atom name = atomOf(p_name);
    // The whipped test comes first, so a topping that passes both tests gets the whipped cream
    // sound; one that passes neither gets the solid one.
    call(t, buildtoppings::me(self), gamelib::members::BuildScreen::playPouringSound,
        { textAtom(t,
            buildtoppings::foodTest(t, gamelib::members::FoodData::isWhippedTopping, name)
                ? "whippedcream.wav"
                : buildtoppings::foodTest(t, gamelib::members::FoodData::isSyrup, name)
                ? "squeeze_bottle.wav"
                : "pour_solid.wav") });
    call(t, module, gamelib::members::GameModule::finishTrainingStep, { number(t, 25), number(t, 28) });
}

void BuildScreen_pouringFinished(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    const Atom dragger = atomOf(s.orderDragger());
    if (buildtoppings::isMultiTouch(self)) {
        // The stored finger id is needed to stop its drag, so it is set back to -1 only
        // afterwards. That frees the dragger for the next touch.
        call(t, dragger, "stopTouchDrag", { intToAtom(s.dragTouchPointID()) });
        s.setDragTouchPointID(-1);
    } else {
        call(t, dragger, "stopDrag");
    }
    // Must follow the end of the drag, or the next pointer move could pull the dragger away again.
    buildpour::draggerHome(self);
    s.setIsDraggingOrder(false);
    s.setIsPouring(false);
    call(t, buildtoppings::me(self), gamelib::members::BuildScreen::stopPouringSound);
    call(t, buildtoppings::moduleOf(self), gamelib::members::GameModule::finishTrainingStep,
        { number(t, 26), number(t, 29) });
}

void BuildScreen_playPouringSound(ScriptObject* self, String* p_name, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    // The screen keeps a single channel, so the old sound is stopped before its reference is
    // overwritten; otherwise nothing here could stop it later.
    call(t, buildtoppings::me(self), gamelib::members::BuildScreen::stopPouringSound);
    game::guarded(
        [&] {
            const Atom channel
                = call(t, get(t, buildtoppings::moduleOf(self), gamelib::members::GameModule::soundManager),
                    gamelib::members::SoundManager::playSound,
                    { atomOf(p_name), kTrueAtom, number(t, -1), number(t, 0), number(t, 0), kFalseAtom });
            // The cast is unchecked and relies on playSound returning a sound channel.
            s.setPouringSound(static_cast<SoundChannelObject*>(game::objectOf(channel)));
        },
        [&](const ScriptException&) {
            // A sound that fails to start does not stop the pour: the error is traced and no
            // channel is kept.
            trace(t, { textAtom(t, "Error playing Pouring Sound") });
            s.setPouringSound(nullptr);
        });
}

void BuildScreen_stopPouringSound(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    buildtoppings::Screen s(self);
    // With no channel kept there is nothing to stop, so repeated calls do no harm. The field is
    // cleared below even when stopping throws.
    if (SoundChannelObject* channel = s.pouringSound())
        game::guarded([&] { call(t, channel->toAtom(), "stop"); },
            [&](const ScriptException&) { trace(t, { textAtom(t, "Error stopping pouring sound...") }); });
    s.setPouringSound(nullptr);
}

// Tells whether a channel is kept, not whether it can be heard: it stays true until
// stopPouringSound clears the field.
bool BuildScreen_isPlayingPouringSound(ScriptObject* self, MethodEnv*)
{
    return buildtoppings::Screen(self).pouringSound() != nullptr;
}

} // namespace tvmplus
