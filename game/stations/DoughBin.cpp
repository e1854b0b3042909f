// game/stations/DoughBin.cpp: one bin of cookie dough on the dough station:
// at rest in the grid, chosen (a wait, the jump to the zoomed pose below
// view and the slide up), ready with the scooper inside and its pace meter
// running, and the accelerating flight out after the darid. Its dough, rim
// and sign are rasterised where they would otherwise be drawn again each
// frame.
#include "gen/game/DoughBin.h"
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/save/SaveCells.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace doughbin {

using Bin = gamelib::DoughBinSlotsAccess<>;

// Looks the value up on each call, so nothing here keeps a copy. The sign and the zoomed rasters
// multiply their own scale by it, and disallowClicking hands it to the cache matrix.
double drawUpscale(Toplevel* t)
{
    return numberAt(
        t, game::definition(t, "verodIred.data.GameData"), gamelib::members::GameData::DRAW_UPSCALE);
}

// Scales about the origin with no shift, so art lying left of or above the origin would fall
// outside a raster drawn with it. Callers with such art add the offset themselves: setupBin
// translates for the cookie, createBitmaps sets ty for the rim.
Atom scaledMatrix(Toplevel* t, double scale)
{
    const Atom matrix = construct(t, "vexa.geom.Matrix");
    call(t, matrix, "scale", { number(t, scale), number(t, scale) });
    return matrix;
}

// ceil(v) as the integer the pixel size takes.
Atom pixels(Toplevel* t, double v)
{
    // Rounded up so that a part pixel at the right or bottom edge keeps its column or row: 120.2
    // becomes 121.
    return number(t, std::ceil(v));
}

// A bitmap of the clip's pixels drawn through matrix, shown smoothed at
// 1 / scale.
Atom rasterOf(Toplevel* t, Atom source, Atom matrix, double width, double height, bool opaque, double scale,
    Atom* pixelsOut, const char* quality = nullptr)
{
    // Width and height are in raster pixels, already multiplied by the caller's scale. An opaque
    // raster starts from solid white and has no transparency; the other starts fully clear, so
    // that what lies behind shows around the art.
    const Atom data = construct(t, "vexa.display.BitmapData",
        { pixels(t, width), pixels(t, height), boolAtom(!opaque), number(t, opaque ? 4294967295.0 : 0) });
    if (quality)
        call(t, data, "drawWithQuality",
            { source, matrix, kNullAtom, kNullAtom, kNullAtom, kTrueAtom, textAtom(t, quality) });
    else
        call(t, data, "draw", { source, matrix, kNullAtom, kNullAtom, kNullAtom, kTrueAtom });
    const Atom bitmap = construct(t, "vexa.display.Bitmap", { data, textAtom(t, "auto"), kTrueAtom });
    // Undoes the enlargement: art 100 wide drawn at scale 3 fills 300 pixels and shows at 1/3, so
    // it takes up 100 again with three times the detail. The matrix and scale must agree for this,
    // unless a change of size is wanted, as for the sign.
    setNumber(t, bitmap, "scaleX", 1 / scale);
    setNumber(t, bitmap, "scaleY", 1 / scale);
    *pixelsOut = data;
    // The caller gets both objects and must store both, since dropRaster needs the pixels to
    // dispose of them and the bitmap to take it off its parent.
    return bitmap;
}

Atom me(ScriptObject* self)
{
    return self->toAtom();
}

Atom moduleOf(ScriptObject* self)
{
    return atomOf(Bin(self).gameObj());
}

Atom typeOf(ScriptObject* self)
{
    return atomOf(Bin(self).type());
}

// The meter clip of the bin's base, or null where any part is missing.
Atom meterOf(ScriptObject* self)
{
    // Walks clip, base and meter afresh each time instead of keeping a reference, so it also
    // answers after destroy has cleared the clip.
    Toplevel* t = self->toplevel();
    const Atom clip = atomOf(Bin(self).clip());
    if (atomIsNullOrUndefined(clip))
        return kNullAtom;
    const Atom base = get(t, clip, "base");
    if (atomIsNullOrUndefined(base))
        return kNullAtom;
    return get(t, base, "meter");
}

// Moves the clip alone and leaves currentMeterFrame as it was, so the next updateMeterFrame brings
// the clip back to the stored frame if the two differ.
void meterToFrame(ScriptObject* self, double frame)
{
    Toplevel* t = self->toplevel();
    const Atom meter = meterOf(self);
    if (!atomIsNullOrUndefined(meter))
        call(t, meter, "gotoAndStop", { number(t, frame) });
}

// Stores a script value in a typed slot. The cast is not checked, so Object must be the native
// class of what value holds.
template <class Object> void setObject(ScriptObject* self, void (Bin::*setter)(Object*), Atom value)
{
    (Bin(self).*setter)(static_cast<Object*>(game::objectOf(value)));
}

// A bitmap and its pixels, where present, let go of.
void dropRaster(Toplevel* t, Atom bitmap, Atom data)
{
    // Disposing frees the pixel memory at once instead of when the collector gets to it. The slots
    // still point at the dropped objects afterwards, so callers set them to null straight away.
    if (!atomIsNullOrUndefined(data))
        call(t, data, "dispose");
    if (!atomIsNullOrUndefined(bitmap)) {
        set(t, bitmap, "bitmapData", kNullAtom);
        removeFromParent(t, bitmap);
    }
}

// Returns the clip to the station's layer at the depth it was given when made. Adding it there
// also takes it off the layer above, as a display object has one parent. A clip already in the
// container is left at its present depth.
void putBack(ScriptObject* self, const char* prefix)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    const Atom clip = atomOf(bin.clip());
    const Atom container = atomOf(bin.container());
    if (atomIsNullOrUndefined(clip) || atomIsNullOrUndefined(container) || isChildOf(t, clip, container))
        return;
    trace(t,
        { textAtom(t, prefix), number(t, bin.index()), textAtom(t, " at "), number(t, bin.targetDepth()) });
    call(t, container, "addChildAt", { clip, number(t, bin.targetDepth()) });
}

// The bin shown in its resting pose, its sign up, back in the station's
// layer (told with prefix) when it has left it; nothing without a clip.
void showAtRest(ScriptObject* self, const char* prefix)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    MovieClipObject* clipObject = bin.clip();
    if (!clipObject)
        return;
    const Atom clip = clipObject->toAtom();
    setFlag(t, clip, "visible", true);
    setNumber(t, clip, "scaleX", bin.normalScale());
    setNumber(t, clip, "scaleY", bin.normalScale());
    setNumber(t, clip, "x", bin.normalX());
    setNumber(t, clip, "y", bin.normalY());
    // The jump in animateBin moves the base and hides the sign, and the end of the flight out does
    // not undo that, so the resting pose has to restore both here.
    setNumber(t, get(t, clip, "base"), "y", bin.baseNormalY());
    const Atom sign = get(t, clip, "sign");
    setNumber(t, sign, "y", bin.signNormalY());
    setFlag(t, sign, "visible", true);
    putBack(self, prefix);
}

} // namespace doughbin

using namespace doughbin;

// Stores the arguments before calling setupBin, which already reads the module, container, type
// and resting position. A new field that setupBin needs must be set above that call too.
void DoughBin_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    MovieClipObject* p_topContainer, String* p_type, double p_index, double p_normalX, double p_normalY,
    double p_targetDepth, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Bin bin(self);
    bin.setGameObj(p_gameObj);
    bin.setContainer(p_container);
    bin.setTopContainer(p_topContainer);
    bin.setType(p_type);
    bin.setIndex(p_index);
    bin.setNormalX(p_normalX);
    bin.setNormalY(p_normalY);
    bin.setTargetDepth(p_targetDepth);
    call(self->toplevel(), me(self), gamelib::members::DoughBin::setupBin);
}

// Builds the clip in layers: dough in backholder, rim in frontholder and the cookie on the sign.
// The sizes of the rasters come from the clips themselves, so each clip must exist before its
// raster is made.
void DoughBin_setupBin(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    const Atom module = moduleOf(self);
    const double du = drawUpscale(t);
    // The bin's clip at its resting place and scale.
    const Atom clip = construct(t, "dough_binclip");
    // The slot is what keeps hold of the clip for the later methods; the local is used for the
    // rest of this one.
    setObject<MovieClipObject>(self, &Bin::setClip, clip);
    setNumber(t, clip, "scaleX", bin.normalScale());
    setNumber(t, clip, "scaleY", bin.normalScale());
    setNumber(t, clip, "x", bin.normalX());
    setNumber(t, clip, "y", bin.normalY());
    // The dough behind.
    const Atom back
        = libraryClip(t, game::join(t, { typeOf(self), textAtom(t, "_doughbin_back") })->toAtom());
    setObject<MovieClipObject>(self, &Bin::setDoughClip, back);
    setNumber(t, back, "x", 3);
    setNumber(t, back, "y", 8);
    // A small screen shows the resting dough as pixels.
    if (gamelib::GameModuleSlotsAccess<>(bin.gameObj()).isSmallScreen()) {
        trace(t, { textAtom(t, "Create small bitmaps for "), typeOf(self) });
        // The raster sits inside a clip that is itself scaled by normalScale, so that scale goes
        // into k. With normalScale 0.5 and upscaleAmount 2, k is 1 and dough 200 wide takes 200
        // pixels, shown 100 wide at rest.
        const double k = bin.normalScale() * numberAt(t, module, gamelib::members::GameModule::upscaleAmount);
        Atom data = kNullAtom;
        const Atom bitmap = rasterOf(t, back, scaledMatrix(t, k), numberAt(t, back, "width") * k,
            numberAt(t, back, "height") * k, true, k, &data);
        setObject<BitmapDataObject>(self, &Bin::setSmallBMP, data);
        setObject<BitmapObject>(self, &Bin::setSmallBitmap, bitmap);
        set(t, bitmap, "x", get(t, back, "x"));
        set(t, bitmap, "y", get(t, back, "y"));
        // Here the drawn dough clip stays off the display list and serves only as the source for
        // rasters; createBitmaps later draws the zoomed dough from it.
        call(t, get(t, clip, "backholder"), "addChild", { bitmap });
    } else {
        call(t, get(t, clip, "backholder"), "addChild", { back });
    }
    // And in front, hidden until chosen.
    const Atom front
        = libraryClip(t, game::join(t, { typeOf(self), textAtom(t, "_doughbin_front") })->toAtom());
    setObject<MovieClipObject>(self, &Bin::setDoughClipFront, front);
    setNumber(t, front, "x", 3);
    setNumber(t, front, "y", 8);
    call(t, get(t, clip, "frontholder"), "addChild", { front });
    // selectBin shows the rim, and finishBin and deselectBin hide it again.
    setFlag(t, front, "visible", false);
    // A press chooses the bin.
    call(t, clip, "addEventListener",
        { textAtom(t, "mouseDown"), game::method(t, me(self), gamelib::members::DoughBin::clickDoughBin),
            kFalseAtom, number(t, 0), kFalseAtom });
    // Goes on top of whatever the container holds. The target depth comes in only when putBack
    // returns the clip.
    call(t, atomOf(bin.container()), "addChild", { clip });
    // The baked cookie on the sign, at half size, 12 above its origin.
    const Atom cookie = libraryClip(t, typeOf(self));
    call(t, cookie, "gotoAndStop", { number(t, 11) });
    const Atom bounds = call(t, cookie, "getBounds", { cookie });
    // Drawn at half the scale at which it is shown, which is what halves the cookie. With an
    // upscale of 2, s is 1: a cookie 100 wide fills 100 pixels, and shown at 1/2 it is 50 wide.
    const double s = 0.5 * du;
    const Atom matrix = scaledMatrix(t, s);
    // Moves the top left of the cookie's bounds to pixel 0,0. The shift follows the scaling, so it
    // is in raster pixels and has to be multiplied by s: bounds x of -40 with s at 1 shifts by 40.
    call(t, matrix, "translate",
        { number(t, -numberAt(t, bounds, "x") * s), number(t, -numberAt(t, bounds, "y") * s) });
    Atom data = kNullAtom;
    const Atom sign = rasterOf(t, cookie, matrix, numberAt(t, cookie, "width") * s,
        numberAt(t, cookie, "height") * s, false, du, &data, "high");
    setObject<BitmapDataObject>(self, &Bin::setSignCookieBMP, data);
    setObject<BitmapObject>(self, &Bin::setSignCookieBitmap, sign);
    // The width read here already includes the 1/du scale, so half of it centres the cookie on the
    // sign's origin.
    setNumber(t, sign, "x", -0.5 * numberAt(t, sign, "width"));
    setNumber(t, sign, "y", -0.5 * numberAt(t, sign, "height") - 12);
    call(t, get(t, clip, "sign"), "addChild", { sign });
    // Presses on the dough, rim or sign then count as presses on the clip, where the listener is.
    setFlag(t, clip, "mouseChildren", false);
}

// Blocks this bin whatever p_except says. The exception only spares the bin of that type from
// bitmap caching, so that the one in use is not cached while the others are.
void DoughBin_disallowClicking(ScriptObject* self, String* p_except, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    bin.setCanClick(false);
    if (!sameText(p_except, bin.type())) {
        trace(t, { textAtom(t, "Can't click "), typeOf(self), textAtom(t, ", also add CAB.") });
        // On a small screen the dough clip is not on display, its raster is, so there is nothing
        // to cache. allowClicking makes the same test to undo the same work.
        if (!gamelib::GameModuleSlotsAccess<>(bin.gameObj()).isSmallScreen()) {
            const Atom dough = atomOf(bin.doughClip());
            set(t, dough, "cacheAsBitmapMatrix", scaledMatrix(t, drawUpscale(t)));
            setFlag(t, dough, "cacheAsBitmap", true);
        }
    }
    setFlag(t, atomOf(bin.clip()), "mouseEnabled", false);
}

// Reverses disallowClicking for every type, the excepted one included: clearing a cache that was
// not set changes nothing.
void DoughBin_allowClicking(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    bin.setCanClick(true);
    trace(t, { textAtom(t, "You can click "), typeOf(self), textAtom(t, " now, and remove CAB.") });
    if (!gamelib::GameModuleSlotsAccess<>(bin.gameObj()).isSmallScreen()) {
        const Atom dough = atomOf(bin.doughClip());
        set(t, dough, "cacheAsBitmapMatrix", kNullAtom);
        setFlag(t, dough, "cacheAsBitmap", false);
    }
    setFlag(t, atomOf(bin.clip()), "mouseEnabled", true);
}

// Runs the tests from the bin's own flags to the station to the tutorial, and only a press that
// passes them all reaches selectBin. Calling selectBin directly skips these tests.
void DoughBin_clickDoughBin(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    const Atom module = moduleOf(self);
    // No press while the bin is chosen, busy or refused by the station.
    if (!bin.canClick() || bin.isSelected())
        return;
    // The station is missing until the module has made it, and then a press is ignored. Its answer
    // must be the boolean true itself; another value that merely counts as true is refused.
    const Atom station = get(t, module, gamelib::members::GameModule::doughScreen);
    if (atomIsNullOrUndefined(station)
        || call(t, station, gamelib::members::DoughScreen::canClickDoughBin, { typeOf(self) }) != kTrueAtom)
        return;
    // The tutorial takes only the regular dough at its step 11.
    if (isTrue(t, module, gamelib::members::GameModule::training)) {
        const Atom regular = get(
            t, game::definition(t, "verodIred.data.FoodData"), gamelib::members::FoodData::DOUGH_REGULAR);
        if (call(t, module, gamelib::members::GameModule::isTraining, { number(t, 11) }) != kTrueAtom
            || !sameText(bin.type(), stringOf(regular)))
            return;
    }
    // The bin is chosen.
    trace(t, { textAtom(t, "CLICK DOUGH: "), typeOf(self) });
    playEffect(t, module, "grabtopping.wav");
    call(t, me(self), gamelib::members::DoughBin::selectBin);
}

// Takes things down from the inside out, the rasters and meter before the clips that hold them,
// and clears each slot as it goes. The module reference goes last.
void DoughBin_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    // Frees the zoomed rasters first, while the dough clip that it shows again is still held.
    call(t, me(self), gamelib::members::DoughBin::cleanupBitmaps);
    call(t, me(self), gamelib::members::any::setupMeter, { kFalseAtom });
    dropRaster(t, atomOf(bin.smallBitmap()), atomOf(bin.smallBMP()));
    bin.setSmallBitmap(nullptr);
    bin.setSmallBMP(nullptr);
    removeFromParent(t, atomOf(bin.doughClipFront()));
    bin.setDoughClipFront(nullptr);
    // The cache is cleared along with its matrix, since the bin may be destroyed while
    // disallowClicking has it cached.
    if (MovieClipObject* dough = bin.doughClip()) {
        set(t, dough->toAtom(), "cacheAsBitmapMatrix", kNullAtom);
        setFlag(t, dough->toAtom(), "cacheAsBitmap", false);
        removeFromParent(t, dough->toAtom());
        bin.setDoughClip(nullptr);
    }
    dropRaster(t, atomOf(bin.signCookieBitmap()), atomOf(bin.signCookieBMP()));
    bin.setSignCookieBitmap(nullptr);
    bin.setSignCookieBMP(nullptr);
    if (MovieClipObject* clip = bin.clip()) {
        // A method taken from the same object matches the one given to addEventListener, so no
        // reference to the listener has to be kept.
        call(t, clip->toAtom(), "removeEventListener",
            { textAtom(t, "mouseDown"),
                game::method(t, me(self), gamelib::members::DoughBin::clickDoughBin) });
        removeFromParent(t, clip->toAtom());
        bin.setClip(nullptr);
    }
    bin.setContainer(nullptr);
    bin.setTopContainer(nullptr);
    bin.setGameObj(nullptr);
}

// Starts the opening but moves nothing itself: it sets the flag and zeroes the timer, and
// animateBin does the wait, jump and slide on later frames.
void DoughBin_selectBin(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Bin bin(self);
    const Atom module = moduleOf(self);
    // The bin opens and its meter resets.
    trace(t, { textAtom(t, "SELECT "), typeOf(self) });
    bin.setIsSelected(true);
    bin.setSelectDelayTimer(0);
    setFlag(t, atomOf(bin.doughClipFront()), "visible", true);
    meterToFrame(self, 1);
    // Replaces both clips with rasters made for the zoomed scale and hides the clips, so the slide
    // moves bitmaps and not vector art.
    call(t, me(self), gamelib::members::DoughBin::createBitmaps);
    // The station takes the dough.
    call(t, get(t, module, gamelib::members::GameModule::doughScreen),
        gamelib::members::DoughScreen::selectDough, { typeOf(self), get(t, atomOf(bin.clip()), "holder") });
    // The hints a chosen dough answers.
    const Atom hud = get(t, module, gamelib::members::GameModule::hud);
    const Atom hint = get(t, hud, gamelib::members::any::whichContextTraining);
    // This hint is only removed. The two below are also recorded as learnt in the user data before
    // they go.
    if (isText(hint, "closerorder")) {
        call(t, hud, gamelib::members::any::removeContextTraining);
    } else if (isText(hint, "bronzeorder") || isText(hint, "bringspecialorder")) {
        call(t, get(t, module, gamelib::members::GameModule::userData),
            gamelib::members::UserData::setTrained, { hint });
        call(t, hud, gamelib::members::any::removeContextTraining);
    }
    // Step 11 is the one clickDoughBin lets through in training. The module is told on each
    // selection, in training or not.
    game::call(t, module, gamelib::members::GameModule::finishTrainingStep, { number(t, 11) });
}

// Hands the bin from scooping to the flight out. animateBin looks at ready, then selected, then
// leaving, so both earlier flags must be cleared or the flight would not start.
void DoughBin_finishBin(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    trace(t, { textAtom(t, "FINISH BIN: "), typeOf(self) });
    bin.setIsSelected(false);
    bin.setIsReadyForScooping(false);
    call(t, me(self), gamelib::members::any::setupMeter, { kFalseAtom });
    bin.setIsLeaving(true);
    // The speed grows during a flight, so it is put back to its starting value for each one.
    bin.setLeaveSpeed(bin.leaveStartingSpeed());
    if (MovieClipObject* front = bin.doughClipFront())
        setFlag(t, front->toAtom(), "visible", false);
    call(t, me(self), gamelib::members::DoughBin::cleanupBitmaps);
}

void DoughBin_readyForScooping(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    trace(t, { textAtom(t, "READY FOR SCOOPING: "), typeOf(self) });
    // The dots must exist before the flag is set, because from then on animateBin runs the meter
    // each frame.
    call(t, me(self), gamelib::members::any::setupMeter, { kTrueAtom });
    Bin(self).setIsReadyForScooping(true);
}

// Called once per frame by the station, it takes one branch by the bin's flags: ready runs the
// meter, selected waits and slides in, leaving flies out. With no flag set the bin stays where it
// is.
void DoughBin_animateBin(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    const Atom clip = atomOf(bin.clip());
    if (bin.isReadyForScooping()) {
        call(t, me(self), gamelib::members::DoughBin::animateMeter);
    } else if (bin.isSelected()) {
        // The timer also marks the stage. With a maximum of 10, ten frames count it from 0 to 10,
        // the eleventh makes the jump and moves it to 11, and later frames fall through to the
        // slide.
        if (bin.selectDelayTimer() < bin.selectDelayTimerMax()) {
            bin.setSelectDelayTimer(bin.selectDelayTimer() + 1);
        } else if (bin.selectDelayTimer() == bin.selectDelayTimerMax()) {
            // The jump to the zoomed pose, below view on the layer above.
            const Atom top = atomOf(bin.topContainer());
            if (!atomIsNullOrUndefined(clip) && !atomIsNullOrUndefined(top) && !isChildOf(t, clip, top))
                call(t, top, "addChild", { clip });
            setNumber(t, clip, "scaleX", bin.zoomScale());
            setNumber(t, clip, "scaleY", bin.zoomScale());
            setNumber(t, clip, "x", bin.zoomTargetX());
            setNumber(t, clip, "y", bin.zoomOffscreenY());
            setNumber(t, get(t, clip, "base"), "y", bin.baseRiseY());
            setFlag(t, get(t, clip, "sign"), "visible", false);
            // Steps past the maximum so that the jump happens once; without it the bin would go
            // back below view on each frame.
            bin.setSelectDelayTimer(bin.selectDelayTimer() + 1);
        } else if (numberAt(t, clip, "y") != bin.zoomTargetY()) {
            const double y = numberAt(t, clip, "y");
            // Covers a fixed share of the remaining distance, so the slide slows as it nears its
            // end. With zoomSpeed 4 and 100 to go it moves 25, then 18.75. It never quite lands by
            // itself, hence the tolerance of 1 below.
            setNumber(t, clip, "y", y + (bin.zoomTargetY() - y) / bin.zoomSpeed());
            if (std::fabs(numberAt(t, clip, "y") - bin.zoomTargetY()) <= 1) {
                const Atom scooper = get(t, get(t, moduleOf(self), gamelib::members::GameModule::doughScreen),
                    gamelib::members::any::scooper);
                // The scooper is attached only if it belongs to this bin's dough, as the station
                // may hold one of another type or none at all.
                if (!atomIsNullOrUndefined(scooper)
                    && sameText(stringOf(get(t, scooper, "type")), bin.type()))
                    call(t, scooper, gamelib::members::Scooper::attachToDoughBin);
                call(t, me(self), gamelib::members::DoughBin::readyForScooping);
            }
        }
    } else if (bin.isLeaving()) {
        meterToFrame(self, 1);
        // Moves first and then changes the speed. From y 100 with speed -2 and acceleration -1 the
        // bin goes to 98, 95, then 91. The flight ends at or above the target, so the motion must
        // be upward.
        setNumber(t, clip, "y", numberAt(t, clip, "y") + bin.leaveSpeed());
        bin.setLeaveSpeed(bin.leaveSpeed() + bin.leaveAccel());
        if (numberAt(t, clip, "y") <= bin.leaveTargetY()) {
            // Hidden before it goes back to its resting place, so the bin does not flash up in the
            // grid. It stays hidden until revealBin or resetBin shows it.
            setFlag(t, clip, "visible", false);
            setNumber(t, clip, "scaleX", bin.normalScale());
            setNumber(t, clip, "scaleY", bin.normalScale());
            setNumber(t, clip, "x", bin.normalX());
            setNumber(t, clip, "y", bin.normalY());
            trace(t, { textAtom(t, "DONE LEAVING") });
            bin.setIsLeaving(false);
            putBack(self, "Re-add bin ");
        }
    }
}

void DoughBin_hideBin(ScriptObject* self, MethodEnv*)
{
    if (MovieClipObject* clip = Bin(self).clip())
        setFlag(self->toplevel(), clip->toAtom(), "visible", false);
}

// Clears the three flags first, so that the next animateBin does not move the bin out of its
// resting pose.
void DoughBin_revealBin(ScriptObject* self, MethodEnv*)
{
    Bin bin(self);
    bin.setIsSelected(false);
    bin.setIsLeaving(false);
    bin.setIsReadyForScooping(false);
    showAtRest(self, "B: Re-add bin ");
}

// Called by the station's layout on each resize. It stores both x positions for later moves and
// applies the one that suits the bin's present state.
void DoughBin_setNewX(ScriptObject* self, double p_normalX, double p_zoomX, double p_signOffset, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    bin.setNormalX(p_normalX);
    bin.setZoomTargetX(p_zoomX);
    const Atom clip = atomOf(bin.clip());
    setNumber(t, clip, "x", bin.isSelected() ? p_zoomX : p_normalX);
    bin.setSignOffsetX(p_signOffset);
    // Worked out from the sign's normal x, not its present one, so repeated layouts do not add up:
    // an offset of 40 followed by 0 ends at signNormalX.
    setNumber(t, get(t, clip, "sign"), "x", bin.signNormalX() + bin.signOffsetX());
}

// Makes or removes the moving dots. Hiding without dots does nothing, so finishBin, deselectBin
// and destroy may call it in whatever state the bin is. Showing starts a new list, so hide the old
// dots first or they stay on the base untracked.
void DoughBin_setupMeter(ScriptObject* self, bool p_show, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    if (p_show) {
        const Atom dots = game::newVectorOf(t, "vexa.display.MovieClip");
        bin.setMeterDots(game::objectOf(dots));
        const Atom base = get(t, atomOf(bin.clip()), "base");
        for (double i = 0; i < bin.numDots(); ++i) {
            const Atom dot = construct(t, "meter_dot");
            // Spaces the dots evenly and leaves the end point free, because a dot reaching it
            // wraps to the start. From 0 to 100 with 5 dots gives 0, 20, 40, 60 and 80.
            setNumber(t, dot, "x", (bin.dotEndX() - bin.dotStartX()) / bin.numDots() * i + bin.dotStartX());
            setNumber(t, dot, "y", bin.dotY());
            call(t, dots, "push", { dot });
            call(t, base, "addChild", { dot });
        }
        return;
    }
    ScriptObject* dotsObject = bin.meterDots();
    if (!dotsObject)
        return;
    const Atom dots = dotsObject->toAtom();
    // Runs from the last dot down, since each splice shortens the list and would shift the dots
    // still to be visited. The index is signed so that an empty list starts at -1 and the loop is
    // skipped.
    for (int64_t i = int64_t(game::lengthOf(t, dots)) - 1; i >= 0; --i) {
        const Atom dot = game::elementAt(t, dots, uint32_t(i));
        if (!atomIsNullOrUndefined(dot)) {
            removeFromParent(t, dot);
            game::setElement(t, dots, uint32_t(i), kNullAtom);
        }
        call(t, dots, "splice", { number(t, double(i)), number(t, 1) });
    }
    bin.setMeterDots(nullptr);
}

// Advances the dots and then the frame of the meter. The frame is updated even when there are no
// dots.
void DoughBin_animateMeter(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    if (ScriptObject* dotsObject = bin.meterDots()) {
        const Atom dots = dotsObject->toAtom();
        const uint32_t count = game::lengthOf(t, dots);
        for (uint32_t i = 0; i < count; ++i) {
            const Atom dot = game::elementAt(t, dots, i);
            if (atomIsNullOrUndefined(dot))
                continue;
            double x = numberAt(t, dot, "x") + bin.dotSpeed();
            setNumber(t, dot, "x", x);
            // Reads the position back, so the test and the wrap use the x the dot really holds
            // after the player has stored it.
            x = numberAt(t, dot, "x");
            if (x >= bin.dotEndX())
                setNumber(t, dot, "x", x - (bin.dotEndX() - bin.dotStartX()));
        }
    }
    call(t, me(self), gamelib::members::DoughBin::updateMeterFrame);
}

void DoughBin_createBitmaps(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    // Frees an earlier set first, so that a second call does not leave old bitmaps in the holders
    // or lose track of their pixels.
    call(t, me(self), gamelib::members::DoughBin::cleanupBitmaps);
    // The clip will be shown at zoomScale, so the rasters carry that factor too. An upscale of 2
    // and a zoom of 1.5 give 3: dough 200 wide is drawn 600 pixels wide.
    const double s = drawUpscale(t) * bin.zoomScale();
    const Atom clip = atomOf(bin.clip());
    // The dough behind the scooper.
    const Atom back = atomOf(bin.doughClip());
    const Atom matrix = scaledMatrix(t, s);
    Atom data = kNullAtom;
    const Atom bitmap = rasterOf(
        t, back, matrix, numberAt(t, back, "width") * s, numberAt(t, back, "height") * s, true, s, &data);
    setObject<BitmapDataObject>(self, &Bin::setDoughBMP, data);
    setObject<BitmapObject>(self, &Bin::setDoughBitmap, bitmap);
    set(t, bitmap, "x", get(t, back, "x"));
    set(t, bitmap, "y", get(t, back, "y"));
    // The rim in front, from the top of its bounds.
    const Atom front = atomOf(bin.doughClipFront());
    const Atom bounds = call(t, front, "getBounds", { front });
    // Reuses the dough's matrix, which is already drawn with, and adds only the shift down. If the
    // rim's bounds start at y -20 and s is 3, ty is 60 and the top row lands on pixel 0.
    setNumber(t, matrix, "ty", -numberAt(t, bounds, "y") * s);
    Atom frontData = kNullAtom;
    const Atom frontBitmap = rasterOf(t, front, matrix, numberAt(t, front, "width") * s,
        numberAt(t, front, "height") * s, false, s, &frontData);
    setObject<BitmapDataObject>(self, &Bin::setDoughBMPFront, frontData);
    setObject<BitmapObject>(self, &Bin::setDoughBitmapFront, frontBitmap);
    set(t, frontBitmap, "x", get(t, front, "x"));
    // Gives back the shift made by ty: with bounds at -20 and the rim at 8, the bitmap goes to -12
    // and its art lies just where the clip's did.
    setNumber(t, frontBitmap, "y", numberAt(t, bounds, "y") + numberAt(t, front, "y"));
    // The bitmaps stand in for the clips.
    call(t, get(t, clip, "backholder"), "addChild", { bitmap });
    call(t, get(t, clip, "frontholder"), "addChild", { frontBitmap });
    // Hidden, not removed, so cleanupBitmaps can bring the dough back simply by making it visible.
    setFlag(t, back, "visible", false);
    setFlag(t, front, "visible", false);
}

// Works with no rasters present, so it can be called before making new ones or at teardown. It
// shows the dough clip again but not the rim, whose visibility is left to the callers.
void DoughBin_cleanupBitmaps(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    dropRaster(t, atomOf(bin.doughBitmap()), atomOf(bin.doughBMP()));
    dropRaster(t, atomOf(bin.doughBitmapFront()), atomOf(bin.doughBMPFront()));
    bin.setDoughBMP(nullptr);
    bin.setDoughBMPFront(nullptr);
    bin.setDoughBitmap(nullptr);
    bin.setDoughBitmapFront(nullptr);
    if (MovieClipObject* dough = bin.doughClip())
        setFlag(t, dough->toAtom(), "visible", true);
}

void DoughBin_setMeterFrame(ScriptObject* self, double p_frame, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    trace(
        t, { textAtom(t, "DOUGH "), typeOf(self), textAtom(t, ": Set Meter Frame to "), number(t, p_frame) });
    // Only stored here; the clip changes at the next updateMeterFrame, which runs while the bin is
    // ready for scooping.
    bin.setCurrentMeterFrame(p_frame);
    bin.setTimeAtFrame(0);
}

void DoughBin_updateMeterFrame(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    // Counts calls, not time. With a hold of 30, a frame set by setMeterFrame shows for 29 updates
    // and the thirtieth returns the meter to frame 1, which is the resting frame and does not
    // expire.
    bin.setTimeAtFrame(bin.timeAtFrame() + 1);
    if (bin.currentMeterFrame() != 1 && bin.timeAtFrame() >= bin.timeToHoldAtFrame())
        bin.setCurrentMeterFrame(1);
    const Atom meter = meterOf(self);
    // Sends the clip to a frame only when it is on another one, which spares a call on most
    // updates.
    if (!atomIsNullOrUndefined(meter) && numberAt(t, meter, "currentFrame") != bin.currentMeterFrame())
        call(t, meter, "gotoAndStop", { number(t, bin.currentMeterFrame()) });
}

// Takes a chosen bin back to rest without the flight out: its meter, rasters
// and rim go as at the end of a darid, and resetBin puts it back in its grid.
void DoughBin_deselectBin(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Bin bin(self);
    trace(t, { textAtom(t, "DESELECT "), typeOf(self) });
    // Both flags go before the pose is reset, so that animateBin leaves the bin alone from the
    // next frame on.
    bin.setIsSelected(false);
    bin.setIsReadyForScooping(false);
    bin.setSelectDelayTimer(0);
    call(t, me(self), gamelib::members::any::setupMeter, { kFalseAtom });
    if (MovieClipObject* front = bin.doughClipFront())
        setFlag(t, front->toAtom(), "visible", false);
    call(t, me(self), gamelib::members::DoughBin::cleanupBitmaps);
    call(t, me(self), gamelib::members::DoughBin::resetBin);
}

// The resting pose in the station's layer, whatever pose the bin was in;
// unlike revealBin it leaves the bin's flags alone.
void DoughBin_resetBin(ScriptObject* self, MethodEnv*)
{
    // Keeping the flags means that a bin still selected or leaving is moved on from this pose by
    // the next animateBin. deselectBin therefore clears its flags before coming here.
    showAtRest(self, "C: Re-add bin ");
}

// The station lets no bin be chosen while one is wiped (canClickDoughBin).
void DoughBin_startWiping(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    trace(t, { textAtom(t, "Start bin wiping") });
    Bin(self).setIsWiping(true);
}

} // namespace tvmplus
