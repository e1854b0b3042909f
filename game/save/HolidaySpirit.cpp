// game/save/HolidaySpirit.cpp: how well an outfit suits the current holiday,
// from 0 to 1 (the serving screen pays a share of its holiday tip by it, the
// character editor shows it on a meter), and how many pieces worn are made
// for this month's holiday. A piece scores by the holiday's colours it shows
// and loses a share for each colour that is neither a holiday nor a neutral
// one; a plain piece made for the holiday scores whole.
#include "game/core/ScriptCalls.h"
#include "game/save/SaveCells.h"
#include "gen/errors/ErrorIds.h"
#include "gen/game/GameMembers.h"
#include "gen/game/UserData.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace tvmplus {

namespace save_spirit {

// What the catalogue gives for a tint slot left unused ("0").
constexpr double kNoColour = -2147483648.0;
// A colour that never counts as a valid one.
constexpr double kExcludedColour = 4294967295.0;
// A tintable piece made for the holiday starts from this share before its colours are judged, so
// it scores something in any tint.
constexpr double kTintedHolidayHeadStart = 0.2;
// Accessories are added on top of the average and not averaged in. At a full score each adds
// 0.025, so the four of them add 0.1 at most.
constexpr double kAccessoryWeight = 0.025;
// Applied to the whole outfit when all its holiday colour is a single colour of the palette.
constexpr double kOneColourFactor = 0.7;

struct Slot {
    std::string_view name;
    bool accessory;
};
// Shirt, pants and shoes are always worn; the rest only when not empty.
constexpr Slot kPieces[] = { { gamelib::members::WorkerData::shirt, false },
    { gamelib::members::WorkerData::pants, false }, { gamelib::members::WorkerData::shoes, false },
    { gamelib::members::WorkerData::hat, false }, { gamelib::members::WorkerData::accb, true },
    { gamelib::members::WorkerData::jacket, false }, { gamelib::members::WorkerData::accd, true },
    { gamelib::members::WorkerData::accc, true }, { gamelib::members::WorkerData::acca, true } };
// This counts from the front of kPieces, so shirt, pants and shoes must stay its first three
// entries.
constexpr size_t kAlwaysWorn = 3;
constexpr std::string_view kHolidaySlots[] = { gamelib::members::WorkerData::shirt,
    gamelib::members::WorkerData::pants, gamelib::members::WorkerData::acca,
    gamelib::members::WorkerData::accb, gamelib::members::WorkerData::accc,
    gamelib::members::WorkerData::accd, gamelib::members::WorkerData::jacket,
    gamelib::members::WorkerData::hat, gamelib::members::WorkerData::shoes };

Atom moduleField(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    return game::get(t, game::get(t, self->toAtom(), gamelib::members::UserData::gameObj), name);
}

Atom outfitOf(ScriptObject* self, bool forWaiter)
{
    return moduleField(self,
        forWaiter ? gamelib::members::GameModule::waiterData : gamelib::members::GameModule::workerData);
}

// One instance is shared by all the pieces of an outfit. The worn counts add up from piece to
// piece and are read once every piece has been scored.
struct Palettes {
    ArrayObject* holiday;
    ArrayObject* neutral;
    // How many pieces show each holiday colour, by its place in the palette.
    std::vector<int> worn;
};

// Besides returning a score from 0 to 1, this adds the piece's holiday colours to p.worn, so it
// should run once per piece worn.
double pieceScore(Toplevel* t, Atom catalogue, Atom sku, double h, Palettes& p)
{
    const Atom item = game::call(t, catalogue, gamelib::members::ClothingData::getItemFromSKU, { sku });
    // An SKU without a catalogue item raises a script type error and ends the whole rating; it is
    // not scored as 0.
    if (atomIsNullOrUndefined(item))
        t->throwTypeError(errors::kError1009);
    const bool tinting = game::call(t, item, gamelib::members::ClothingItem::isTinting) == kTrueAtom;
    // Tintable items keep their holiday in a separate field, so which one is read depends on the
    // kind of item.
    const double madeFor = t->core()->atomToNumber(game::get(t, item,
        tinting ? gamelib::members::ClothingItem::tintHolidayBonus
                : gamelib::members::ClothingItem::holidayBonus));
    const bool madeForHoliday = madeFor == h;
    ArrayObject* colours = game::listOf(
        game::call(t, catalogue, gamelib::members::ClothingData::getAllColorsFromSKU, { sku }));
    if (!tinting) {
        ArrayObject* own = game::listOf(game::get(t, item, gamelib::members::ClothingItem::limitColor1));
        // For a piece that can't be tinted, its own colour list replaces the catalogue's when it
        // has any entries.
        if (game::lengthOf(own) > 0)
            colours = own;
    }
    std::vector<int> shown(p.worn.size(), 0);
    std::vector<double> others;
    double valid = 0;
    for (double i = 0, n = game::lengthOf(colours); i < n; ++i) {
        const double c = game::cellNumber(t, colours, i);
        // isMinorColor is given slots counted from 1, hence i + 1. Unused and minor colours are
        // skipped altogether: they add neither to the valid count nor to the colours compared with
        // the palettes.
        if (c == kNoColour
            || game::call(t, item, gamelib::members::ClothingItem::isMinorColor, { game::number(t, i + 1) })
                == kTrueAtom)
            continue;
        if (c != kExcludedColour)
            ++valid;
        const double at = game::positionOf(t, p.holiday, game::number(t, c));
        // The holiday palette is tried first, so a colour in both palettes counts as a holiday
        // one. A colour in neither is noted once, however often the piece repeats it.
        if (at > -1) {
            ++p.worn[size_t(at)];
            ++shown[size_t(at)];
        } else if (game::positionOf(t, p.neutral, game::number(t, c)) == -1
            && std::find(others.begin(), others.end(), c) == others.end()) {
            others.push_back(c);
        }
    }
    // This return waits until after the loop because the piece's colours must still reach p.worn
    // for the one-colour check on the outfit.
    if (!tinting && madeForHoliday)
        return 1;
    if (!tinting && game::lengthOf(colours) == 0)
        return 0;
    const double base = madeForHoliday ? kTintedHolidayHeadStart : 0;
    const double holidayColours
        = double(std::count_if(shown.begin(), shown.end(), [](int k) { return k > 0; }));
    const double otherColours = double(others.size());
    double colourScore = 0;
    // Without a holiday colour the share stays 0. With four valid colours, of which two are
    // holiday, one neutral and one foreign, it is (4 - 1) / 4 = 0.75. A tinted piece made for the
    // holiday then gets 0.2 + 0.75 = 0.95.
    if (holidayColours > 0)
        colourScore = otherColours == 0 ? 1 : std::min(1.0, (valid - otherColours) / valid);
    // The upper bound matters when the head start meets a full colour share: 0.2 + 1 is cut to 1.
    return std::clamp(base + colourScore, 0.0, 1.0);
}

} // namespace save_spirit

double UserData_getClothingHolidaySpirit(ScriptObject* self, bool p_forWaiter, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double h
        = t->core()->atomToNumber(game::call(t, self->toAtom(), gamelib::members::UserData::getHolidayMonth));
    // Outside a holiday the spirit is 0, and no clothing is looked up. The form of the test also
    // catches a month that is not a number.
    if (!(h > 0))
        return 0;
    const Atom catalogue = save_spirit::moduleField(self, gamelib::members::GameModule::clothingData);
    save_spirit::Palettes p;
    p.holiday = game::listOf(
        game::call(t, catalogue, gamelib::members::ClothingData::getHolidayPalette, { game::number(t, h) }));
    p.neutral = game::listOf(game::get(t, catalogue, gamelib::members::ClothingData::neutralPalette));
    // The counters must match the palette's length before any piece is scored, since pieceScore
    // uses a colour's palette position as the index.
    p.worn.assign(size_t(game::lengthOf(p.holiday)), 0);
    const Atom outfit = save_spirit::outfitOf(self, p_forWaiter);
    double mainSum = 0, mainCount = 0;
    std::vector<double> accessories;
    for (size_t k = 0; k < std::size(save_spirit::kPieces); ++k) {
        const save_spirit::Slot& slot = save_spirit::kPieces[k];
        const Atom sku = game::get(t, outfit, slot.name);
        // An empty optional slot is passed over without being counted, so going without a hat or
        // jacket doesn't pull the average down.
        if (k >= save_spirit::kAlwaysWorn && !t->core()->atomToBoolean(sku))
            continue;
        const double score = save_spirit::pieceScore(t, catalogue, sku, h, p);
        if (slot.accessory) {
            accessories.push_back(score);
        } else {
            mainSum += score;
            ++mainCount;
        }
    }
    // Main pieces scoring 1, 0.5, 0 and 0.5 average 0.5. Accessories scoring 1 and 0.4 then add
    // 0.025 and 0.01, which makes 0.535.
    double average = mainCount > 0 ? mainSum / mainCount : 0;
    bool raised = false;
    for (const double score : accessories)
        if (score != 0) {
            average += score * save_spirit::kAccessoryWeight;
            raised = true;
        }
    // The cap has to come before the one-colour factor. An outfit at 1.05 is cut to 1 and then
    // reduced to 0.7; without the cap here it would come out at 0.735.
    if (raised)
        average = std::min(average, 1.0);
    // The test counts different palette colours, not pieces: five pieces all in the same holiday
    // colour still count as one. An outfit showing no holiday colour is not reduced.
    if (std::count_if(p.worn.begin(), p.worn.end(), [](int k) { return k > 0; }) == 1)
        average *= save_spirit::kOneColourFactor;
    return std::clamp(average, 0.0, 1.0);
}

double UserData_getHolidayClothingItemsWorn(ScriptObject* self, bool p_forWaiter, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // This takes the month from getMonth, where the spirit above uses getHolidayMonth, and it
    // doesn't stop early when no holiday is on.
    const Atom month = game::call(t, self->toAtom(), gamelib::members::UserData::getMonth);
    const Atom catalogue = save_spirit::moduleField(self, gamelib::members::GameModule::clothingData);
    const Atom outfit = save_spirit::outfitOf(self, p_forWaiter);
    double worn = 0;
    // All nine slots are asked about, empty ones included, and each piece counts the same whether
    // it is an accessory or not. The result runs from 0 to 9.
    for (const std::string_view slot : save_spirit::kHolidaySlots)
        if (game::call(t, catalogue, gamelib::members::ClothingData::clothingHasHolidayBonus,
                { game::get(t, outfit, slot), month })
            == kTrueAtom)
            ++worn;
    return worn;
}

} // namespace tvmplus
