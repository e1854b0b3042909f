// game/customers/registry/Portraits.cpp: every customer's head drawn once into
// one sheet at the display's upscale (at most twice the base size), and a
// customer's portrait cut from it as a new bitmap. The sheet's shape is the
// smallest pixel area within a row of maxThumbBitmapWidth.
//
// A portrait is cut with the sheet's own cell size, read back from the
// sheet's width and thumbsPerRow, and a sheet made at another scale is made
// again: after a resize changes the upscale, cutting at the new scale from
// the old sheet would show the wrong faces.
#include "game/core/GameLog.h"
#include "game/core/ScriptGuards.h"
#include "game/customers/registry/RegistryParts.h"
#include "gen/game/CustomerData.h"
#include "gen/game/GameMembers.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/RectangleConversion.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;

namespace registry_portraits {

constexpr double kBaseThumbSize = 47;
constexpr double kIntMax = 2147483647;

// The five parts of a head, in the order they are filled; hair and back
// hair may be absent.
struct HeadPart {
    const char* holder;
    const char* suffix;
    bool optional;
};
constexpr HeadPart kHeadParts[] = {
    { "head", "_head", false },
    { "eyes", "_eyes", false },
    { "mouth", "_mouth", false },
    { "hair", "_hair", true },
    { "back_hair", "_back_hair", true },
};

double scaleOf(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const double upscale = registry::numberOf(t,
        get(t, get(t, self->toAtom(), gamelib::members::CustomerData::gameObj),
            gamelib::members::any::upscaleAmount));
    return std::fmin(
        registry::numberOf(t, get(t, self->toAtom(), gamelib::members::CustomerData::maxThumbUpscale)),
        upscale);
}

double cellFor(double scale)
{
    return std::ceil(scale * kBaseThumbSize);
}

// The cell size of the sheet as it was made; 0 without a sheet.
double sheetCell(Toplevel* t, Atom me)
{
    const Atom sheet = get(t, me, gamelib::members::CustomerData::thumbBMP);
    if (atomIsNullOrUndefined(sheet))
        return 0;
    const double perRow = registry::numberOf(t, get(t, me, gamelib::members::CustomerData::thumbsPerRow));
    return perRow > 0 ? registry::numberOf(t, get(t, sheet, "width")) / perRow : 0;
}

bool sameAtomText(Toplevel* t, Atom a, Atom b)
{
    if (atomIsNullOrUndefined(a) || atomIsNullOrUndefined(b))
        return a == b;
    return t->core()->atomToString(a)->equals(t->core()->atomToString(b));
}

Atom newBitmap(Toplevel* t, double width, double height)
{
    return construct(
        t, "vexa.display.BitmapData", { number(t, width), number(t, height), kTrueAtom, number(t, 0) });
}

// One customer's head into the scratch bitmap, then into its cell.
void drawHead(BodyScope& s, Atom me, Atom sheet, Atom scratch, double customer, double cellW, double cellH,
    double perRow)
{
    Toplevel* t = s.toplevel();
    const Atom body = construct(t, "customerMC");
    const std::string clip = StringUtf8Copy(
        t->core()->atomToString(
            call(t, me, gamelib::members::CustomerData::getCustomerClipName, { number(t, customer) })))
                                 .c_str();
    Atom backHair = kUndefinedAtom;
    for (const HeadPart& part : kHeadParts) {
        const auto add = [&] {
            const Atom piece = construct(game::definition(t, "customer_" + clip + part.suffix));
            set(t, piece, "name", textAtom(t, "clip"));
            call(t, piece, "gotoAndStop", { intToAtom(1) });
            call(t, get(t, body, part.holder), "addChild", { piece });
            if (std::string_view(part.holder) == "back_hair")
                backHair = piece;
        };
        if (part.optional)
            game::guarded(add);
        else
            add();
    }
    call(t, body, "gotoAndStop", { intToAtom(1) });
    // The back hair would widen the head's measure; it is drawn all the same.
    const auto scaleBackHair = [&](double scale) {
        if (backHair == kUndefinedAtom)
            return;
        game::guarded([&] {
            set(t, backHair, "scaleX", number(t, scale));
            set(t, backHair, "scaleY", number(t, scale));
        });
    };
    scaleBackHair(0.0001);
    const Atom b = call(t, body, "getBounds", { body });
    const double bx = registry::numberOf(t, get(t, b, "x")), by = registry::numberOf(t, get(t, b, "y"));
    const double bw = registry::numberOf(t, get(t, b, "width")),
                 bh = registry::numberOf(t, get(t, b, "height"));
    const double scale = std::fmax(0.3, std::fmin((cellW - 4) / bw, (cellH - 4) / bh));
    set(t, body, "scaleX", number(t, scale));
    set(t, body, "scaleY", number(t, scale));
    double centreX, centreY;
    if (scale == 0.3) {
        // Too large to fit: the face, not the whole measure, is centred.
        const Atom holder = get(t, body, gamelib::members::any::head);
        const Atom art = call(t, holder, "getChildAt", { intToAtom(0) });
        const Atom h = call(t, art, "getBounds", { art });
        centreX = (registry::numberOf(t, get(t, holder, "x")) + registry::numberOf(t, get(t, h, "x"))
                      + registry::numberOf(t, get(t, h, "width")) * 0.5)
            * scale;
        centreY = (registry::numberOf(t, get(t, holder, "y")) + registry::numberOf(t, get(t, h, "y"))
                      + registry::numberOf(t, get(t, h, "height")) * 0.5)
            * scale;
    } else {
        centreX = scale * (bx + bw * 0.5);
        centreY = scale * (by + bh * 0.5);
    }
    set(t, body, "x", number(t, cellW * 0.5 - centreX));
    set(t, body, "y", number(t, cellH * 0.5 - centreY));
    scaleBackHair(1);
    call(t, scratch, "fillRect", { get(t, scratch, "rect"), number(t, 0) });
    const Atom transform = get(t, body, "transform");
    call(t, scratch, "drawWithQuality",
        { body, get(t, transform, "matrix"), get(t, transform, "colorTransform"), kNullAtom, kNullAtom,
            kTrueAtom, textAtom(t, "high") });
    const double cell = customer - 1;
    const double row = std::floor(cell / perRow);
    const double column = cell - row * perRow;
    call(t, sheet, "copyPixels",
        { scratch, get(t, scratch, "rect"),
            construct(t, "vexa.geom.Point", { number(t, cellW * column), number(t, cellH * row) }), kNullAtom,
            kNullAtom, kTrueAtom });
}

// The sheet's shape for a cell size: the fewest bytes within a row of
// maxThumbBitmapWidth; of equal areas the wider shape, met first, stays.
struct Shape {
    double count, perRow, rows, width, height;
};
Shape shapeFor(Toplevel* t, Atom me, double cellW, double cellH)
{
    Shape shape {};
    shape.count = registry::lengthOf(t, get(t, me, gamelib::members::CustomerData::customersIncluded));
    const double widest = std::floor(
        registry::numberOf(t, get(t, me, gamelib::members::CustomerData::maxThumbBitmapWidth)) / cellW);
    double best = kIntMax;
    shape.perRow = widest;
    for (double n = std::trunc(widest); n >= 10; --n) {
        const double area = cellW * n * cellH * std::ceil(shape.count / n) * 4;
        if (area < best) {
            best = area;
            shape.perRow = n;
        }
    }
    shape.rows = std::ceil(shape.count / shape.perRow);
    shape.width = std::trunc(cellW * shape.perRow);
    shape.height = std::trunc(cellH * shape.rows);
    return shape;
}

// The heads drawn ahead a frame at a time: two cost about half a
// millisecond, so the 116 are done within two seconds of the title.
constexpr double kHeadsAheadPerFrame = 2;

using Slots = gamelib::CustomerDataSlotsAccess<>;

void listenForFrames(ScriptObject* self, bool on)
{
    Toplevel* t = self->toplevel();
    const Atom module = get(t, self->toAtom(), gamelib::members::CustomerData::gameObj);
    if (atomIsNullOrUndefined(module))
        return;
    call(t, module, on ? "addEventListener" : "removeEventListener",
        { textAtom(t, "enterFrame"),
            game::method(t, self->toAtom(), gamelib::members::CustomerData::drawPortraitsAhead) });
}

// The sheet drawn ahead is dropped (it was for another scale, or the real
// sheet is made).
void dropAhead(ScriptObject* self)
{
    Slots slots(self);
    for (BitmapDataObject* pixels : { slots.aheadBMP(), slots.aheadScratch() })
        if (pixels)
            call(self->toplevel(), pixels->toAtom(), "dispose");
    slots.setAheadBMP(nullptr);
    slots.setAheadScratch(nullptr);
    slots.setAheadHeads(0);
    slots.setAheadCell(0);
}

} // namespace registry_portraits

void registry::drawPortraitsAhead(ScriptObject* self)
{
    registry_portraits::listenForFrames(self, true);
}

// Until the first day asks for the sheet, each frame draws a few more heads
// into a sheet of its own at the current scale, so that the day's set-up
// takes it as made instead of drawing 116 heads in the frame of one tap.
// The heads are drawn exactly as the set-up draws them, and none of them
// depends on the worker, so the sheet is the one the set-up would make.
void CustomerData_drawPortraitsAhead(ScriptObject* self, EventObject*, MethodEnv* env)
{
    using namespace registry_portraits;
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Slots slots(self);
    bool done = slots.thumbBMP() != nullptr;
    // A head that fails to draw leaves the whole sheet to the day's set-up,
    // which meets the same failure where it always did.
    game::guarded(
        [&] {
            if (done)
                return;
            const double cellW = cellFor(scaleOf(self)), cellH = cellW;
            if (slots.aheadBMP() && slots.aheadCell() != cellW)
                dropAhead(self);
            const Shape shape = shapeFor(t, me, cellW, cellH);
            if (!slots.aheadBMP()) {
                slots.setAheadBMP(
                    static_cast<BitmapDataObject*>(game::objectOf(newBitmap(t, shape.width, shape.height))));
                slots.setAheadScratch(static_cast<BitmapDataObject*>(
                    game::objectOf(newBitmap(t, std::trunc(cellW), std::trunc(cellH)))));
                slots.setAheadCell(cellW);
            }
            const double until = std::fmin(shape.count, slots.aheadHeads() + kHeadsAheadPerFrame);
            for (double a = slots.aheadHeads(); a < until; ++a) {
                drawHead(s, me, slots.aheadBMP()->toAtom(), slots.aheadScratch()->toAtom(), a + 1, cellW,
                    cellH, shape.perRow);
                slots.setAheadHeads(a + 1);
            }
            // The finished sheet waits for the set-up, which makes its own
            // when a resize has changed the scale since.
            if (slots.aheadHeads() >= shape.count) {
                listenForFrames(self, false);
                // The heads' clips are garbage now: a collection they have
                // made near is better run in this quiet frame than in the
                // next busy one (the slot screen's).
                call(t, game::definition(t, "vexa.system.System"), "pauseForGCIfCollectionImminent",
                    { number(t, 0.1) });
            }
        },
        [&](const ScriptException&) {
            dropAhead(self);
            done = true;
        });
    if (done) {
        dropAhead(self);
        listenForFrames(self, false);
    }
}

void CustomerData_generateCustomerBitmap(ScriptObject* self, MethodEnv* env)
{
    using namespace registry_portraits;
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    const Atom me = self->toAtom();
    // The timer starts, for the log; the sheet's gender and scale.
    const int32_t start = PackageFunctions::getTimer(t);
    const Atom gender = get(t,
        get(t, get(t, me, gamelib::members::CustomerData::gameObj), gamelib::members::GameModule::workerData),
        gamelib::members::WorkerData::gender);
    const double scale = scaleOf(self);
    const double cellW = cellFor(scale), cellH = cellW;
    if (!atomIsNullOrUndefined(get(t, me, gamelib::members::CustomerData::thumbBMP))
        && sameAtomText(t, get(t, me, gamelib::members::CustomerData::thumbGender), gender)
        && sheetCell(t, me) == cellW) {
        game::logInfo(t, game::text(t, "using old customer thumbs."));
        return;
    }
    const Atom old = get(t, me, gamelib::members::CustomerData::thumbBMP);
    if (!atomIsNullOrUndefined(old)) {
        call(t, old, "dispose");
        set(t, me, gamelib::members::CustomerData::thumbBMP, kNullAtom);
    }
    set(t, me, gamelib::members::CustomerData::thumbGender,
        atomIsNullOrUndefined(gender) ? gender : t->core()->atomToString(gender)->toAtom());
    const Shape shape = shapeFor(t, me, cellW, cellH);
    set(t, me, gamelib::members::CustomerData::thumbsPerRow, number(t, shape.perRow));
    // The sheet drawn ahead at this scale is taken with the heads it has;
    // the rest are drawn now.
    Slots slots(self);
    double drawn = 0;
    Atom sheet = kNullAtom, scratch = kNullAtom;
    if (slots.aheadBMP() && slots.aheadCell() == cellW) {
        sheet = slots.aheadBMP()->toAtom();
        scratch = slots.aheadScratch() ? slots.aheadScratch()->toAtom() : kNullAtom;
        drawn = slots.aheadHeads();
        slots.setAheadBMP(nullptr);
        slots.setAheadScratch(nullptr);
        slots.setAheadHeads(0);
        slots.setAheadCell(0);
    } else {
        dropAhead(self);
        sheet = newBitmap(t, shape.width, shape.height);
    }
    listenForFrames(self, false);
    set(t, me, gamelib::members::CustomerData::thumbBMP, sheet);
    if (atomIsNullOrUndefined(scratch))
        scratch = newBitmap(t, std::trunc(cellW), std::trunc(cellH));
    for (double a = drawn; a < shape.count; ++a)
        drawHead(s, me, sheet, scratch, a + 1, cellW, cellH, shape.perRow);
    // The scratch bitmap is freed and the time logged.
    call(t, scratch, "dispose");
    game::logInfo(t,
        game::join(t,
            { textAtom(t, "Generate Customer Thumbs: "), number(t, PackageFunctions::getTimer(t) - start),
                textAtom(t, " ms. ("), number(t, shape.count), textAtom(t, " Customers) "),
                number(t, shape.width), textAtom(t, " x "), number(t, shape.height), textAtom(t, ". RAM = "),
                number(t, shape.width * shape.height * 4 / 1024), textAtom(t, " K") }));
    game::logInfo(t,
        game::join(t,
            { textAtom(t, "Thumbs Per Row: "), number(t, shape.perRow), textAtom(t, ", Number of Rows: "),
                number(t, shape.rows) }));
}

BitmapDataObject* CustomerData_getCustomerBitmap(ScriptObject* self, double p_index, bool p_blank, MethodEnv*)
{
    using namespace registry_portraits;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The sheet's own cells; before any sheet, the current scale's.
    double cellW = sheetCell(t, me);
    if (cellW <= 0)
        cellW = cellFor(scaleOf(self));
    const double cellH = cellW;
    if (p_blank)
        return nullptr;
    // The thumbnail's row and column on the sheet.
    const double perRow = registry::numberOf(t, get(t, me, gamelib::members::CustomerData::thumbsPerRow));
    const double i = std::isnan(p_index) ? 0 : std::trunc(p_index - 1); // int()
    const double row = std::floor(i / perRow);
    const double column = i - row * perRow;
    // The cell's last column and row are left out. The cell merged
    // over a cleared bitmap is the cell itself, so it is copied as it is:
    // blending every pixel over nothing cost a page change some 0.2 ms.
    // The new bitmap is cleared only where the copy does not reach; a
    // sheet that is not a BitmapData takes the script's own way, errors and
    // all.
    const Atom sheet = get(t, me, gamelib::members::CustomerData::thumbBMP);
    const double x = cellW * column, y = cellH * row;
    auto* pixels = dynamic_cast<BitmapDataObject*>(
        atomIsNullOrUndefined(sheet) || !atomIsObject(sheet) ? nullptr : game::objectOf(sheet));
    if (!pixels) {
        const Atom portrait = newBitmap(t, std::trunc(cellW - 1), std::trunc(cellH - 1));
        call(t, portrait, "copyPixels",
            { sheet,
                construct(t, "vexa.geom.Rectangle",
                    { number(t, x), number(t, y), number(t, cellW), number(t, cellH) }),
                construct(t, "vexa.geom.Point", { number(t, 0), number(t, 0) }) });
        return static_cast<BitmapDataObject*>(game::objectOf(portrait));
    }
    auto* toplevel = static_cast<PlayerToplevel*>(t);
    const bool whole = x == std::trunc(x) && y == std::trunc(y) && cellW == std::trunc(cellW)
        && std::fabs(x) < kIntMax && std::fabs(y) < kIntMax && std::fabs(cellW) < kIntMax;
    const int32_t width = TvmCore::doubleToInt32(std::trunc(cellW - 1));
    const int32_t height = TvmCore::doubleToInt32(std::trunc(cellH - 1));
    // A whole-number cell is copied as its Rectangle would be, without one.
    if (whole)
        return BitmapDataObject::newWithCopy(toplevel, width, height, true, 0, pixels,
            integerRect(
                double(int32_t(x)), double(int32_t(y)), double(int32_t(cellW)), double(int32_t(cellH))),
            SPOINT { 0, 0 });
    const Atom area = construct(
        t, "vexa.geom.Rectangle", { number(t, x), number(t, y), number(t, cellW), number(t, cellH) });
    return BitmapDataObject::newWithCopy(toplevel, width, height, true, 0, pixels, game::objectOf(area),
        game::objectOf(toplevel->newPoint(0, 0)));
}

} // namespace tvmplus
