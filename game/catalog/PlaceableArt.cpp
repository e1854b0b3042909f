// game/catalog/PlaceableArt.cpp: the drop toppings drawn into bitmaps once a
// day at GameData.PLACEABLE_UPSCALE, shared by every drop of a kind that
// falls that day (a caller shows one at 1/PLACEABLE_UPSCALE at its stored
// offset, where its symbol would stand), and numbers set from the digit
// strips. The drop bitmaps are the catalogue's: a rebuild disposes of the
// previous day's.
#include "game/catalog/CatalogueScan.h"
#include "game/core/GameLog.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/game/GameData.h"
#include "gen/game/GameMembers.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/display/natives/BitmapObject.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"

#include <cmath>
#include <string>

namespace tvmplus {

using namespace game;
using namespace catalog;

namespace {

// These run parallel to placeableBitmaps: position i in all four belongs to the same drop. The
// bitmaps are not listed here because they must be disposed of, not merely dropped.
constexpr const char* kPlaceableVectors[] = { gamelib::members::GameData::placeableBitmapNames,
    gamelib::members::GameData::placeableBitmapX, gamelib::members::GameData::placeableBitmapY };
// A text bitmap is shown at this scale of its strip's pixels.
constexpr double kTextSheetScale = 0.625;

// Takes the id of a builtin class and gives an empty vector that can grow, typed to that class.
Atom newVector(Toplevel* t, uint32_t elementClass)
{
    auto* vectors = static_cast<VectorClass*>(t->builtinClass(builtinlib::classes::Vector));
    return vectors->newTypedVector(t->builtinClass(elementClass), 0)->toAtom();
}

// BitmapData is looked up by its name here, as it is not fetched by a builtin class id like the
// element types above.
Atom newBitmapVector(Toplevel* t)
{
    auto* vectors = static_cast<VectorClass*>(t->builtinClass(builtinlib::classes::Vector));
    auto* bitmapData = static_cast<ClassClosure*>(objectOf(definition(t, "vexa.display.BitmapData")));
    return vectors->newTypedVector(bitmapData, 0)->toAtom();
}

void push(Toplevel* t, Atom vector, Atom value)
{
    call(t, vector, "push", { value });
}

// Empties a vector from its end, disposing of each bitmap when asked.
void emptyVector(Toplevel* t, Atom vector, bool dispose)
{
    // The fields are null until the first set-up has run.
    if (atomIsNullOrUndefined(vector))
        return;
    // The test comes before the decrement, so an empty vector ends the loop at once and the
    // unsigned index is never used after wrapping round. Each pass pops one entry, which keeps i
    // on the last one.
    for (uint32_t i = lengthOf(t, vector); i-- > 0;) {
        if (dispose) {
            const Atom bitmap = elementOf(t, vector, i);
            if (!atomIsNullOrUndefined(bitmap))
                call(t, bitmap, "dispose");
            // The slot lets go of the disposed bitmap before the pop.
            setElement(t, vector, i, kNullAtom);
        }
        call(t, vector, "pop");
    }
}

// Draws the symbol of that class into a new bitmap at scale s, its own
// bounds' top left at the bitmap's; appends its offsets and gives the bitmap.
Atom drawDrop(Toplevel* t, Atom me, Atom name, double s, Atom* left, Atom* top)
{
    // A name without a class throws here, before anything has been pushed, so the lists stay as
    // they were.
    const Atom drop = construct(definition(t, t->core()->atomToString(name)));
    const Atom bounds = call(t, drop, "getBounds", { drop });
    *left = get(t, bounds, "x");
    *top = get(t, bounds, "y");
    // Both offsets are appended here, but the bitmap is left to the caller. Each call must
    // therefore be followed by one push to the bitmaps, and in addOne by one to the names, or the
    // positions no longer match.
    push(t, get(t, me, gamelib::members::GameData::placeableBitmapX), *left);
    push(t, get(t, me, gamelib::members::GameData::placeableBitmapY), *top);
    // The offsets are stored in the symbol's own units, without s; only the drawing below
    // multiplies by it.
    const double x = t->core()->atomToNumber(*left), y = t->core()->atomToNumber(*top);
    // Rounded up so that a partial last pixel is kept: a width of 30.2 at scale 2 makes 61 pixels,
    // not 60.
    const Atom bitmap = construct(t, "vexa.display.BitmapData",
        { number(t, std::ceil(numberOf(t, drop, "width") * s)),
            number(t, std::ceil(numberOf(t, drop, "height") * s)), kTrueAtom, number(t, 0) });
    // The shift is rounded to whole pixels: a left bound of -12.4 at scale 2 moves the art right
    // by 25.
    const Atom matrix = construct(t, "vexa.geom.Matrix",
        { number(t, s), number(t, 0), number(t, 0), number(t, s), number(t, std::round(-x * s)),
            number(t, std::round(-y * s)) });
    call(t, bitmap, "drawWithQuality",
        { drop, matrix, kNullAtom, kNullAtom, kNullAtom, kTrueAtom, textAtom(t, "high") });
    return bitmap;
}

void rebuild(Toplevel* t, Atom me, double s)
{
    // The old bitmaps go first and their field is cleared, so a failure further on leaves null
    // there and not a list of disposed pictures. A Bitmap still showing one of them loses its
    // image.
    emptyVector(t, get(t, me, gamelib::members::GameData::placeableBitmaps), true);
    set(t, me, gamelib::members::GameData::placeableBitmaps, kNullAtom);
    for (const char* field : kPlaceableVectors) {
        emptyVector(t, get(t, me, field), false);
        set(t, me, field, kNullAtom);
    }
    // Timing starts after the clean-up, so the logged figure covers only the building.
    const int32_t start = PackageFunctions::getTimer(t);
    const Atom names = newVector(t, builtinlib::classes::String);
    set(t, me, gamelib::members::GameData::placeableBitmapNames, names);
    set(t, me, gamelib::members::GameData::placeableBitmapX, newVector(t, builtinlib::classes::Number));
    set(t, me, gamelib::members::GameData::placeableBitmapY, newVector(t, builtinlib::classes::Number));
    const Atom userData = userDataOf(t, me);
    // The month and the new year flag decide which drops can fall, so the lists hold good only
    // while both stay the same.
    const Atom drops = call(t, definition(t, "verodIred.data.FoodData"), gamelib::members::FoodData::getDrops,
        { call(t, userData, gamelib::members::UserData::getMonth),
            call(t, userData, gamelib::members::UserData::isNewYear) });
    // The names are copied into a vector of our own. Storing the list that getDrops returned would
    // let the next rebuild pop its entries. All names are in place before the first drawing, so a
    // drawing that throws leaves more names than bitmaps.
    for (uint32_t i = 0, n = lengthOf(t, drops); i < n; ++i)
        push(t, names, elementOf(t, drops, i));
    const Atom bitmaps = newBitmapVector(t);
    set(t, me, gamelib::members::GameData::placeableBitmaps, bitmaps);
    for (uint32_t i = 0, n = lengthOf(t, names); i < n; ++i) {
        const Atom name = elementOf(t, names, i);
        // Only toppings the user has are drawn; the others still take up a position in all the
        // lists.
        if (userAnswers(t, userData, gamelib::members::UserData::hasTopping, name)) {
            Atom left, top;
            push(t, bitmaps, drawDrop(t, me, name, s, &left, &top));
        } else {
            // A locked topping keeps the positions aligned at the cost of
            // one pixel.
            push(t, get(t, me, gamelib::members::GameData::placeableBitmapX), number(t, 0));
            push(t, get(t, me, gamelib::members::GameData::placeableBitmapY), number(t, 0));
            // One opaque white pixel. A lookup of a locked topping therefore gives this bitmap and
            // not null.
            push(t, bitmaps,
                construct(t, "vexa.display.BitmapData",
                    { number(t, 1), number(t, 1), kFalseAtom, number(t, double(0xFFFFFFFFu)) }));
        }
    }
    logDebug(t,
        join(t,
            { textAtom(t, "Created Placeable Bitmaps ("), number(t, lengthOf(t, bitmaps)),
                textAtom(t, "), Upscale = "), number(t, s), textAtom(t, ".   "),
                number(t, PackageFunctions::getTimer(t) - start), textAtom(t, " ms.") }));
    logDebug(t, t->core()->atomToString(call(t, names, "join", { textAtom(t, ",") })));
}

// Adds a single drop to the lists as they stand, without clearing them. Neither the month's drops
// nor hasTopping is consulted, so the caller decides that the drop is wanted.
void addOne(Toplevel* t, Atom me, String* name, double s)
{
    // The names stand for all four lists: they are created together, so a null here means that
    // none has been started.
    Atom names = get(t, me, gamelib::members::GameData::placeableBitmapNames);
    if (atomIsNullOrUndefined(names)) {
        // The first drop before any rebuild starts the lists.
        names = newVector(t, builtinlib::classes::String);
        set(t, me, gamelib::members::GameData::placeableBitmapNames, names);
        set(t, me, gamelib::members::GameData::placeableBitmapX, newVector(t, builtinlib::classes::Number));
        set(t, me, gamelib::members::GameData::placeableBitmapY, newVector(t, builtinlib::classes::Number));
        set(t, me, gamelib::members::GameData::placeableBitmaps, newBitmapVector(t));
    }
    // Names have to be unique, since a lookup stops at the first match and a second bitmap of the
    // same name could never be reached.
    for (uint32_t i = 0, n = lengthOf(t, names); i < n; ++i)
        if (sameText(elementOf(t, names, i), name)) {
            logDebug(t, join(t, { textAtom(t, "(Already have "), name->toAtom(), textAtom(t, ")") }));
            return;
        }
    Atom left, top;
    // The name is listed only after the drawing has succeeded, so a drop that failed is not taken
    // for one already present and can be asked for again.
    const Atom bitmap = drawDrop(t, me, name->toAtom(), s, &left, &top);
    push(t, get(t, me, gamelib::members::GameData::placeableBitmaps), bitmap);
    push(t, names, name->toAtom());
    logDebug(t,
        join(t,
            { textAtom(t, "(Added "), name->toAtom(), textAtom(t, ": "), get(t, bitmap, "width"),
                textAtom(t, " x "), get(t, bitmap, "height"), textAtom(t, ", offset "), left,
                textAtom(t, ", "), top, textAtom(t, ")") }));
}

// The entry of the field at the name's position; undefined when the name
// has none or the field is shorter (a set-up that stopped early).
Atom placeableEntry(Toplevel* t, ScriptObject* self, String* name, const char* field)
{
    const Atom me = self->toAtom();
    const Atom names = get(t, me, gamelib::members::GameData::placeableBitmapNames);
    const Atom values = get(t, me, field);
    // Either list can be null, before the first set-up or after a rebuild that failed early.
    if (atomIsNullOrUndefined(names) || atomIsNullOrUndefined(values))
        return kUndefinedAtom;
    // The position is found in the names and then used in the other field. With three names and
    // two bitmaps, asking for the third name gives undefined and does not read past the end.
    for (uint32_t i = 0, n = lengthOf(t, names); i < n; ++i)
        if (sameText(elementOf(t, names, i), name))
            return i < lengthOf(t, values) ? elementOf(t, values, i) : kUndefinedAtom;
    return kUndefinedAtom;
}

// A missing entry counts as an offset of 0, which looks the same as a real 0; getPlaceableBitmap
// returning null is what tells an unknown drop apart.
double placeableOffset(Toplevel* t, ScriptObject* self, String* name, const char* field)
{
    const Atom value = placeableEntry(t, self, name, field);
    return atomIsNullOrUndefined(value) ? 0 : t->core()->atomToNumber(value);
}

} // namespace

// With a name, that one drop is added; with null, everything is thrown away and built again for
// the current day.
void GameData_setupPlaceableBitmaps(ScriptObject* self, String* p_addType, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // A script error is logged and goes no further, so the game carries on with whatever was built
    // before it. The lookups allow for lists cut short in this way.
    try {
        const double s = numberOf(
            t, definition(t, "verodIred.data.GameData"), gamelib::members::GameData::PLACEABLE_UPSCALE);
        if (p_addType)
            addOne(t, me, p_addType, s);
        else
            rebuild(t, me, s);
    } catch (const ScriptException& e) {
        // Uncatchable exceptions are passed on, as they are meant to end the running script.
        if (e.isUncatchable())
            throw;
        logError(t,
            join(t,
                { textAtom(t, "Error adding placeable bitmap: "),
                    p_addType ? p_addType->toAtom() : kNullAtom }));
    }
}

// Gives null for a name that is not listed. The bitmap is shared, so a caller must not dispose of
// it, and must ask again after a rebuild.
BitmapDataObject* GameData_getPlaceableBitmap(ScriptObject* self, String* p_name, MethodEnv*)
{
    const Atom bitmap
        = placeableEntry(self->toplevel(), self, p_name, gamelib::members::GameData::placeableBitmaps);
    return atomIsNullOrUndefined(bitmap) ? nullptr : static_cast<BitmapDataObject*>(objectOf(bitmap));
}

// In the symbol's own units, so the caller adds it without dividing by PLACEABLE_UPSCALE.
double GameData_getPlaceableOffsetX(ScriptObject* self, String* p_name, MethodEnv*)
{
    return placeableOffset(self->toplevel(), self, p_name, gamelib::members::GameData::placeableBitmapX);
}

double GameData_getPlaceableOffsetY(ScriptObject* self, String* p_name, MethodEnv*)
{
    return placeableOffset(self->toplevel(), self, p_name, gamelib::members::GameData::placeableBitmapY);
}

BitmapObject* GameData_getTextSheet(
    ScriptObject* self, String* p_kind, double p_value, bool p_withEnd, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The quality strip serves a null kind and any kind not matched below. Sheet and widths must
    // be switched together, as the widths say where to cut that sheet.
    const char* sheetField = gamelib::members::GameData::qualitySheet;
    const char* widthsField = gamelib::members::GameData::qualityWidths;
    if (p_kind && p_kind->equalsLatin1("large"))
        sheetField = gamelib::members::GameData::rankLargeSheet,
        widthsField = gamelib::members::GameData::rankLargeWidths;
    else if (p_kind && p_kind->equalsLatin1("small"))
        sheetField = gamelib::members::GameData::rankSmallSheet,
        widthsField = gamelib::members::GameData::rankSmallWidths;
    else if (p_kind && p_kind->equalsLatin1("score"))
        sheetField = gamelib::members::GameData::scoreSheet,
        widthsField = gamelib::members::GameData::scoreWidths;
    const Atom sheet = get(t, me, sheetField);
    const Atom widths = get(t, me, widthsField);
    // Entries 0 to 9 are the widths of the digits and entry 10 is that of the end glyph.
    const auto widthOf = [&](uint32_t glyph) { return t->core()->atomToNumber(elementOf(t, widths, glyph)); };
    // A value is a whole number of zero or more; anything else shows its
    // digits only.
    const std::string digits = [&] {
        // Works on the number's written form: 120 gives "120", while -12.5 loses its sign and
        // point and gives "125".
        std::string out;
        const String* written = t->core()->atomToString(number(t, p_value));
        for (int32_t i = 0; i < written->length(); ++i)
            if (written->charCodeAt(i) >= '0' && written->charCodeAt(i) <= '9')
                out += char(written->charCodeAt(i));
        return out;
    }();
    // The full width is needed first, because a BitmapData cannot grow once it is made.
    double width = p_withEnd ? widthOf(10) : 0;
    for (char digit : digits)
        width += widthOf(uint32_t(digit - '0'));
    const double height = numberOf(t, sheet, "height");
    // Starts fully transparent, so the gaps within and around the glyphs let the background
    // through.
    const Atom bitmap = construct(t, "vexa.display.BitmapData",
        { number(t, std::floor(width)), number(t, height), kTrueAtom, number(t, 0x00FFFFFF) });
    double x = 0;
    // Copies one column of the strip to the current x, then moves x on by its width, so the order
    // of the calls is the order of the glyphs on show.
    const auto copy = [&](double from, double glyphWidth) {
        const Atom source = construct(t, "vexa.geom.Rectangle",
            { number(t, from), number(t, 0), number(t, glyphWidth), number(t, height) });
        const Atom at = construct(t, "vexa.geom.Point", { number(t, x), number(t, 0) });
        // The last argument merges alpha, so a glyph's transparent pixels do not wipe out what is
        // already there.
        call(t, bitmap, "copyPixels", { sheet, source, at, kNullAtom, kNullAtom, kTrueAtom });
        x += glyphWidth;
    };
    for (char digit : digits) {
        // The strip holds the digits from 0 upwards, so a digit starts where the widths of all
        // smaller ones end: with widths 10, 6 and 9, the digit 2 starts at 16.
        double from = 0;
        for (int d = 0; d < digit - '0'; ++d)
            from += widthOf(uint32_t(d));
        copy(from, widthOf(uint32_t(digit - '0')));
    }
    // The end glyph is cut from the strip's right edge, not from the sum of the digits: in a strip
    // 100 wide with an end glyph of 12, it starts at 88.
    if (p_withEnd)
        copy(numberOf(t, sheet, "width") - widthOf(10), widthOf(10));
    // Each call makes a new bitmap that the catalogue does not keep. At the scale set below, 80
    // pixels of strip show as 50.
    const Atom shown = construct(t, "vexa.display.Bitmap", { bitmap, textAtom(t, "auto"), kTrueAtom });
    set(t, shown, "scaleX", number(t, kTextSheetScale));
    set(t, shown, "scaleY", number(t, kTextSheetScale));
    return static_cast<BitmapObject*>(objectOf(shown));
}

} // namespace tvmplus
