// game/customers/registry/Registry.cpp: CustomerData's construction (one
// definition of every roster class, in registry order, behind the plain
// placeholder at index 0), the look-ups by index and name, the attribute
// getters, the colour table and the seeded generator.
#include "game/core/GameLog.h"
#include "game/customers/registry/RegistryParts.h"
#include "game/customers/roster/ClassLookups.h"
#include "game/customers/roster/RosterRows.h"
#include "gen/errors/ErrorIds.h"
#include "gen/game/CustomerData.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace tvmplus {

using namespace registry;

// Kept apart from the folder's other files, which may share one unit.
namespace registry_table {

using Access = gamelib::CustomerDataSlotsAccess<>;

constexpr char kRosterPackage[] = "verodIred.data.customers.";

// The generator's constants, as doubles: the same arithmetic runs in the
// save record's and the scenes' twins.
constexpr double kMultiplier = 16807.0;
constexpr double kModulus = 2147483647.0;
constexpr double kNudge = 2.33e-10;

// The classes of the roster, in registry order: the rows the build made from
// customers.tsv.
ArrayObject* rosterClasses(Toplevel* t)
{
    ArrayObject* classes = newArray(t);
    for (const roster::RosterEntry& entry : roster::rosterEntries())
        classes->push(game::definition(t, std::string(kRosterPackage) + std::string(entry.className)));
    return classes;
}

} // namespace registry_table

using namespace registry_table;

void CustomerData_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Access data(self);
    // randomSeed, thumbGender and the thumbnail numbers hold their declared
    // values already.
    data.setCustomersIncluded(rosterClasses(t));
    // The colour table as the build made it from colours.tsv.
    std::vector<std::string_view> labels;
    std::vector<double> values;
    for (const roster::Colour& colour : roster::colourTable()) {
        labels.push_back(colour.label);
        values.push_back(colour.value);
    }
    data.setColorLabels(game::texts(t, labels));
    data.setColorValues(game::numbers(t, values));
    data.setCustomerDataFiles(newArray(t));
    data.setVerifyTypes(newArray(t));
    data.setVerifyAmounts(newArray(t));
    data.setVerifyAmountsClosers(newArray(t));
    game::set(t, self->toAtom(), gamelib::members::CustomerData::gameObj,
        p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    game::call(t, self->toAtom(), gamelib::members::CustomerData::setupCustomerData);
    registry::drawPortraitsAhead(self);
}

void CustomerData_setupCustomerData(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Access data(self);
    ArrayObject* files = newArray(t);
    data.setCustomerDataFiles(files);
    // Each class the definitions' bodies ask for is looked up once.
    const roster::ClassLookups lookups(t);
    files->push(game::construct(roster::ClassLookups::find(t, "verodIred.data.CustomerDataFile")));
    ArrayObject* classes = data.customersIncluded();
    const uint32_t count = classes ? classes->getLength() : 0;
    for (uint32_t i = 0; i < count; ++i)
        files->push(game::construct(classes->getUintProperty(i)));
}

// ---- Look-ups

double CustomerData_getCustomerIndex(ScriptObject* self, String* p_name, MethodEnv*)
{
    ArrayObject* files = definitions(self);
    const roster::ClassLookups lookups(self->toplevel());
    for (uint32_t k = 1; k < files->getLength(); ++k) {
        Definition definition(definitionAt(self, k));
        if (sameText(definition.customerName(), p_name) || sameText(definition.customerClipName(), p_name))
            return k;
    }
    return -1;
}

String* CustomerData_getCustomerName(ScriptObject* self, double p_index, bool p_withOutfitName, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    String* name = Definition(definitionAt(self, p_index)).customerName();
    if (p_withOutfitName
        && callTruth(t, userData(self), gamelib::members::UserData::isWearingAlternate,
            { game::number(t, p_index) })) {
        if (sameText(name, "Joy"))
            return game::text(t, "Zivoze");
        if (sameText(name, "Moe"))
            return game::text(t, "Rar Azidive");
    }
    return name;
}

String* CustomerData_getCustomerClipName(ScriptObject* self, double p_index, MethodEnv*)
{
    return Definition(definitionAt(self, p_index)).customerClipName();
}

double CustomerData_getCustomerTotal(ScriptObject* self, MethodEnv*)
{
    return double(definitions(self)->getLength()) - 1;
}

String* CustomerData_getToppingRealName(ScriptObject* self, String* p_tag, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom user = userData(self);
    const Atom tag = p_tag ? p_tag->toAtom() : kNullStringAtom;
    const double at
        = callNumber(t, game::get(t, user, gamelib::members::UserData::toppingIndexes), "indexOf", { tag });
    if (at < 0)
        return game::text(t, "???");
    return t->core()->atomToString(
        elementAt(game::get(t, user, gamelib::members::UserData::toppingNames), uint32_t(at)));
}

// ---- Attributes

bool CustomerData_isHuge(ScriptObject* self, double p_index, MethodEnv*)
{
    return Definition(definitionAt(self, p_index)).isHuge();
}

bool CustomerData_isCloser(ScriptObject* self, double p_index, MethodEnv*)
{
    return Definition(definitionAt(self, p_index)).isCloser();
}

String* CustomerData_getCustomerFirstGame(ScriptObject* self, double p_index, MethodEnv*)
{
    return Definition(definitionAt(self, p_index)).customerFirstGame();
}

String* CustomerData_getCustomerColor(ScriptObject* self, double p_index, MethodEnv*)
{
    return Definition(definitionAt(self, p_index)).thumbColor();
}

// The house colour where one is set, else the thumbnail colour; a label the
// table lacks gives the table's first value.
double CustomerData_getCustomerColorValue(ScriptObject* self, double p_index, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Definition definition(definitionAt(self, p_index));
    String* label = definition.houseColor() ? definition.houseColor() : definition.thumbColor();
    Access data(self);
    ArrayObject* labels = data.colorLabels();
    ArrayObject* values = data.colorValues();
    if (!labels || !values)
        t->throwTypeError(errors::kError1009);
    const double at
        = callNumber(t, labels->toAtom(), "indexOf", { label ? label->toAtom() : kNullStringAtom });
    const Atom value = at >= 0 && at < values->getLength() ? values->getUintProperty(uint32_t(at))
                                                           : values->getUintProperty(0);
    return numberOf(t, value);
}

bool CustomerData_getCustomerInPool(ScriptObject* self, double p_index, MethodEnv*)
{
    return !Definition(definitionAt(self, p_index)).notInPool();
}

bool CustomerData_getCustomerInApartment(ScriptObject* self, double p_index, MethodEnv*)
{
    return Definition(definitionAt(self, p_index)).livesInApartment();
}

String* CustomerData_getCustomerPhoneAnimation(ScriptObject* self, double p_index, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Definition definition(definitionAt(self, p_index));
    if (definition.usesShortPhone())
        return game::text(t, "takephoneordershort");
    if (definition.usesTallPhone())
        return game::text(t, "takephoneordertall");
    return game::text(t, "takephoneorder");
}

// The same phone for a customer every time: its clip name's character codes
// summed, modulo 5, plus 1.
double CustomerData_getCustomerPhoneFrame(ScriptObject* self, double p_index, MethodEnv*)
{
    String* clip = Definition(definitionAt(self, p_index)).customerClipName();
    if (!clip)
        self->toplevel()->throwTypeError(errors::kError1009);
    double sum = 0;
    for (int32_t i = 0; i < clip->length(); ++i)
        sum += clip->charCodeAt(i);
    return std::fmod(sum, 5) + 1;
}

double CustomerData_getCustomerSecretSpecialIndex(ScriptObject* self, double p_index, MethodEnv*)
{
    return Definition(definitionAt(self, p_index)).secretSpecialIndex();
}

ArrayObject* CustomerData_getCustomerStickers(ScriptObject* self, double p_index, MethodEnv*)
{
    return Definition(definitionAt(self, p_index)).stickers();
}

double CustomerData_getCustomerQuilldeckNumber(ScriptObject* self, double p_index, MethodEnv*)
{
    return Definition(definitionAt(self, p_index)).quilldeckNumber();
}

// The customer's stickers whose badges are earned; a tag without a badge
// never counts (its index -1 is no badge of the save record).
double CustomerData_getCustomerStickerAmount(ScriptObject* self, double p_index, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* stickers = Definition(definitionAt(self, p_index)).stickers();
    if (!stickers)
        t->throwTypeError(errors::kError1009);
    const Atom badges = challengeManager(self);
    const Atom user = userData(self);
    double earned = 0;
    for (uint32_t i = 0; i < stickers->getLength(); ++i) {
        const Atom badge
            = game::call(t, badges, gamelib::members::ChallengeManager::getChallengeIndexForSticker,
                { stickers->getUintProperty(i) });
        if (callTruth(t, user, gamelib::members::UserData::hasBadge, { badge }))
            ++earned;
    }
    return earned;
}

// The month of the first holiday order; 13 (no month) for a closer, whose
// orders cover every month, or for a customer without a holiday order.
double CustomerData_getCustomerFavoriteHoliday(ScriptObject* self, double p_index, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Definition definition(definitionAt(self, p_index));
    if (definition.isCloser())
        return 13;
    ScriptObject* orders = definition.customerOrders();
    if (!orders)
        t->throwTypeError(errors::kError1009);
    const uint32_t count = orders->getLengthProperty();
    for (uint32_t i = 0; i < count; ++i) {
        const double month = numberOf(t, game::get(t, orders->getUintProperty(i), "month"));
        if (month > 0)
            return month;
    }
    return 13;
}

// ---- The seeded generator

double CustomerData_randomize(ScriptObject* self, bool p_useSeed, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (!p_useSeed)
        return callNumber(t, game::definition(t, "Math"), "random");
    Access data(self);
    data.setRandomSeed(std::fmod(data.randomSeed() * kMultiplier, kModulus));
    return data.randomSeed() / kModulus + kNudge;
}

// The first value a caller sees after seeding is the sequence's second.
void CustomerData_setRandomSeed(ScriptObject* self, double p_seed, MethodEnv* env)
{
    Access(self).setRandomSeed(p_seed);
    CustomerData_randomize(self, true, env);
}

Atom CustomerData_getRandom(ScriptObject* self, ArrayObject* p_list, MethodEnv* env)
{
    if (!p_list || p_list->getLength() == 0)
        return kNullAtom;
    const double r = CustomerData_randomize(self, true, env);
    return p_list->getUintProperty(uint32_t(std::floor(r * p_list->getLength())));
}

} // namespace tvmplus
