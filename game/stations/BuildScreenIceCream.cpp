// game/stations/BuildScreenIceCream.cpp: the build station's ice-cream
// row: six small bins showing a window onto the month's unlocked flavours
// (drawn once into bitmaps), dragged and flung as a carousel whose bins
// re-enter on the far side showing the flavour six places on; a tap picks
// the nearest bin, which flies up while the large bin of its flavour comes
// down for the darid, and leaves again once the darid is taken.
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/save/SaveCells.h"
#include "game/stations/BuildScreenParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace icecreamrow {

bool multiTouch(ScriptObject* self)
{
    return isTrue(self->toplevel(), buildModule(self), gamelib::members::GameModule::isMultiTouch);
}

Atom row(ScriptObject* self)
{
    return buildChild(self, "icecreamholder");
}

// Press and release must use the same input kind. The listener on the module is added with this
// type in clickIceCreamBins and removed with it in releaseIceCreamBins, so a mismatch would leave
// the release handler attached.
const char* releaseType(ScriptObject* self)
{
    return multiTouch(self) ? "touchEnd" : "mouseUp";
}

double flavourCount(ScriptObject* self)
{
    return sizeOf(self->toplevel(), Build(self).iceCreamTypes());
}

// The stored index can lie outside the flavour list: -1 after build for a bin with no flavour, or
// a higher value once wrap has moved such a bin. Callers check the range before using it as a
// position.
double indexOfBin(ScriptObject* self, uint32_t bin)
{
    Toplevel* t = self->toplevel();
    return numberOf(t, itemAt(t, Build(self).iceCreamBinIndexes(), bin));
}

// The bin shows picture k, or the empty frame when there is none.
void showInBin(ScriptObject* self, uint32_t bin, double k)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom clip = itemAt(t, b.iceCreamBins(), bin);
    const Atom inside = itemAt(t, b.iceCreamBinsInside(), bin);
    // The index is stored even when no picture exists for it, because wrap works out the bin's
    // next flavour from this value.
    game::setElement(t, atomOf(b.iceCreamBinIndexes()), bin, number(t, k));
    if (k >= 0 && k < sizeOf(t, b.iceCreamOptionsBMP())) {
        set(t, inside, "bitmapData", itemAt(t, b.iceCreamOptionsBMP(), uint32_t(k)));
        // Set after bitmapData, so that smoothing applies to the picture just assigned.
        setFlag(t, inside, "smoothing", true);
        call(t, clip, "gotoAndStop", { number(t, 1) });
        const bool vanilla = game::stations::sameText(stringOf(itemAt(t, b.iceCreamTypes(), uint32_t(k))),
            stringOf(get(t, game::definition(t, "verodIred.data.FoodData"),
                gamelib::members::FoodData::ICECREAM_VANILLA)));
        // There is a single highlight clip, and addChild moves a clip that already has a parent.
        // The highlight therefore jumps to whichever bin has just been given vanilla.
        if (vanilla && b.iceCreamTrainingHilite())
            call(t, clip, "addChild", { atomOf(b.iceCreamTrainingHilite()) });
    } else {
        set(t, inside, "bitmapData", kNullAtom);
        call(t, clip, "gotoAndStop", { number(t, 2) });
    }
}

// A flavour's picture for the small bins, drawn once at the draw upscale.
Atom flavourPicture(Toplevel* t, Atom flavour)
{
    const double du = numberAt(
        t, game::definition(t, "verodIred.data.GameData"), gamelib::members::GameData::DRAW_UPSCALE);
    // The art is never put on stage; it serves as the source for one draw. The upscale multiplied
    // in here is undone by the 1 / du scale of the Bitmap in build. With an upscale of 2, the art
    // is drawn at 0.87 wide and shown at half size, which gives 0.435.
    const Atom art = libraryClip(t, game::join(t, { flavour, textAtom(t, "_inside") })->toAtom());
    setNumber(t, art, "scaleX", du * 0.435);
    setNumber(t, art, "scaleY", du * 0.35);
    // Width and height are read after scaling and rounded up, so a fraction of a pixel at the edge
    // isn't cut off. The bitmap is transparent with an empty fill. It stays in iceCreamOptionsBMP
    // until tearDown disposes it.
    const Atom data = construct(t, "vexa.display.BitmapData",
        { number(t, std::ceil(numberAt(t, art, "width"))), number(t, std::ceil(numberAt(t, art, "height"))),
            kTrueAtom, number(t, 0) });
    // The clip's own matrix is passed because drawing ignores the source's transform; without it
    // the art would be drawn unscaled into a bitmap measured for the scaled size.
    call(t, data, "drawWithQuality",
        { art, get(t, get(t, art, "transform"), "matrix"), kNullAtom, kNullAtom, kNullAtom, kTrueAtom,
            textAtom(t, "high") });
    return data;
}

// Fills two groups of parallel lists. Bins, insides and indexes share the bin number as position,
// while pictures and type names share the flavour index. Entries must be pushed in step, since the
// other functions look up one list by a position found in another. A month of -1 means the user's
// own month.
void build(ScriptObject* self, double month)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    // The flavour row's lists start empty.
    b.setIceCreamBins(game::objectOf(game::newVectorOf(t, "vexa.display.MovieClip")));
    b.setIceCreamBinsInside(game::objectOf(game::newVectorOf(t, "vexa.display.Bitmap")));
    b.setIceCreamOptionsBMP(game::objectOf(game::newVectorOf(t, "vexa.display.BitmapData")));
    b.setIceCreamBinIndexes(game::objectOf(game::newVectorOf(t, "int")));
    b.setIceCreamTypes(game::objectOf(game::newVectorOf(t, "String")));
    b.setIceCreamSorters(game::objectOf(game::newVectorOf(t, "Object")));
    // The bins, in a row.
    const double du = numberAt(
        t, game::definition(t, "verodIred.data.GameData"), gamelib::members::GameData::DRAW_UPSCALE);
    const Atom holder = row(self);
    for (uint32_t i = 0; i < uint32_t(b.numIceCreamBins()); ++i) {
        const Atom bin = construct(t, "icecream_bin_small");
        setNumber(t, bin, "x", i * b.iceCreamScrollingSpacing());
        setNumber(t, bin, "y", b.iceCreamScrollingY());
        call(t, bin, "gotoAndStop", { number(t, 1) });
        // The press listener sits on the holder and the holder is what gets dragged, so the bins
        // don't act as mouse targets themselves.
        setFlag(t, bin, "mouseEnabled", false);
        call(t, holder, "addChild", { bin });
        // Created without a picture; showInBin supplies one below, once the flavours are known.
        const Atom inside
            = construct(t, "vexa.display.Bitmap", { kNullAtom, textAtom(t, "auto"), kTrueAtom });
        scaleBoth(t, inside, 1 / du);
        setNumber(t, inside, "x", 7);
        setNumber(t, inside, "y", 8);
        call(t, bin, "addChild", { inside });
        call(t, atomOf(b.iceCreamBins()), "push", { bin });
        call(t, atomOf(b.iceCreamBinsInside()), "push", { inside });
        // A placeholder that keeps this list as long as the bin list, so showInBin can later write
        // to the slot by bin number.
        call(t, atomOf(b.iceCreamBinIndexes()), "push", { number(t, -1) });
    }
    // The month whose flavours fill the bins.
    const Atom user = buildModuleField(self, gamelib::members::GameModule::userData);
    Atom monthAtom = call(t, user, gamelib::members::UserData::getMonth, { number(t, -1) });
    Atom newYear = call(t, user, gamelib::members::UserData::isNewYear, { number(t, -1) });
    // An explicit month replaces the user's month, but the new-year flag still comes from the
    // user, except that the starter month forces it to true.
    if (month != -1) {
        monthAtom = number(t, month);
        if (month
            == numberAt(
                t, game::definition(t, "verodIred.data.GameData"), gamelib::members::GameData::STARTER_MONTH))
            newYear = kTrueAtom;
    }
    // The unlocked flavours, in catalogue order.
    const Atom flavours = call(t, game::definition(t, "verodIred.data.FoodData"),
        gamelib::members::FoodData::getIceCream, { monthAtom, newYear });
    for (uint32_t i = 0; i < game::lengthOf(t, flavours); ++i) {
        const Atom flavour = game::elementAt(t, flavours, i);
        // A locked flavour is skipped before either push, so pictures and type names stay aligned
        // and the row has no gaps between flavours.
        if (call(t, user, gamelib::members::UserData::hasTopping, { flavour, number(t, -1) }) != kTrueAtom)
            continue;
        call(t, atomOf(b.iceCreamOptionsBMP()), "push", { flavourPicture(t, flavour) });
        call(t, atomOf(b.iceCreamTypes()), "push", { flavour });
    }
    // Each bin takes its flavour; the tutorial asks for vanilla.
    const bool training = isTrue(t, buildModule(self), gamelib::members::GameModule::training);
    const Atom vanilla = get(
        t, game::definition(t, "verodIred.data.FoodData"), gamelib::members::FoodData::ICECREAM_VANILLA);
    for (uint32_t i = 0; i < uint32_t(b.numIceCreamBins()); ++i) {
        // The highlight has to exist before showInBin runs for this bin, because that call
        // attaches it. It is made in training when vanilla is among the flavours first shown, and
        // it starts stopped and hidden.
        if (i < flavourCount(self) && training
            && game::stations::sameText(stringOf(itemAt(t, b.iceCreamTypes(), i)), stringOf(vanilla))
            && !b.iceCreamTrainingHilite()) {
            const Atom hilite = construct(t, "training_bin_icecream");
            call(t, hilite, "stop");
            setFlag(t, hilite, "visible", false);
            b.setIceCreamTrainingHilite(static_cast<MovieClipObject*>(game::objectOf(hilite)));
        }
        // With four unlocked flavours, bins 0 to 3 get indexes 0 to 3, and bins 4 and 5 get -1 and
        // show the empty frame.
        showInBin(self, i, i < flavourCount(self) ? double(i) : -1);
        // A sorter pairs a bin number with its x. binsByX refreshes the x before each use, so the
        // value stored here is just a starting point.
        const Atom sorter = construct(t, "Object");
        setNumber(t, sorter, "idx", i);
        set(t, sorter, "x", get(t, itemAt(t, b.iceCreamBins(), i), "x"));
        call(t, atomOf(b.iceCreamSorters()), "push", { sorter });
    }
    // The row starts off screen and is heard.
    set(t, holder, "x", buildModuleField(self, gamelib::members::GameModule::OFFSCREEN_LEFT));
    // tearDown removes this listener by the same event type and method, so the two places must be
    // changed together.
    call(t, holder, "addEventListener",
        { textAtom(t, multiTouch(self) ? "touchBegin" : "mouseDown"),
            game::method(t, self->toAtom(), gamelib::members::BuildScreen::clickIceCreamBins) });
}

void emptyFromEnd(Toplevel* t, ScriptObject* list)
{
    if (!list)
        return;
    while (sizeOf(t, list) > 0)
        call(t, list->toAtom(), "pop");
}

// Undoes build in dependency order: the listener goes first, then the pictures are detached from
// their Bitmaps, and after that the bitmap data is disposed. The lists are emptied last because
// the loops before still read them.
void tearDown(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom holder = row(self);
    if (!atomIsNullOrUndefined(holder))
        call(t, holder, "removeEventListener",
            { textAtom(t, multiTouch(self) ? "touchBegin" : "mouseDown"),
                game::method(t, self->toAtom(), gamelib::members::BuildScreen::clickIceCreamBins) });
    if (MovieClipObject* hilite = b.iceCreamTrainingHilite()) {
        call(t, hilite->toAtom(), "stop");
        removeFromParent(t, hilite->toAtom());
        b.setIceCreamTrainingHilite(nullptr);
    }
    for (uint32_t i = 0; i < sizeOf(t, b.iceCreamBinsInside()); ++i) {
        const Atom inside = itemAt(t, b.iceCreamBinsInside(), i);
        set(t, inside, "bitmapData", kNullAtom);
        removeFromParent(t, inside);
    }
    for (uint32_t i = 0; i < sizeOf(t, b.iceCreamBins()); ++i)
        removeFromParent(t, itemAt(t, b.iceCreamBins(), i));
    // By now no small bin shows these bitmaps any more, so disposing them can't leave a bin
    // drawing released pixels.
    for (uint32_t i = 0; i < sizeOf(t, b.iceCreamOptionsBMP()); ++i)
        call(t, itemAt(t, b.iceCreamOptionsBMP(), i), "dispose");
    for (ScriptObject* list : { b.iceCreamBins(), b.iceCreamBinsInside(), b.iceCreamOptionsBMP(),
             b.iceCreamBinIndexes(), b.iceCreamTypes(), b.iceCreamSorters() })
        emptyFromEnd(t, list);
    // The null list is also a signal: updateIceCreamBins returns at once when iceCreamBins is
    // null, so a late frame update doesn't touch a row that is gone.
    b.setIceCreamBins(nullptr);
    b.setIceCreamBinsInside(nullptr);
    b.setIceCreamOptionsBMP(nullptr);
    b.setIceCreamBinIndexes(nullptr);
    b.setIceCreamTypes(nullptr);
    b.setIceCreamSorters(nullptr);
}

// The bins by x, left to right (their sorters keep the order of visits).
std::vector<uint32_t> binsByX(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    std::vector<std::pair<double, uint32_t>> order;
    for (uint32_t i = 0; i < sizeOf(t, b.iceCreamSorters()); ++i) {
        const Atom sorter = itemAt(t, b.iceCreamSorters(), i);
        const uint32_t bin = uint32_t(numberAt(t, sorter, "idx"));
        set(t, sorter, "x", get(t, itemAt(t, b.iceCreamBins(), bin), "x"));
        order.emplace_back(numberAt(t, sorter, "x"), bin);
    }
    // Pairs compare by x first and then by bin number, so bins at equal x come out in a fixed
    // order. The result is a snapshot, which lets wrap move bins while walking it.
    std::stable_sort(order.begin(), order.end());
    std::vector<uint32_t> bins;
    for (const auto& [x, bin] : order)
        bins.push_back(bin);
    return bins;
}

// Moves bins that have left the screen to the other end of the row and gives them their new
// flavour. It changes the bins' x inside the holder and leaves the holder's own x alone, so a drag
// in progress isn't disturbed. Each bin moves at most one span per call.
void wrap(ScriptObject* self, bool force)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    const double rowX = numberAt(t, row(self), "x");
    const double span = b.numIceCreamBins() * b.iceCreamScrollingSpacing();
    // The cycle length is at least the number of bins. With four flavours and six bins it is 6, so
    // a wrapped bin returns to its own index and the empty bins stay empty instead of repeating a
    // flavour.
    const double m = std::max(b.numIceCreamBins(), double(sizeOf(t, b.iceCreamOptionsBMP())));
    const double left = numberAt(t, buildModule(self), gamelib::members::GameModule::OFFSCREEN_LEFT);
    const double right = numberAt(t, buildModule(self), gamelib::members::GameModule::OFFSCREEN_RIGHT);
    for (const uint32_t bin : binsByX(self)) {
        const Atom clip = itemAt(t, b.iceCreamBins(), bin);
        const double x = numberAt(t, clip, "x");
        const double index = indexOfBin(self, bin);
        // A bin's x is its left edge, so on the right it is out of view as soon as x reaches the
        // edge, while on the left it must go one further spacing. The force flag applies to the
        // right edge alone and works even when the row stands still.
        if ((force || b.iceCreamScrollSpeed() > 0) && x + rowX >= right) {
            setNumber(t, clip, "x", x - span);
            // With six bins and ten flavours, a bin showing 5 gets 5 - 6 = -1, which becomes 9,
            // the flavour just before 0 at the left end.
            const double k = index - b.numIceCreamBins();
            showInBin(self, bin, k < 0 ? k + m : k);
        } else if (b.iceCreamScrollSpeed() < 0 && x + rowX <= left - b.iceCreamScrollingSpacing()) {
            setNumber(t, clip, "x", x + span);
            // The mirror case: with ten flavours, index 3 becomes 9 and index 4 becomes 10, which
            // wraps to 0. An empty bin at -1 becomes 5 here, which still has no picture when there
            // are fewer than six flavours.
            const double k = index + b.numIceCreamBins();
            showInBin(self, bin, k >= m ? k - m : k);
        }
    }
}

// Runs once per advance and picks one of two movements, down to the target or up and away. The
// leave flag overrides the mode, so a bin marked to leave goes up even while the mode would bring
// it down.
void largeBin(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    MovieClipObject* large = b.iceCreamLargeBin();
    if (!large)
        return;
    const Atom bin = large->toAtom();
    const bool scooping = inMode(self, b.MODE_DARID());
    if (!b.iceCreamLargeShouldLeave() && (inMode(self, b.MODE_CHOOSEICECREAM()) || scooping)) {
        // The descent waits until the small bin has flown off, which advanceIceCreamBins marks by
        // setting risingIceCreamBin to -1.
        if (b.risingIceCreamBin() == -1 && numberAt(t, bin, "y") < b.iceCreamLargeTargetY()) {
            setNumber(t, bin, "y", eased(numberAt(t, bin, "y"), b.iceCreamLargeTargetY(), 0.5));
            if (std::fabs(numberAt(t, bin, "y") - b.iceCreamLargeTargetY()) <= 1 && !scooping)
                call(t, self->toAtom(), gamelib::members::BuildScreen::readyToDarid);
        }
    } else if (inMode(self, b.MODE_DROPSCOOP()) || b.iceCreamLargeShouldLeave()) {
        setNumber(t, bin, "y", numberAt(t, bin, "y") - b.iceCreamLargeSpeed());
        // Speed grows after the move, so the first step uses the start speed. Starting at 5 with
        // an acceleration of 2, the bin climbs 5, then 7, then 9.
        b.setIceCreamLargeSpeed(b.iceCreamLargeSpeed() + b.iceCreamLargeAccel());
        if (numberAt(t, bin, "y") <= b.iceCreamLargeOffscreenY()) {
            call(t, self->toAtom(), gamelib::members::BuildScreen::cleanupLargeBin);
            // Stops here because the bin has just been cleaned up and the code below would still
            // turn its dots.
            return;
        }
    }
    // The mode is asked for again rather than taken from scooping, since readyToDarid above may
    // have changed it in this same call.
    if (inMode(self, b.MODE_DARID()) && b.iceCreamLargeBin()) {
        const Atom dots = get(t, bin, "dots");
        setNumber(t, dots, "rotation", numberAt(t, dots, "rotation") + b.daridRotationSpeed());
    }
}

} // namespace icecreamrow

namespace game::stations {

void advanceIceCreamBins(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    const int32_t rising = b.risingIceCreamBin();
    if (rising >= 0 && uint32_t(rising) < sizeOf(t, b.iceCreamBins())) {
        const Atom bin = itemAt(t, b.iceCreamBins(), uint32_t(rising));
        if (numberAt(t, bin, "y") > b.iceCreamOffscreenY()) {
            // Here the acceleration is added before the move, so a start speed of 2 with an
            // acceleration of 1 gives steps of 3, 4 and 5.
            b.setIceCreamRisingSpeed(b.iceCreamRisingSpeed() + b.iceCreamRisingAcceleration());
            setNumber(t, bin, "y", numberAt(t, bin, "y") - b.iceCreamRisingSpeed());
        }
        if (numberAt(t, bin, "y") <= b.iceCreamOffscreenY()) {
            if (b.doorsAreOpen())
                call(t, self->toAtom(), gamelib::members::BuildScreen::closeDoors, { kFalseAtom });
            // Clearing the number ends the flight and releases the large bin, which can start down
            // in the largeBin call just below.
            b.setRisingIceCreamBin(-1);
        }
    }
    icecreamrow::largeBin(self);
}

} // namespace game::stations

void BuildScreen_setupIceCream(ScriptObject* self, bool p_build, double p_month, MethodEnv*)
{
    if (p_build)
        icecreamrow::build(self, p_month);
    else
        icecreamrow::tearDown(self);
}

// Starts a drag of the whole row. Whether the press was a tap or a scroll is decided on release,
// from the start position stored here and the moved flag.
void BuildScreen_clickIceCreamBins(ScriptObject* self, Atom p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    if (!inMode(self, b.MODE_CHOOSEICECREAM()) || b.isScrollingIceCream())
        return;
    const Atom module = buildModule(self);
    // During training the row responds in step 21 alone, the step that selectNearestIceCream
    // finishes.
    if (isTrue(t, module, gamelib::members::GameModule::training)
        && call(t, module, gamelib::members::GameModule::isTraining, { number(t, 21) }) != kTrueAtom)
        return;
    const Atom holder = icecreamrow::row(self);
    b.setIceCreamLastScrollX(numberAt(t, holder, "x"));
    b.setIceCreamStartScrollX(numberAt(t, holder, "x"));
    b.setDidMoveIceCreamScroller(false);
    b.setIsScrollingIceCream(true);
    // Listening on the module rather than the row catches a release that happens after the pointer
    // has left the row.
    call(t, module, "addEventListener",
        { textAtom(t, icecreamrow::releaseType(self)),
            game::method(t, self->toAtom(), gamelib::members::BuildScreen::releaseIceCreamBins) });
    // Zero height pins the row to its current y, and the x range of -500000 to 500000 leaves
    // sideways movement practically free.
    const Atom bounds = construct(t, "vexa.geom.Rectangle",
        { number(t, -500000), get(t, holder, "y"), number(t, 1000000), number(t, 0) });
    if (icecreamrow::multiTouch(self)) {
        const double touch = atomIsNullOrUndefined(p_e) ? -1 : numberAt(t, p_e, "touchPointID");
        b.setIceCreamScrollingTouchPointID(int32_t(touch));
        call(t, holder, "startTouchDrag", { number(t, int32_t(touch)), kFalseAtom, bounds });
    } else {
        call(t, holder, "startDrag", { kFalseAtom, bounds });
    }
    playEffect(t, module, "buttonclick.wav");
}

void BuildScreen_updateIceCreamBins(ScriptObject* self, bool p_forceWrap, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    if (!inMode(self, b.MODE_CHOOSEICECREAM()) || !b.iceCreamBins())
        return;
    const Atom holder = icecreamrow::row(self);
    const double x = numberAt(t, holder, "x");
    if (b.isScrollingIceCream()) {
        // A finger held still keeps the last speed for three frames.
        const double d = x - b.iceCreamLastScrollX();
        // The speed is the distance moved since the last recorded position. When the finger rests,
        // frames one to three only raise the counter to 3; on the fourth the counter exceeds 2 and
        // the speed becomes 0. A short pause before letting go therefore doesn't kill a fling.
        if (d != 0 || b.iceCreamFramesAtZero() > 2) {
            b.setIceCreamLastScrollX(x);
            b.setIceCreamScrollSpeed(d);
            b.setIceCreamFramesAtZero(0);
        } else {
            b.setIceCreamFramesAtZero(b.iceCreamFramesAtZero() + 1);
        }
        // Remembers that the threshold was reached at any update of this drag. With a threshold of
        // 10, a drag of 40 that returns to 2 from the start would otherwise count as a tap.
        if (std::fabs(x - b.iceCreamStartScrollX()) >= b.iceCreamClickThreshold())
            b.setDidMoveIceCreamScroller(true);
    } else if (b.iceCreamScrollSpeed() != 0) {
        // Coasting.
        double speed = std::clamp(b.iceCreamScrollSpeed(), -b.maxFreeScrollSpeed(), b.maxFreeScrollSpeed());
        // The cut-off ends the coasting: decay alone would shrink the speed forever without
        // reaching 0. With a decay of 0.9, a speed of 1.1 becomes 0.99 and is set to 0.
        speed *= b.scrollDecay();
        if (std::fabs(speed) <= 1)
            speed = 0;
        b.setIceCreamScrollSpeed(speed);
        setNumber(t, holder, "x", x + speed);
    }
    icecreamrow::wrap(self, p_forceWrap);
}

// A forced release skips the finger check, and a release without an event still ends the drag but
// can't pick a bin, since it has no position.
void BuildScreen_releaseIceCreamBins(ScriptObject* self, Atom p_e, bool p_forced, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    // A release that ends no drag of the row changes nothing.
    if (!b.isScrollingIceCream())
        return;
    const bool none = atomIsNullOrUndefined(p_e);
    // Only the finger that started the scroll ends it.
    if (!p_forced && icecreamrow::multiTouch(self) && !none
        && numberAt(t, p_e, "touchPointID") != b.iceCreamScrollingTouchPointID())
        return;
    // The scroll ends.
    const Atom holder = icecreamrow::row(self);
    b.setIsScrollingIceCream(false);
    call(t, buildModule(self), "removeEventListener",
        { textAtom(t, icecreamrow::releaseType(self)),
            game::method(t, self->toAtom(), gamelib::members::BuildScreen::releaseIceCreamBins) });
    if (icecreamrow::multiTouch(self))
        call(t, holder, "stopTouchDrag", { number(t, b.iceCreamScrollingTouchPointID()) });
    else
        call(t, holder, "stopDrag");
    // A tap picks the nearest bin, in the row's coordinates.
    const double x = numberAt(t, holder, "x");
    const bool tap = std::fabs(x - b.iceCreamStartScrollX()) <= b.iceCreamClickThreshold()
        && !b.didMoveIceCreamScroller();
    // A flavour already chosen blocks a second pick, and an order is required because
    // selectNearestIceCream moves that order's plate.
    if (tap && !none && !b.selectedIceCream() && b.currentOrder() && inMode(self, b.MODE_CHOOSEICECREAM())) {
        const Atom point = call(t, holder, "globalToLocal",
            { construct(t, "vexa.geom.Point", { get(t, p_e, "stageX"), get(t, p_e, "stageY") }) });
        call(t, self->toAtom(), gamelib::members::BuildScreen::selectNearestIceCream,
            { get(t, point, "x"), get(t, point, "y") });
    }
    // A slow release stops; a fast one coasts.
    if (std::fabs(b.iceCreamScrollSpeed()) <= 3) {
        // A pick above has already cut the speed to 2 at most, so a row that was still moving
        // stops here as well.
        b.setIceCreamScrollSpeed(0);
        b.setIceCreamLastScrollX(numberAt(t, holder, "x"));
    } else {
        playEffect(t, buildModule(self), "trayslide.wav");
    }
}

void BuildScreen_selectNearestIceCream(ScriptObject* self, double p_x, double p_y, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom me = self->toAtom();
    // The nearest bin centre closer than half the spacing; the first wins
    // a tie.
    double closest = 999999;
    // Stays -1 when no bin qualifies. With bins at 0 and 100 and a spacing of 100, a tap at 120 is
    // 30 from the centre at 150 and picks the second bin. A tap at exactly 100 is 50 from both
    // centres, not less than half, and picks none.
    int32_t which = -1;
    const double half = b.iceCreamScrollingSpacing() * 0.5;
    for (uint32_t i = 0; i < sizeOf(t, b.iceCreamBins()) && i < b.numIceCreamBins(); ++i) {
        const double d = std::fabs(p_x - (numberAt(t, itemAt(t, b.iceCreamBins(), i), "x") + half));
        if (d < half && d < closest) {
            closest = d;
            which = int32_t(i);
        }
    }
    trace(t,
        { textAtom(t, "Select nearest ice cream: "), number(t, p_x), textAtom(t, ", "), number(t, p_y),
            textAtom(t, ".  Closest Dist: "), number(t, closest), textAtom(t, ", whichBin: "),
            number(t, which) });
    // An empty or locked bin does nothing.
    if (which < 0)
        return;
    const double index = icecreamrow::indexOfBin(self, uint32_t(which));
    // This check also protects the unsigned conversion below, where -1 would turn into a huge
    // position.
    if (!(index >= 0 && index < icecreamrow::flavourCount(self))) {
        trace(t, { textAtom(t, "Clicked an empty/locked ice cream bin.") });
        return;
    }
    // The flavour is chosen and the scroll slows.
    const Atom flavour = itemAt(t, b.iceCreamTypes(), uint32_t(index));
    trace(t, { textAtom(t, "Clicked "), flavour });
    if (std::fabs(b.iceCreamScrollSpeed()) > 2)
        b.setIceCreamScrollSpeed(b.iceCreamScrollSpeed() > 0 ? 2 : -2);
    b.setSelectedIceCream(stringOf(flavour));
    // Called before the new bin is stored, so the clean-up deals with an earlier large bin and not
    // with the one built next.
    call(t, me, gamelib::members::BuildScreen::cleanupLargeBin);
    // The large bin waits above, its flavour inside.
    const Atom large = construct(t, "icecream_bin_large");
    b.setIceCreamLargeBin(static_cast<MovieClipObject*>(game::objectOf(large)));
    // Like everything in the holder it takes no touch: the station's own
    // clip does.
    for (const Atom part : { large, get(t, large, gamelib::members::any::holder), get(t, large, "dots") }) {
        setFlag(t, part, "mouseEnabled", false);
        setFlag(t, part, "mouseChildren", false);
    }
    const Atom inside
        = libraryClip(t, game::join(t, { flavour, textAtom(t, "_inside") })->toAtom(), false, false);
    b.setIceCreamLargeBinInside(static_cast<MovieClipObject*>(game::objectOf(inside)));
    setNumber(t, inside, "x", 15.5);
    setNumber(t, inside, "y", 23.8);
    call(t, get(t, large, "holder"), "addChild", { inside });
    scaleBoth(t, large, b.iceCreamLargeScale());
    setNumber(t, large, "x", b.iceCreamLargeTargetX());
    // The start position above the target is what makes largeBin bring the bin down. The speed set
    // next is used for its later exit, not for the descent.
    setNumber(t, large, "y", b.iceCreamLargeOffscreenY());
    b.setIceCreamLargeSpeed(b.iceCreamLargeStartSpeed());
    call(t, buildChild(self, "holder"), "addChild", { large });
    setFlag(t, get(t, large, "dots"), "visible", false);
    // The closer's scoop lesson ends.
    const Atom hud = buildModuleField(self, gamelib::members::GameModule::hud);
    if (isText(get(t, hud, gamelib::members::any::whichContextTraining), "closerscoop")) {
        call(t, buildModuleField(self, gamelib::members::GameModule::userData),
            gamelib::members::UserData::setTrained, { textAtom(t, "closerscoop") });
        call(t, hud, gamelib::members::any::removeContextTraining, { kFalseAtom });
    }
    // The bin rises and the plate moves for scooping.
    call(t, me, gamelib::members::BuildScreen::removeIceCreamTrainingHilite);
    // From here advanceIceCreamBins takes over: it lifts this small bin away, and only then does
    // the large one descend.
    b.setRisingIceCreamBin(which);
    b.setIceCreamRisingSpeed(b.iceCreamRisingStartSpeed());
    call(t, atomOf(b.currentOrder()), gamelib::members::FoodOrder::movePlateForScooping);
    playEffect(t, buildModule(self), "grabtopping.wav");
    call(t, buildModule(self), gamelib::members::GameModule::finishTrainingStep, { number(t, 21) });
}

} // namespace tvmplus
