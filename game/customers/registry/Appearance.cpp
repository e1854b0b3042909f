// game/customers/registry/Appearance.cpp: a customer's body dressed from its
// part art: the outfit chosen (holiday in season, else the save record's
// alternate or regular), the fifteen holders filled in their order, the plain
// parts sent to the outfit's frame, and the getters of the outfit variants and
// hand extras.
#include "game/customers/registry/RegistryParts.h"
#include "game/customers/roster/ClassLookups.h"
#include "gen/game/CustomerData.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <string>
#include <string_view>

namespace tvmplus {

using namespace registry;

// Kept apart from the folder's other files, which may share one unit.
namespace registry_looks {

enum class Kind : uint8_t { kPlain, kPosed, kFrontHand, kOptional };

// The holders in the order they are filled, each with its part: a plain
// part's suffix after the clip name, or a posed part's name.
struct Holder {
    std::string_view name;
    Kind kind;
    std::string_view part;
    bool outfitFramed; // sent to the outfit's frame
    bool hiddenForHeadOnly;
};

constexpr Holder kHolders[] = {
    { "body", Kind::kPlain, "_body", true, true },
    { "head", Kind::kPlain, "_head", true, false },
    { "eyes", Kind::kPosed, "eyes", false, false },
    { "mouth", Kind::kPosed, "mouth", false, false },
    { "neck", Kind::kPlain, "_neck", true, true },
    { "hair", Kind::kOptional, "_hair", true, false },
    { "back_hair", Kind::kOptional, "_back_hair", true, false },
    { "front_shoe", Kind::kPosed, "foot", false, true },
    { "back_shoe", Kind::kPosed, "foot", false, true },
    { "fronthand", Kind::kFrontHand, "hand", false, true },
    { "backhand", Kind::kPosed, "hand2", false, true },
    { "front_upperarm", Kind::kPlain, "_upperarm", true, true },
    { "back_upperarm", Kind::kPlain, "_upperarm", true, true },
    { "front_forearm", Kind::kPlain, "_forearm", true, true },
    { "back_forearm", Kind::kPlain, "_forearm", true, true },
};
constexpr size_t kHolderCount = std::size(kHolders);
constexpr size_t kBackForearm = kHolderCount - 1;

Atom text(Toplevel* t, std::string_view value)
{
    return game::textAtom(t, value);
}

// As the script's "customer_" + clipName reads it.
std::string utf8(String* value)
{
    if (!value)
        return "null";
    const StringUtf8Copy copy(value);
    return copy.c_str();
}

// ClipUtility.getNewMovieClip(symbol, false, false): a new part, not a target
// of the pointer.
Atom newPart(Toplevel* t, Atom symbol)
{
    return game::call(t, roster::ClassLookups::find(t, "quillane.api.utils.ClipUtility"),
        gamelib::members::ClipUtility::getNewMovieClip, { symbol, kFalseAtom, kFalseAtom });
}

// To the outfit's frame, or frame 1 when the part has fewer frames.
void sendToOutfitFrame(Toplevel* t, Atom part, double frame)
{
    const double frames = numberOf(t, game::get(t, part, "totalFrames"));
    game::call(t, part, "gotoAndStop", { game::number(t, frames >= frame ? frame : 1) });
}

// The definition of a clip name; the null-reference error for a name that no
// definition carries.
Definition definitionOfClip(ScriptObject* self, String* clipName)
{
    const double index = numberOf(self->toplevel(),
        game::call(self->toplevel(), self->toAtom(), gamelib::members::CustomerData::getCustomerIndex,
            { clipName ? clipName->toAtom() : kNullStringAtom }));
    return Definition(definitionAt(self, index));
}

// Whether the outfit has its own version of a posed part, by the part's name.
bool variantFlag(String* part, bool eyes, bool mouth, bool hands, bool shoes)
{
    if (sameText(part, "eyes"))
        return eyes;
    if (sameText(part, "mouth"))
        return mouth;
    if (sameText(part, "hand") || sameText(part, "hand2"))
        return hands;
    if (sameText(part, "foot"))
        return shoes;
    return false;
}

} // namespace registry_looks

using namespace registry_looks;

void CustomerData_buildCustomer(ScriptObject* self, String* p_clipName, MovieClipObject* p_target,
    bool p_forceHoliday, bool p_headOnly, String* p_frontHand, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    const roster::ClassLookups lookups(t);
    const Atom me = self->toAtom();
    const Atom user = userData(self);
    const Atom target = p_target ? p_target->toAtom() : kNullObjectAtom;
    const Atom clipName = p_clipName ? p_clipName->toAtom() : kNullStringAtom;
    const std::string clip = utf8(p_clipName);
    // The outfit. A customer in season and allowed its holiday clothes
    // wears them even when the alternate outfit is chosen.
    double month = callNumber(t, user, gamelib::members::UserData::getHolidayMonth);
    const Atom index = game::call(t, me, gamelib::members::CustomerData::getCustomerIndex, { clipName });
    const double holidayMonth
        = callNumber(t, me, gamelib::members::CustomerData::getCustomerHolidayOutfitMonth, { index });
    bool holiday = false;
    bool alternate = false;
    if (p_forceHoliday
        || (month > 0 && month == holidayMonth
            && callTruth(t, user, gamelib::members::UserData::canWearHoliday, { index }))) {
        holiday = true;
        month = holidayMonth;
    } else {
        alternate = callTruth(t, user, gamelib::members::UserData::isWearingAlternate, { index });
    }
    // Every holder gets one new part; hair and back hair may be absent.
    Atom parts[kHolderCount];
    for (size_t h = 0; h < kHolderCount; ++h) {
        const Holder& holder = kHolders[h];
        parts[h] = kUndefinedAtom;
        const auto attach = [&] {
            Atom part;
            if (holder.kind == Kind::kPlain || holder.kind == Kind::kOptional)
                part = newPart(t, text(t, "customer_" + clip + std::string(holder.part)));
            else if (holder.kind == Kind::kFrontHand && p_frontHand)
                part = newPart(t, p_frontHand->toAtom());
            else
                part = game::call(t, me, gamelib::members::CustomerData::getCustomerAnimatedPart,
                    { clipName, text(t, holder.part), game::number(t, month),
                        alternate ? kTrueAtom : kFalseAtom, holiday ? kTrueAtom : kFalseAtom });
            game::call(t, game::get(t, target, holder.name), "addChild", { part });
            parts[h] = part;
        };
        if (holder.kind == Kind::kOptional) {
            if (s.tryCatch(attach) != kUndefinedAtom)
                parts[h] = kUndefinedAtom;
        } else {
            attach();
        }
    }
    // The plain parts show the outfit by frame; Taylor's alternate back
    // forearm keeps the regular one.
    const double frame = alternate ? 2 : holiday ? 3 : 1;
    for (size_t h = 0; h < kHolderCount; ++h)
        if (kHolders[h].outfitFramed && kHolders[h].kind == Kind::kPlain) {
            sendToOutfitFrame(t, parts[h], frame);
            if (h == kBackForearm && frame == 2 && clip == "Taylor"
                && numberOf(t, game::get(t, parts[h], "currentFrame")) == 2)
                game::call(t, parts[h], "gotoAndStop", { intToAtom(1) });
        }
    for (size_t h = 0; h < kHolderCount; ++h)
        if (kHolders[h].kind == Kind::kOptional && parts[h] != kUndefinedAtom)
            sendToOutfitFrame(t, parts[h], frame);
    // The head alone (portraits): the other ten parts stay, unseen.
    if (p_headOnly)
        for (const Holder& holder : kHolders)
            if (holder.hiddenForHeadOnly)
                game::set(t, game::get(t, target, holder.name), "visible", kFalseAtom);
}

MovieClipObject* CustomerData_getCustomerAnimatedPart(ScriptObject* self, String* p_clipName, String* p_part,
    double p_month, bool p_alternate, bool p_holiday, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clipName = p_clipName ? p_clipName->toAtom() : kNullStringAtom;
    const Atom part = p_part ? p_part->toAtom() : kNullStringAtom;
    Atom symbol = game::join(t, { text(t, "customer_"), clipName, text(t, "_"), part })->toAtom();
    // A variant only where the definition lists one.
    if (p_alternate
        && callTruth(
            t, me, gamelib::members::CustomerData::getCustomerAlternateOutfitPart, { clipName, part }))
        symbol = game::join(t, { symbol, text(t, "_alt") })->toAtom();
    else if (p_holiday && p_month > 0
        && callTruth(t, me, gamelib::members::CustomerData::getCustomerHolidayOutfitPart,
            { clipName, game::number(t, p_month), part }))
        symbol = game::join(t, { symbol, text(t, "_holiday") })->toAtom();
    return dynamic_cast<MovieClipObject*>(game::objectOf(newPart(t, symbol)));
}

// The plain symbol is looked up first, even when its holiday variant is made.
MovieClipObject* CustomerData_getCustomerPart(
    ScriptObject* self, String* p_clipName, String* p_part, double p_month, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom clipName = p_clipName ? p_clipName->toAtom() : kNullStringAtom;
    const Atom part = p_part ? p_part->toAtom() : kNullStringAtom;
    String* name = game::join(t, { text(t, "customer_"), clipName, text(t, "_"), part });
    Atom cls = game::definition(t, name);
    if (callTruth(t, self->toAtom(), gamelib::members::CustomerData::getCustomerHolidayOutfitPart,
            { clipName, game::number(t, p_month), part }))
        cls = game::definition(t, game::join(t, { name->toAtom(), text(t, "_holiday") }));
    // `as MovieClip`
    return dynamic_cast<MovieClipObject*>(game::objectOf(game::construct(cls)));
}

// Any failure (a clip name no definition carries) answers false.
bool CustomerData_getCustomerAlternateOutfitPart(
    ScriptObject* self, String* p_clipName, String* p_part, MethodEnv* env)
{
    BodyScope s(env);
    bool has = false;
    s.tryCatch([&] {
        Definition d = definitionOfClip(self, p_clipName);
        has = variantFlag(p_part, d.hasAlternateEyes(), d.hasAlternateMouth(), d.hasAlternateHands(),
            d.hasAlternateShoes());
    });
    return has;
}

bool CustomerData_getCustomerHolidayOutfitPart(
    ScriptObject* self, String* p_clipName, double p_month, String* p_part, MethodEnv* env)
{
    BodyScope s(env);
    bool has = false;
    s.tryCatch([&] {
        Definition d = definitionOfClip(self, p_clipName);
        has = p_month == d.holidayOutfit()
            && variantFlag(
                p_part, d.hasHolidayEyes(), d.hasHolidayMouth(), d.hasHolidayHands(), d.hasHolidayShoes());
    });
    return has;
}

double CustomerData_getCustomerHolidayOutfitMonth(ScriptObject* self, double p_index, MethodEnv* env)
{
    BodyScope s(env);
    double month = 0;
    s.tryCatch([&] { month = Definition(definitionAt(self, p_index)).holidayOutfit(); });
    return month;
}

String* CustomerData_getCustomerHolidayHandExtra(
    ScriptObject* self, double p_index, double p_month, MethodEnv* env)
{
    BodyScope s(env);
    String* extra = nullptr;
    s.tryCatch([&] {
        Definition d(definitionAt(self, p_index));
        if (p_month == -1 || p_month == d.holidayOutfit())
            extra = d.holidayHandExtra();
    });
    return extra;
}

String* CustomerData_getCustomerAlternateHandExtra(ScriptObject* self, double p_index, MethodEnv* env)
{
    BodyScope s(env);
    String* extra = nullptr;
    s.tryCatch([&] { extra = Definition(definitionAt(self, p_index)).alternateHandExtra(); });
    return extra;
}

} // namespace tvmplus
