// game/catalog/ClothingLookups.cpp: what the game asks the clothing
// catalogue: the item of a SKU and whether it exists, is tinted, has an
// option or counts for a holiday; the month whose holiday a SKU's colours
// match; and the lists of clothing the shop, the character editor, worker
// creation and a new save slot offer. Every look-up by SKU reduces it to its
// tag first and finds its first item (by the tables' index, or from the start
// of a list that has changed). A stored SKU whose item
// is not in the catalogue (save files hold them) is reported and skipped.
#include "game/catalog/CatalogueScan.h"
#include "game/catalog/ClothingScan.h"
#include "game/core/GameLog.h"
#include "gen/catalog/CatalogueLists.h"
#include "gen/errors/ErrorIds.h"
#include "gen/game/ClothingData.h"
#include "gen/game/ClothingItem.h"
#include "gen/game/GameMembers.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StringCopies.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

namespace tvmplus {

using namespace game;
using namespace catalog;

namespace {

// The frame of the editor's theme icon that shows no theme.
constexpr double kNoThemeFrame = 13;

// Every new worker's parlour uniform, then what each premade worker adds.
constexpr std::string_view kUniform[] = { "tint_buttondown_dollopia:W-W-LW-DL", "tint_pants_1:L",
    "tint_shoes_wingtips2:LW-BR-W-L", "tint_suspenders_bowtie:LW-GR-L" };
constexpr std::string_view kZorev[] = { "tint_buttondown_vediru:W-W-LM", "tint_pants_1:DR",
    "tint_shoes1:LW-K-G", "tint_suspenders_bowtie:LM-GO-DR" };
constexpr std::string_view kZaro[] = { "tint_blouse_sleeveless:FG", "tint_zevivuskirt:C-O-K",
    "tint_belt_zevivu:K", "tint_shoes_wingtips:FG-DB-K", "tint_studdedbracelet:FG-O", "hairclip_lilypad",
    "hairclip_cookieclip" };
constexpr std::string_view kGlasses[] = { "tint_glasses01:GR", "tint_glasses01:K", "tint_glasses01:BG",
    "tint_glasses01:BZ", "tint_glasses02:GR", "tint_glasses02:K", "tint_glasses02:BG", "tint_glasses02:BZ",
    "tint_glasses03:GR", "tint_glasses03:K", "tint_glasses03:BG", "tint_glasses03:BZ", "tint_glasses10:K",
    "tint_glasses10:BZ" };

// An item's fields read by name, each name interned once per look-up.
class Fields {
public:
    explicit Fields(Toplevel* t)
        : m_t(t)
    {
    }
    Atom read(Atom item, const char* field) { return m_t->getPublicProperty(item, name(field)); }
    String* textOf(Atom item, const char* field)
    {
        const Atom value = read(item, field);
        return atomIsString(value) ? atomPointer<String>(value) : nullptr;
    }
    double numberOf(Atom item, const char* field) { return m_t->core()->atomToNumber(read(item, field)); }
    bool flagOf(Atom item, const char* field) { return m_t->core()->atomToBoolean(read(item, field)); }

private:
    String* name(const char* field)
    {
        for (auto& [key, interned] : m_names)
            if (key && std::string_view(key) == field)
                return interned;
            else if (!key) {
                key = field;
                interned = m_t->core()->internStringLatin1(field);
                return interned;
            }
        return m_t->core()->internStringLatin1(field);
    }

    Toplevel* m_t;
    std::array<std::pair<const char*, String*>, 8> m_names {};
};

ArrayObject* clothingOf(ScriptObject* clothingData)
{
    ArrayObject* items = gamelib::ClothingDataSlotsAccess<>(clothingData).clothing();
    if (!items)
        clothingData->toplevel()->throwTypeError(errors::kError1009);
    return items;
}

bool textIs(const String* value, const char* word)
{
    return value && value->equalsLatin1(word);
}

bool sameTexts(const String* a, const String* b)
{
    return a && b && a->equals(b);
}

// "all" and "swap" suit every gender asked for.
bool suits(const String* itemGender, const String* gender)
{
    return textIs(itemGender, "all") || textIs(itemGender, "swap") || sameTexts(itemGender, gender);
}

bool hasBits(uint32_t options, uint32_t mask)
{
    return (options & mask) == mask;
}

Atom saveDataOf(Toplevel* t, ScriptObject* clothingData)
{
    return get(t, get(t, clothingData->toAtom(), gamelib::members::ClothingData::gameObj), "userData");
}

void reportUnknown(Toplevel* t, String* sku)
{
    logError(t,
        join(t,
            { textAtom(t, "ERROR - "), sku->toAtom(), textAtom(t, " is not in the clothing catalogue.") }));
}

ScriptObject* itemOf(ScriptObject* self, String* sku)
{
    Toplevel* t = self->toplevel();
    return objectOf(clothingItemOf(t, self, baseSKU(t, sku)));
}

bool isHeadKind(const String* type)
{
    return textIs(type, "hair") || textIs(type, "bangs") || textIs(type, "facialhair");
}

// The option bits that make a shop item cover other clothing, by its type;
// such items are left out of a simple list.
struct Covering {
    const char* type;
    const char* options[3];
};
constexpr Covering kCovering[] = { { "shirt", { gamelib::members::ClothingItem::OPTIONS_IS_DRESS } },
    { "jacket",
        { gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTBODY,
            gamelib::members::ClothingItem::OPTIONS_HIDE_PANTS,
            gamelib::members::ClothingItem::OPTIONS_IS_CLOSED_JACKET } },
    { "acca",
        { gamelib::members::ClothingItem::OPTIONS_IS_NECKLACE,
            gamelib::members::ClothingItem::OPTIONS_IS_OVERALLS } } };

// The covering masks of each kCovering row, read from ClothingItem's constants.
struct CoveringMasks {
    uint32_t masks[std::size(kCovering)][3] = {};

    explicit CoveringMasks(Toplevel* t)
    {
        const Atom constants = definition(t, "verodIred.data.ClothingItem");
        for (size_t i = 0; i < std::size(kCovering); ++i)
            for (size_t j = 0; j < 3 && kCovering[i].options[j]; ++j)
                masks[i][j] = uint32_t(numberOf(t, constants, kCovering[i].options[j]));
    }
    bool covers(const String* type, uint32_t options) const
    {
        for (size_t i = 0; i < std::size(kCovering); ++i)
            if (textIs(type, kCovering[i].type))
                for (size_t j = 0; j < 3 && kCovering[i].options[j]; ++j)
                    if (hasBits(options, masks[i][j]))
                        return true;
        return false;
    }
};

} // namespace

namespace catalog {

Atom clothingItemOf(Toplevel* t, ScriptObject* clothingData, const String* base)
{
    ArrayObject* items = clothingOf(clothingData);
    String* tag = t->core()->internStringLatin1(gamelib::members::ClothingItem::tag);
    const auto tagged = [&](Atom item) {
        const Atom itemTag = t->getPublicProperty(item, tag);
        return atomIsString(itemTag) && atomPointer<String>(itemTag)->equals(base);
    };
    // The catalogue as its tables made it answers from their index; a list a
    // test or a later table has grown or changed is walked from the start.
    const uint32_t n = items->getLength();
    if (base && n == uint32_t(kClothingCount)) {
        const StringUtf8Copy key(const_cast<String*>(base));
        const ClothingTagRow* end = kClothingTags + kClothingTagCount;
        const ClothingTagRow* row = std::lower_bound(kClothingTags, end, key.c_str(),
            [](const ClothingTagRow& r, const char* k) { return std::strcmp(r.tag, k) < 0; });
        if (row != end && std::strcmp(row->tag, key.c_str()) == 0) {
            const Atom item = items->element(uint32_t(row->position));
            if (tagged(item))
                return item;
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        const Atom item = items->element(i);
        const Atom itemTag = t->getPublicProperty(item, tag);
        if (atomIsString(itemTag) && atomPointer<String>(itemTag)->equals(base))
            return item;
    }
    return kNullAtom;
}

} // namespace catalog

ScriptObject* ClothingData_getItemFromSKU(ScriptObject* self, String* p_sku, MethodEnv*)
{
    return itemOf(self, p_sku);
}

bool ClothingData_clothingExists(ScriptObject* self, String* p_sku, bool p_withGenderSuffix, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    String* base = baseSKU(t, p_sku);
    if (clothingItemOf(t, self, base) != kNullAtom)
        return true;
    if (!p_withGenderSuffix)
        return false;
    // The art of some items is named per gender.
    for (const char* suffix : { "_M", "_F", "_male", "_female" })
        if (clothingItemOf(t, self, join(t, { base->toAtom(), textAtom(t, suffix) })) != kNullAtom)
            return true;
    return false;
}

bool ClothingData_clothingIsTinting(ScriptObject* self, String* p_sku, MethodEnv* env)
{
    ScriptObject* item = itemOf(self, p_sku);
    return item && ClothingItem_isTinting(item, env);
}

bool ClothingData_clothingHasOption(ScriptObject* self, String* p_sku, uint32_t p_option, MethodEnv* env)
{
    ScriptObject* item = itemOf(self, p_sku);
    return item && ClothingItem_hasOption(item, p_option, env);
}

bool ClothingData_clothingHasHolidayBonus(ScriptObject* self, String* p_sku, double p_month, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (p_month == 0)
        return false;
    ScriptObject* item = itemOf(self, p_sku);
    if (!item || gamelib::ClothingItemSlotsAccess<>(item).holidayBonus() != p_month)
        return false;
    // The month a new game starts in counts only once the first year is over.
    const double starter
        = numberOf(t, definition(t, "verodIred.data.GameData"), gamelib::members::GameData::STARTER_MONTH);
    return p_month != starter
        || truthOf(t, call(t, saveDataOf(t, self), gamelib::members::UserData::isNewYear));
}

double ClothingData_getClothingMatchingTheme(
    ScriptObject* self, String* p_sku, double p_month, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    if (!p_sku || p_sku->isEmpty())
        return 0;
    ScriptObject* itemObject = itemOf(self, p_sku);
    if (!itemObject) {
        reportUnknown(t, p_sku);
        return 0;
    }
    const gamelib::ClothingItemSlotsAccess<> item(itemObject);
    double colours[4];
    for (int k = 1; k <= 4; ++k)
        colours[k - 1] = ClothingItem_isMinorColor(itemObject, k, env)
            ? kNoColour
            : double(ClothingData_getColorFromSKU(self, p_sku, k, env));
    // An untinted item's colours are its own, listed as slot 1's limit.
    const bool tinted = ClothingItem_isTinting(itemObject, env);
    ArrayObject* own = item.limitColor1();
    const bool ownColours = !tinted && own && own->getLength() > 0;
    if (ownColours)
        for (uint32_t k = 0; k < 4; ++k)
            colours[k] = k < own->getLength() ? t->core()->atomToNumber(own->element(k)) : kNoColour;
    ArrayObject* months = gamelib::ClothingDataSlotsAccess<>(self).holidayPalettes();
    if (!months)
        t->throwTypeError(errors::kError1009);
    double best = 0, bestScore = 0, monthScore = 0;
    for (uint32_t m = 1, n = months->getLength(); m < n; ++m) {
        const Atom palette = months->element(m);
        double score = item.tintHolidayBonus() == m ? 1 : 0;
        for (const double colour : colours) {
            const Atom wanted = t->core()->doubleToAtom(colour);
            for (uint32_t i = 0, count = lengthOf(t, palette); i < count; ++i)
                if (t->core()->strictEquals(elementOf(t, palette, i), wanted) == kTrueAtom) {
                    ++score;
                    break;
                }
        }
        if (score > bestScore) {
            bestScore = score;
            best = m;
        }
        if (p_month == m)
            monthScore = score;
    }
    const double bonus = item.holidayBonus();
    if (ownColours && monthScore > 0)
        return p_month;
    if (ownColours && bonus == 0)
        return best;
    if (!tinted && bonus > 0)
        return bonus;
    return monthScore > 0 ? p_month : best;
}

double ClothingData_getClothingThemeFrame(ScriptObject* self, String* p_sku, double p_month, MethodEnv* env)
{
    const double month = ClothingData_getClothingMatchingTheme(self, p_sku, p_month, env);
    return month == 0 ? kNoThemeFrame : month;
}

ArrayObject* ClothingData_getAvailableClothingTags(ScriptObject* self, String* p_type, String* p_gender,
    bool p_fromStore, bool p_forCreation, bool, double p_month, bool p_simpleOnly, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    ArrayObject* out = arrayClassOf(t)->newArray();
    ArrayObject* items = clothingOf(self);
    Fields field(t);
    const auto forEach = [&](auto&& visit) {
        for (uint32_t i = 0, n = items->getLength(); i < n; ++i)
            visit(items->element(i));
    };
    // Head pieces: every one of the kind the gender may wear, whatever the
    // shop says of it.
    if (isHeadKind(p_type) || (p_forCreation && !textIs(p_type, "accd"))) {
        const bool creation = !isHeadKind(p_type);
        forEach([&](Atom item) {
            if (sameTexts(field.textOf(item, "type"), p_type)
                && suits(field.textOf(item, gamelib::members::ClothingItem::gender), p_gender)
                && (!creation || field.flagOf(item, gamelib::members::ClothingItem::addToDefaultInventory)))
                out->push(field.read(item, gamelib::members::ClothingItem::tag));
        });
        return out;
    }
    if (p_forCreation)
        return ClothingData_getGlassesForCreation(self, env);
    const Atom userData = saveDataOf(t, self);
    if (p_fromStore) {
        const CoveringMasks covering(t);
        const bool anyType = textIs(p_type, "any");
        forEach([&](Atom item) {
            const Atom tag = field.read(item, gamelib::members::ClothingItem::tag);
            if (!field.flagOf(item, gamelib::members::any::inStore)
                || !suits(field.textOf(item, gamelib::members::ClothingItem::gender), p_gender)
                || truthOf(t, call(t, userData, gamelib::members::UserData::alreadyOwnsClothing, { tag })))
                return;
            String* type = field.textOf(item, "type");
            if (textIs(type, "hair") || !(anyType || sameTexts(type, p_type)))
                return;
            if (p_simpleOnly) {
                if (!covering.covers(
                        type, uint32_t(field.numberOf(item, gamelib::members::ClothingItem::options))))
                    out->push(tag);
                return;
            }
            if (p_month > 0) {
                const double bonus = field.numberOf(item, gamelib::members::ClothingItem::holidayBonus);
                // The month's own items in front, each before those found earlier.
                if (bonus == p_month
                    || field.numberOf(item, gamelib::members::ClothingItem::tintHolidayBonus) == p_month) {
                    out->unshift(&tag, 1);
                    return;
                }
                if (bonus > 0)
                    return;
            }
            out->push(tag);
        });
        return out;
    }
    // What the player owns, as stored: SKUs with their colours.
    const Atom inventory = get(t, userData, gamelib::members::UserData::clothingInventory);
    for (uint32_t i = 0, n = lengthOf(t, inventory); i < n; ++i) {
        String* sku = t->core()->atomToString(elementOf(t, inventory, i));
        const Atom item = clothingItemOf(t, self, baseSKU(t, sku));
        if (item == kNullAtom) {
            reportUnknown(t, sku);
            continue;
        }
        if (sameTexts(field.textOf(item, "type"), p_type)
            && suits(field.textOf(item, gamelib::members::ClothingItem::gender), p_gender))
            out->push(sku->toAtom());
    }
    return out;
}

ArrayObject* ClothingData_getSKUsForInventory(
    ScriptObject* self, String* p_workerType, String*, bool, String* p_extraSKU, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* out = texts(t, kUniform);
    const auto add = [&](std::span<const std::string_view> skus) {
        for (const std::string_view sku : skus)
            out->push(textAtom(t, sku));
    };
    if (textIs(p_workerType, "zorev"))
        add(kZorev);
    else if (textIs(p_workerType, "zaro"))
        add(kZaro);
    else if (p_extraSKU && !p_extraSKU->isEmpty())
        out->push(p_extraSKU->toAtom());
    logDebug(t, join(t, { textAtom(t, "Generate Inventory: "), out->toAtom() }));
    return out;
}

ArrayObject* ClothingData_getGlassesForCreation(ScriptObject* self, MethodEnv*)
{
    return texts(self->toplevel(), kGlasses);
}

// Tint groups and bulky versions are not used by this catalogue: these
// answer as for an item that has neither.
String* ClothingData_getTintGroup(ScriptObject*, String*, MethodEnv*)
{
    return nullptr;
}

ArrayObject* ClothingData_getTintVariations(ScriptObject* self, String*, MethodEnv*)
{
    return arrayClassOf(self->toplevel())->newArray();
}

double ClothingData_getTintGroupHolidayBonus(ScriptObject*, String*, MethodEnv*)
{
    return 0;
}

bool ClothingData_isTintGroup(ScriptObject*, String*, MethodEnv*)
{
    return false;
}

bool ClothingData_clothingHasBulky(ScriptObject*, String*, MethodEnv*)
{
    return false;
}

void ClothingData_clothingTraceOptions(ScriptObject*, String*, MethodEnv*)
{
}

// No item has tint variations; nothing calls this.
ScriptObject* ClothingData_getFirstTintVariation(ScriptObject*, String*, double, MethodEnv*)
{
    return nullptr;
}

} // namespace tvmplus
