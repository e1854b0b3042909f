// game/catalog/TintCodes.cpp: tinted SKUs and the colour choices of a slot.
// A tinted SKU is the item's tag, ":" and one code per colour slot (1 to 3
// the artwork's tints, 4 the decal's) joined by "-": a code of colorCodes,
// "0" for a slot the item leaves alone before a later one it tints, or the
// colour's decimal number when it has no code. The table is walked from its
// start and the first matching row answers, both ways.
#include "game/catalog/CatalogueScan.h"
#include "game/catalog/ClothingScan.h"
#include "game/core/GameLog.h"
#include "gen/errors/ErrorIds.h"
#include "gen/game/ClothingData.h"
#include "gen/game/ClothingItem.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/ScriptObject.h"

#include <cmath>

namespace tvmplus {

using namespace game;
using namespace catalog;

namespace {

// getAllColorsFromSKU's reading of a "0" code: the smallest int.
constexpr double kUntintedSlot = -2147483648.0;

using Item = gamelib::ClothingItemSlotsAccess<>;

// In each row, position 0 is the colour and position 1 its code. A missing table raises a type
// error here, so callers use the result without a null test.
ArrayObject* colourCodesOf(ScriptObject* clothingData)
{
    ArrayObject* codes = gamelib::ClothingDataSlotsAccess<>(clothingData).colorCodes();
    if (!codes)
        clothingData->toplevel()->throwTypeError(errors::kError1009);
    return codes;
}

// Compares the text, not its value: "00" isn't an untinted slot and is looked up like any other
// code.
bool isZero(const String* code)
{
    return code->equalsLatin1("0");
}

// Whether some row of the table has code as its code.
bool isKnownCode(Toplevel* t, ArrayObject* codes, String* code)
{
    for (uint32_t i = 0, n = codes->getLength(); i < n; ++i)
        if (t->core()->equals(elementOf(t, codes->element(i), 1), code->toAtom()) == kTrueAtom)
            return true;
    return false;
}

// A colour as the codes write it: a negative value or NaN counts as 0.
uint32_t codedColour(double colour)
{
    // NaN needs its own test because NaN < 0 is false. A negative colour is caught before the
    // conversion, which would wrap -1 round to 4294967295.
    return std::isnan(colour) || colour < 0 ? 0 : doubleToUint32(colour);
}

// Strict equality: a colour kept in the list as text doesn't match the number. NaN equals nothing,
// so it is never found, and ClothingData_fixColorsForLimits replaces it wherever a slot has a
// limit list.
bool listHolds(Toplevel* t, ArrayObject* list, double colour)
{
    const Atom wanted = t->core()->doubleToAtom(colour);
    for (uint32_t i = 0, n = list->getLength(); i < n; ++i)
        if (t->core()->strictEquals(list->element(i), wanted) == kTrueAtom)
            return true;
    return false;
}

// Returns the pointer so that the check can sit inside the construction of an Item, ahead of any
// slot being read through it.
ScriptObject* requireItem(Toplevel* t, ScriptObject* item)
{
    if (!item)
        t->throwTypeError(errors::kError1009);
    return item;
}

// Palettes go out through this so that a caller can change its list without touching the
// catalogue's.
ArrayObject* copyOf(Toplevel* t, ArrayObject* list)
{
    ArrayObject* out = arrayClassOf(t)->newArray(list->getLength());
    for (uint32_t i = 0, n = list->getLength(); i < n; ++i)
        out->push(list->element(i));
    return out;
}

} // namespace

namespace catalog {

// "shirt:a-b" gives "shirt"; a SKU without a colon comes back as the same string object. Null
// raises a type error.
String* baseSKU(Toplevel* t, String* sku)
{
    if (!sku)
        t->throwTypeError(errors::kError1009);
    const int32_t colon = sku->indexOfCharCode(':', 0, sku->length());
    return colon < 0 ? sku : sku->substring(0, colon);
}

// Null means the SKU has no colon, hence no tinting at all. Otherwise the list has at least one
// entry: "shirt:a-0-c" gives a, 0 and c, and "shirt:" gives one empty code.
ArrayObject* skuCodes(Toplevel* t, String* sku)
{
    if (!sku)
        t->throwTypeError(errors::kError1009);
    const int32_t colon = sku->indexOfCharCode(':', 0, sku->length());
    if (colon < 0)
        return nullptr;
    // A second colon ends the codes, so "shirt:a-b:x" still gives just a and b.
    int32_t end = sku->indexOfCharCode(':', colon + 1, sku->length());
    if (end < 0)
        end = sku->length();
    ArrayObject* codes = arrayClassOf(t)->newArray();
    int32_t start = colon + 1;
    for (;;) {
        // The search stops at end, so a dash behind a second colon is not taken for a separator.
        // When no dash is left, dash is set to end, which marks the piece as the last one.
        int32_t dash = sku->indexOfCharCode('-', start, end);
        if (dash < 0)
            dash = end;
        codes->push(sku->substring(start, dash)->toAtom());
        if (dash == end)
            return codes;
        start = dash + 1;
    }
}

} // namespace catalog

String* ClothingData_getBaseSKU(ScriptObject* self, String* p_sku, MethodEnv*)
{
    return baseSKU(self->toplevel(), p_sku);
}

// Returns only the tail, colon included, to be put behind the item's tag. With slots 1 and 3
// tinted and codes a and c it is ":a-0-c". An item without tintSKU gets the empty text.
String* ClothingData_generateTintCode(ScriptObject* self, ScriptObject* p_item, double p_color1,
    double p_color2, double p_color3, double p_color4, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    const Item item(requireItem(t, p_item));
    String* out = t->core()->emptyString();
    if (!item.tintSKU())
        return out;
    // Both arrays are in slot order, with the decal last; the position of a code in the SKU
    // depends on it.
    const bool tints[] = { item.tintColor1(), item.tintColor2(), item.tintColor3(), item.tintDecalColor() };
    const double colours[] = { p_color1, p_color2, p_color3, p_color4 };
    // A slot is written when it is tinted, or as "0" when a later one is;
    // nothing follows the last tinted slot.
    int last = -1;
    // Ends on the highest tinted slot. With none tinted it stays -1, the loop below doesn't run
    // and the result is the empty text.
    for (int k = 0; k < 4; ++k)
        if (tints[k])
            last = k;
    for (int k = 0; k <= last; ++k) {
        const Atom separator = textAtom(t, k == 0 ? ":" : "-");
        // The colour passed for an untinted slot is ignored.
        const Atom code = tints[k]
            ? ClothingData_getCodeFromColor(self, codedColour(colours[k]), env)->toAtom()
            : textAtom(t, "0");
        out = join(t, { out->toAtom(), separator, code });
    }
    return out;
}

// A colour missing from the table is written as its decimal number: 255 becomes "255", which
// ClothingData_getColorFromCode turns back into 255 as long as no row uses that text as its code.
String* ClothingData_getCodeFromColor(ScriptObject* self, uint32_t p_color, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* codes = colourCodesOf(self);
    const Atom colour = t->core()->uintToAtom(p_color);
    for (uint32_t i = 0, n = codes->getLength(); i < n; ++i) {
        const Atom row = codes->element(i);
        if (t->core()->equals(elementOf(t, row, 0), colour) == kTrueAtom)
            return t->core()->atomToString(elementOf(t, row, 1));
    }
    return t->core()->atomToString(colour);
}

// The table is asked before the text is read as a number, so a listed code made of digits means
// its row's colour. Text that is neither listed nor a number ends as 0, since the conversion turns
// NaN into 0.
uint32_t ClothingData_getColorFromCode(ScriptObject* self, String* p_code, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* codes = colourCodesOf(self);
    const Atom code = p_code ? p_code->toAtom() : kNullAtom;
    for (uint32_t i = 0, n = codes->getLength(); i < n; ++i) {
        const Atom row = codes->element(i);
        if (t->core()->equals(elementOf(t, row, 1), code) == kTrueAtom)
            return doubleToUint32(t->core()->atomToNumber(elementOf(t, row, 0)));
    }
    // A colour without a code is written as its number.
    return doubleToUint32(t->core()->atomToNumber(code));
}

// Slots count from 1. A "0" code gets no special treatment here: it goes through the table like
// the others, unlike in ClothingData_getAllColorsFromSKU, which marks it.
uint32_t ClothingData_getColorFromSKU(ScriptObject* self, String* p_sku, double p_slot, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    ArrayObject* codes = skuCodes(t, p_sku);
    // With two codes, slots 1 and 2 pass, while slot 3 fails because 2 > 2 is false. The
    // comparison is negated so that a NaN slot ends here as well.
    if (!codes || !(double(codes->getLength()) > p_slot - 1))
        return kNoColour;
    const double index = p_slot - 1;
    // A slot that is no position in the list reads as no code at all.
    const bool at = index >= 0 && index == std::floor(index);
    const Atom code = at ? codes->element(uint32_t(index)) : kUndefinedAtom;
    return ClothingData_getColorFromCode(self, atomIsString(code) ? atomPointer<String>(code) : nullptr, env);
}

// One entry per code in slot order; a SKU without codes gives an empty list, not null.
ArrayObject* ClothingData_getAllColorsFromSKU(ScriptObject* self, String* p_sku, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    ArrayObject* codes = skuCodes(t, p_sku);
    ArrayObject* out = arrayClassOf(t)->newArray(codes ? codes->getLength() : 0);
    for (uint32_t i = 0, n = codes ? codes->getLength() : 0; i < n; ++i) {
        String* code = atomPointer<String>(codes->element(i));
        // The marker is negative and a decoded colour is unsigned, so the two can't be confused.
        out->push(isZero(code) ? number(t, kUntintedSlot)
                               : t->core()->uintToAtom(ClothingData_getColorFromCode(self, code, env)));
    }
    return out;
}

// Wraps an index past the end round to the start: in a list of 3, index 4 gives the element at 1.
double ClothingData_getElementFromColorArray(
    ScriptObject* self, ArrayObject* p_colors, double p_index, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (!p_colors)
        t->throwTypeError(errors::kError1009);
    const double length = p_colors->getLength();
    // fmod keeps the sign, so -1 stays negative and ends as NaN below. A NaN index, or the NaN
    // that an empty list's length of 0 produces, fails i < length and falls back to place 0.
    const double i = std::fmod(p_index, length);
    const double at = i < length ? i : 0;
    // A fractional or negative place holds no element: NaN.
    if (at >= 0 && at == std::floor(at))
        return t->core()->atomToNumber(p_colors->element(uint32_t(at)));
    return std::nan("");
}

// Works in a fixed order: limits first, then the decal's matching, then forced colours. Each step
// reads what the one before it left, so reordering them changes the result.
ArrayObject* ClothingData_fixColorsForLimits(ScriptObject* self, ScriptObject* p_item, double p_color1,
    double p_color2, double p_color3, double p_color4, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    ScriptObject* itemObject = requireItem(t, p_item);
    const Item item(itemObject);
    double colours[] = { p_color1, p_color2, p_color3, p_color4 };
    ArrayObject* limits[]
        = { item.limitColor1(), item.limitColor2(), item.limitColor3(), item.limitDecalColor() };
    // A colour outside its slot's list is replaced by the list's element at k, wrapped: slot 2
    // takes the second colour, and slot 3 with a list of two takes the first. A null list means no
    // limit.
    for (int k = 0; k < 4; ++k)
        if (limits[k] && !listHolds(t, limits[k], colours[k]))
            colours[k] = ClothingData_getElementFromColorArray(self, limits[k], k, env);
    // 1, 2 or 3 gives the decal that slot's colour as limited above, in place of its own; any
    // other value keeps slot 4's.
    const double match = item.decalMatchColor();
    double decal = match == 1 ? colours[0] : match == 2 ? colours[1] : match == 3 ? colours[2] : colours[3];
    // The decal's colour is taken before slots 2 and 3 are forced; each
    // forcing sees the colours forced before it.
    const auto forced = [&](int slot) {
        // Reads colours by reference at the time of the call, which is how slot 3 gets to see a
        // forced slot 2.
        return double(ClothingItem_getForceColor(itemObject, slot, doubleToUint32(colours[0]),
            doubleToUint32(colours[1]), doubleToUint32(colours[2]), env));
    };
    if (ClothingItem_isForcingColor(itemObject, 2, env))
        colours[1] = forced(2);
    if (ClothingItem_isForcingColor(itemObject, 3, env))
        colours[2] = forced(3);
    // Comes last, so a forced decal overrides a matched one and is worked out from the final
    // colours of slots 1 to 3.
    if (ClothingItem_isForcingColor(itemObject, 4, env))
        decal = forced(4);
    const double result[] = { colours[0], colours[1], colours[2], decal };
    return numbers(t, result);
}

// Only reports; neither the item nor the SKU is changed, and one SKU can cause several messages.
// GameData_setPrizes reaches it for tinted clothing prizes.
void ClothingData_checkValidTinting(ScriptObject* self, ScriptObject* p_item, String* p_sku, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Raises a type error on a null SKU, so the next line can use the pointer.
    ArrayObject* codes = skuCodes(t, p_sku);
    const Atom sku = p_sku->toAtom();
    const auto report = [&](std::initializer_list<Atom> rest) {
        String* line = join(t, { textAtom(t, "ERROR - "), sku });
        for (const Atom part : rest)
            line = join(t, { line->toAtom(), part });
        logError(t, line);
    };
    if (!codes) {
        report({ textAtom(t, " doesn't have tinting information.") });
        return;
    }
    ArrayObject* table = colourCodesOf(self);
    const uint32_t n = codes->getLength();
    const auto code = [&](uint32_t i) { return atomPointer<String>(codes->element(i)); };
    // The number in this message counts from 0, so the second code is "color 1", whereas the
    // blocked message below counts slots from 1. A colour written as a plain number is reported
    // too unless some row has that text as its code.
    for (uint32_t i = 0; i < n; ++i)
        if (!isKnownCode(t, table, code(i)) && !isZero(code(i)))
            report({ textAtom(t, " color "), number(t, i), textAtom(t, " could not be found.") });
    const Item item(requireItem(t, p_item));
    const bool tint2 = item.tintColor2(), tint3 = item.tintColor3(), tintDecal = item.tintDecalColor();
    // The highest tinted slot sets how many codes are needed: a tinted decal asks for four, even
    // if slots 2 and 3 are just "0". In the other direction, the last code must belong to a slot
    // that is tinted.
    if ((n < 2 && tint2) || (n < 3 && tint3) || (n < 4 && tintDecal))
        report({ textAtom(t, ": Not enough colors") });
    else if ((n == 4 && !tintDecal) || (n == 3 && !tint3) || (n == 2 && !tint2))
        report({ textAtom(t, ": Too many colors") });
    // The first slot holding a colour it may not have.
    const bool blocked[] = { !tint2, !tint3, !tintDecal };
    // Finds what the count can't show: with three codes, slot 3 tinted and slot 2 not,
    // "shirt:a-b-c" has the right number but reports slot 2. The test of n comes first so that no
    // code past the end is read.
    for (uint32_t slot = 2; slot <= 4; ++slot)
        if (n > slot - 1 && !isZero(code(slot - 1)) && blocked[slot - 2]) {
            report({ textAtom(t, ": Has a color "), number(t, slot), textAtom(t, " when it is blocked.") });
            return;
        }
}

// The slot's own limit list wins if the item tints that slot and the list isn't empty; in all
// other cases, an item not found among them, the shared palette is returned.
ArrayObject* ClothingData_getMainPalette(ScriptObject* self, String* p_sku, double p_slot, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    ScriptObject* found = ClothingData_getItemFromSKU(self, p_sku, env);
    ArrayObject* out = nullptr;
    if (found) {
        const Item item(found);
        const bool chosen[]
            = { item.tintColor1(), item.tintColor2(), item.tintColor3(), item.tintDecalColor() };
        ArrayObject* limits[]
            = { item.limitColor1(), item.limitColor2(), item.limitColor3(), item.limitDecalColor() };
        // p_slot is compared as a number with 1 to 4, so a fraction or any other value matches no
        // slot.
        for (int k = 0; k < 4; ++k)
            if (p_slot == k + 1 && chosen[k] && limits[k])
                out = copyOf(t, limits[k]);
    }
    if (out && out->getLength() > 0)
        return out;
    // The main palette: every coded colour that is in no other palette,
    // gathered once.
    gamelib::ClothingDataSlotsAccess<> slots(self);
    ArrayObject* main = slots.mainPalette();
    if (!main)
        t->throwTypeError(errors::kError1009);
    // Being empty is the sign that the palette hasn't been gathered yet. It is filled in place, so
    // later calls find it ready.
    if (main->getLength() == 0) {
        ArrayObject* codes = colourCodesOf(self);
        for (uint32_t i = 0, n = codes->getLength(); i < n; ++i) {
            const Atom row = codes->element(i);
            // Only rows holding just a colour and its code qualify; a longer row is left out.
            if (lengthOf(t, row) == 2)
                main->push(elementOf(t, row, 0));
        }
    }
    return copyOf(t, main);
}

// Months count from 0. A negative, NaN, fractional or too large month, or an entry that is no
// array, gives a new empty list, so the result is not null.
ArrayObject* ClothingData_getHolidayPalette(ScriptObject* self, double p_month, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (p_month >= 0) {
        ArrayObject* months = gamelib::ClothingDataSlotsAccess<>(self).holidayPalettes();
        if (!months)
            t->throwTypeError(errors::kError1009);
        // The catalogue's own list, not a copy.
        if (p_month < months->getLength() && p_month == std::floor(p_month)) {
            ScriptObject* palette = objectOf(months->element(uint32_t(p_month)));
            if (palette && palette->asArray())
                return palette->asArray();
        }
    }
    return arrayClassOf(t)->newArray();
}

} // namespace tvmplus
