// game/save/RegistryLookups.cpp
#include "game/save/RegistryLookups.h"
#include "gen/game/GameMembers.h"

#include "game/core/ScriptCalls.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus::game {

namespace {

// The lookups put the record's questions to the live customerData object, reached afresh through
// gameObj on each call, so no pointer to it is kept between calls. Indices go out as script
// Numbers and answers come back through the core's conversions. The pool test leans on the entry
// count to stay within the registry.
Atom registryOf(ScriptObject* record)
{
    Toplevel* t = record->toplevel();
    return get(t, get(t, record->toAtom(), gamelib::members::any::gameObj),
        gamelib::members::GameModule::customerData);
}

// An undefined answer converts to NaN, not 0; as an entry count that makes registryInPool answer
// false for every index.
double numberAnswer(ScriptObject* record, const char* name, std::initializer_list<Atom> args = {})
{
    Toplevel* t = record->toplevel();
    return t->core()->atomToNumber(call(t, registryOf(record), name, args));
}

} // namespace

double registryIndexOf(ScriptObject* record, std::string_view name)
{
    return numberAnswer(
        record, gamelib::members::CustomerData::getCustomerIndex, { textAtom(record->toplevel(), name) });
}

std::string registryClipName(ScriptObject* record, double index)
{
    Toplevel* t = record->toplevel();
    const Atom name
        = call(t, registryOf(record), gamelib::members::any::getCustomerClipName, { number(t, index) });
    const StringUtf8Copy copy(t->core()->atomToString(name));
    return std::string(copy.c_str(), size_t(copy.length()));
}

bool registryInPool(ScriptObject* record, double index)
{
    Toplevel* t = record->toplevel();
    // The negated range also turns away NaN, for which both comparisons are false. With a customer
    // total of 40 there are 41 entries, so 40 is still asked about and 41 is not.
    if (!(index >= 0 && index < registryEntries(record)))
        return false;
    return t->core()->atomToBoolean(
        call(t, registryOf(record), gamelib::members::CustomerData::getCustomerInPool, { number(t, index) }));
}

double registryEntries(ScriptObject* record)
{
    return numberAnswer(record, gamelib::members::CustomerData::getCustomerTotal) + 1;
}

} // namespace tvmplus::game
