// game/stations/SundaeToppingPour.cpp: one frame of the poured toppings:
// blobs made at the spout every drop-rate frames (with fillers where the
// stream swept), falling, sliding (whipped pieces) and coming to rest on the
// height maps; pieces are baked as they rest, a sauce once all of it rests.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/save/SaveCells.h"
#include "game/stations/StationParts.h"
#include "game/stations/SundaeToppingParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>
#include <numbers>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace sundaepour {

// Goes through the script's own Math.random, so the result is at least 0 and below 1; addBlob
// relies on that range when it picks a rotation and a frame.
double random(Toplevel* t)
{
    return numberOf(t, call(t, game::definition(t, "Math"), "random"));
}

// Asks the script-side method and accepts nothing but a strict true, so a result of any other kind
// counts as not touching. The point is in the same coordinates as a blob's x and y.
bool colliding(ScriptObject* self, double x, double y)
{
    Toplevel* t = self->toplevel();
    return call(t, sundae::me(self), gamelib::members::SundaeTopping::isColliding,
               { number(t, x), number(t, y) })
        == kTrueAtom;
}

// The y at which a piece at x should stop. The depth handed in is the blob's percentdeep, so two
// pieces at the same x may be given different stopping heights. As y grows downward, a piece has
// arrived once its y is equal or greater.
double targetHeight(ScriptObject* self, double x, double depth)
{
    Toplevel* t = self->toplevel();
    return numberOf(t,
        call(t, sundae::me(self), gamelib::members::SundaeTopping::getTargetHeightAtX,
            { number(t, x), number(t, depth) }));
}

bool isSauce(ScriptObject* self)
{
    return call(self->toplevel(), sundae::me(self), gamelib::members::SundaeTopping::toppingIsSauce,
               { kNullAtom })
        == kTrueAtom;
}

// Accepts a missing clip, because most sauce blobs carry none; the callers can move every blob
// alike without testing first.
void moveClip(Toplevel* t, Atom clip, double x, double y)
{
    if (atomIsNullOrUndefined(clip))
        return;
    setNumber(t, clip, "x", x);
    setNumber(t, clip, "y", y);
}

// A fresh matrix for each bake, so no rotation or offset is left over from the piece before.
Atom matrix(Toplevel* t)
{
    return construct(t, "vexa.geom.Matrix");
}

// A blob's piece clip, a new instance of the record's library piece.
Atom newPiece(Toplevel* t, Atom data)
{
    return construct(game::definition(t, stringOf(get(t, data, gamelib::members::ToppingItem::pieceName))));
}

// Marks the newest blob as the last of its stream. From then on addBlob puts no fillers after it
// and screenUpdate draws no line from it to the next blob. With no blobs there is nothing to mark.
void endLastBlob(ScriptObject* self)
{
    ArrayObject* coords = sundae::Topping(self).coords();
    if (const uint32_t n = sundae::length(coords))
        setFlag(self->toplevel(), coords->getUintProperty(n - 1), "end", true);
}

// Which speed rule a moving piece follows this frame: Fall may reach maxSpeed, Slide moves at most
// half of it and Margin at most two thirds.
enum class Mode { Fall, Slide, Margin };

} // namespace sundaepour

// Makes at most one blob itself, plus any fillers, which it makes by calling itself with a forced
// place and speed. screenUpdate passes -1 for all three numbers, meaning that the stream's own
// values are to be used. The order matters: fillers are pushed before the new blob, so coords
// stays in stream order, which the joining of sauce lines depends on.
void SundaeTopping_addBlob(
    ScriptObject* self, double p_forcedX, double p_forcedY, double p_forcedSpeed, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    const Atom bs = sundae::buildScreenOf(self);
    const Atom fo = atomOf(top.foodOrder());
    const Atom foClip = get(t, fo, gamelib::members::any::clip);
    const Atom data = sundae::dataOf(self);
    const double scaleX = numberAt(t, foClip, "scaleX");
    const double scaleY = numberAt(t, foClip, "scaleY");
    // The stream starts under the spout, in the order's coordinates.
    const double pouringX = numberOf(t, call(t, bs, gamelib::members::BuildScreen::getPouringX));
    // Takes off the order's position and the bitmap's scaled offset, then undoes the scale. With
    // the spout at 300, buildTargetX 100, bitmapX 20 and scaleX 0.5, this is (300 - 110) / 0.5 =
    // 380.
    double defX = sundae::nearest(
        (pouringX - (numberAt(t, fo, gamelib::members::FoodOrder::buildTargetX) + top.bitmapX() * scaleX))
        / scaleX);
    double defY = sundae::nearest(
        (top.startPouringY()
            - (numberAt(t, bs, gamelib::members::BuildScreen::orderTargetY) + top.bitmapY() * scaleY))
        * scaleY);
    const Atom bmp = atomOf(top.bakedBMP());
    const double bmpWidth = numberAt(t, bmp, "width");
    const double bmpHeight = numberAt(t, bmp, "height");
    // The clamp comes before the sway, so a sauce's x can still pass the edge by up to
    // squirtWaveRange; screenUpdate pushes such a blob back inside.
    if (defX < 0)
        defX = 0;
    else if (defX > bmpWidth)
        defX = bmpWidth;
    // A negative y is kept, since the spout may be above the bitmap and the blob then falls into
    // it.
    if (defY >= 0 && defY > bmpHeight)
        defY = bmpHeight;
    // A sauce's stream sways as it is squirted.
    const bool sauce = sundaepour::isSauce(self);
    if (sauce)
        defX += std::sin(top.squirtWaveAngle()) * top.squirtWaveRange();
    // A forced place and speed stand in for the stream's own.
    const bool forced = p_forcedX != -1;
    // Each argument has its own -1 test, so a forced speed of 0 is honoured. Filler places are
    // above 0, so they can't be mistaken for the marker.
    const double x = p_forcedX > -1 ? p_forcedX : defX;
    const double y = p_forcedY > -1 ? p_forcedY : defY;
    const double speed = p_forcedSpeed > -1 ? p_forcedSpeed : 0;
    // The falling layer follows the stream; then the stream is tested against what lies below.
    if (!forced)
        call(t, sundae::me(self), gamelib::members::SundaeTopping::adjustFallingLayer);
    const bool hit = sundaepour::colliding(self, x, y);
    // Fillers join a swept stream to its last blob.
    ArrayObject* coords = top.coords();
    // The test on forced stops the recursion: a filler arrives here with its place given and so
    // adds no fillers of its own.
    if (!hit && sundae::length(coords) && !forced
        && call(t, sundae::me(self), gamelib::members::SundaeTopping::toppingCanInbetween, { kNullAtom })
            == kTrueAtom) {
        // Read once before the loop, because each filler pushed below becomes the new last blob
        // while the spacing must still be measured from this one.
        const Atom last = coords->getUintProperty(sundae::length(coords) - 1);
        if (!sundae::blobIs(t, last, "end")) {
            const double lastX = sundae::blobNumber(t, last, "x");
            const double lastY = sundae::blobNumber(t, last, "y");
            const double lastSpeed = sundae::blobNumber(t, last, "speed");
            const double dx = x - lastX;
            const double dy = y - lastY;
            // The number of equal steps between the two blobs, about 10 units each for a sauce and
            // 15 for other toppings. With dx 30 and dy 40 the distance is 50: a sauce gets n = 5
            // and four fillers, 6 across and 8 down from each other, while other toppings get n =
            // 3 and two fillers. An n of 0 or 1 adds none.
            const double n = std::floor(std::floor(std::sqrt(dx * dx + dy * dy)) / (sauce ? 10 : 15));
            for (double k = 1; n > 1 && k < n; ++k) {
                const double fx = lastX + dx / n * k;
                const double fy = lastY + dy / n * k;
                // Skips just this filler and does not end the loop, since a later one may lie
                // inside the bitmap again.
                if (!(0 < fx && fx < top.bitmapWidth() && 0 < fy && fy < top.bitmapHeight()))
                    continue;
                if (!sauce)
                    trace(t, { textAtom(t, "FILLER BLOB "), number(t, k) });
                // Speed shrinks evenly towards the spout, where the new blob starts at 0. With
                // lastSpeed 8 and n = 5 the fillers get 6.4, 4.8, 3.2 and 1.6, so the stream keeps
                // its spread as it falls.
                call(t, sundae::me(self), gamelib::members::SundaeTopping::addBlob,
                    { number(t, fx), number(t, fy), number(t, lastSpeed - lastSpeed / n * k) });
            }
        }
    }
    // Read anew at each use, because fillers made above have already lowered the count and the new
    // blob lowers it again.
    const auto remaining = [&] { return numberAt(t, bs, gamelib::members::BuildScreen::toppingRemaining); };
    // The order of the tests decides the side effects: with nothing left, neither the stream's end
    // is marked nor the sound stopped, and reaching the bottom is handled before a hit on the
    // food.
    const bool make = [&] {
        // Whether the pour makes a new piece this frame.
        if (remaining() <= 0)
            return false;
        // The stream has reached the bottom.
        if (y >= top.toppingSurface()) {
            sundaepour::endLastBlob(self);
            return false;
        }
        // The spout is inside the food.
        if (hit) {
            // Silence lasts until a blob is made again, as the sound is restarted below when it
            // isn't playing.
            call(t, bs, gamelib::members::BuildScreen::stopPouringSound);
            return false;
        }
        return true;
    }();
    // The new piece, as deep as the topping left allows.
    if (make) {
        const bool whippedCream = isTrue(t, data, gamelib::members::ToppingItem::isWhippedCream);
        // A sauce that isn't whipped cream gets no clip; screenUpdate shows it as a line drawn
        // through its blobs instead.
        const Atom clip = isTrue(t, data, gamelib::members::ToppingItem::isSauce) && !whippedCream
            ? kNullAtom
            : sundaepour::newPiece(t, data);
        // The share of the topping left before this blob is taken off. With 30 left of 120 it is
        // 0.25; for whipped cream that becomes 0.625, so its depth runs from 0.5 to 1 and never
        // gets thin.
        double deep = remaining() / numberAt(t, bs, gamelib::members::BuildScreen::toppingCapacity);
        if (whippedCream)
            deep = deep * 0.5 + 0.5;
        double origX = x;
        bool whip = false;
        if (!atomIsNullOrUndefined(clip)) {
            const double rotationMin = numberAt(t, data, gamelib::members::ToppingItem::rotationMin);
            const double rotationMax = numberAt(t, data, gamelib::members::ToppingItem::rotationMax);
            setNumber(t, clip, "rotation", rotationMin + (rotationMax - rotationMin) * sundaepour::random(t));
            // A random frame of the piece, never before its first.
            const double frames = numberAt(t, clip, "totalFrames");
            // With four frames, a random 0.3 gives ceil(1.2) = 2. A random 0 would give frame 0,
            // which is why the result is raised to at least 1.
            call(t, clip, "gotoAndStop",
                { number(t, std::max(1.0, std::ceil(sundaepour::random(t) * frames))) });
            if (whippedCream) {
                // For a whipped piece -1 means it hasn't been pushed sideways yet; screenUpdate
                // writes the real value at the first push.
                origX = -1;
                whip = true;
            }
        }
        // x is where the blob is now, while defaultX, set below, is its place before the order's
        // movement is added. screenUpdate works out x from defaultX on each frame until the blob
        // is done.
        const Atom blob = construct(t, "Object");
        setNumber(t, blob, "x", x);
        setNumber(t, blob, "y", y);
        setNumber(t, blob, "origX", origX);
        setNumber(t, blob, "speed", speed);
        set(t, blob, gamelib::members::any::clip, clip);
        setNumber(t, blob, "percentdeep", deep);
        setFlag(t, blob, "whip", whip);
        sundae::push(t, coords->toAtom(), blob);
        setNumber(t, blob, "defaultX", x);
        if (!atomIsNullOrUndefined(clip)
            && !isText(get(t, data, gamelib::members::ToppingItem::pieceName), "topping_sauce_chunk")
            && !(sauce && std::fmod(top.sauceBlobTimer(), 2) == 1))
            call(t, atomOf(top.fallingBlobs()), "addChild", { clip });
        // Every blob costs one unit, fillers included, so a fast sweep empties the bin sooner. The
        // depth above was worked out before this.
        setNumber(t, bs, gamelib::members::BuildScreen::toppingRemaining, remaining() - 1);
        if (call(t, bs, gamelib::members::BuildScreen::isPlayingPouringSound) != kTrueAtom) {
            const Atom type = get(t, data, "type");
            // The whipped test comes first, so a whipped topping whose record also says sauce gets
            // the whipped sound.
            call(t, bs, gamelib::members::BuildScreen::playPouringSound,
                { textAtom(t,
                    sundae::foodTest(t, gamelib::members::FoodData::isWhippedTopping, type)
                        ? "whippedcream.wav"
                        : isTrue(t, data, gamelib::members::ToppingItem::isSauce) ? "squeeze_bottle.wav"
                                                                                  : "pour_solid.wav") });
        }
        top.setSauceBlobTimer(top.sauceBlobTimer() + 1);
    }
    // The bin is empty.
    if (!forced && remaining() <= 0) {
        // A filler may use up the last unit, but as a forced call it skips this step; the outer
        // call then finds nothing left and stops the pour once.
        setNumber(t, bs, gamelib::members::BuildScreen::toppingRemaining, 0);
        call(t, sundae::me(self), gamelib::members::any::stopPouring, { kTrueAtom });
    }
}

// Runs one frame in a fixed order: drop a new blob if due, move or land each blob, draw the sauce
// line, then bake a sauce whose blobs all rest. A blob made this frame is already moved in the
// same frame.
void SundaeTopping_screenUpdate(ScriptObject* self, Atom, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    const Atom bs = sundae::buildScreenOf(self);
    const Atom fo = atomOf(top.foodOrder());
    const Atom foClip = get(t, fo, gamelib::members::any::clip);
    const Atom module = atomOf(top.gameObj());
    const Atom data = sundae::dataOf(self);
    // The pour starts from its first colour.
    top.setWhichColor(0);
    top.setLastCurveDir(-1);
    // How far the order has moved under the pour.
    const double shiftX
        = (numberAt(t, fo, gamelib::members::FoodOrder::buildTargetX) - numberAt(t, foClip, "x"))
        / numberAt(t, foClip, "scaleX");
    // While pouring, the stream sways and drops at its rate.
    const bool sauce = sundaepour::isSauce(self);
    // The wave advances on every pouring frame, not just when a blob drops, and before addBlob
    // reads it. At a rate of 3, blobs in a row are three wave steps apart.
    if (top.isPouring()) {
        if (sauce)
            top.setSquirtWaveAngle(top.squirtWaveAngle() + top.squirtWaveSpeed());
        double rate = numberAt(t, data, gamelib::members::ToppingItem::dropRate);
        if (isTrue(t, module, gamelib::members::GameModule::training)
            && isText(atomOf(top.currentTopping()), "sprinkles"))
            rate = 2;
        // With a rate of 3, blobs drop when rateTimer is 0, 3, 6 and so on. A rate of 0 makes fmod
        // return NaN, which equals nothing, so no blob would drop.
        if (std::fmod(top.rateTimer(), rate) == 0
            && numberAt(t, bs, gamelib::members::BuildScreen::toppingRemaining) > 0)
            call(t, sundae::me(self), gamelib::members::SundaeTopping::addBlob,
                { number(t, -1), number(t, -1), number(t, -1) });
        top.setRateTimer(top.rateTimer() + 1);
    }
    // The topping's speed and collision padding.
    const bool isWhip
        = call(t, sundae::me(self), gamelib::members::SundaeTopping::toppingIsWhipped) == kTrueAtom;
    const double maxSpeed = numberAt(t, data, gamelib::members::ToppingItem::maxSpeed);
    const double padX = numberAt(t, data, gamelib::members::ToppingItem::collisionPaddingX);
    const double padY = numberAt(t, data, gamelib::members::ToppingItem::collisionPaddingY);
    const bool flat = sauce
        && call(t, sundae::me(self), gamelib::members::SundaeTopping::toppingIsFlatSauce) == kTrueAtom;
    // The falling pieces are drawn afresh.
    const Atom falling = atomOf(top.fallingBlobs());
    const Atom draw = atomOf(top.fallingBlobsDraw());
    const Atom draw2 = atomOf(top.fallingBlobsDraw2());
    // This wipes drawn lines but not the piece clips, which are children of the falling layer and
    // stay on it.
    for (const Atom each : { falling, draw, draw2 })
        call(t, get(t, each, "graphics"), "clear");
    const Atom commands = atomOf(top.drawCommands());
    const Atom coordsOfLine = atomOf(top.drawCoords());
    const Atom sheenCommands = atomOf(top.sheenCommands());
    const Atom sheenCoords = atomOf(top.sheenCoords());
    // A length of 0 empties each list in place, so the same list objects are filled again for this
    // frame's path.
    for (const Atom path : { commands, coordsOfLine, sheenCommands, sheenCoords })
        set(t, path, "length", number(t, 0));
    // Each piece falls until it lands.
    ArrayObject* coords = top.coords();
    // Counts sauce blobs that were already done when their turn came. One that lands in this frame
    // is first counted in the next, so the final bake comes at least a frame after the last
    // landing.
    double landed = 0;
    for (uint32_t i = 0; i < sundae::length(coords);) {
        const Atom b = coords->getUintProperty(i);
        // The index the current blob ends up with. It is signed because removing blob 0 makes it
        // -1, and the loop's last line turns that back into 0.
        int64_t idx = i;
        const Atom clip = get(t, b, gamelib::members::any::clip);
        const bool hasClip = !atomIsNullOrUndefined(clip);
        bool moved = false;
        // A piece not yet landed moves with the order.
        if (!sundae::blobIs(t, b, "done"))
            setNumber(t, b, "x", sundae::nearest(sundae::blobNumber(t, b, "defaultX") + shiftX));
        // Read after the shift has been applied. With defaultX 120, buildTargetX 400, the order's
        // clip at 380 and scaleX 0.5, shiftX is 40 and x becomes 160. A done blob keeps its x.
        double bx = sundae::blobNumber(t, b, "x");
        double by = sundae::blobNumber(t, b, "y");
        // What the piece touches below, and where it should stop.
        const double cy = by + padY;
        // Three probes at the piece's padded lower edge: left, right and centre. Together they
        // tell a whipped piece whether it is held up evenly or which way it can slide.
        const bool cL = sundaepour::colliding(self, bx - padX, cy);
        const bool cR = sundaepour::colliding(self, bx + padX, cy);
        const bool cC = sundaepour::colliding(self, bx, cy);
        const double tgt = sundaepour::targetHeight(self, bx, sundae::blobNumber(t, b, "percentdeep"));
        const double halfW = hasClip ? numberAt(t, clip, "width") / 2 : 0;
        // A piece off the edge is nudged back.
        if (bx < halfW) {
            bx = halfW;
            // Only x is corrected. defaultX keeps the old place, so the next frame may work out
            // the same position past the edge and nudge it again.
            setNumber(t, b, "x", bx);
            trace(t, { textAtom(t, "OFF LEFT, NUDGE RIGHT") });
        } else if (bx > top.bitmapWidth() - halfW) {
            bx = top.bitmapWidth() - halfW;
            setNumber(t, b, "x", bx);
            trace(t, { textAtom(t, "OFF RIGHT, NUDGE LEFT") });
        }
        // Enough for other toppings to land, but a whipped piece must also touch at all three
        // probes; otherwise it keeps sliding. At exactly toppingSurface any piece lands, and the
        // cap on y further down makes that equality possible.
        const bool reached = by >= tgt || by >= top.toppingSurface();
        // Must come before the landing test, which a done blob may still meet; it would then be
        // passed to saveNodeDistribution again on every frame.
        if (sauce && sundae::blobIs(t, b, "done")) {
            // A landed sauce piece counts as resting.
            landed += 1;
        } else if (by == top.toppingSurface() || (isWhip && cL && cR && cC && reached)
            || (!isWhip && reached)) {
            // A piece that lands stays on its layer.
            sundaepour::moveClip(t, clip, bx, by);
            // Asked for at landing, as this call may add a layer to the list.
            const uint32_t layer = sundae::layerOfCurrent(self);
            // The flag makes the message appear for the first such piece only; later ones skip it.
            if (!top.anyParticlesOnCookie() && by >= top.cookieStartingY()) {
                top.setAnyParticlesOnCookie(true);
                game::logError(
                    t, game::text(t, "----THIS PARTICLE LANDED ON COOKIE!  CAN NO LONGER GET 100%!"));
            }
            if (!sauce) {
                if (hasClip) {
                    // A bitmap draw ignores the clip's own position and rotation, so the matrix
                    // has to carry them. Rotation goes in as radians, 90 degrees being about
                    // 1.571. Scaling comes last so that it also scales the position: bx 100 at a
                    // drawScale of 2 lands at 200.
                    const Atom m = sundaepour::matrix(t);
                    call(t, m, "rotate",
                        { number(t, numberAt(t, clip, "rotation") * std::numbers::pi / 180) });
                    call(t, m, "translate", { number(t, bx), number(t, by) });
                    call(t, m, "scale", { number(t, top.drawScale()), number(t, top.drawScale()) });
                    call(t, atomOf(top.bakedBMP()), "draw",
                        { clip, m, kNullAtom, kNullAtom, kNullAtom, kFalseAtom });
                    // addBlob keeps some pieces off the falling layer, hence the check before
                    // removal.
                    if (isChildOf(t, clip, falling))
                        call(t, falling, "removeChild", { clip });
                }
                call(t, sundae::me(self), gamelib::members::SundaeTopping::saveNodeDistribution,
                    { number(t, layer), number(t, bx), get(t, b, "origX"), kFalseAtom, get(t, b, "whip") });
                // Whipped pieces raise the height map so that later ones can rest on them. The
                // clip's x and y are right here only because moveClip was called at the start of
                // the landing.
                if (hasClip
                    && sundae::foodTest(
                        t, gamelib::members::FoodData::isWhippedTopping, atomOf(top.currentTopping())))
                    call(t, sundae::me(self), gamelib::members::SundaeTopping::addToHeightMap,
                        { get(t, clip, "x"), get(t, clip, "y"),
                            get(t, data, gamelib::members::ToppingItem::heightMapRadiusX),
                            get(t, data, gamelib::members::ToppingItem::heightMapRadiusY),
                            get(t, clip, "rotation"), kFalseAtom });
                set(t, b, gamelib::members::any::clip, kNullAtom);
                call(t, sundae::me(self), gamelib::members::SundaeTopping::redrawMainBitmap);
                call(t, coords->toAtom(), "splice", { number(t, double(i)), number(t, 1) });
                // The next blob has moved into this slot, so stepping back makes the loop visit
                // the same index again. Without it, the blob after each landed one would miss a
                // frame.
                idx = int64_t(i) - 1;
            } else {
                // Unlike a solid piece, a sauce blob stays in coords after landing, because the
                // line through its neighbours is redrawn each frame until the whole sauce is
                // baked.
                setFlag(t, b, "done", true);
                call(t, sundae::me(self), gamelib::members::SundaeTopping::saveNodeDistribution,
                    { number(t, layer), number(t, bx), get(t, b, "origX"), kTrueAtom, get(t, b, "whip") });
                if (isWhip)
                    trace(t, { textAtom(t, "!!!") });
            }
        } else {
            // A moving piece slides off what it touches.
            moved = true;
        }
        if (moved) {
            // Only whipped pieces can be touching in this sense, so other toppings always take the
            // straight fall below.
            const bool touching = isWhip && (cL || cC || cR);
            const double left = top.shellBoundsLeft();
            const double right = top.shellBoundsRight();
            const double margin = top.shellBoundsMargin();
            // Two strips just inside the shell's sides, ends excluded. With left 40, right 360 and
            // margin 30 they cover x between 40 and 70 and between 330 and 360.
            const bool inMargin
                = touching && ((bx > left && bx < left + margin) || (bx > right - margin && bx < right));
            const double nudge = numberAt(t, data, gamelib::members::ToppingItem::nudgeAmount);
            const double rotationMin = numberAt(t, data, gamelib::members::ToppingItem::rotationMin);
            const double rotationMax = numberAt(t, data, gamelib::members::ToppingItem::rotationMax);
            // Adds a signed angle and limits it only in the direction of the turn. From -18 with a
            // step of -5 and a minimum of -20, the result is -20.
            const auto turn = [&](double by_) {
                if (!hasClip)
                    return;
                const double r = numberAt(t, clip, "rotation") + by_;
                setNumber(t, clip, "rotation", by_ < 0 ? std::max(r, rotationMin) : std::min(r, rotationMax));
            };
            sundaepour::Mode mode = sundaepour::Mode::Fall;
            bool sideways = true;
            if (inMargin) {
                sundaepour::moveClip(t, clip, bx, by);
                if (cC) {
                    // Near the shell's side the push is a quarter of the usual one, rounded: a
                    // nudge of 6 gives 1.5 and so 2. The piece moves towards its open side, and
                    // one touched at the centre alone goes left.
                    if (!cL) {
                        bx -= sundae::nearest(nudge / 4);
                        turn(-top.nudgeRotation());
                    } else if (!cR) {
                        bx += sundae::nearest(nudge / 4);
                        turn(top.nudgeRotation());
                    }
                }
                mode = sundaepour::Mode::Margin;
            } else if (isWhip && !cL && (cC || cR)) {
                // The left side is open, so the piece goes left. This is tested before the right,
                // so a piece touched only at its centre also goes left. Contact at the centre
                // slows it to a slide; contact at one edge alone lets it fall at full speed.
                bx -= nudge;
                turn(-top.nudgeRotation());
                sundaepour::moveClip(t, clip, bx, by);
                mode = cC ? sundaepour::Mode::Slide : sundaepour::Mode::Fall;
            } else if (isWhip && !cR && (cC || cL)) {
                bx += nudge;
                turn(top.nudgeRotation());
                sundaepour::moveClip(t, clip, bx, by);
                mode = cC ? sundaepour::Mode::Slide : sundaepour::Mode::Fall;
            } else {
                sundaepour::moveClip(t, clip, bx, by);
                sideways = false;
            }
            if (sideways) {
                bx = std::min(std::max(bx, halfW), top.bitmapWidth() - halfW);
                if (hasClip)
                    setNumber(t, clip, "x", bx);
                setNumber(t, b, "x", bx);
                // Takes the shift off again so that the push lasts. With bx 150 and shiftX 40,
                // defaultX becomes 110, and the next frame gets 110 + 40 = 150. Without this the
                // piece would jump back.
                setNumber(t, b, "defaultX", bx - shiftX);
                if (isWhip && sundae::blobNumber(t, b, "origX") == -1)
                    setNumber(t, b, "origX", bx);
            }
            if (by < top.toppingSurface()) {
                double speed = sundae::blobNumber(t, b, "speed");
                double dy = 0;
                const double gravity = top.gravity();
                if (mode == sundaepour::Mode::Slide) {
                    // Only the step is capped, not the stored speed. With maxSpeed 12 and speed 10
                    // the piece moves 6 but keeps its 10, and falls on from there once it is free.
                    if (speed < maxSpeed / 2)
                        speed += gravity;
                    dy = std::min(speed, maxSpeed / 2);
                } else if (mode == sundaepour::Mode::Margin) {
                    // Speed grows only while below gravity, so a piece that starts slowly creeps:
                    // with gravity 2 it goes from 0 to 2 and stays there.
                    if (speed < gravity)
                        speed += gravity;
                    dy = std::min(speed, maxSpeed / 3 * 2);
                } else {
                    if (speed < maxSpeed)
                        speed = std::min(speed + gravity, maxSpeed);
                    dy = speed;
                }
                setNumber(t, b, "speed", speed);
                by = std::min(by + dy, top.toppingSurface());
                // Other toppings stop exactly at their target and are found landed on the next
                // frame, as reached was worked out before this move. A whipped piece may sink past
                // its target while it lacks full contact.
                if (!isWhip && by > tgt)
                    by = tgt;
                setNumber(t, b, "y", by);
            }
        }
        // A sauce's pieces are joined into a line.
        if (sauce && idx > 0) {
            // Both ends already have this frame's positions, since the earlier blob had its turn
            // first. Blob 0 has no neighbour before it and draws nothing.
            const Atom current = coords->getUintProperty(uint32_t(idx));
            const Atom prev = coords->getUintProperty(uint32_t(idx - 1));
            if (!sundae::blobIs(t, prev, "end")) {
                if (flat)
                    call(t, sundae::me(self), gamelib::members::SundaeTopping::prepareSauceLine,
                        { get(t, prev, "x"), get(t, prev, "y"), get(t, current, "x"), get(t, current, "y"),
                            get(t, current, "done"), get(t, prev, "done"), commands, coordsOfLine,
                            sheenCommands, sheenCoords, current, prev });
                else
                    call(t, sundae::me(self), gamelib::members::SundaeTopping::drawSauceLine,
                        { atomOf(top.currentTopping()), get(t, prev, "x"), get(t, prev, "y"),
                            get(t, current, "x"), get(t, current, "y"), get(t, current, "done"),
                            get(t, prev, "done"), falling, draw, draw2, current, prev });
            } else if (flat) {
                // A new stream starts its own line at its first blob.
                const Atom moveTo = intToAtom(1);
                // Each command goes with one x and y pair, so both command lists and both
                // coordinate lists must grow together.
                sundae::push(t, commands, moveTo);
                sundae::push(t, sheenCommands, moveTo);
                for (const Atom path : { coordsOfLine, sheenCoords }) {
                    sundae::push(t, path, get(t, current, "x"));
                    sundae::push(t, path, get(t, current, "y"));
                }
            }
        }
        i = uint32_t(idx + 1);
    }
    // A flat sauce is drawn as one thick line.
    if (flat && game::lengthOf(t, commands) > 0) {
        // One thickness serves the whole path, since a flat sauce is stroked in a single go rather
        // than piece by piece.
        const double th = numberOf(t,
            game::elementAt(t,
                call(t, sundae::me(self), gamelib::members::SundaeTopping::getSauceThicknessArray,
                    { atomOf(top.currentTopping()), kTrueAtom }),
                5));
        const auto strokePath
            = [&](Atom clip, double thickness, Atom colour, Atom pathCommands, Atom pathCoords) {
                  const Atom g = get(t, clip, "graphics");
                  call(t, g, "lineStyle",
                      { number(t, thickness), colour, number(t, 1), kFalseAtom, textAtom(t, "normal"),
                          kNullAtom, kNullAtom, number(t, 3) });
                  call(t, g, "drawPath", { pathCommands, pathCoords, textAtom(t, "evenOdd") });
              };
        // The same path is stroked in the glow colour two units wider than the main line, so with
        // th 12 it is 14 wide, one unit more on each side.
        strokePath(falling, th + 2, get(t, data, gamelib::members::ToppingItem::sauceGlowColor), commands,
            coordsOfLine);
        strokePath(draw, th, game::elementAt(t, get(t, data, gamelib::members::ToppingItem::sauceColors), 0),
            commands, coordsOfLine);
        if (game::lengthOf(t, sheenCommands) > 0)
            strokePath(draw2, 1,
                game::elementAt(t, get(t, data, gamelib::members::ToppingItem::sauceHighlightColors), 0),
                sheenCommands, sheenCoords);
    }
    // The layer ends once every piece rests.
    const bool allRested = sauce && landed > 0 && landed == sundae::length(coords);
    // landed must be above 0, or an empty list would pass as fully rested. Solid pieces were baked
    // and removed one at a time, so for them an empty list means that none is still falling; an
    // unfinished sauce just waits for another frame.
    if (!allRested) {
        if (!sauce && sundae::length(coords) == 0 && isTrue(t, bs, gamelib::members::any::isPouring))
            call(t, sundae::me(self), gamelib::members::SundaeTopping::finishLayer);
        return;
    }
    const uint32_t layer = sundae::layerOfCurrent(self);
    ArrayObject* tallies = top.layerNodeTallies();
    // The sauce's own tally and bins are added to the layer only now, when the whole sauce rests.
    // The addition keeps what the layer already holds: 40 with 25 more becomes 65.
    sundae::setCell(t, tallies, layer, sundae::cell(tallies, layer) + top.sauceNodeTally());
    ArrayObject* bins = game::listOf(top.layerNodeDistributions()->getUintProperty(layer));
    ArrayObject* sauceBins = top.sauceNodeDistributions();
    for (uint32_t k = 0; k < sundae::length(sauceBins); ++k)
        sundae::setCell(t, bins, k, sundae::cell(bins, k) + sundae::cell(sauceBins, k));
    // Cleared only after being added to the layer, so the next sauce starts from zero and nothing
    // is counted twice.
    top.setSauceNodeTally(0);
    top.setSauceNodeDistributions(sundae::emptyBins(t, top.distributionAreas()));
    // Kept so that the filters can be put back after the bake, which is drawn without them.
    const Atom filters = get(t, falling, "filters");
    set(t, falling, "filters", construct(t, "Array"));
    const Atom m = sundaepour::matrix(t);
    // No translation is needed here, because the line was drawn with the blobs' own coordinates;
    // only the scale has to match bakedBMP.
    call(t, m, "scale", { number(t, top.drawScale()), number(t, top.drawScale()) });
    call(t, atomOf(top.bakedBMP()), "draw", { falling, m, kNullAtom, kNullAtom, kNullAtom, kTrueAtom });
    set(t, falling, "filters", filters);
    // The line is now part of the bitmap, so leaving the drawn copies would show it twice.
    for (const Atom each : { falling, draw, draw2 })
        call(t, get(t, each, "graphics"), "clear");
    call(t, sundae::me(self), gamelib::members::SundaeTopping::redrawMainBitmap);
    // Runs from the end so that each splice leaves the indices still to be visited unchanged. The
    // test before the decrement keeps the unsigned counter from being used below 0: three blobs
    // give 2, 1, 0.
    for (uint32_t k = sundae::length(coords); k-- > 0;) {
        const Atom b = coords->getUintProperty(k);
        removeFromParent(t, get(t, b, gamelib::members::any::clip));
        set(t, b, gamelib::members::any::clip, kNullAtom);
        call(t, coords->toAtom(), "splice", { number(t, double(k)), number(t, 1) });
    }
    // Comes last, when the tallies are complete, the sauce is in the bitmap and coords is empty.
    call(t, sundae::me(self), gamelib::members::SundaeTopping::finishLayer);
}

} // namespace tvmplus
