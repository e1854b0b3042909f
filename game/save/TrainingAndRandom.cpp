// game/save/TrainingAndRandom.cpp: the one-time lessons a slot has seen,
// by flag name, and the record's own reproducible generator (multiplier
// 16807 modulo 2^31 - 1, in double precision): the same seed gives the same
// answers, so a day's pick comes back whenever it is asked for.
#include "game/core/ScriptCalls.h"
#include "game/save/SaveCells.h"
#include "gen/game/UserData.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>

namespace tvmplus {

using namespace game;

namespace {

using Access = gamelib::UserDataSlotsAccess<>;

constexpr double kModulus = 2147483647;
constexpr double kMultiplier = 16807;
// Keeps a draw off 0 even from the state 0.
constexpr double kLeastDraw = 2.33e-10;

// The flag index of the name: its exact position among the names.
double flagIndex(ScriptObject* self, String* flag)
{
    if (!flag)
        return -1;
    return positionOf(self->toplevel(), Access(self).trainingFlagNames(), flag->toAtom());
}

double seededDraw(Access& slots)
{
    slots.setRandomSeed(std::fmod(slots.randomSeed() * kMultiplier, kModulus));
    return slots.randomSeed() / kModulus + kLeastDraw;
}

} // namespace

// A name that is no flag marks nothing. A stored list shorter than the
// names grows to the flag's cell.
void UserData_setTrained(ScriptObject* self, String* p_flag, MethodEnv*)
{
    const double i = flagIndex(self, p_flag);
    if (i >= 0)
        setCell(self->toplevel(), Access(self).trainingFlags(), i, intToAtom(1));
}

bool UserData_hasTrained(ScriptObject* self, String* p_flag, MethodEnv*)
{
    const double i = flagIndex(self, p_flag);
    ArrayObject* flags = Access(self).trainingFlags();
    return i >= 0 && i < lengthOf(flags) && cellIs(self->toplevel(), flags, i, 1);
}

bool UserData_isValidTrainingFlag(ScriptObject* self, String* p_flag, MethodEnv*)
{
    return flagIndex(self, p_flag) >= 0;
}

// The first value a caller sees after seeding is the sequence's second.
void UserData_setRandomSeed(ScriptObject* self, double p_seed, MethodEnv*)
{
    Access slots(self);
    slots.setRandomSeed(p_seed);
    seededDraw(slots);
}

double UserData_randomize(ScriptObject* self, bool p_useSeed, MethodEnv*)
{
    if (!p_useSeed) {
        Toplevel* t = self->toplevel();
        return t->core()->atomToNumber(call(t, definition(t, "Math"), "random"));
    }
    Access slots(self);
    return seededDraw(slots);
}

} // namespace tvmplus
