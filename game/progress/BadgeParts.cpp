// game/progress/BadgeParts.cpp
#include "game/progress/BadgeParts.h"
#include "game/core/ScriptValues.h"
#include "gen/game/GameMembers.h"

#include "game/core/ScriptCalls.h"
#include "gen/builtin/BuiltinBlock.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/TypedVectorClasses.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace tvmplus::badgeparts {

// These helpers build badge and sticker objects from native code by setting script properties and
// running script constructors. A catalogue entry starts as an empty object from
// CatalogueMaker::params, is filled by the put methods and then goes to badge, while sticker takes
// its values directly. finishManager stores the finished lists on the manager, and
// constructSection sets up a section's fields before its screen. The small readers (present,
// textAt, truthAt, copied) take optional values out of such params objects.
void constructSection(ScriptObject* self, MovieClipObject* gameObj, MovieClipObject* container, Atom params)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    game::set(t, me, gamelib::members::any::gameObj, gameObj ? gameObj->toAtom() : kNullAtom);
    game::set(t, me, gamelib::members::any::container, container ? container->toAtom() : kNullAtom);
    game::set(t, me, gamelib::members::any::params, params);
    // inMenu is written only when params has the key, so otherwise the value the object already
    // holds stays. What is stored is a plain true or false, whatever was passed.
    if (present(t, params, gamelib::members::any::inMenu))
        game::set(t, me, gamelib::members::any::inMenu,
            t->core()->atomToBoolean(game::get(t, params, gamelib::members::any::inMenu)) ? kTrueAtom
                                                                                          : kFalseAtom);
    // Called last and by name, so a class's own setupScreen finds the fields above already set.
    game::call(t, me, gamelib::members::any::setupScreen);
}

// Tells a key that is absent from one set to false or null, which truthAt cannot do. Null params
// have no keys.
bool present(Toplevel* t, Atom params, std::string_view key)
{
    if (atomIsNullOrUndefined(params))
        return false;
    return game::call(t, params, "hasOwnProperty", { game::textAtom(t, key) }) == kTrueAtom;
}

// A missing value stays null and does not become the text "null" or "undefined"; other values are
// converted, so the number 5 gives "5".
Atom textAt(Toplevel* t, Atom params, std::string_view key)
{
    const Atom value = game::get(t, params, key);
    if (atomIsNullOrUndefined(value))
        return kNullAtom;
    return t->core()->atomToString(value)->toAtom();
}

bool truthAt(Toplevel* t, Atom params, std::string_view key)
{
    return t->core()->atomToBoolean(game::get(t, params, key));
}

// The copy is shallow: the new array can grow or shrink on its own, but objects inside it are
// shared. A value that is not an Array comes back as it is.
Atom copied(Toplevel* t, Atom value)
{
    auto* list = dynamic_cast<ArrayObject*>(game::objectOf(value));
    if (!list)
        return value;
    ArrayObject* copy = arrayClassOf(t)->newArray();
    for (uint32_t i = 0; i < list->getLength(); ++i)
        copy->push(list->getUintProperty(i));
    return copy->toAtom();
}

bool truthOf(Toplevel* t, Atom object, std::string_view name)
{
    return t->core()->atomToBoolean(game::get(t, object, name));
}

// Nothing is converted, so the number 5 does not match "5". The view is copied into a string
// because equalsLatin1 gets a C string and a view need not end in a zero.
bool isText(Atom value, std::string_view text)
{
    return atomIsString(value) && atomPointer<String>(value)->equalsLatin1(std::string(text).c_str());
}

bool textIs(Toplevel* t, Atom object, std::string_view name, std::string_view text)
{
    return isText(game::get(t, object, name), text);
}

// The three classes are looked up once here and reused for every entry made.
CatalogueMaker::CatalogueMaker(Toplevel* t)
    : m_t(t)
    , m_object(game::definition(t, "Object"))
    , m_challenge(game::definition(t, "verodIred.data.Challenge"))
    , m_sticker(game::definition(t, "verodIred.data.StickerData"))
{
}

// Each call gives a new object; entries sharing one would overwrite each other's keys.
Atom CatalogueMaker::params() const
{
    return game::construct(m_object);
}

void CatalogueMaker::put(Atom params, std::string_view key, std::string_view value) const
{
    game::set(m_t, params, key, game::textAtom(m_t, value));
}

void CatalogueMaker::put(Atom params, std::string_view key, double value) const
{
    game::set(m_t, params, key, game::number(m_t, value));
}

void CatalogueMaker::putTrue(Atom params, std::string_view key) const
{
    game::set(m_t, params, key, kTrueAtom);
}

void CatalogueMaker::putList(
    Atom params, std::string_view key, std::initializer_list<std::string_view> items) const
{
    ArrayObject* list = arrayClassOf(m_t)->newArray();
    for (std::string_view item : items)
        list->push(game::textAtom(m_t, item));
    game::set(m_t, params, key, list->toAtom());
}

// Fill params before this call, since the constructor is handed the object and may read it at
// once.
Atom CatalogueMaker::badge(std::string_view kind, Atom params) const
{
    return game::construct(m_challenge, { game::textAtom(m_t, kind), params });
}

Atom CatalogueMaker::sticker(std::string_view sku, double x, double y, double page) const
{
    return game::construct(m_sticker,
        { game::textAtom(m_t, sku), game::number(m_t, x), game::number(m_t, y), game::number(m_t, page) });
}

// badges and stickers must not be null, while gameObj may be and is then stored as null.
void finishManager(
    ScriptObject* self, MovieClipObject* gameObj, ArrayObject* badges, ArrayObject* stickers, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    game::set(t, me, gamelib::members::ChallengeManager::badges, badges->toAtom());
    game::set(t, me, gamelib::members::any::stickers, stickers->toAtom());
    game::set(t, me, gamelib::members::ChallengeManager::badgeQueue, arrayClassOf(t)->newArray()->toAtom());
    game::set(
        t, me, gamelib::members::ChallengeManager::badgeQueueType, arrayClassOf(t)->newArray()->toAtom());
    // The superclass constructor runs with the lists and queues in place but before gameObj is
    // set, so anything it calls can use the former only.
    callSuperConstructor(env, me, 0, nullptr);
    game::set(t, me, gamelib::members::any::gameObj, gameObj ? gameObj->toAtom() : kNullAtom);
}

// elementClass has to name a class, as the definition found is cast without a check. The vector
// starts empty.
Atom vectorOf(Toplevel* t, std::string_view elementClass)
{
    auto* vectors = static_cast<VectorClass*>(t->builtinClass(builtinlib::classes::Vector));
    auto* element = static_cast<ClassClosure*>(game::objectOf(game::definition(t, elementClass)));
    return vectors->newTypedVector(element, 0)->toAtom();
}

Atom intVector(Toplevel* t)
{
    auto* vectors = static_cast<IntVectorClass*>(t->builtinClass(builtinlib::classes::Vector_int));
    return vectors->newVector(0, false)->toAtom();
}

// Turns an index counted from 0 into a number counted from 1 with at least three digits: 0 gives
// "001", 9 gives "010" and 99 gives "100".
std::string badgeNumber(double index)
{
    const double n = index + 1;
    char buffer[32];
    // Whole numbers print without a point or exponent, and the limit of 1e15 keeps the cast within
    // range. Others go through %g, so an index of 1.5 gives "002.5".
    if (n == std::floor(n) && std::fabs(n) < 1e15)
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(n));
    else
        std::snprintf(buffer, sizeof buffer, "%g", n);
    std::string digits(buffer);
    if (n < 10)
        return "00" + digits;
    if (n < 100)
        return "0" + digits;
    return digits;
}

} // namespace tvmplus::badgeparts
