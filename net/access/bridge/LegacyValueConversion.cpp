// net/access/bridge/LegacyValueConversion.cpp
#include "net/access/bridge/LegacyValueConversion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/PlatformBlock.h"
#include "legacy/objects/AuxiliaryData.h"
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/bridge/NetScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/SObject.h"
#include "player/events/natives/EventClassNumbers.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DateClass.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindingsIterator.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

namespace legacyconversion {

// Carries script values between the TVM and the legacy engine, in both directions. Primitives are
// translated by value. Objects are either copied deep, with a ConversionVisitedTable passed
// through the recursion so that shared objects and cycles keep their shape, or, towards the legacy
// side without a table, represented by a peer, a registered object or a wrapper holding the
// original atom. On the way back a legacy object of the bridged kind yields the atom it holds. The
// only state kept between calls is the registered finder.
CorePlayer* playerOf(PlayerToplevel* toplevel)
{
    return PlayerTvmCore::of(toplevel->core())->player();
}

ScriptAtom legacyName(CorePlayer* player, String* name)
{
    // Member names are interned, unlike the string values legacyString makes.
    return player->internStringRep(StringRep16::fromString(player, name));
}

ScriptAtom legacyString(CorePlayer* player, String* text)
{
    return ScriptAtom::string(StringRep16::fromString(player, text));
}

String* scriptString(TvmCore* core, const StringRep16* text)
{
    return core->newStringUTF16(text->getChars(), text->length());
}

// The legacy object the timeline behind a Sprite's node stands for, as a
// clip reference; undefined for a node without a timeline.
ScriptAtom clipOfSprite(PlayerToplevel* toplevel, ScriptObject* sprite)
{
    // A sprite that fails the cast, or has no display node or no thread on it, ends as undefined.
    auto* dispatcher = dynamic_cast<EventDispatcherObject*>(sprite);
    SObject* node = dispatcher ? dispatcher->displayNode() : nullptr;
    ScriptAtom result = ScriptAtom::undefined();
    if (node && node->thread())
        result.makeClipReference(playerOf(toplevel), node->thread());
    return result;
}

// The dynamic properties of object, each converted, set on copy.
void copyDynamicProperties(
    PlayerToplevel* toplevel, ScriptObject* object, LegacyScriptObject* copy, ConversionVisitedTable* visited)
{
    TvmCore* core = toplevel->core();
    CorePlayer* player = playerOf(toplevel);
    // Index 0 both starts the walk and, when returned, ends it; each returned index is passed back
    // in to reach the next property.
    for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i)) {
        String* name = core->atomToString(object->nextName(i));
        const Atom value = object->nextValue(i);
        // Both callers pass a table, so nested objects are copied in turn instead of being
        // wrapped.
        copy->setMember(legacyName(player, name), convertTvmAtomToScriptAtom(toplevel, value, visited), 0);
    }
}

// A member the deep copy leaves out: not enumerable, or a native function.
bool skippedMember(const LegacyMemberRecord* record)
{
    if (record->getAttributes() & kMemberDontEnum)
        return true;
    // The value is resolved before its type is tested, as in convertScriptAtomToTvmAtom.
    // Primitives, and objects without auxiliary data, are kept.
    const ScriptAtom value = record->value.resolved();
    if (!value.isObject())
        return false;
    const AuxiliaryData* aux = value.objectValue()->auxiliary();
    return aux && aux->nativeFunction;
}

Atom newDate(PlayerToplevel* toplevel, LegacyScriptObject* legacy)
{
    auto* dates = static_cast<DateClass*>(toplevel->builtinClass(builtinlib::classes::Date));
    double time = 0;
    if (!legacyDateTime(legacy, time)) {
        // A legacy Date keeping no time stands for now, read as script reads it.
        Atom argv[1] = { dates->toAtom() };
        // The count of 0 leaves out argv[0], which holds the class itself, so the constructor sees
        // no arguments.
        return dates->construct(0, argv);
    }
    // newDate clips: NaN, infinities and magnitudes past 8.64e15 ms give
    // NaN, other times are truncated toward zero.
    return dates->newDate(time)->toAtom();
}

} // namespace legacyconversion

using namespace legacyconversion;

namespace {

// Null until a finder is registered; conversion then skips that step and goes on to the wrapper.
std::atomic<LegacyObjectOf> g_legacyObjectOf { nullptr };

} // namespace

void registerLegacyObjectOf(LegacyObjectOf finder)
{
    // Pairs with the acquire load in convertTvmAtomToScriptAtom: a thread that sees the pointer
    // also sees what was written before it was registered.
    g_legacyObjectOf.store(finder, std::memory_order_release);
}

// The table chooses the treatment of objects: with one they are copied deep, without one they keep
// their identity through a peer, a registered object or a wrapper. Primitives convert the same
// either way.
ScriptAtom convertTvmAtomToScriptAtom(PlayerToplevel* toplevel, Atom value, ConversionVisitedTable* visited)
{
    TvmCore* core = toplevel->core();
    CorePlayer* player = playerOf(toplevel);
    if (atomIsNullOrUndefined(value))
        return atomIsNull(value) ? ScriptAtom::null() : ScriptAtom::undefined();
    if (atomIsObject(value)) {
        auto* object = atomPointer<ScriptObject>(value);
        // Tested before the table is looked at, so a Sprite inside a deep copy also becomes a clip
        // reference and is not copied.
        if (isInstanceOfPlatformClass(object, platformlib::classes::Sprite))
            return clipOfSprite(toplevel, object);
        if (visited) {
            // A word of 0 means the object has not been met yet.
            if (const uint64_t seen = visited->find(object))
                return ScriptAtom::fromWord(seen);
            // Each level of a deep copy takes native stack.
            core->stackCheck(nullptr);
            LegacyScriptObject* copy = player->newLegacyObject(0);
            // Recorded before its properties are converted: for an object whose property refers to
            // itself, the inner call finds this copy and the recursion ends.
            visited->record(object, ScriptAtom::object(copy).word);
            // Only dynamic properties are copied here. The slots of a nested object are left out,
            // even when convertTvmObjectWithSlots started the copy.
            copyDynamicProperties(toplevel, object, copy, visited);
            return ScriptAtom::object(copy);
        }
        // A ProductManager's native half holds no peer in this player, so it
        // converts as a net object without one.
        if (isInstanceOfPlatformClass(object, platformlib::classes::NetConnection)
            || isInstanceOfPlatformClass(object, platformlib::classes::NetStream)
            || isInstanceOfPlatformClass(object, platformlib::classes::ProductManager)
            || isInstanceOfPlatformClass(object, platformlib::classes::SharedObject)) {
            auto* bridged = dynamic_cast<NetScriptObject*>(object);
            LegacyScriptObject* peer = bridged ? bridged->peer() : nullptr;
            // A net object without a peer becomes undefined and does not fall through to the
            // wrapper below.
            return peer ? ScriptAtom::object(peer) : ScriptAtom::undefined();
        }
        // An object that already has a legacy counterpart must be given as that one, so the finder
        // is asked before a wrapper is made.
        if (LegacyObjectOf finder = g_legacyObjectOf.load(std::memory_order_acquire))
            if (LegacyScriptObject* own = finder(object))
                return ScriptAtom::object(own);
        // A new wrapper is made on each call, so converting one object twice gives two legacy
        // objects that hold the same atom.
        LegacyScriptObject* wrapper = player->newLegacyObject(0);
        wrapper->setBridgedValue(uint64_t(value));
        return ScriptAtom::object(wrapper);
    }
    if (atomIsString(value))
        return legacyString(player, atomPointer<String>(value));
    if (atomIsBoolean(value))
        return ScriptAtom::boolean(value == kTrueAtom);
    if (atomIsInt(value)) {
        // The legacy engine's integers are 32-bit: the low 32 bits, signed.
        ScriptAtom number;
        // Example: 4294967295 becomes -1, and 2147483648 becomes -2147483648.
        number.setInt(int32_t(uint32_t(uint64_t(atomIntValue(value)))), player);
        return number;
    }
    if (atomIsDouble(value)) {
        ScriptAtom number;
        number.setNumber(player, atomDoubleValue(value));
        return number;
    }
    return ScriptAtom::undefined();
}

// Copies an object's public slots first and its dynamic properties after them. The traits are read
// for this outermost object only; values found in its slots go through convertTvmAtomToScriptAtom
// with the shared table.
ScriptAtom convertTvmObjectWithSlots(PlayerToplevel* toplevel, Atom value)
{
    if (atomIsNull(value))
        return ScriptAtom::null();
    // Strings, numbers and booleans end here as undefined too, unlike in
    // convertTvmAtomToScriptAtom.
    if (!atomIsObject(value))
        return ScriptAtom::undefined();
    CorePlayer* player = playerOf(toplevel);
    auto* object = atomPointer<ScriptObject>(value);
    ConversionVisitedTable visited;
    LegacyScriptObject* copy = player->newLegacyObject(0);
    // Recorded before any slot is read, so a slot that refers back to the object gets this copy.
    visited.record(object, ScriptAtom::object(copy).word);
    // The public slots in the order of their slots, not of the bindings'
    // table (which follows where the names happen to be), so the copy's
    // members, and what is written from it, come in the same order in
    // every run.
    std::vector<std::pair<uint32_t, String*>> slots;
    TraitsBindingsIterator it(const_cast<Traits*>(object->traits()));
    const String* name;
    const Namespace* ns;
    Binding b;
    while (it.next(name, ns, b)) {
        // Only variables and constants in the unnamed public namespace are taken; methods,
        // accessors and members of other namespaces are passed over.
        const BindingKind kind = bindingKind(b);
        if ((kind != kBindVar && kind != kBindConst) || !ns || !ns->isUnnamedPublic())
            continue;
        slots.emplace_back(bindingId(b), const_cast<String*>(name));
    }
    // Pairs compare by slot number first; the name's address would matter only between equal
    // numbers.
    std::sort(slots.begin(), slots.end());
    for (const auto& [index, slotName] : slots) {
        const Atom slot = toplevel->getPublicProperty(value, slotName);
        copy->setMember(
            legacyName(player, slotName), convertTvmAtomToScriptAtom(toplevel, slot, &visited), 0);
    }
    // Using the same table means an object held both in a slot and in a dynamic property is copied
    // once.
    copyDynamicProperties(toplevel, object, copy, &visited);
    return ScriptAtom::object(copy);
}

// The table's words are TVM atoms here but ScriptAtom words in the other direction, so one table
// must not serve both.
Atom convertScriptAtomToTvmAtom(PlayerToplevel* toplevel, ScriptAtom value, ConversionVisitedTable& visited)
{
    TvmCore* core = toplevel->core();
    const ScriptAtom v = value.resolved();
    switch (v.typeCode()) {
    // Integers take the same path as numbers, since a double holds every 32-bit integer exactly.
    case kAtomTypeInteger:
    case kAtomTypeNumber:
        return core->doubleToAtom(v.numberValue());
    case kAtomTypeString:
    case kAtomTypeName:
        return scriptString(core, v.stringValue())->toAtom();
    case kAtomTypeNull:
        return kNullObjectAtom;
    case kAtomTypeBoolean:
        return v.word == kAtomTrue ? kTrueAtom : kFalseAtom;
    case kAtomTypeObject:
        break;
    default:
        return kUndefinedAtom;
    }
    LegacyScriptObject* legacy = v.objectValue();
    if (const uint64_t seen = visited.find(legacy))
        return Atom(seen);
    // The table ends cycles but not long chains of distinct objects, and each nested object takes
    // another level of native stack.
    core->stackCheck(nullptr);
    Atom result;
    switch (legacy->kind()) {
    case kKindArray:
        // The array starts empty, and its elements arrive through the member loop below, set by
        // name like any object's members.
        result = ObjectCreators::current()->newArray(toplevel, nullptr, 0)->toAtom();
        break;
    case kKindDate:
        // A Date carries over only its time; the early return skips its other members. It is still
        // recorded, so two references to it give one new Date.
        result = newDate(toplevel, legacy);
        visited.record(legacy, uint64_t(result));
        return result;
    case kKindBridged:
        // The atom stored in the legacy object is handed back as it is, so script gets that very
        // object and not a copy.
        result = Atom(legacy->bridgedValue());
        visited.record(legacy, uint64_t(result));
        return result;
    default:
        result = ObjectCreators::current()->newObject(toplevel)->toAtom();
        break;
    }
    // Recorded before the members, so a cycle ends at this object.
    visited.record(legacy, uint64_t(result));
    LegacyScriptObject::Iterator it;
    LegacyScriptObject::beginIteration(it, legacy, false);
    while (LegacyMemberRecord* record = LegacyScriptObject::nextProperty(it)) {
        if (skippedMember(record))
            continue;
        String* name = core->internString(scriptString(core, record->nameString()));
        const ScriptAtom member = record->value;
        // A member seen earlier in this conversion comes back from the table, so two members that
        // shared one object still share one afterwards.
        toplevel->setPublicProperty(result, name, convertScriptAtomToTvmAtom(toplevel, member, visited));
    }
    return result;
}

Atom convertValueWithVisitedSet(PlayerToplevel* toplevel, ScriptAtom value)
{
    // The table lives for one call: references within value stay shared, but converting the same
    // plain object in two calls gives two separate copies.
    ConversionVisitedTable visited;
    return convertScriptAtomToTvmAtom(toplevel, value, visited);
}

Atom convertScriptAtomToTvmPrimitive(PlayerToplevel* toplevel, ScriptAtom value)
{
    const ScriptAtom v = value.resolved();
    // Objects are turned away before the conversion, so the table below stays empty and serves
    // only to fill the parameter.
    if (v.isObject())
        return kUndefinedAtom;
    ConversionVisitedTable none;
    return convertScriptAtomToTvmAtom(toplevel, v, none);
}

} // namespace tvmplus
