// game/stations/PlaceableTopping.cpp: one dropped topping piece: its
// picture from the catalogue's placeable bitmaps, its accelerating fall to
// the landing level the build station gave it (or off the bottom of the
// screen), and the station told when it lands.
#include "gen/game/PlaceableTopping.h"
#include "game/core/ScriptCalls.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

#include <cmath>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::textAtom;
using namespace game::stations;

namespace placeable {

using Piece = gamelib::PlaceableToppingSlotsAccess<>;

// Adding and removing the frame listener both fetch it here, so the two calls name the same method
// of the same piece.
Atom frameListener(ScriptObject* self)
{
    return game::method(self->toplevel(), self->toAtom(), gamelib::members::PlaceableTopping::animateClip);
}

// Switches the per-frame call of animateClip on or off for the given clip. The removal passes just
// the event name and the listener, which matches a registration made with capture off.
void listen(ScriptObject* self, Atom clip, bool on)
{
    Toplevel* t = self->toplevel();
    if (on)
        call(t, clip, "addEventListener",
            { textAtom(t, "enterFrame"), frameListener(self), kFalseAtom, number(t, 0), kFalseAtom });
    else
        call(t, clip, "removeEventListener", { textAtom(t, "enterFrame"), frameListener(self) });
}

// Ends a fall, whether on the landing level or off the screen. The station is called last, so
// whatever dropFinished does finds a piece that is no longer falling and no longer listens for
// frames. Without a module or a build screen the piece still comes to rest, and nobody is told.
void land(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Piece piece(self);
    piece.setIsFalling(false);
    const Atom module = atomOf(piece.gameObj());
    playEffect(t, module, "droptopping.wav");
    listen(self, atomOf(piece.clip()), false);
    if (!atomIsNullOrUndefined(module)) {
        const Atom station = get(t, module, gamelib::members::GameModule::buildScreen);
        if (!atomIsNullOrUndefined(station))
            call(t, station, gamelib::members::BuildScreen::dropFinished);
    }
}

} // namespace placeable

// The fields must be filled before setupClip runs, because it reads the module, the type, the
// container and the target from them.
void PlaceableTopping_construct(ScriptObject* self, MovieClipObject* p_gameObj, String* p_type,
    MovieClipObject* p_container, double p_targetX, double p_targetY, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    placeable::Piece piece(self);
    piece.setGameObj(p_gameObj);
    piece.setType(p_type);
    piece.setContainer(p_container);
    piece.setTargetX(p_targetX);
    piece.setTargetY(p_targetY);
    call(self->toplevel(), self->toAtom(), gamelib::members::PlaceableTopping::setupClip);
}

// Builds two layers: the bitmap carries the picture's own scale and offset, while the outer clip
// carries position, growth and rotation. Later code can therefore set the clip's scale without
// knowing how the picture was enlarged.
void PlaceableTopping_setupClip(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    placeable::Piece piece(self);
    const Atom clip = construct(t, "vexa.display.MovieClip");
    piece.setClip(static_cast<MovieClipObject*>(game::objectOf(clip)));
    // The piece's bitmap, scaled for the screen.
    const Atom gameData = get(t, atomOf(piece.gameObj()), gamelib::members::GameModule::gameData);
    const Atom type = atomOf(piece.type());
    const Atom bitmap = construct(t, "vexa.display.Bitmap",
        { call(t, gameData, gamelib::members::GameData::getPlaceableBitmap, { type }), textAtom(t, "auto"),
            kTrueAtom });
    // The inverse of the catalogue's enlargement: an upscale of 2 would give 0.5, so the picture
    // shows at its intended size when the clip's scale is 1.
    const double scale = 1
        / numberAt(
            t, game::definition(t, "verodIred.data.GameData"), gamelib::members::GameData::PLACEABLE_UPSCALE);
    setNumber(t, bitmap, "scaleX", scale);
    setNumber(t, bitmap, "scaleY", scale);
    // The offsets go on the bitmap, not the clip, so the clip's own x and y stay the point that is
    // dragged, landed and rotated about.
    game::set(t, bitmap, "x", call(t, gameData, gamelib::members::GameData::getPlaceableOffsetX, { type }));
    game::set(t, bitmap, "y", call(t, gameData, gamelib::members::GameData::getPlaceableOffsetY, { type }));
    piece.setBitmap(static_cast<BitmapObject*>(game::objectOf(bitmap)));
    call(t, clip, "addChild", { bitmap });
    // The piece starts at its target in its container.
    setNumber(t, clip, "x", piece.targetX());
    setNumber(t, clip, "y", piece.targetY());
    call(t, atomOf(piece.container()), "addChild", { clip });
    // It is being dragged.
    piece.setIsDragging(true);
    // Measured once the bitmap is inside the clip and before animateClip starts to change the
    // clip's scale.
    piece.setNormalClipWidth(numberAt(t, clip, "width"));
    placeable::listen(self, clip, true);
    // Only a true result counts as long; any other value leaves the flag false. dropTopping uses
    // it to choose the rotation.
    piece.setIsLong(
        call(t, game::definition(t, "verodIred.data.FoodData"), gamelib::members::any::isLongDrop, { type })
        == kTrueAtom);
}

// Turns a dragged piece into a falling one. It adds no listener of its own: the one set up in
// setupClip is still running, and animateClip takes the falling branch from the next frame because
// isFalling is now set.
void PlaceableTopping_dropTopping(ScriptObject* self, MovieClipObject* p_container, ScriptObject* p_foodOrder,
    double p_x, double p_y, double p_targetX, double p_targetY, double p_nudgedAmount, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    placeable::Piece piece(self);
    // The piece falls onto the order.
    piece.setIsDragging(false);
    piece.setIsReturning(false);
    piece.setIsFalling(true);
    piece.setFoodOrder(p_foodOrder);
    piece.setContainer(p_container);
    // It moves into the order's holder.
    const Atom clip = atomOf(piece.clip());
    const Atom container = atomOf(p_container);
    // A clip that has no parent is not put back on display, and one already in the holder is not
    // added again, which would change its place in the stacking order.
    if (!atomIsNullOrUndefined(clip) && !atomIsNullOrUndefined(get(t, clip, "parent"))
        && !isChildOf(t, clip, container))
        call(t, container, "addChild", { clip });
    // Its start and target.
    piece.setNudgedAmount(p_nudgedAmount);
    // The position is written after the move to the holder, since x and y are relative to the
    // parent. The fall changes only y, so the piece comes down along this x.
    setNumber(t, clip, "x", p_x);
    setNumber(t, clip, "y", p_y);
    piece.setTargetX(p_targetX);
    piece.setTargetY(p_targetY);
    // At its final scale.
    setNumber(t, clip, "scaleX", piece.finalScale());
    // A piece dropped before it has finished growing jumps to full size here.
    setNumber(t, clip, "scaleY", piece.finalScale());
    // A long piece turns by itself; others follow the order's curve.
    const Atom rotation = piece.isLong()
        ? call(t, self->toAtom(), gamelib::members::PlaceableTopping::getTargetRotation)
        : call(t, atomOf(p_foodOrder), gamelib::members::FoodOrder::getPlaceableTargetRotation,
            { get(t, clip, "x") });
    // Must follow the setting of x above, because the order's curve is read at that x. For a long
    // piece getTargetRotation gives 0, as isReturning was cleared at the top.
    game::set(t, clip, "rotation", rotation);
}

void PlaceableTopping_returnTopping(ScriptObject*, MethodEnv*)
{
}

// One frame of the piece. Falling is tested before dragging and returns early, so the mouse can't
// move a piece on its way down; a piece that is doing neither stays as it is.
void PlaceableTopping_animateClip(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    placeable::Piece piece(self);
    const Atom clip = atomOf(piece.clip());
    if (atomIsNullOrUndefined(clip))
        return;
    if (piece.isFalling()) {
        // A falling piece keeps its final scale.
        if (numberAt(t, clip, "scaleX") != piece.finalScale()) {
            setNumber(t, clip, "scaleX", piece.finalScale());
            setNumber(t, clip, "scaleY", piece.finalScale());
        }
        // The speed rises before the move.
        if (piece.fallSpeed() < piece.fallMaxSpeed())
            piece.setFallSpeed(piece.fallSpeed() + piece.fallAcceleration());
        // The speed is checked before it is raised, so it can pass the maximum by less than one
        // step: from 0 with an acceleration of 2 and a maximum of 5 it runs 2, 4, 6 and then stays
        // at 6.
        const double y = numberAt(t, clip, "y") + piece.fallSpeed();
        setNumber(t, clip, "y", y);
        // A piece with no landing level falls until it is off the screen.
        const double afterMove = numberAt(t, clip, "y");
        // The piece is put back on the level if the step carried it past: at y 290 with speed 14
        // and a level of 300 it reaches 304 and is set to 300. A level that is not a number makes
        // this test false, which leaves the screen test below to end the fall.
        if (afterMove >= piece.targetY()) {
            setNumber(t, clip, "y", piece.targetY());
            placeable::land(self);
        } else if (afterMove >= 550) {
            trace(t, { textAtom(t, "WHOOPS! This topping dropped right off-screen.") });
            // The same ending as a normal landing, so the station isn't left waiting for a piece
            // that missed.
            placeable::land(self);
        }
        return;
    }
    if (!piece.isReturning() && piece.isDragging()) {
        const Atom stage = get(t, atomOf(piece.gameObj()), gamelib::members::GameModule::gameStage);
        game::set(t, clip, "x", get(t, stage, "mouseX"));
        game::set(t, clip, "y", get(t, stage, "mouseY"));
        // Growth goes by fixed steps while the scale is below the final one, so the last step may
        // overshoot a little: 0.9 plus 0.2 gives 1.1 for a final scale of 1. dropTopping sets the
        // exact value.
        if (numberAt(t, clip, "scaleX") < piece.finalScale()) {
            setNumber(t, clip, "scaleX", numberAt(t, clip, "scaleX") + piece.changeScale());
            setNumber(t, clip, "scaleY", numberAt(t, clip, "scaleY") + piece.changeScale());
        }
    }
}

// Upright unless the piece is on its way back, when it takes the angle it had on the shelf.
double PlaceableTopping_getTargetRotation(ScriptObject* self, MethodEnv*)
{
    placeable::Piece piece(self);
    return piece.isReturning() ? piece.shelfRotation() : 0;
}

// Takes the piece off the display and drops its references. Bitmap and clip are released only
// while still held, so a repeated call finds nothing more to remove.
void PlaceableTopping_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    placeable::Piece piece(self);
    trace(t, { textAtom(t, "[DESTROY DROP: "), atomOf(piece.type()), textAtom(t, "]") });
    if (BitmapObject* bitmap = piece.bitmap()) {
        // Only the bitmap's reference is cleared; the picture data came from the catalogue and is
        // not disposed of here.
        game::set(t, bitmap->toAtom(), "bitmapData", kNullAtom);
        removeFromParent(t, bitmap->toAtom());
        piece.setBitmap(nullptr);
    }
    piece.setFoodOrder(nullptr);
    if (MovieClipObject* clip = piece.clip()) {
        // A landed piece has already lost its listener in land, hence the check. A piece destroyed
        // while dragged or falling still has it, and would otherwise go on being called each
        // frame.
        if (call(t, clip->toAtom(), "hasEventListener", { textAtom(t, "enterFrame") }) == kTrueAtom)
            placeable::listen(self, clip->toAtom(), false);
        removeFromParent(t, clip->toAtom());
        piece.setClip(nullptr);
    }
    piece.setContainer(nullptr);
    piece.setGameObj(nullptr);
}

} // namespace tvmplus
