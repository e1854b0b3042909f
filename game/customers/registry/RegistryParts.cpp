// game/customers/registry/RegistryParts.cpp
#include "game/customers/registry/RegistryParts.h"
#include "game/core/ScriptValues.h"
#include "gen/game/GameMembers.h"

#include "game/customers/roster/ClassLookups.h"
#include "gen/errors/ErrorIds.h"
#include "gen/game/CustomerData.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>

namespace tvmplus::registry {

// The slot is read afresh at each call, since setupCustomerData puts a new array there. A null
// slot raises the error, so callers use the result without a check of their own.
ArrayObject* definitions(ScriptObject* self)
{
    ArrayObject* files = gamelib::CustomerDataSlotsAccess<>(self).customerDataFiles();
    if (!files)
        self->toplevel()->throwTypeError(errors::kError1009);
    return files;
}

ScriptObject* definitionAt(ScriptObject* self, double index)
{
    ArrayObject* files = definitions(self);
    Toplevel* t = self->toplevel();
    ScriptObject* found = nullptr;
    // The index is a script Number, so it is tested before the cast. A negative or NaN index fails
    // the first comparison, one past the end the second, and 2.5 passes both but fails the floor
    // test.
    if (index >= 0 && index < files->getLength() && std::floor(index) == index)
        found = game::objectOf(files->getUintProperty(uint32_t(index)));
    // `as CustomerDataFile`: anything else reads as null.
    if (!found)
        t->throwTypeError(errors::kError1009);
    // An entry of another type must raise the same error as a missing one, because callers wrap
    // the result in Definition and read its slots without checking.
    const auto* base = static_cast<ClassClosure*>(
        game::objectOf(roster::ClassLookups::find(t, "verodIred.data.CustomerDataFile")));
    if (!t->core()->atomIsType(found->toAtom(), base->instanceTraits()))
        t->throwTypeError(errors::kError1009);
    return found;
}

namespace {

// A null game module raises the error here, but the field's own value is handed back as it stands.
// That lets todaysOrder ask whether customerManager is set.
Atom moduleField(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    ScriptObject* module = gamelib::CustomerDataSlotsAccess<>(self).gameObj();
    if (!module)
        t->throwTypeError(errors::kError1009);
    return game::get(t, module->toAtom(), name);
}

} // namespace

Atom userData(ScriptObject* self)
{
    return moduleField(self, gamelib::members::GameModule::userData);
}

Atom gameData(ScriptObject* self)
{
    return moduleField(self, gamelib::members::GameModule::gameData);
}

Atom challengeManager(ScriptObject* self)
{
    return moduleField(self, gamelib::members::GameModule::challengeManager);
}

Atom customerManager(ScriptObject* self)
{
    return moduleField(self, gamelib::members::GameModule::customerManager);
}

ArrayObject* newArray(Toplevel* t)
{
    return arrayClassOf(t)->newArray();
}

double callNumber(Toplevel* t, Atom object, std::string_view name, std::initializer_list<Atom> args)
{
    return numberOf(t, game::call(t, object, name, args));
}

bool callTruth(Toplevel* t, Atom object, std::string_view name, std::initializer_list<Atom> args)
{
    return truthOf(t, game::call(t, object, name, args));
}

// A list that is not an object gives undefined too, with no error raised.
Atom elementAt(Atom list, uint32_t index)
{
    ScriptObject* object = game::objectOf(list);
    return object ? object->getUintProperty(index) : kUndefinedAtom;
}

// There is no check of the list here, unlike in elementAt: its length goes through script
// conversion and is then cut to an unsigned integer.
uint32_t lengthOf(Toplevel* t, Atom list)
{
    return uint32_t(numberOf(t, game::get(t, list, "length")));
}

// A null text equals no literal, not even an empty one.
bool sameText(String* a, std::string_view b)
{
    return a && a->equalsLatin1(b.data(), int32_t(b.size()));
}

bool sameText(String* a, String* b)
{
    return String::equalsNullable(a, b);
}

} // namespace tvmplus::registry
