// game/workers/WorkerData.cpp: the least form of WorkerData: the game
// module makes the two avatars' descriptions at start-up; the class
// initialiser fills the editor's option and slider tables; a save slot
// keeps each look as the plain object of getDataToSave.
#include "gen/game/WorkerData.h"
#include "game/core/ScriptCalls.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/ObjectCreators.h"

#include <iterator>
#include <span>
#include <string_view>

namespace tvmplus {

namespace {

using Access = gamelib::WorkerDataClassSlotsAccess<>;

// Indices into kHairColorOptions: the fancy colours, whose facial hair is
// drawn in the alternate colours.
constexpr double kFacialHairColorsToOverride[] = { 24, 25, 26, 27, 28, 29, 30, 31 };
constexpr double kEyeDefaultOptions[] = { 1, 13, 16, 15, 14, 4, 5, 6, 9, 10, 11, 12 };
// Lightest first; the position is the skin-tone class: light 0-5, medium
// 6-9, dark 10-11, very dark 12-13.
constexpr double kSkinToneOptions[] = { 0xF3CDAB, 0xFFDFBF, 0xF0D5A6, 0xF3C48B, 0xF8B674, 0xECB17D, 0xDD9C71,
    0xD7A471, 0xCE9255, 0xB8824A, 0xA16B45, 0x926041, 0x754F33, 0x6B4D36 };
constexpr double kHairColorOptions[] = { 0xFFFFFF, 0xC7C4BF, 0x575454, 0x211C17, 0x2E2621, 0x3B3B47, 0x47171C,
    0x662429, 0x4F1C0D, 0x382117, 0x47290A, 0x57422E, 0x694025, 0x823B1C, 0x8F4F17, 0xB5702E, 0xCF6130,
    0xFF8726, 0xF79E17, 0xB09130, 0xF7CC45, 0xFCE852, 0xFFFC6B, 0xFFFC8C, 0xFF8FD1, 0x336633, 0x29A887,
    0xFFD929, 0xDE6B0F, 0xBC251D, 0x592659, 0x294F8C };
// Colour numbers 1 to 7 per skin-tone class.
constexpr double kEyeColorOptionsLight[]
    = { 0xDB9C64, 0xB3DDE1, 0xC4CF30, 0xF493A6, 0xBD95CA, 0x8AACF1, 0x6F7683 };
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
constexpr double kBodyStretches[] = { 0.95, 0.9525, 0.955, 0.9575, 0.96, 0.9625, 0.965, 0.9675, 0.97, 0.9725,
    0.975, 0.9775, 0.98, 0.9825, 0.985, 0.9875, 0.99, 0.9925, 0.995, 0.9975, 1, 1.005, 1.01, 1.015, 1.02,
    1.025, 1.03, 1.035, 1.04, 1.045, 1.05, 1.05, 1.05, 1.05, 1.05, 1.05, 1.05, 1.05, 1.05, 1.05, 1.05 };
constexpr double kNeckOffsets[]
    = { 5, 4.75, 4.5, 4.25, 4, 3.75, 3.5, 3.25, 3, 2.75, 2.5, 2.25, 2, 1.75, 1.5, 1.25, 1, 0.75, 0.5, 0.25, 0,
          -0.5, -1, -1.5, -2, -2.5, -3, -3.5, -4, -4.5, -5, -5, -5, -5, -5, -5, -5, -5, -5, -5, -5 };
static_assert(
    std::size(kHeadHeights) == 41 && std::size(kBodyStretches) == 41 && std::size(kNeckOffsets) == 41);

struct Table {
    std::span<const double> values;
    void (Access::*store)(ArrayObject*);
};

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
constexpr std::string_view kSavedLook[] = { "gender", "skinTone", "hairColor", "freckles", "eyeStyle",
    "eyeDefaultExpression", "eyeHeight", "eyeSpacing", "eyeNudge", "mouthStyle", "mouthDefaultExpression",
    "mouthHeight", "mouthNudge", "mouthScale", "headHeight", "headScale", "headForward", "neckScale",
    "weightScale", "bodyStretch", "neckStretchOffset", "isBulky", "shirt", "jacket", "pants", "hair", "hat",
    "shoes", "facialhair", "bangs", "acca", "accb", "accc", "accd" };
static_assert(std::size(kSavedLook) == 34);

} // namespace

void WorkerData_cinit(ClassClosure* self, MethodEnv* env)
{
    BodyScope s(env);
    Access statics(self);
    for (const Table& table : kTables)
        (statics.*table.store)(game::numbers(s.toplevel(), table.values));
}

void WorkerData_construct(ScriptObject* self, Atom, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

Atom WorkerData_getDataToSave(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom look = ObjectCreators::current()->newObject(t)->toAtom();
    for (const std::string_view key : kSavedLook)
        game::set(t, look, key, game::get(t, self->toAtom(), key));
    return look;
}

} // namespace tvmplus
