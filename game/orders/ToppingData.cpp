// game/orders/ToppingData.cpp: the topping catalogue. One record a topping
// the build station pours (ToppingItem: how it falls, its colours, how much a
// pour holds, its month), and the catalogue that makes the forty of them once
// at start-up and finds them by key or by month.
#include "gen/game/ToppingData.h"
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "gen/game/FoodData.h"
#include "gen/game/ToppingItem.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string_view>

namespace tvmplus {

namespace toppingcatalogue {

using Food = gamelib::FoodDataClassSlotsAccess<>;
using Key = String* (Food::*)() const;
using Item = gamelib::ToppingItemSlotsAccess<>;

// What the rows of one kind share; the rows give the rest.
enum class Kind { Pieces, Sauce, Whipped };

// A row keeps only what differs between toppings. makeRecord derives the padding, the height map
// radius, the piece symbol and the colours from the kind and the key.
struct Row {
    // A getter on FoodData's class slots, not a string, so the table can be built before any
    // script string exists. The key is read only when a record is made.
    Key key;
    Kind kind;
    // Month 0 marks the whole year's toppings. These are six plain numbers in a row, so a value
    // put in the wrong column still compiles.
    double month, capacity, dropRate, maxSpeed, rotationMin, rotationMax;
    bool multicolor = false;
    bool thick = false;
    // Read only for Kind::Whipped, so a whipped row has to name its symbol here.
    const char* chunk = nullptr; // the whipped kind's piece symbol
};

// The catalogue in its own order: the whole year's twelve, then the
// holidays' (months 1 to 12 as GameData numbers them).
const Row kRows[] = {
    { &Food::SHAKER_SPRINKLES, Kind::Pieces, 0, 30, 2, 9, 0, 360 },
    { &Food::SHAKER_SHAVEDCHOCOLATE, Kind::Pieces, 0, 30, 2, 9, 0, 360 },
    { &Food::MIXABLE_PEANUTS, Kind::Pieces, 0, 30, 2, 9, 0, 360 },
    { &Food::SHAKER_PISTACHIOS, Kind::Pieces, 0, 30, 2, 9, 0, 360 },
    { &Food::SHAKER_MINIMALLOWS, Kind::Pieces, 0, 30, 2, 9, 0, 360 },
    { &Food::SHAKER_COOKIEDOUGH, Kind::Pieces, 0, 30, 2, 9, 0, 360 },
    { &Food::SHAKER_ROCKCANDY, Kind::Pieces, 0, 30, 2, 9, 0, 360 },
    { &Food::SYRUP_CHOCOLATE, Kind::Sauce, 0, 60, 1, 9, 0, 360 },
    { &Food::SYRUP_BUTTERSCOTCH, Kind::Sauce, 0, 60, 1, 9, 0, 360 },
    { &Food::SYRUP_STRAWBERRY, Kind::Sauce, 0, 60, 1, 9, 0, 360 },
    { &Food::SYRUP_WHIPPEDCREAM, Kind::Whipped, 0, 50, 1, 8, 0, 360, false, false,
        "topping_whippedcream_chunk" },
    { &Food::SYRUP_CHOCOLATEVADEZI, Kind::Whipped, 0, 50, 1, 8, 0, 360, false, false,
        "topping_chocolatevadezi_chunk" },
    { &Food::MIXABLE_LICORICEALLSORTS, Kind::Pieces, 1, 30, 2, 9, 0, 360 },
    { &Food::MIXABLE_CANDYHEART, Kind::Pieces, 2, 24, 3, 9, -40, 40 },
    { &Food::MIXABLE_HOLISUGAR, Kind::Pieces, 3, 30, 2, 9, 0, 360 },
    { &Food::MIXABLE_KONPEITO, Kind::Pieces, 4, 30, 2, 9, 0, 360 },
    { &Food::MIXABLE_SOURBALLS, Kind::Pieces, 5, 30, 2, 9, 0, 360 },
    { &Food::MIXABLE_TROPICALCHARMS, Kind::Pieces, 6, 30, 2, 9, 0, 360 },
    { &Food::MIXABLE_STARSPRINKLES, Kind::Pieces, 7, 30, 2, 9, 0, 360 },
    { &Food::MIXABLE_CANDYJACK, Kind::Pieces, 8, 30, 2, 9, 0, 360 },
    { &Food::MIXABLE_CHOCOLATEBACON, Kind::Pieces, 9, 30, 2, 9, 0, 360 },
    { &Food::MIXABLE_SHADOWBERRYDERPS, Kind::Pieces, 10, 30, 2, 9, 0, 360 },
    { &Food::MIXABLE_CANDYCORN, Kind::Pieces, 11, 30, 2, 9, -40, 40 },
    { &Food::MIXABLE_HOLIDAYYUMNMS, Kind::Pieces, 12, 30, 2, 9, -40, 40 },
    { &Food::MIXABLE_JELLYBEANS, Kind::Pieces, 4, 24, 3, 9, -40, 40 },
    { &Food::MIXABLE_CINCOSWIRLS, Kind::Pieces, 5, 30, 2, 9, 0, 360 },
    { &Food::SYRUP_FLAVORX, Kind::Sauce, 1, 60, 1, 7, 0, 360, true },
    { &Food::SYRUP_CHERRYCHEESECAKE, Kind::Sauce, 2, 60, 1, 9, 0, 360, true },
    { &Food::SYRUP_KANJI, Kind::Sauce, 3, 60, 1, 9, 0, 360 },
    { &Food::SYRUP_MATCHA, Kind::Sauce, 4, 60, 1, 7, 0, 360 },
    { &Food::SYRUP_SUGARSHALLOT, Kind::Sauce, 5, 60, 1, 9, 0, 360 },
    { &Food::SYRUP_LUAUPUNCH, Kind::Sauce, 6, 60, 1, 9, 0, 360 },
    { &Food::SYRUP_CHERRYBOMB, Kind::Sauce, 7, 60, 1, 9, 0, 360 },
    { &Food::SYRUP_PEANUTBUTTERFLUFF, Kind::Whipped, 8, 50, 2, 8, 0, 360, false, false,
        "topping_peanutbutterfluff_chunk" },
    { &Food::SYRUP_COTTONCANDY, Kind::Sauce, 9, 60, 1, 7, 0, 360, true },
    { &Food::SYRUP_WITCHSBREW, Kind::Sauce, 10, 60, 1, 9, 0, 360 },
    { &Food::SYRUP_CREMEBRULEE, Kind::Sauce, 11, 60, 1, 9, 0, 360, false, true },
    { &Food::SYRUP_SANTASCOOKIE, Kind::Sauce, 12, 60, 1, 9, 0, 360 },
    { &Food::SYRUP_LAVENDERLEMONADE, Kind::Sauce, 4, 60, 1, 7, 0, 360 },
    { &Food::SYRUP_CHAMPURRADO, Kind::Sauce, 5, 60, 1, 9, 0, 360 },
};

// A sauce's colour steps, first to last, and its outline colour.
struct Colours {
    // The link to a Row: coloursOf compares the key's text, so the order of this table need not
    // follow kRows.
    Key key;
    // The list only points at its numbers, which live as long as kColours does. The count is free:
    // most sauces have 7 steps, while the three multicolour ones have 14, 12 and 18.
    std::initializer_list<double> steps;
    // Also acts as a switch: ToppingItem_construct works out shading and highlights only for a
    // glow other than 0, so a sauce outlined in pure black would get none.
    double glow;
};

// Each Sauce row of kRows has its entry here. A sauce without one would still be made, but with no
// colour steps, a glow of 0 and no shading.
const Colours kColours[] = {
    { &Food::SYRUP_CHOCOLATE, { 0x4A2411, 0x471C0E, 0x441B0D, 0x421A00, 0x421A00, 0x3D1800, 0x3A1700 },
        0x311400 },
    { &Food::SYRUP_BUTTERSCOTCH, { 0xC77523, 0xC47322, 0xBE7021, 0xBC6F21, 0xB76B20, 0xB4691F, 0xAE661E },
        0x4D200D },
    { &Food::SYRUP_STRAWBERRY, { 0xED3F41, 0xEA3F3F, 0xE83F3F, 0xE53E3E, 0xE23838, 0xE03838, 0xDD3737 },
        0x8A0B37 },
    { &Food::SYRUP_FLAVORX,
        { 0xDA82F7, 0xF881F4, 0xF980CB, 0xFA7E91, 0xFC854B, 0xFC9F4B, 0xFDC24A, 0xFDEF4A, 0xC2FD4A, 0x6FFD4A,
            0x49FE69, 0x4BFCBA, 0x4DDCFB, 0x4D8EFB },
        0x333300 },
    { &Food::SYRUP_CHERRYCHEESECAKE,
        { 0xF7F0D9, 0xF7E8D3, 0xF7E0CD, 0xF7D8C7, 0xF7D0C1, 0xF7C8BB, 0xF7C0B6, 0xF7ADA8, 0xF79A9A, 0xF7888C,
            0xF7757E, 0xF76371 },
        0xA53D48 },
    { &Food::SYRUP_KANJI, { 0xBE2552, 0xB7234D, 0xAF2048, 0xA71D43, 0xA01A3E, 0x971637, 0x86102C },
        0x440513 },
    { &Food::SYRUP_MATCHA, { 0x79A811, 0x77A610, 0x75A40F, 0x74A10E, 0x729F0D, 0x709D0C, 0x6F9C0C },
        0x2E6040 },
    { &Food::SYRUP_SUGARSHALLOT, { 0xBE92E0, 0xB88DD9, 0xB287D2, 0xAB82CB, 0xA57DC4, 0x9F77BD, 0x9872B6 },
        0x5B3579 },
    { &Food::SYRUP_LUAUPUNCH, { 0x11ADC2, 0x0EA8BF, 0x0BA3BB, 0x089EB8, 0x0699B5, 0x0293B2, 0x008FAF },
        0x08606C },
    { &Food::SYRUP_CHERRYBOMB, { 0xBC1327, 0xB91327, 0xB61327, 0xB41326, 0xB11326, 0xAB1225, 0x9E1023 },
        0x330000 },
    { &Food::SYRUP_COTTONCANDY,
        { 0xFFD6ED, 0xFFD6ED, 0xFFD6ED, 0xFFC6E6, 0xFFBBE0, 0xFFB7DE, 0xFFB7F4, 0xEAB7FF, 0xD6B7FF, 0xC4B7FF,
            0xB7BCFF, 0xC1D3FF, 0xC1DFFF, 0xC1E8FF, 0xC1F1FF, 0xC1FBFF, 0xC1FBFF, 0xC1FBFF },
        0xAC395E },
    { &Food::SYRUP_WITCHSBREW, { 0x466433, 0x435E31, 0x3F582E, 0x3B522C, 0x374C29, 0x334527, 0x2F3F24 },
        0x241D14 },
    { &Food::SYRUP_CREMEBRULEE, { 0xE6D159, 0xE2CC50, 0xDDC647, 0xD9C13E, 0xD4BB35, 0xD0B52C, 0xCBB023 },
        0x926B0E },
    { &Food::SYRUP_SANTASCOOKIE, { 0x26BD4B, 0x25B84A, 0x23B147, 0x21A542, 0x20A241, 0x1E953C, 0x1D8D39 },
        0x113300 },
    { &Food::SYRUP_LAVENDERLEMONADE, { 0xD0ABFF, 0xD0ABFF, 0xD0ABFF, 0xD0ABFF, 0xD0ABFF, 0xD0ABFF, 0xD0ABFF },
        0x805BAF },
    { &Food::SYRUP_CHAMPURRADO, { 0xBF7C46, 0xBF7C46, 0xBF7C46, 0xBF7C46, 0xBF7C46, 0xBF7C46, 0xBF7C46 },
        0x7D4E28 },
};

// A month no record carries: January's toppings wait to be asked for.
constexpr double kNoMonth = 999;

// A channel moved and held within 0..255: above 255 first, then below 0.
int32_t clampChannel(double value)
{
    // The conversion drops the fraction before the limits apply, so 44.28 becomes 44 and -3.2
    // becomes 0. It also turns NaN into 0, which scaleColor relies on when the channel sum is 0.
    return std::max(0, std::min(255, doubleToInt32(value)));
}

// The span only borrows the list, which is fine because it is used up within this call.
ArrayObject* numbersOf(Toplevel* t, std::initializer_list<double> values)
{
    return game::numbers(t, std::span<const double>(values.begin(), values.size()));
}

// Returns a pointer into the static table, so it stays valid and must not be freed. Null means
// that the key has no colours.
const Colours* coloursOf(Food& food, String* key)
{
    for (const Colours& c : kColours)
        if ((food.*c.key)()->equals(key))
            return &c;
    return nullptr;
}

// One record, made as script makes it: by its constructor with the row's
// values in the constructor's order.
Atom makeRecord(Toplevel* t, Food& food, const Row& row)
{
    String* key = (food.*row.key)();
    const bool sauce = row.kind == Kind::Sauce;
    const bool whipped = row.kind == Kind::Whipped;
    // Padding and radius depend on the kind alone: pieces get 2 and 5, sauces 3 and 5, whipped
    // toppings 3 and 7. Each value is passed twice below, once for x and once for y.
    const double padding = row.kind == Kind::Pieces ? 2 : 3;
    const double heightMapRadius = whipped ? 7 : 5;
    // Sauces share one chunk symbol and whipped toppings name theirs in the row. Pieces build
    // theirs from the key as "shaker_" + key + "_pieces", and this holds for the MIXABLE keys too.
    Atom piece = kNullAtom;
    if (sauce)
        piece = game::textAtom(t, "topping_sauce_chunk");
    else if (whipped)
        piece = game::textAtom(t, row.chunk);
    else
        piece = game::join(t, { game::textAtom(t, "shaker_"), key->toAtom(), game::textAtom(t, "_pieces") })
                    ->toAtom();
    // Only sauces are looked up. Pieces and whipped toppings pass null steps and a glow of 0,
    // which the constructor takes as no colours and no shading.
    const Colours* colours = sauce ? coloursOf(food, key) : nullptr;
    const Atom steps = colours ? numbersOf(t, colours->steps)->toAtom() : kNullAtom;
    const Atom glow = game::number(t, colours ? colours->glow : 0);
    // The twenty values go by position and must match ToppingItem_construct's parameters one for
    // one. Many neighbours are plain numbers, so a swapped pair raises no error. The nudge amount
    // of 1 and the true for inbetweens are the same for all toppings.
    return game::construct(t, "verodIred.data.ToppingItem",
        { key->toAtom(), piece, game::number(t, row.month), game::number(t, row.capacity),
            game::number(t, padding), game::number(t, padding), game::number(t, 1),
            game::number(t, row.dropRate), game::number(t, row.maxSpeed), sauce ? kTrueAtom : kFalseAtom,
            steps, glow, game::number(t, row.rotationMin), game::number(t, row.rotationMax),
            row.thick ? kTrueAtom : kFalseAtom, game::number(t, heightMapRadius),
            game::number(t, heightMapRadius), kTrueAtom, whipped ? kTrueAtom : kFalseAtom,
            row.multicolor ? kTrueAtom : kFalseAtom });
}

} // namespace toppingcatalogue

// ---- ToppingItem

void ToppingItem_construct(ScriptObject* self, String* p_type, String* p_pieceName, double p_month,
    double p_capacity, double p_collisionPaddingX, double p_collisionPaddingY, double p_nudgeAmount,
    double p_dropRate, double p_maxSpeed, bool p_isSauce, ArrayObject* p_sauceColors,
    uint32_t p_sauceGlowColor, double p_rotationMin, double p_rotationMax, bool p_isThick,
    double p_heightMapRadiusX, double p_heightMapRadiusY, bool p_inbetweens, bool p_isWhippedCream,
    bool p_isMulticolorSauce, MethodEnv* env)
{
    BodyScope s(env);
    // The super constructor runs before any slot of the record is written.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = s.toplevel();
    toppingcatalogue::Item item(self);
    // Every record its own arrays.
    item.setSauceColors(game::texts(t, {}));
    item.setSauceShadingColors(game::texts(t, {}));
    item.setSauceHighlightColors(game::texts(t, {}));
    // The thickness lists, six entries each: 2 when done and 1 while falling, against 5 and 4 for
    // a thick sauce. All four are made for each record, whether it is a sauce or not.
    item.setSauceThicknessDone(toppingcatalogue::numbersOf(t, { 2, 2, 2, 2, 2, 2 }));
    item.setSauceThicknessFall(toppingcatalogue::numbersOf(t, { 1, 1, 1, 1, 1, 1 }));
    item.setThickSauceThicknessDone(toppingcatalogue::numbersOf(t, { 5, 5, 5, 5, 5, 5 }));
    item.setThickSauceThicknessFall(toppingcatalogue::numbersOf(t, { 4, 4, 4, 4, 4, 4 }));
    item.setType(p_type);
    item.setPieceName(p_pieceName);
    item.setMonth(p_month);
    item.setCapacity(p_capacity);
    item.setCollisionPaddingX(p_collisionPaddingX);
    item.setCollisionPaddingY(p_collisionPaddingY);
    item.setNudgeAmount(p_nudgeAmount);
    item.setDropRate(p_dropRate);
    item.setMaxSpeed(p_maxSpeed);
    item.setIsSauce(p_isSauce);
    // Null keeps the empty array set above, so code that reads sauceColors on a piece or a whipped
    // topping finds a list of length 0 and not null.
    if (p_sauceColors)
        item.setSauceColors(p_sauceColors);
    item.setSauceGlowColor(p_sauceGlowColor);
    item.setRotationMin(p_rotationMin);
    item.setRotationMax(p_rotationMax);
    item.setIsThick(p_isThick);
    item.setHeightMapRadiusX(p_heightMapRadiusX);
    item.setHeightMapRadiusY(p_heightMapRadiusY);
    item.setInbetweens(p_inbetweens);
    item.setIsWhippedCream(p_isWhippedCream);
    item.setIsMulticolorSauce(p_isMulticolorSauce);
    // A sauce's shading and highlight, one of each per colour step.
    if (p_sauceGlowColor != 0) {
        // scaleColor is a static method of the class, so it is handed the class object, though its
        // result depends only on the colour and the amount.
        ClassClosure* cls
            = static_cast<ClassClosure*>(game::objectOf(game::definition(t, "verodIred.data.ToppingItem")));
        // Read back from the slot, so these are the steps just passed in. The glow is not 0 here,
        // which in this catalogue means a sauce with at least seven steps.
        ArrayObject* steps = item.sauceColors();
        const uint32_t first = doubleToUint32(t->core()->atomToNumber(steps->getUintProperty(0)));
        // The single colours come from the first step and equal entry 0 of the lists filled below.
        // Shading uses -0.2 and highlight 0.5 in both places, so change them together.
        item.setSauceShadingColor(ToppingItem_scaleColor(cls, first, -0.2, env));
        item.setSauceHighlightColor(ToppingItem_scaleColor(cls, first, 0.5, env));
        const uint32_t count = steps->getLength();
        // Both lists start empty and get one push per step, so entry i of each belongs to colour
        // step i. The pushes go to other arrays than steps, so count stays right.
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t c = doubleToUint32(t->core()->atomToNumber(steps->getUintProperty(i)));
            item.sauceShadingColors()->push(game::number(t, ToppingItem_scaleColor(cls, c, -0.2, env)));
            item.sauceHighlightColors()->push(game::number(t, ToppingItem_scaleColor(cls, c, 0.5, env)));
        }
    }
    // A thick sauce reads the thick values through the usual fields.
    if (p_isThick) {
        // From here both names refer to the same array, so a change through one shows in the
        // other. It has to come after the lists are created; in the catalogue only the crème
        // brûlée row is thick.
        item.setSauceThicknessDone(item.thickSauceThicknessDone());
        item.setSauceThicknessFall(item.thickSauceThicknessFall());
    }
}

// Lighter (amount > 0) or darker: each channel moves by its share of the
// channel sum, the sum re-taken with the channels already moved. Black has
// no shares (0 / 0) and stays black.
uint32_t ToppingItem_scaleColor(ClassClosure*, uint32_t p_color, double p_amount, MethodEnv*)
{
    // Anything above the low 24 bits is ignored, and the result has those bits at 0.
    const double r = (p_color >> 16) & 255;
    const double g = (p_color >> 8) & 255;
    const double b = p_color & 255;
    // The whole change to share out: -51 for an amount of -0.2, and 127.5 for 0.5.
    const double step = p_amount * 255;
    // Example with 0x4A2411 (74, 36, 17) and -0.2. Red is 74 - 51 * 74 / 127 = 44, green is 36 -
    // 51 * 36 / 97 = 17 and blue is 17 - 51 * 17 / 78 = 5, which gives 0x2C1105.
    const int32_t r2 = toppingcatalogue::clampChannel(r + step * (r / (r + g + b)));
    // Uses r2 and not r, and blue below uses both new values. The result therefore depends on the
    // order red, green, blue, and working the three out side by side would give other colours.
    const int32_t g2 = toppingcatalogue::clampChannel(g + step * (g / (r2 + g + b)));
    const int32_t b2 = toppingcatalogue::clampChannel(b + step * (b / (r2 + g2 + b)));
    // Each channel is already within 0..255, so the shifted parts cannot run into each other.
    return (uint32_t(r2) << 16) | (uint32_t(g2) << 8) | uint32_t(b2);
}

// ---- ToppingData

void ToppingData_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = s.toplevel();
    gamelib::ToppingDataSlotsAccess<> data(self);
    // The keys are slots of the FoodData class object, so the class is fetched before any row can
    // be turned into a record.
    toppingcatalogue::Food food(
        static_cast<ClassClosure*>(game::objectOf(game::definition(t, "verodIred.data.FoodData"))));
    ArrayObject* items = game::texts(t, {});
    data.setToppingItems(items); // held by the catalogue while the rest are made
    // The array keeps the order of kRows. Both lookups below scan it from the front, so that order
    // decides which record is found first and how a month's list is sorted.
    for (const toppingcatalogue::Row& row : toppingcatalogue::kRows)
        items->push(toppingcatalogue::makeRecord(t, food, row));
    // Starts as an empty array, not null; getDropValueArray searches it.
    data.setDropValues(game::texts(t, {}));
    data.setGameObj(p_gameObj);
}

// The first record of that key (loose equality, as script compares), or null.
ScriptObject* ToppingData_getToppingItemData(ScriptObject* self, String* p_key, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* items = gamelib::ToppingDataSlotsAccess<>(self).toppingItems();
    // A null key becomes script null, so the search still runs and simply finds no record whose
    // type is a real key.
    const Atom key = p_key ? p_key->toAtom() : kNullAtom;
    // A missing list counts as empty, so the answer is null.
    const uint32_t count = items ? items->getLength() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Atom item = items->getUintProperty(i);
        if (t->core()->equals(game::get(t, item, "type"), key) == kTrueAtom)
            return game::objectOf(item);
    }
    return nullptr;
}

// The month's records in catalogue order; January's only when asked for.
ScriptObject* ToppingData_getHolidayToppingData(
    ScriptObject* self, double p_month, bool p_includeJanuary, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Always a new vector, empty when no record fits, so callers get no null and may change it
    // without touching the catalogue.
    const Atom result = game::newVectorOf(t, "verodIred.data.ToppingItem");
    // Month 1 without the flag becomes 999, which no row carries, so the result is empty. The flag
    // has no effect on other months, and month 0 gives the twelve toppings of the whole year.
    const double wanted = p_month == 1 && !p_includeJanuary ? toppingcatalogue::kNoMonth : p_month;
    ArrayObject* items = gamelib::ToppingDataSlotsAccess<>(self).toppingItems();
    const uint32_t count = items ? items->getLength() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Atom item = items->getUintProperty(i);
        // An exact match on the month: 4 gives konpeito, jellybeans, matcha and lavender lemonade,
        // in that order. The whole year's toppings are not mixed in.
        if (toppingcatalogue::Item(game::objectOf(item)).month() == wanted)
            game::call(t, result, "push", { item });
    }
    return game::objectOf(result);
}

// The drop values were never filled in: every key answers null.
ArrayObject* ToppingData_getDropValueArray(ScriptObject* self, String* p_key, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* values = gamelib::ToppingDataSlotsAccess<>(self).dropValues();
    const Atom key = p_key ? p_key->toAtom() : kNullAtom;
    const uint32_t count = values ? values->getLength() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Atom entry = values->getUintProperty(i);
        // An entry is a list that leads with its key. A match hands back the whole entry, so the
        // key is still element 0 of the result.
        if (t->core()->equals(game::elementAt(t, entry, 0), key) == kTrueAtom) {
            ScriptObject* list = game::objectOf(entry);
            // A match that is not an array also answers null, and the search stops there without
            // trying later entries.
            return list ? list->asArray() : nullptr;
        }
    }
    return nullptr;
}

} // namespace tvmplus
