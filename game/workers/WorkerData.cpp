// game/workers/WorkerData.cpp: the appearance record of one worker: its
// three fixed looks, the editor's clamping rules, the facial-hair colour
// and skin-tone classes, and the 34-key save record read back. The class
// initialiser fills the editor's option and slider tables.
#include "gen/game/WorkerData.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/ObjectCreators.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>
#include <string_view>

namespace tvmplus {

namespace workerdata {

using Access = gamelib::WorkerDataClassSlotsAccess<>;
using Record = gamelib::WorkerDataSlotsAccess<>;
using game::get;
using game::number;
using game::set;
using game::textAtom;

// Indices into kHairColorOptions: the fancy colours, whose facial hair is
// drawn in the alternate colours.
constexpr double kFacialHairColorsToOverride[] = { 24, 25, 26, 27, 28, 29, 30, 31 };
// adjustValue and randomizeFace choose by position, and what they store is the value found there:
// position 2 stores expression 16. Reordering the table changes what an editor position means.
constexpr double kEyeDefaultOptions[] = { 1, 13, 16, 15, 14, 4, 5, 6, 9, 10, 11, 12 };
// Lightest first; the position is the skin-tone class: light 0-5, medium
// 6-9, dark 10-11, very dark 12-13.
constexpr double kSkinToneOptions[] = { 0xF3CDAB, 0xFFDFBF, 0xF0D5A6, 0xF3C48B, 0xF8B674, 0xECB17D, 0xDD9C71,
    0xD7A471, 0xCE9255, 0xB8824A, 0xA16B45, 0x926041, 0x754F33, 0x6B4D36 };
// Positions matter here, since kFacialHairColorsToOverride names 24 to 31, the last eight entries
// from 0xFF8FD1 to 0x294F8C. A colour inserted before them would shift the override to the wrong
// hair.
constexpr double kHairColorOptions[] = { 0xFFFFFF, 0xC7C4BF, 0x575454, 0x211C17, 0x2E2621, 0x3B3B47, 0x47171C,
    0x662429, 0x4F1C0D, 0x382117, 0x47290A, 0x57422E, 0x694025, 0x823B1C, 0x8F4F17, 0xB5702E, 0xCF6130,
    0xFF8726, 0xF79E17, 0xB09130, 0xF7CC45, 0xFCE852, 0xFFFC6B, 0xFFFC8C, 0xFF8FD1, 0x336633, 0x29A887,
    0xFFD929, 0xDE6B0F, 0xBC251D, 0x592659, 0x294F8C };
// Colour numbers 1 to 7 per skin-tone class.
constexpr double kEyeColorOptionsLight[]
    = { 0xDB9C64, 0xB3DDE1, 0xC4CF30, 0xF493A6, 0xBD95CA, 0x8AACF1, 0x6F7683 };
// Each of the four eye tables has seven entries, so a colour number is valid whichever class the
// skin tone falls in.
constexpr double kEyeColorOptionsMedium[]
    = { 0xA76C38, 0x92A997, 0xC2AB3E, 0xD6759D, 0xA982B6, 0x7F97C5, 0x5A4D48 };
constexpr double kEyeColorOptionsDark[]
    = { 0x7C5136, 0x6F8887, 0x96862F, 0xAF5A88, 0x846190, 0x4B5D80, 0x463E3B };
constexpr double kEyeColorOptionsVeryDark[]
    = { 0x5E4029, 0x5A706F, 0x706422, 0x7D4161, 0x62486B, 0x37445D, 0x302B29 };
// The head-height slider's 41 steps; the three tables move together. The
// values are the editor's own, -6.7 among them.
constexpr double kHeadHeights[] = { 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
    -0.5, -1, -1.5, -2, -2.5, -3, -3.5, -4, -4.5, -5, -5.5, -6, -6.7, -7, -7.5, -8, -8.5, -9, -9.5, -10 };
// Position 20 is neutral in all three tables: height 0, stretch 1, offset 0. From height -5
// (position 30) onward the stretch stays at 1.05 and the neck offset at -5, so only the head goes
// on moving.
constexpr double kBodyStretches[] = { 0.95, 0.9525, 0.955, 0.9575, 0.96, 0.9625, 0.965, 0.9675, 0.97, 0.9725,
    0.975, 0.9775, 0.98, 0.9825, 0.985, 0.9875, 0.99, 0.9925, 0.995, 0.9975, 1, 1.005, 1.01, 1.015, 1.02,
    1.025, 1.03, 1.035, 1.04, 1.045, 1.05, 1.05, 1.05, 1.05, 1.05, 1.05, 1.05, 1.05, 1.05, 1.05, 1.05 };
// The offset changes by 0.25 a step before the neutral position and by 0.5 after it, until it
// reaches -5.
constexpr double kNeckOffsets[]
    = { 5, 4.75, 4.5, 4.25, 4, 3.75, 3.5, 3.25, 3, 2.75, 2.5, 2.25, 2, 1.75, 1.5, 1.25, 1, 0.75, 0.5, 0.25, 0,
          -0.5, -1, -1.5, -2, -2.5, -3, -3.5, -4, -4.5, -5, -5, -5, -5, -5, -5, -5, -5, -5, -5, -5 };
// Catches an entry added to or dropped from one table alone. It checks only the lengths; keeping
// the rows matched by position is left to whoever edits them.
static_assert(
    std::size(kHeadHeights) == 41 && std::size(kBodyStretches) == 41 && std::size(kNeckOffsets) == 41);

// Pairs a constant table with the static setter it fills. The span does not own its numbers, which
// is fine for arrays at namespace scope, as they live as long as the program.
struct Table {
    std::span<const double> values;
    void (Access::*store)(ArrayObject*);
};

// WorkerData_cinit walks this list, so a new option table reaches the class's statics only once it
// has a row here.
constexpr Table kTables[] = {
    { kFacialHairColorsToOverride, &Access::setFacialHairColorsToOverride },
    { kEyeDefaultOptions, &Access::setEyeDefaultOptions },
    { kSkinToneOptions, &Access::setSkinToneOptions },
    { kHairColorOptions, &Access::setHairColorOptions },
    { kEyeColorOptionsLight, &Access::setEyeColorOptionsLight },
    { kEyeColorOptionsMedium, &Access::setEyeColorOptionsMedium },
    { kEyeColorOptionsDark, &Access::setEyeColorOptionsDark },
    { kEyeColorOptionsVeryDark, &Access::setEyeColorOptionsVeryDark },
    { kHeadHeights, &Access::setHeadHeights },
    { kBodyStretches, &Access::setBodyStretches },
    { kNeckOffsets, &Access::setNeckOffsets },
};

// The look's keys in the order a save writes them; each is its field's
// name. forceFacialHairColor is never saved.
constexpr std::string_view kSavedLook[]
    = { gamelib::members::WorkerData::gender, gamelib::members::WorkerData::skinTone,
          gamelib::members::any::hairColor, gamelib::members::WorkerData::freckles,
          gamelib::members::WorkerData::eyeStyle, gamelib::members::WorkerData::eyeDefaultExpression,
          gamelib::members::WorkerData::eyeHeight, gamelib::members::WorkerData::eyeSpacing,
          gamelib::members::WorkerData::eyeNudge, gamelib::members::WorkerData::mouthStyle,
          gamelib::members::WorkerData::mouthDefaultExpression, gamelib::members::WorkerData::mouthHeight,
          gamelib::members::WorkerData::mouthNudge, gamelib::members::WorkerData::mouthScale,
          gamelib::members::WorkerData::headHeight, gamelib::members::WorkerData::headScale,
          gamelib::members::WorkerData::headForward, gamelib::members::WorkerData::neckScale,
          gamelib::members::WorkerData::weightScale, gamelib::members::WorkerData::bodyStretch,
          gamelib::members::WorkerData::neckStretchOffset, gamelib::members::WorkerData::isBulky,
          gamelib::members::WorkerData::shirt, gamelib::members::WorkerData::jacket,
          gamelib::members::WorkerData::pants, gamelib::members::WorkerData::hair,
          gamelib::members::WorkerData::hat, gamelib::members::WorkerData::shoes,
          gamelib::members::WorkerData::facialhair, gamelib::members::WorkerData::bangs,
          gamelib::members::WorkerData::acca, gamelib::members::WorkerData::accb,
          gamelib::members::WorkerData::accc, gamelib::members::WorkerData::accd };
// Guards the size of the save record. A key added here is also wanted in kLoaded if it is to be
// read back, and that table has a count of its own.
static_assert(std::size(kSavedLook) == 34);

// What a look writes into one field: nothing (the field keeps its value), a
// number, a text or a flag.
struct Value {
    // kind says which of the other two members counts: n for Number and Flag, s for Text, neither
    // for Keep. Keep is the default, so an empty Value changes nothing.
    enum Kind { Keep, Number, Text, Flag } kind = Keep;
    double n = 0;
    const char* s = nullptr;
};
constexpr Value keep {};
constexpr Value num(double n)
{
    return { Value::Number, n, nullptr };
}
constexpr Value txt(const char* s)
{
    return { Value::Text, 0, s };
}
// A flag travels as 1 or 0 in n, and writeLook turns it back into the true or false atom.
constexpr Value flag(bool b)
{
    return { Value::Flag, b ? 1.0 : 0.0, nullptr };
}

// The three fixed looks, a row a field: setupDefaults, setupPremadeMale,
// setupPremadeFemale.
struct LookRow {
    // The field is written by name through the script object, so the text must be the property's
    // exact name. The three values stand in the order of the Look enum, which indexes them.
    std::string_view field;
    Value looks[3];
};
// All three looks wear these four SKUs. Among the worn slots only hair, hat and bangs differ from
// look to look.
constexpr const char* kShirt = "tint_buttondown_dollopia:W-W-LW-DL";
constexpr const char* kPants = "tint_pants_1:L";
constexpr const char* kShoes = "tint_shoes_wingtips2:LW-BR-W-L";
constexpr const char* kBodyAcc = "tint_suspenders_bowtie:LW-GR-L";
// These values do not pass through kClamps, and some lie beyond what a slider can store: the
// premade male has headForward -14 and weightScale 0.85, the premade female eyeSpacing 4. The
// first slider move on such a field brings it into range.
constexpr LookRow kLooks[] = {
    { gamelib::members::WorkerData::gender, { txt("male"), txt("male"), txt("female") } },
    { gamelib::members::WorkerData::skinTone, { num(0xF3CDAB), num(0xECB17D), num(0xFFDFBF) } },
    { gamelib::members::any::hairColor, { num(0x47290A), num(0x513218), num(0xF37B40) } },
    { gamelib::members::WorkerData::forceFacialHairColor, { keep, num(-1), num(-1) } },
    { gamelib::members::WorkerData::eyeStyle, { num(1), num(2), num(25) } },
    { gamelib::members::WorkerData::eyeDefaultExpression, { num(1), num(1), num(1) } },
    { gamelib::members::WorkerData::eyeHeight, { num(0), num(-3), num(4) } },
    { gamelib::members::WorkerData::eyeSpacing, { num(0), num(1), num(4) } },
    { gamelib::members::WorkerData::eyeNudge, { num(0), num(-6), num(-6) } },
    { gamelib::members::WorkerData::mouthStyle, { num(1), num(1), num(1) } },
    { gamelib::members::WorkerData::mouthDefaultExpression, { num(1), num(1), num(1) } },
    { gamelib::members::WorkerData::mouthHeight, { num(0), num(0), num(3) } },
    { gamelib::members::WorkerData::mouthNudge, { num(0), num(-3), num(-5) } },
    { gamelib::members::WorkerData::mouthScale, { num(1), num(1.05), num(1.06) } },
    { gamelib::members::WorkerData::headHeight, { num(0), num(-1), num(4) } },
    { gamelib::members::WorkerData::headScale, { num(1), num(0.9), num(0.93) } },
    { gamelib::members::WorkerData::headForward, { num(0), num(-14), num(0) } },
    { gamelib::members::WorkerData::weightScale, { num(1), num(0.85), num(1) } },
    { gamelib::members::WorkerData::neckScale, { num(1), num(1.1), num(1) } },
    { gamelib::members::WorkerData::bodyStretch, { num(1), num(1.05), num(1) } },
    { gamelib::members::WorkerData::neckStretchOffset, { num(0), num(-5), num(0) } },
    { gamelib::members::WorkerData::freckles, { num(0), keep, keep } },
    { gamelib::members::WorkerData::isBulky, { flag(false), keep, keep } },
    { gamelib::members::WorkerData::shirt, { txt(kShirt), txt(kShirt), txt(kShirt) } },
    { gamelib::members::WorkerData::jacket, { txt(""), txt(""), txt("") } },
    { gamelib::members::WorkerData::pants, { txt(kPants), txt(kPants), txt(kPants) } },
    { gamelib::members::WorkerData::hair, { txt("hair_short02"), txt("hair_vidur"), txt("hair_zevivu") } },
    { gamelib::members::WorkerData::hat, { txt(""), txt(""), txt("hairclip_cookieclip") } },
    { gamelib::members::WorkerData::shoes, { txt(kShoes), txt(kShoes), txt(kShoes) } },
    { gamelib::members::WorkerData::facialhair, { txt(""), txt(""), txt("") } },
    { gamelib::members::WorkerData::bangs, { txt(""), txt(""), txt("hairparts_b_zevivu") } },
    { gamelib::members::WorkerData::acca, { txt(kBodyAcc), txt(kBodyAcc), txt(kBodyAcc) } },
    { gamelib::members::WorkerData::accb, { txt(""), txt(""), txt("") } },
    { gamelib::members::WorkerData::accc, { txt(""), txt(""), txt("") } },
    { gamelib::members::WorkerData::accd, { txt(""), txt(""), txt("") } },
};
// The numbers are the column positions in LookRow::looks, so the two must change together.
enum Look { Defaults = 0, PremadeMale = 1, PremadeFemale = 2 };

// Applies one column of kLooks over the record as it stands. A look is not a full reset: the
// defaults leave forceFacialHairColor alone, and the premade looks leave freckles and isBulky
// alone.
void writeLook(ScriptObject* self, Look look)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    for (const LookRow& row : kLooks) {
        const Value& v = row.looks[look];
        switch (v.kind) {
        // The field is not touched at all, so whatever an earlier look, slider or load put there
        // survives.
        case Value::Keep:
            break;
        case Value::Number:
            set(t, me, row.field, number(t, v.n));
            break;
        case Value::Text:
            set(t, me, row.field, textAtom(t, v.s));
            break;
        case Value::Flag:
            set(t, me, row.field, v.n != 0 ? kTrueAtom : kFalseAtom);
            break;
        }
    }
}

// The sliders' clamping rules: a value in range is stored, one beyond it
// stores the nearer limit, NaN stores nothing.
struct Clamp {
    // type is the name a caller gives to adjustValue and, except for "mouthDefault", also the
    // field that is written. min must not exceed max, as std::clamp requires.
    std::string_view type;
    double min, max;
};
// The first row whose type matches decides. A field without a row, such as eyeNudge or neckScale,
// cannot be set through adjustValue and ends in its error log.
constexpr Clamp kClamps[] = {
    { gamelib::members::WorkerData::eyeHeight, -4, 4 },
    { gamelib::members::WorkerData::eyeSpacing, -1, 3 },
    { gamelib::members::WorkerData::mouthHeight, -3, 3 },
    { gamelib::members::WorkerData::mouthScale, 0.8, 1 },
    { gamelib::members::WorkerData::headHeight, -10, 20 },
    { gamelib::members::WorkerData::headForward, -10, 10 },
    { gamelib::members::WorkerData::headScale, 0.9, 1.1 },
    { gamelib::members::WorkerData::weightScale, 0.9, 1.35 },
    // Those with their own limits: eye styles 1 to 12 shapes times 7
    // colours, mouths at rest 1 to 21.
    { gamelib::members::WorkerData::eyeStyle, 1, 84 },
    { "mouthDefault", 1, 21 },
};
// Used by frecklesIn for both the editor and the load, so the two agree on which styles exist.
constexpr double kFrecklesMax = 12;
// 12 shapes times 7 colours. It repeats the upper limit of the eyeStyle row above for the load,
// and the two have to stay equal.
constexpr double kEyeStyleMax = 84;

// The number a rule stores for value, NaN when it stores nothing.
double clamped(const Clamp& rule, double value)
{
    // For mouthHeight, 5 becomes 3, -7 becomes -3 and 2 stays 2. NaN is handed back as it is, and
    // adjustValue reads that as nothing to store.
    return std::isnan(value) ? value : std::clamp(value, rule.min, rule.max);
}

// Freckles step round: past 12 (or below 0, or NaN) is none.
double frecklesIn(double value)
{
    // 12 stays 12, while 13 and -1 give 0. NaN fails both comparisons and so gives 0 too, unlike
    // in clamped, where it leaves the field alone.
    return value >= 0 && value <= kFrecklesMax ? value : 0;
}

int indexIn(std::span<const double> table, double value)
{
    // Compares for exact equality, which holds for colours because whole numbers of this size are
    // exact in a double. The first match wins, and -1 means not in the table.
    const auto at = std::find(table.begin(), table.end(), value);
    return at == table.end() ? -1 : int(at - table.begin());
}

// The skin-tone classes by a tone's place in kSkinToneOptions.
bool toneBetween(double tone, int first, int last)
{
    // A tone that is not in the table has position -1. Every caller here starts its range at 6 or
    // higher, so such a tone belongs to no class.
    const int i = indexIn(kSkinToneOptions, tone);
    return i >= first && i <= last;
}

double randomUnit(Toplevel* t)
{
    // Goes through the script's own Math.random, so the result is at least 0 and below 1; the
    // table picks in randomizeFace depend on it never being 1.
    return t->core()->atomToNumber(game::call(t, game::definition(t, "Math"), "random"));
}

// The record's keys a load reads, in its order: the saved keys less
// mouthStyle, with hat last.
enum class Kind { Text, Colour, Number, Flag, Clothing };
// kind selects the conversion in WorkerData_populateWorkerData, and with it what happens to null
// or unusable values, so a new key needs the kind that suits its field.
struct LoadKey {
    std::string_view key;
    Kind kind;
};
constexpr LoadKey kLoaded[] = { { gamelib::members::WorkerData::gender, Kind::Text },
    { gamelib::members::WorkerData::skinTone, Kind::Colour },
    { gamelib::members::any::hairColor, Kind::Colour },
    { gamelib::members::WorkerData::freckles, Kind::Number },
    { gamelib::members::WorkerData::eyeStyle, Kind::Number },
    { gamelib::members::WorkerData::eyeDefaultExpression, Kind::Number },
    { gamelib::members::WorkerData::eyeHeight, Kind::Number },
    { gamelib::members::WorkerData::eyeSpacing, Kind::Number },
    { gamelib::members::WorkerData::eyeNudge, Kind::Number },
    { gamelib::members::WorkerData::mouthDefaultExpression, Kind::Number },
    { gamelib::members::WorkerData::mouthHeight, Kind::Number },
    { gamelib::members::WorkerData::mouthNudge, Kind::Number },
    { gamelib::members::WorkerData::mouthScale, Kind::Number },
    { gamelib::members::WorkerData::headHeight, Kind::Number },
    { gamelib::members::WorkerData::headScale, Kind::Number },
    { gamelib::members::WorkerData::headForward, Kind::Number },
    { gamelib::members::WorkerData::neckScale, Kind::Number },
    { gamelib::members::WorkerData::weightScale, Kind::Number },
    { gamelib::members::WorkerData::bodyStretch, Kind::Number },
    { gamelib::members::WorkerData::neckStretchOffset, Kind::Number },
    { gamelib::members::WorkerData::isBulky, Kind::Flag },
    { gamelib::members::WorkerData::shirt, Kind::Clothing },
    { gamelib::members::WorkerData::jacket, Kind::Clothing },
    { gamelib::members::WorkerData::pants, Kind::Clothing },
    { gamelib::members::WorkerData::hair, Kind::Clothing },
    { gamelib::members::WorkerData::shoes, Kind::Clothing },
    { gamelib::members::WorkerData::facialhair, Kind::Clothing },
    { gamelib::members::WorkerData::bangs, Kind::Clothing },
    { gamelib::members::WorkerData::acca, Kind::Clothing },
    { gamelib::members::WorkerData::accb, Kind::Clothing },
    { gamelib::members::WorkerData::accc, Kind::Clothing },
    { gamelib::members::WorkerData::accd, Kind::Clothing },
    { gamelib::members::WorkerData::hat, Kind::Clothing } };
// One fewer than kSavedLook because mouthStyle is written but not read back; after a load that
// field keeps the value it had.
static_assert(std::size(kLoaded) == 33);

// The nine worn slots the order screens read, and the gender suffixes cut
// from them, in the order they are looked for.
constexpr std::string_view kWornTags[] = { gamelib::members::WorkerData::shirt,
    gamelib::members::WorkerData::jacket, gamelib::members::WorkerData::pants,
    gamelib::members::WorkerData::hat, gamelib::members::WorkerData::shoes,
    gamelib::members::WorkerData::acca, gamelib::members::WorkerData::accb,
    gamelib::members::WorkerData::accc, gamelib::members::WorkerData::accd };
// The first suffix of this list that occurs in the text wins, even if another occurs further left.
// The match is case-sensitive, so "_male" and "_M" are separate entries.
constexpr std::string_view kGenderSuffixes[] = { "_male", "_female", "_M", "_F" };

} // namespace workerdata

using namespace workerdata;

// Turns each constant table into a script array on the class. The rules in this file read the
// constants and not these arrays, so a script that changes an array does not change the clamping
// or the random picks.
void WorkerData_cinit(ClassClosure* self, MethodEnv* env)
{
    BodyScope s(env);
    Access statics(self);
    for (const Table& table : kTables)
        (statics.*table.store)(game::numbers(s.toplevel(), table.values));
}

void WorkerData_construct(ScriptObject* self, Atom p_data, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // The defaults go in before the record is read because the load skips absent keys. A partial
    // or older record thus ends up with default values in the fields it lacks.
    WorkerData_setupDefaults(self, env);
    // Null or undefined data is allowed and gives a worker with the plain default look.
    if (!atomIsNullOrUndefined(p_data))
        WorkerData_populateWorkerData(self, p_data, env);
}

void WorkerData_setupDefaults(ScriptObject* self, MethodEnv*)
{
    writeLook(self, Defaults);
}

// May be applied to a worker already in use; freckles and build carry over, since the premade
// columns keep them.
void WorkerData_setupPremadeMale(ScriptObject* self, MethodEnv*)
{
    writeLook(self, PremadeMale);
}

void WorkerData_setupPremadeFemale(ScriptObject* self, MethodEnv*)
{
    writeLook(self, PremadeFemale);
}

void WorkerData_setGender(ScriptObject* self, String* p_gender, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Record record(self);
    // The gender is stored whatever it is, null included. Only the exact texts "male" and "female"
    // go on to replace the hair; any other value leaves it.
    record.setGender(p_gender);
    const Atom gender = p_gender ? p_gender->toAtom() : kNullAtom;
    // Hair is the one garment reset with the gender. Hat, bangs and facial hair stay as they were.
    if (t->core()->equals(gender, textAtom(t, "male")) == kTrueAtom)
        record.setHair(game::text(t, "hair_short02"));
    else if (t->core()->equals(gender, textAtom(t, "female")) == kTrueAtom)
        record.setHair(game::text(t, "hair_ponytailM"));
}

void WorkerData_adjustValue(ScriptObject* self, String* p_type, double p_value, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Record record(self);
    const StringUtf8Copy typeText(p_type);
    // The view points into typeText, which must therefore live to the end of the method. A null
    // type becomes an empty view, matches no rule and reaches the error log.
    const std::string_view type = p_type ? std::string_view(typeText.c_str()) : std::string_view();
    if (type == gamelib::members::WorkerData::mouthScale)
        game::logDebug(t, game::join(t, { textAtom(t, "MOUTH SCALE: "), number(t, p_value) }));
    // Handled ahead of the table because a value past the end goes round to none and does not stop
    // at the limit.
    if (type == "freckles") {
        record.setFreckles(frecklesIn(p_value));
        return;
    }
    // The value is a position in kEyeDefaultOptions and not an expression number, so it cannot go
    // through the clamping rules.
    if (type == "eyeDefault") {
        // NaN must leave before the index is made: clamping would not remove it, and converting
        // NaN to size_t is undefined.
        if (std::isnan(p_value))
            return;
        // The fraction is dropped and the position held within 0 to 11: 2.9 gives position 2 and
        // stores 16, 40 gives position 11 and stores 12, -3 gives position 0 and stores 1.
        const double index = std::clamp(std::trunc(p_value), 0.0, double(std::size(kEyeDefaultOptions) - 1));
        record.setEyeDefaultExpression(kEyeDefaultOptions[size_t(index)]);
        return;
    }
    // Stores just the one field. For headHeight the matching body stretch and neck offset are not
    // applied here, although their tables run in step with the heights.
    for (const Clamp& rule : kClamps) {
        if (rule.type != type)
            continue;
        const double value = clamped(rule, p_value);
        // The type was known and only the number was unusable, so this leaves quietly and does not
        // log an unknown type.
        if (std::isnan(value))
            return;
        // The two with their own limits store under other names.
        const std::string_view field = type == "mouthDefault"
            ? std::string_view(gamelib::members::WorkerData::mouthDefaultExpression)
            : rule.type;
        set(t, self->toAtom(), field, number(t, value));
        return;
    }
    // Reached only when neither the special cases nor a rule took the type; the record is
    // unchanged.
    game::logError(t,
        game::join(t,
            { textAtom(t, "No such type: "), p_type ? p_type->toAtom() : kNullAtom, textAtom(t, " (Value "),
                number(t, p_value), textAtom(t, ")") }));
}

// Draws new face values and colours, and leaves gender, clothes, freckles, mouth scale, the nudges
// and the body's proportions as they are.
void WorkerData_randomizeFace(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Record record(self);
    const auto r = [t] { return randomUnit(t); };
    // Scales the random number to a position: with the 14 skin tones 0.5 gives 7, which is
    // 0xD7A471. Since the number stays below 1, the position never reaches the table's size.
    const auto pick
        = [&](std::span<const double> table) { return table[size_t(std::floor(r() * table.size()))]; };
    // Nothing above style 12 is drawn here, though the editor's range runs to 84.
    record.setEyeStyle(std::ceil(r() * 12));
    record.setEyeDefaultExpression(pick(kEyeDefaultOptions));
    record.setMouthStyle(1);
    record.setMouthDefaultExpression(std::ceil(r() * 21));
    record.setHairColor(uint32_t(pick(kHairColorOptions)));
    record.setSkinTone(uint32_t(pick(kSkinToneOptions)));
    // Whole steps from -10 to 19; floor keeps the slider's top value of 20 out of reach. The lines
    // below work alike: forward -10 to 9, spacing -1 to 2, eye height -4 to 3, mouth height -3 to
    // 2. All of them lie inside the ranges of kClamps.
    record.setHeadHeight(-10 + std::floor(r() * 30));
    record.setHeadForward(-10 + std::floor(r() * 20));
    record.setHeadScale(0.9 + 0.2 * r());
    record.setEyeSpacing(-1 + std::floor(r() * 4));
    record.setEyeHeight(-4 + std::floor(r() * 8));
    record.setMouthHeight(-3 + std::floor(r() * 6));
}

void WorkerData_restoreHat(ScriptObject* self, MethodEnv*)
{
    // Writes the empty text, the same value the looks use for an empty slot. No earlier hat is
    // remembered or brought back.
    Record(self).setHat(game::text(self->toplevel(), ""));
}

uint32_t WorkerData_getHairColor(ScriptObject* self, MethodEnv*)
{
    return Record(self).hairColor();
}

uint32_t WorkerData_getFacialHairColor(ScriptObject* self, MethodEnv*)
{
    Record record(self);
    // A forced colour wins over everything else. -1 means none, so 0, which is black, still counts
    // as forced.
    if (record.forceFacialHairColor() > -1)
        return doubleToUint32(record.forceFacialHairColor());
    // Hair outside the palette, such as the premade male's 0x513218, gives -1. That is not among
    // the overridden positions, so the facial hair takes the hair's own colour.
    const int hair = indexIn(kHairColorOptions, record.hairColor());
    // This searches for the position found above and not for a colour: hair 0x336633 is at 25,
    // which is listed, so on skin 0x754F33 (place 12) the answer is 0x47290A, and on 0xF3CDAB
    // (place 0) it is 0x8F4F17.
    if (indexIn(kFacialHairColorsToOverride, hair) < 0)
        return record.hairColor();
    // A fancy hair colour: brown facial hair, darker on dark skin.
    return toneBetween(record.skinTone(), 10, 13) ? 0x47290A : 0x8F4F17;
}

// Judges the tone passed in and not the record's own. There is no test for light, so a tone for
// which this and the two methods below all answer false is either light or not in the table.
bool WorkerData_isMediumSkinTone(ScriptObject*, uint32_t p_tone, MethodEnv*)
{
    return toneBetween(p_tone, 6, 9);
}

// Covers only places 10 and 11. The very dark tones are a class of their own and answer false
// here, whereas getFacialHairColor treats places 10 to 13 as one.
bool WorkerData_isDarkSkinTone(ScriptObject*, uint32_t p_tone, MethodEnv*)
{
    return toneBetween(p_tone, 10, 11);
}

bool WorkerData_isVeryDarkSkinTone(ScriptObject*, uint32_t p_tone, MethodEnv*)
{
    return toneBetween(p_tone, 12, 13);
}

// The result has one entry per worn slot, in the order of kWornTags. Empty and null slots keep
// their place, so callers can go by position.
ArrayObject* WorkerData_getClothingTags(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Atom tags[std::size(kWornTags)];
    size_t n = 0;
    for (const std::string_view slot : kWornTags) {
        const Atom code = get(t, self->toAtom(), slot);
        // The slot's value goes through unchanged when it is null or holds no suffix.
        // "tint_pants_1:L" therefore keeps its colour part.
        Atom tag = code;
        if (!atomIsNullOrUndefined(code)) {
            const StringUtf8Copy copy(t->core()->atomToString(code));
            const std::string_view text(copy.c_str());
            for (const std::string_view suffix : kGenderSuffixes) {
                // The suffix may stand anywhere in the text, and everything from it onward is cut:
                // "tint_x_female:W-L" gives "tint_x", without the colours.
                const size_t at = text.find(suffix);
                if (at != std::string_view::npos) {
                    tag = textAtom(t, text.substr(0, at));
                    break;
                }
            }
        }
        tags[n++] = tag;
    }
    return static_cast<ArrayObject*>(ObjectCreators::current()->newArray(t, tags, uint32_t(n)));
}

Atom WorkerData_getDataToSave(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // A new object is made for each call, so adding or replacing keys on the result does not alter
    // the worker.
    const Atom look = ObjectCreators::current()->newObject(t)->toAtom();
    for (const std::string_view key : kSavedLook)
        game::set(t, look, key, game::get(t, self->toAtom(), key));
    return look;
}

// Writes the record over the current fields, key by key, and then brings two of them into range.
// It does not reset anything first; the constructor does that by applying the defaults beforehand.
void WorkerData_populateWorkerData(ScriptObject* self, Atom p_data, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    TvmCore* core = t->core();
    const Atom me = self->toAtom();
    for (const LoadKey& entry : kLoaded) {
        const Atom key = textAtom(t, entry.key);
        // Only the record's own keys count. An absent key leaves its field alone, which differs
        // from a key that is present with null.
        if (core->atomToBoolean(game::call(t, p_data, "hasOwnProperty", { key })) == false)
            continue;
        const Atom value = get(t, p_data, entry.key);
        switch (entry.kind) {
        case Kind::Text:
            // A gender that is not text is no gender: the field stays.
            if (!atomIsNullOrUndefined(value))
                set(t, me, entry.key, core->atomToString(value)->toAtom());
            break;
        case Kind::Clothing:
            // A damaged slot's null is an empty slot, not the text "null".
            set(t, me, entry.key,
                atomIsNullOrUndefined(value) ? textAtom(t, "") : core->atomToString(value)->toAtom());
            break;
        case Kind::Colour:
        case Kind::Number: {
            // A value that does not convert leaves the field as it was.
            const double n = core->atomToNumber(value);
            if (!std::isnan(n))
                set(t, me, entry.key, number(t, n));
            break;
        }
        // Goes by truthiness, so any non-empty text sets the flag, even the text "false".
        case Kind::Flag:
            set(t, me, entry.key, core->atomToBoolean(value) ? kTrueAtom : kFalseAtom);
            break;
        }
    }
    // The two values that name art come back within the editor's ranges,
    // so that a damaged slot still names symbols that exist.
    Record record(self);
    // Applies whether or not the record held the key. A stored 0 becomes 1 and 200 becomes 84.
    record.setEyeStyle(std::clamp(record.eyeStyle(), 1.0, kEyeStyleMax));
    // Out of range means none here as in the editor: a stored 13 comes back as 0 and not as 12.
    record.setFreckles(frecklesIn(record.freckles()));
}

String* WorkerData_outputDataText(ScriptObject* self, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    // Built on the save record, so the text lists exactly what a save would hold;
    // forceFacialHairColor does not appear in it.
    const Atom saved = WorkerData_getDataToSave(self, env);
    ScriptObject* object = game::objectOf(saved);
    Atom text = textAtom(t, "");
    // Enumeration starts from index 0 and ends when the next index is 0. The order of the lines is
    // the object's own enumeration order.
    for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i)) {
        const Atom key = object->nextName(i);
        // Each entry ends in a carriage return, the last one included, as in "gender: male"
        // followed by the return.
        text = game::join(t, { text, key, textAtom(t, ": "), object->nextValue(i), textAtom(t, "\r") })
                   ->toAtom();
    }
    return t->core()->atomToString(text);
}

} // namespace tvmplus
