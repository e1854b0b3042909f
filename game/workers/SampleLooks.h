// game/workers/SampleLooks.h: the worker records the slot screen and the
// hiring screen show as choices: the two premade workers, made by their own
// set-up methods, and the two custom samples, a record's defaults with the
// look below over them.
#pragma once

#include "game/core/ScriptCalls.h"
#include "gen/game/GameMembers.h"
#include "runtime/vm/core/Toplevel.h"

#include <cstddef>

namespace tvmplus::game::samplelooks {

// A custom sample's look: field and value, applied after its defaults.
struct LookValue {
    const char* field;
    double number;
    const char* text; // null: a number
};
inline constexpr LookValue kCustomMale[] = { { gamelib::members::WorkerData::skinTone, 0xCE9255, nullptr },
    { gamelib::members::any::hairColor, 0x57422D, nullptr },
    { gamelib::members::WorkerData::hair, 0, "hair_messyfront2" },
    { gamelib::members::WorkerData::facialhair, 0, "goatee2" },
    { gamelib::members::WorkerData::accd, 0, "tint_glasses03:DG" },
    { gamelib::members::WorkerData::eyeStyle, 2, nullptr },
    { gamelib::members::WorkerData::eyeDefaultExpression, 1, nullptr },
    { gamelib::members::WorkerData::mouthDefaultExpression, 12, nullptr },
    { gamelib::members::WorkerData::eyeHeight, 2, nullptr },
    { gamelib::members::WorkerData::eyeSpacing, 0, nullptr },
    { gamelib::members::WorkerData::mouthHeight, -2, nullptr },
    { gamelib::members::WorkerData::headHeight, -3, nullptr },
    { gamelib::members::WorkerData::headForward, 6, nullptr } };
inline constexpr LookValue kCustomFemale[] = { { gamelib::members::WorkerData::skinTone, 0xECB17D, nullptr },
    { gamelib::members::any::hairColor, 0xF7CC45, nullptr },
    { gamelib::members::WorkerData::hair, 0, "hair_waveM" },
    { gamelib::members::WorkerData::bangs, 0, "hairparts_b_clip" },
    { gamelib::members::WorkerData::eyeStyle, 10, nullptr },
    { gamelib::members::WorkerData::eyeDefaultExpression, 15, nullptr },
    { gamelib::members::WorkerData::mouthDefaultExpression, 1, nullptr },
    { gamelib::members::WorkerData::eyeHeight, 4, nullptr },
    { gamelib::members::WorkerData::mouthHeight, 3, nullptr } };

// A record made by one of WorkerData's premade set-ups.
inline Atom premade(Toplevel* t, const char* setup)
{
    const Atom record = construct(t, "verodIred.data.WorkerData");
    call(t, record, setup);
    return record;
}

// A record of gender (a WorkerData constant's name) with its defaults and
// the look over them.
template <size_t N> Atom custom(Toplevel* t, const char* gender, const LookValue (&look)[N])
{
    const Atom record = construct(t, "verodIred.data.WorkerData");
    call(t, record, gamelib::members::WorkerData::setupDefaults);
    call(t, record, gamelib::members::WorkerData::setGender,
        { get(t, definition(t, "verodIred.data.WorkerData"), gender) });
    for (const LookValue& value : look)
        set(t, record, value.field, value.text ? textAtom(t, value.text) : number(t, value.number));
    return record;
}

} // namespace tvmplus::game::samplelooks
