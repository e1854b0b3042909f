// game/stations/SundaeTopping.cpp: the poured-topping system of one order:
// its clip tree and baked bitmap, the spout's switches, the topping record
// it pours, and the layers and distribution bins that grading reads.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/save/SaveCells.h"
#include "game/stations/StationParts.h"
#include "game/stations/SundaeToppingParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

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

namespace sundae {

// Runs one order's poured topping from set-up to tear-down. Construction stores the references and
// lists, then builds the clips, the baked bitmap and the height maps. startPouring takes the
// selected topping from the build screen and refreshes its cached record; stopPouring marks the
// newest piece as the end of the stream. saveNodeDistribution counts pieces into bins across the
// food, one set for each layer and one shared by the sauces. All of them work on the same slots
// through the Topping accessor, and destroy must clean up the clips before it clears the
// references.
double nearest(double v)
{
    // Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would
    // give -3.
    return std::floor(v + 0.5);
}

Atom me(ScriptObject* self)
{
    return self->toAtom();
}

// Passes false for refresh, so a record that is already cached comes back even if the current
// topping has changed since. With no cache, it is looked up, or a placeholder is built before the
// first pour.
Atom dataOf(ScriptObject* self)
{
    return call(self->toplevel(), me(self), gamelib::members::SundaeTopping::getToppingData, { kFalseAtom });
}

double dataNumber(ScriptObject* self, Atom data, std::string_view name)
{
    return numberAt(self->toplevel(), data, name);
}

bool dataFlag(ScriptObject* self, Atom data, std::string_view name)
{
    return isTrue(self->toplevel(), data, name);
}

Atom buildScreenOf(ScriptObject* self)
{
    // destroy sets the game module to null, so a call after that yields null and reads no property
    // from it.
    const Atom module = atomOf(Topping(self).gameObj());
    return atomIsNullOrUndefined(module)
        ? kNullAtom
        : get(self->toplevel(), module, gamelib::members::GameModule::buildScreen);
}

Atom foodData(Toplevel* t)
{
    return game::definition(t, "verodIred.data.FoodData");
}

bool foodTest(Toplevel* t, std::string_view test, Atom name)
{
    return call(t, foodData(t), test, { name }) == kTrueAtom;
}

double cell(ArrayObject* list, uint32_t i)
{
    return list->toplevel()->core()->atomToNumber(list->getUintProperty(i));
}

void setCell(Toplevel* t, ArrayObject* list, uint32_t i, double value)
{
    list->setUintProperty(i, number(t, value));
}

uint32_t length(ArrayObject* list)
{
    // A null list counts as empty, which lets loops and last-element tests run without a check of
    // their own.
    return list ? uint32_t(game::lengthOf(list)) : 0;
}

void push(Toplevel* t, Atom list, Atom value)
{
    call(t, list, "push", { value });
}

ArrayObject* emptyBins(Toplevel* t, double areas)
{
    // The count is held at 0 or more before the cast, since a negative double has no valid size_t
    // value. Five areas give five zeros.
    std::vector<double> zeros(size_t(std::max(0.0, areas)), 0.0);
    return game::numbers(t, zeros);
}

// Returns the index of the layer that the current topping belongs to, adding a layer when the
// topping differs from the last one. Only the last layer is compared, so pouring A, then B, then A
// again gives layers 0, 1 and 2.
uint32_t layerOfCurrent(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Topping top(self);
    ArrayObject* types = top.layerTypes();
    const uint32_t n = length(types);
    // Testing n first keeps n - 1 from wrapping round to a huge index on an empty list.
    if (n > 0 && sameText(stringOf(types->getUintProperty(n - 1)), top.currentTopping()))
        return n - 1;
    // Type, tally and bins of a layer share one index across the three lists, so they are pushed
    // together. Since n was read before the push, it is now the new layer's index.
    push(t, types->toAtom(), atomOf(top.currentTopping()));
    push(t, atomOf(top.layerNodeTallies()), number(t, 0));
    push(t, atomOf(top.layerNodeDistributions()), emptyBins(t, top.distributionAreas())->toAtom());
    return n;
}

double blobNumber(Toplevel* t, Atom blob, std::string_view name)
{
    return numberAt(t, blob, name);
}

bool blobIs(Toplevel* t, Atom blob, std::string_view name)
{
    return get(t, blob, name) == kTrueAtom;
}

// The surface ellipse of a cookie by its dough frame.
constexpr double kCookieRadiiX[] = { 0, 35, 37, 41, 45, 48, 52, 55, 58, 60, 63, 66, 66, 65, 65, 63, 63, 63 };
// Has 18 entries like the table above. Both are read with the same index, so a frame added to one
// needs an entry in the other. Frame 0 has zero radii and adds no surface.
constexpr double kCookieRadiiY[] = { 0, 9, 22, 22, 24, 24, 23, 20, 21, 22, 23, 24, 24, 24, 24, 23, 23, 23 };

// The inner distribution strips by the cookies on the plate: where they
// start (topping-holder x) and how wide each is.
struct Strips {
    double startX;
    double width;
};
// Any count other than 1 or 2, including 0, gets the widest layout. Four widths from the start are
// centred on x 153 in each case: 85 to 221, 51 to 255 and 19 to 287. A changed start therefore
// needs a matching width.
Strips stripsFor(double cookies)
{
    if (cookies == 1)
        return { 85, 34 };
    if (cookies == 2)
        return { 51, 51 };
    return { 19, 67 };
}

Atom newClip(Toplevel* t)
{
    return construct(t, "vexa.display.MovieClip");
}

void mouseOff(Toplevel* t, Atom clip)
{
    setFlag(t, clip, "mouseEnabled", false);
    setFlag(t, clip, "mouseChildren", false);
}

template <class Object> Object* as(Atom value)
{
    // The cast is unchecked, so Object must be the native class of what the atom holds.
    return static_cast<Object*>(game::objectOf(value));
}

} // namespace sundae

// The lists and the three references must be stored before setupTopper runs, because it reads the
// order, the container and the game module back from the slots.
void SundaeTopping_construct(ScriptObject* self, MovieClipObject* p_gameObj, ScriptObject* p_foodOrder,
    MovieClipObject* p_container, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    top.setCoords(game::listOf(construct(t, "Array")));
    top.setLayerTypes(game::listOf(construct(t, "Array")));
    top.setLayerNodeTallies(game::listOf(construct(t, "Array")));
    top.setLayerNodeDistributions(game::listOf(construct(t, "Array")));
    top.setSauceNodeDistributions(game::listOf(construct(t, "Array")));
    top.setOriginPoint(game::objectOf(construct(t, "vexa.geom.Point", { number(t, 0), number(t, 0) })));
    top.setCookieFrameRadiiX(game::numbers(t, sundae::kCookieRadiiX));
    top.setCookieFrameRadiiY(game::numbers(t, sundae::kCookieRadiiY));
    top.setGameObj(p_gameObj);
    top.setFoodOrder(p_foodOrder);
    top.setContainer(p_container);
    call(t, sundae::me(self), gamelib::members::SundaeTopping::setupTopper);
}

// The order of steps matters. The clip is stored before setupPouringSystem, which adds its layers
// to it. The baked bitmap and the strip values exist before generateHeightMaps, which may draw
// both when the debug flag is set.
void SundaeTopping_setupTopper(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    // The topping's clip in its container.
    const Atom clip = sundae::newClip(t);
    setNumber(t, clip, "x", top.bitmapX());
    setNumber(t, clip, "y", top.bitmapY());
    top.setClip(sundae::as<MovieClipObject>(clip));
    call(t, atomOf(top.container()), "addChild", { clip });
    call(t, sundae::me(self), gamelib::members::SundaeTopping::setupPouringSystem);
    // The drawing lists start empty.
    top.setDrawCommands(game::objectOf(game::newVectorOf(t, "int")));
    top.setDrawCoords(game::objectOf(game::newVectorOf(t, "Number")));
    top.setSheenCommands(game::objectOf(game::newVectorOf(t, "int")));
    top.setSheenCoords(game::objectOf(game::newVectorOf(t, "Number")));
    // The strip the topping spreads over, from the cookies on the plate.
    const Atom order = atomOf(top.foodOrder());
    const sundae::Strips strips
        = sundae::stripsFor(numberAt(t, get(t, order, gamelib::members::any::cookies), "length"));
    // Strip starts are given in the topping holder's x, while pieces are measured in the clip's
    // own x, so the clip's offset is taken off. A start of 85 with a bitmapX of 10 becomes 75.
    top.setDistributionStartingX(strips.startX - top.bitmapX());
    top.setDistributionWidth(strips.width);
    call(t, sundae::me(self), gamelib::members::SundaeTopping::generateHeightMaps);
}

// Builds a small tree: the topping clip holds the baked layer and the holder, the holder holds the
// falling layer, and the falling layer holds the two drawing clips. Needs the clip, the game
// module and the order in their slots.
void SundaeTopping_setupPouringSystem(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    // The layers the pour is drawn in.
    const Atom baked = sundae::newClip(t);
    const Atom falling = sundae::newClip(t);
    const Atom holder = sundae::newClip(t);
    call(t, holder, "addChild", { falling });
    const Atom draw = sundae::newClip(t);
    sundae::mouseOff(t, draw);
    call(t, falling, "addChild", { draw });
    const Atom draw2 = sundae::newClip(t);
    sundae::mouseOff(t, draw2);
    call(t, falling, "addChild", { draw2 });
    const Atom clip = atomOf(top.clip());
    // Added before the holder, so settled topping shows behind the falling pieces.
    call(t, clip, "addChild", { baked });
    call(t, clip, "addChild", { holder });
    for (const Atom each : { baked, falling, holder })
        sundae::mouseOff(t, each);
    top.setBakedBlobs(sundae::as<MovieClipObject>(baked));
    top.setFallingBlobs(sundae::as<MovieClipObject>(falling));
    top.setFallingBlobsHolder(sundae::as<MovieClipObject>(holder));
    top.setFallingBlobsDraw(sundae::as<MovieClipObject>(draw));
    top.setFallingBlobsDraw2(sundae::as<MovieClipObject>(draw2));
    // The drawing scale, at most twice.
    const Atom module = atomOf(top.gameObj());
    const Atom order = atomOf(top.foodOrder());
    const double upscale = numberAt(t, module, gamelib::members::GameModule::upscaleAmount);
    const double buildScale = numberAt(t, order, gamelib::members::FoodOrder::buildScale);
    // An upscale of 1.5 and a build scale of 0.8 give 1.2; 3 and 1 would give 3 and are held at 2.
    // The cap limits the bitmap to four times its unscaled area.
    top.setDrawScale(std::min(2.0, upscale * buildScale));
    trace(t,
        { textAtom(t, "New Draw Scale: "), number(t, top.drawScale()),
            textAtom(t, " instead of 1.248 -- Screen Upscale is "), number(t, upscale),
            textAtom(t, ", Food Order Downscale is "), number(t, buildScale) });
    // The bitmap the settled topping is baked into.
    const double width = std::trunc(std::ceil(top.bitmapWidth() * top.drawScale()));
    // Rounded up so that a fractional size loses no edge row: 250 at a scale of 1.25 is 312.5 and
    // becomes 313.
    const double height = std::trunc(std::ceil(top.bitmapHeight() * top.drawScale()));
    const Atom bmp = construct(t, "vexa.display.BitmapData",
        { number(t, width), number(t, height), kTrueAtom,
            number(t, top.shouldOutlineBitmap() ? double(0x5500FF00u) : 0) });
    // Clears everything but a border two pixels wide, which keeps the colour the bitmap was
    // created with. At a width of 300 the columns 2 to 297 are cleared.
    if (top.shouldOutlineBitmap())
        call(t, bmp, "fillRect",
            { construct(t, "vexa.geom.Rectangle",
                  { number(t, 2), number(t, 2), number(t, width - 4), number(t, height - 4) }),
                number(t, 0) });
    top.setBakedBMP(sundae::as<BitmapDataObject>(bmp));
    // It is shown at the screen's scale.
    const Atom bitmap = construct(t, "vexa.display.Bitmap", { bmp, textAtom(t, "auto"), kTrueAtom });
    // Undoes the drawing scale, so one map unit stays one clip unit whatever the bitmap's
    // resolution. At a scale of 2, a bitmap 600 pixels wide shows 300 units wide.
    setNumber(t, bitmap, "scaleX", 1 / top.drawScale());
    setNumber(t, bitmap, "scaleY", 1 / top.drawScale());
    call(t, baked, "addChild", { bitmap });
    top.setFinalBitmap(sundae::as<BitmapObject>(bitmap));
    // The sauce's spread starts empty.
    top.setSauceNodeDistributions(sundae::emptyBins(t, top.distributionAreas()));
    top.setSauceNodeTally(0);
    sundae::mouseOff(t, clip);
}

// The new topping must be stored before the record is refreshed, because getToppingData compares
// the cached record's type with the current topping.
void SundaeTopping_startPouring(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    top.setCurrentTopping(
        stringOf(get(t, sundae::buildScreenOf(self), gamelib::members::BuildScreen::selectedTopping)));
    // Called for its effect on the cache; the result is not needed here. Without the refresh,
    // later calls through dataOf would still describe the previous topping.
    call(t, sundae::me(self), gamelib::members::SundaeTopping::getToppingData, { kTrueAtom });
    top.setIsPouring(true);
    top.setRateTimer(0);
    top.setSquirtWaveAngle(0);
    setFlag(t, atomOf(top.foodOrder()), gamelib::members::FoodOrder::isToppingDragging, true);
}

// The first part ends the stream on any stop. The part after the p_finished test belongs to a
// completed pour only, and it runs even if the stream had already been stopped.
void SundaeTopping_stopPouring(ScriptObject* self, bool p_finished, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    // The pour stops and its last piece ends the stream.
    if (!isTrue(t, atomOf(top.foodOrder()), gamelib::members::FoodOrder::isDoneTopping) && top.isPouring()) {
        // Clearing the flag makes a second stop skip this block, so the end mark is set once for
        // each pour.
        top.setIsPouring(false);
        // The last entry of coords is the one marked. A pour that produced no piece has nothing to
        // mark.
        if (const uint32_t n = sundae::length(top.coords()))
            setFlag(t, top.coords()->getUintProperty(n - 1), "end", true);
    }
    if (!p_finished)
        return;
    // The tutorial's pours end here.
    const Atom module = atomOf(top.gameObj());
    const Atom station = sundae::buildScreenOf(self);
    const Atom selected = get(t, station, gamelib::members::BuildScreen::selectedTopping);
    // Ends a training step only if the module reports that step as active and the selected topping
    // is the one named in FoodData. Returns whether it did, so the caller can stop trying.
    const auto finishes = [&](double step, const char* topping) {
        if (call(t, module, gamelib::members::GameModule::isTraining, { number(t, step) }) != kTrueAtom
            || !sameText(stringOf(selected), stringOf(get(t, sundae::foodData(t), topping))))
            return false;
        call(t, module, gamelib::members::GameModule::finishTrainingStep, { number(t, step) });
        call(t, station, gamelib::members::BuildScreen::hideBinTrainingHilite);
        return true;
    };
    // The second step is tried only when the first did not end, so one pour completes at most one
    // step.
    if (!finishes(26, gamelib::members::FoodData::SYRUP_STRAWBERRY))
        finishes(29, gamelib::members::FoodData::MIXABLE_PEANUTS);
    call(t, module, gamelib::members::GameModule::checkForContextualTraining, { kFalseAtom });
    // The height map is drawn when debugging asks.
    if (top.shouldDrawHeightMap())
        call(t, sundae::me(self), gamelib::members::SundaeTopping::tempDrawHeightMap);
}

void SundaeTopping_checkForStartPouring(ScriptObject*, MethodEnv*)
{
}

void SundaeTopping_addToTray(ScriptObject*, MethodEnv*)
{
}

void SundaeTopping_redrawMainBitmap(ScriptObject*, MethodEnv*)
{
}

// Clears the dragging flag that startPouring set, then tells the build screen that the pour is
// over before stopping its sound.
void SundaeTopping_finishLayer(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    setFlag(t, atomOf(top.foodOrder()), gamelib::members::FoodOrder::isToppingDragging, false);
    const Atom station = sundae::buildScreenOf(self);
    call(t, station, gamelib::members::BuildScreen::pouringFinished);
    call(t, station, gamelib::members::BuildScreen::stopPouringSound);
    ArrayObject* layers = top.layerNodeDistributions();
    const uint32_t n = sundae::length(layers);
    // With no layer yet, n - 1 would wrap round, so undefined is logged in place of the bins.
    trace(t, { textAtom(t, "Distro: "), n ? layers->getUintProperty(n - 1) : kUndefinedAtom });
}

// Counts one settled piece by its x. Bin 0 is everything left of the strips, the last bin
// everything right of them, and the inner strips are bins 1 to a - 2. With s 19, w 67 and six
// areas, r is 287 and an x of 100 gives floor(81 / 67) + 1, so bin 2. There must be at least two
// areas.
void SundaeTopping_saveNodeDistribution(ScriptObject* self, double p_layer, double p_x, double p_originX,
    bool p_isSauce, bool p_isWhipped, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    const double s = top.distributionStartingX();
    const double w = top.distributionWidth();
    const double a = top.distributionAreas();
    const double r = s + (a - 2) * w;
    double bin;
    if (p_x < s) {
        bin = 0;
        // A whipped piece that started inside the strips but rolled out counts in the nearest
        // inner strip instead. An origin of -1 turns this off, and the piece stays in the outer
        // bin.
        if (p_isWhipped && p_originX != -1 && p_originX >= s) {
            bin = 1;
            game::logError(t, game::text(t, "Whipped tumbled outside left.  don't penalize."));
        }
    } else if (p_x > r) {
        bin = a - 1;
        // Mirror of the left side: the origin must not lie beyond r, and the piece moves from the
        // last bin to the one before it.
        if (p_isWhipped && p_originX != -1 && p_originX <= r) {
            bin = a - 2;
            game::logError(t, game::text(t, "Whipped tumbled outside right.  don't penalize."));
        }
    } else {
        // The left edge s itself belongs to bin 1, since the offset is then zero and outer bin 0
        // takes only smaller x.
        bin = std::floor((p_x - s) / w) + 1;
    }
    const uint32_t b = uint32_t(bin);
    // Sauces share one set of bins over the whole order, so the layer argument plays no part for
    // them.
    if (p_isSauce) {
        ArrayObject* bins = top.sauceNodeDistributions();
        sundae::setCell(t, bins, b, sundae::cell(bins, b) + 1);
        top.setSauceNodeTally(top.sauceNodeTally() + 1);
        return;
    }
    // The layer must be an index that already exists in the layer lists, such as layerOfCurrent
    // returns, because no bins are created here.
    const uint32_t layer = uint32_t(p_layer);
    ArrayObject* bins = game::listOf(top.layerNodeDistributions()->getUintProperty(layer));
    sundae::setCell(t, bins, b, sundae::cell(bins, b) + 1);
    ArrayObject* tallies = top.layerNodeTallies();
    // Raised together with the bin above, so that a layer's tally keeps matching the sum of its
    // bins.
    sundae::setCell(t, tallies, layer, sundae::cell(tallies, layer) + 1);
}

void SundaeTopping_adjustFallingLayer(ScriptObject* self, MethodEnv*)
{
    sundae::Topping top(self);
    // Compared by text and not by pointer, so the slot is written only when the topping really
    // differs.
    if (!sameText(top.fallingBlobLayerType(), top.currentTopping()))
        top.setFallingBlobLayerType(top.currentTopping());
}

// Gives the cached record when it may be used, a placeholder when no topping is chosen, and
// otherwise looks the record up by name and caches it.
ScriptObject* SundaeTopping_getToppingData(ScriptObject* self, bool p_refresh, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    if (ScriptObject* cached = top.currentToppingData()) {
        // Without refresh the cached record is returned unchecked. With refresh it is kept only if
        // its type still matches the current topping, which saves a lookup when the same topping
        // is poured again.
        if (!p_refresh || sameText(stringOf(get(t, cached->toAtom(), "type")), top.currentTopping()))
            return cached;
    }
    String* current = top.currentTopping();
    // Null, empty text and "none" all mean no topping. If the placeholder were cached, later calls
    // without refresh would keep returning it after a topping had been chosen.
    if (!current || isText(current->toAtom(), "") || isText(current->toAtom(), "none")) {
        // Before the first pour: a placeholder record, not kept.
        const Atom empty = textAtom(t, "");
        const Atom fifty = number(t, 50);
        return game::objectOf(construct(t, "verodIred.data.ToppingItem",
            { empty, empty, number(t, 0), fifty, fifty, fifty, fifty, fifty, fifty, kFalseAtom, kNullAtom,
                number(t, 0), number(t, 0), number(t, 360), kFalseAtom, number(t, 5), number(t, 5), kTrueAtom,
                kFalseAtom, kFalseAtom }));
    }
    const Atom record = call(t, get(t, atomOf(top.gameObj()), gamelib::members::any::toppingData),
        gamelib::members::ToppingData::getToppingItemData, { current->toAtom() });
    top.setCurrentToppingData(game::objectOf(record));
    return top.currentToppingData();
}

// The name passed in is not used: the answer describes the current record, whatever topping the
// caller names. toppingCanInbetween works the same way.
bool SundaeTopping_toppingIsSauce(ScriptObject* self, String*, MethodEnv*)
{
    return sundae::dataFlag(self, sundae::dataOf(self), gamelib::members::ToppingItem::isSauce);
}

bool SundaeTopping_toppingIsFlatSauce(ScriptObject* self, MethodEnv*)
{
    // Tests only the multicolour flag, not whether the topping is a sauce at all, so a topping
    // with neither flag also gives true.
    return !sundae::dataFlag(self, sundae::dataOf(self), gamelib::members::ToppingItem::isMulticolorSauce);
}

bool SundaeTopping_toppingIsWhipped(ScriptObject* self, MethodEnv*)
{
    // Asks FoodData by the current name instead of reading the cached record, so the answer
    // follows currentTopping at once.
    return sundae::foodTest(self->toplevel(), gamelib::members::FoodData::isWhippedTopping,
        atomOf(sundae::Topping(self).currentTopping()));
}

bool SundaeTopping_toppingCanInbetween(ScriptObject* self, String*, MethodEnv*)
{
    return sundae::dataFlag(self, sundae::dataOf(self), gamelib::members::ToppingItem::inbetweens);
}

ArrayObject* SundaeTopping_getSauceThicknessArray(ScriptObject* self, String*, Atom p_rested, MethodEnv*)
{
    const Atom data = sundae::dataOf(self);
    // Only the exact true atom selects the settled thickness; false, null or undefined select the
    // falling one.
    return game::listOf(get(self->toplevel(), data,
        p_rested == kTrueAtom ? gamelib::members::ToppingItem::sauceThicknessDone
                              : gamelib::members::ToppingItem::sauceThicknessFall));
}

ArrayObject* SundaeTopping_createFilters(ScriptObject* self, String*, MethodEnv*)
{
    // A new empty array on each call, so a caller that adds to it affects no one else.
    return game::listOf(construct(self->toplevel(), "Array"));
}

double SundaeTopping_degToRads(ScriptObject*, double p_degrees, MethodEnv*)
{
    return std::numbers::pi * p_degrees / 180;
}

double SundaeTopping_getLocalX(ScriptObject* self, double p_x, MethodEnv*)
{
    sundae::Topping top(self);
    // Only offsets are removed, the order clip's x and then the topping clip's; scale and rotation
    // are not considered. An x of 400 with the clip at 150 and a bitmapX of 10 gives 240.
    return p_x
        - numberAt(self->toplevel(),
            get(self->toplevel(), atomOf(top.foodOrder()), gamelib::members::any::clip), "x")
        - top.bitmapX();
}

double SundaeTopping_getLocalY(ScriptObject* self, double p_y, MethodEnv*)
{
    sundae::Topping top(self);
    return p_y
        - numberAt(self->toplevel(),
            get(self->toplevel(), atomOf(top.foodOrder()), gamelib::members::any::clip), "y")
        - top.bitmapY();
}

bool SundaeTopping_checkForInsideToppings(ScriptObject* self, double p_x, double p_y, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Both coordinates must be made local first, because isColliding looks them up in the height
    // map. The two helpers ignore their environment argument, so null will do for these direct
    // calls.
    return call(t, sundae::me(self), gamelib::members::SundaeTopping::isColliding,
               { number(t, SundaeTopping_getLocalX(self, p_x, nullptr)),
                   number(t, SundaeTopping_getLocalY(self, p_y, nullptr)) })
        == kTrueAtom;
}

// Undoes setupPouringSystem. Each item is detached while its slot still holds it and only then
// cleared, inner clips before the clips that contain them. The topping clip itself stays in place
// for destroy to remove.
void SundaeTopping_cleanupPouringSystem(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    removeFromParent(t, atomOf(top.finalBitmap()));
    top.setFinalBitmap(nullptr);
    // The bitmap has left the display list by now, so nothing on screen still shows the data being
    // disposed. The test skips this when cleanup has already run.
    if (BitmapDataObject* bmp = top.bakedBMP())
        call(t, bmp->toAtom(), "dispose");
    top.setBakedBMP(nullptr);
    removeFromParent(t, atomOf(top.fallingBlobsDraw()));
    top.setFallingBlobsDraw(nullptr);
    removeFromParent(t, atomOf(top.fallingBlobsDraw2()));
    top.setFallingBlobsDraw2(nullptr);
    removeFromParent(t, atomOf(top.fallingBlobs()));
    top.setFallingBlobs(nullptr);
    removeFromParent(t, atomOf(top.fallingBlobsHolder()));
    top.setFallingBlobsHolder(nullptr);
    removeFromParent(t, atomOf(top.bakedBlobs()));
    top.setBakedBlobs(nullptr);
}

// Cleanup comes first, while all slots are still filled. The clip is then taken out of its
// container before its own slot is cleared.
void SundaeTopping_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    call(t, sundae::me(self), gamelib::members::SundaeTopping::cleanupPouringSystem);
    // The path lists are emptied as well as released, so anything else still holding one does not
    // keep the old drawing data. Lists that are already null are skipped.
    for (ScriptObject* path :
        { top.drawCommands(), top.drawCoords(), top.sheenCommands(), top.sheenCoords() })
        if (path)
            call(t, path->toAtom(), "splice", { number(t, 0), get(t, path->toAtom(), "length") });
    top.setDrawCommands(nullptr);
    top.setDrawCoords(nullptr);
    top.setSheenCommands(nullptr);
    top.setSheenCoords(nullptr);
    top.setHeightMap(nullptr);
    const Atom clip = atomOf(top.clip());
    const Atom container = atomOf(top.container());
    // The container is tested first because isChildOf would accept a null parent for a detached
    // clip. removeChild is then called only for a clip that is really in this container.
    if (!atomIsNullOrUndefined(container) && isChildOf(t, clip, container))
        call(t, container, "removeChild", { clip });
    top.setCurrentToppingData(nullptr);
    top.setFoodOrder(nullptr);
    top.setClip(nullptr);
    top.setGameObj(nullptr);
}

} // namespace tvmplus
