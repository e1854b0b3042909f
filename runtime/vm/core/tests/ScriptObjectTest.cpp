// runtime/vm/core/tests/ScriptObjectTest.cpp
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runtime/gc/GCRoot.h"
#include "runtime/gc/MemoryListener.h"
#include "runtime/vm/core/AtomHashtable.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/tests/ObjectModelFixture.h"

namespace tvmplus {
namespace {

class ScriptObjectTest : public ObjectModelFixture {
protected:
    ScriptObject* dynamicObject(ScriptObject* delegate = nullptr)
    {
        return newObject(newClass("Bag", {}, true), delegate);
    }
    ScriptObject* sealedObject(ScriptObject* delegate = nullptr)
    {
        return newObject(newClass("Point", { { kTraitSlot, "x", "int" } }), delegate);
    }
};

TEST_F(ScriptObjectTest, CanonicalIndexNamesAndIndicesAreOneKey)
{
    ScriptObject* o = dynamicObject();
    o->setAtomProperty(str("5"), str("five"));
    EXPECT_EQ(o->getUintProperty(5), str("five"));
    EXPECT_EQ(o->getAtomProperty(intToAtom(5)), str("five"));
    o->setUintProperty(7, str("seven"));
    EXPECT_EQ(o->getAtomProperty(str("7")), str("seven"));
    EXPECT_TRUE(o->hasAtomProperty(str("7")));

    // "05" is a name of its own.
    EXPECT_EQ(o->getAtomProperty(str("05")), kUndefinedAtom);
    o->setAtomProperty(str("05"), str("other"));
    EXPECT_EQ(o->getUintProperty(5), str("five"));
    EXPECT_EQ(o->getAtomProperty(str("05")), str("other"));

    // A name text that is not interned finds the interned key.
    EXPECT_EQ(o->getAtomProperty(latin1("05")->toAtom()), str("other"));
    EXPECT_FALSE(o->hasAtomProperty(latin1("05")->toAtom())); // not interned: no key
}

// A name by multiname reaches the pair its text names by atom or index
// only in the plain public namespace (alone or in a set): a public
// namespace with a URI names other properties, which a plain dynamic
// object does not hold.
TEST_F(ScriptObjectTest, PublicMultinamesReachTheKeysOfTheirText)
{
    ScriptObject* o = dynamicObject();
    Namespace* packageNs = core()->newNamespaceOfKind(core()->internStringLatin1("pkg"), Namespace::kPublic);
    Namespace* privateNs
        = core()->newNamespaceOfKind(core()->internStringLatin1("secret"), Namespace::kPrivate);
    NamespaceSet* withPublic = NamespaceSet::create(gc(), 2);
    withPublic->setMember(0, privateNs);
    withPublic->setMember(1, core()->publicNamespace());

    struct Case {
        const char* text;
        Atom key; // the same pair by atom or index
    };
    const Case cases[] = {
        { "x", str("x") },
        { "5", intToAtom(5) },
        { "05", str("05") },
    };
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        String* text = core()->internStringLatin1(c.text);
        const Multiname plain(core()->publicNamespace(), text);
        const Multiname inSet(withPublic, text);
        const Multiname package(packageNs, text);
        o->setMultinameProperty(&plain, intToAtom(++n));
        EXPECT_EQ(o->getAtomProperty(c.key), intToAtom(n));
        EXPECT_EQ(o->getMultinameProperty(&inSet), intToAtom(n));
        o->setMultinameProperty(&inSet, intToAtom(++n));
        EXPECT_EQ(o->getMultinameProperty(&plain), intToAtom(n));
        EXPECT_EQ(raised([&] { o->setMultinameProperty(&package, kTrueAtom); }).id, 1056);
        EXPECT_EQ(raised([&] { o->getMultinameProperty(&package); }).id, 1069);
        EXPECT_EQ(o->getMultinameProperty(&plain), intToAtom(n));
    }
    EXPECT_EQ(o->getUintProperty(5), intToAtom(4));
}

// The delegate is stored as a new object's first store: counted, and found
// by marking through the object though marking was under way when the
// object was made and nothing else refers to the delegate.
TEST_F(ScriptObjectTest, ADelegateGivenWhileMarkingIsCountedAndMarked)
{
    VTable* vtable = vtableFor(newClass("Bag", {}, true));
    ScriptObject* delegate = dynamicObject();
    ScriptObject* held[1] = { nullptr };
    VHgc::GCRoot root(gc(), held, sizeof held);
    gc()->startIncrementalMark();
    gc()->markRoots(false, 0);
    gc()->drainMarkStack();
    ASSERT_TRUE(gc()->isMarking());
    ASSERT_FALSE(VHgc::GC::isMarked(delegate)) << "the case needs a delegate nothing else reaches";
    held[0] = ScriptObject::create(vtable, delegate);
    EXPECT_EQ(held[0]->getDelegate(), delegate);
    EXPECT_EQ(delegate->refCount(), 1u);
    gc()->markRoots(false, 0);
    gc()->markRoots(false, 1);
    gc()->drainMarkStack();
    EXPECT_TRUE(VHgc::GC::isMarked(held[0]));
    EXPECT_TRUE(VHgc::GC::isMarked(delegate));
    gc()->abandonMarking();
}

TEST_F(ScriptObjectTest, SealedObjectsRefuseWhatDynamicOnesAllow)
{
    ScriptObject* sealed = sealedObject();
    ScriptObject* dynamic = dynamicObject();
    const Multiname name = publicName("nothing");
    Namespace* privateNs
        = core()->newNamespaceOfKind(core()->internStringLatin1("secret"), Namespace::kPrivate);
    const Multiname privateName(privateNs, core()->internStringLatin1("nothing"));
    NamespaceSet* set = NamespaceSet::createSingle(gc(), privateNs);
    const Multiname setName(set, core()->internStringLatin1("nothing"));

    struct Case {
        const char* what;
        std::function<void()> body;
        int32_t id; // ReferenceError expected
    };
    const Case cases[] = {
        { "set by name", [&] { sealed->setAtomProperty(str("nothing"), kTrueAtom); }, 1056 },
        { "set by index", [&] { sealed->setUintProperty(3, kTrueAtom); }, 1056 },
        { "set by multiname", [&] { sealed->setMultinameProperty(&name, kTrueAtom); }, 1056 },
        { "set enumerable", [&] { sealed->setPropertyIsEnumerable(str("nothing"), false); }, 1056 },
        { "get by name", [&] { sealed->getAtomProperty(str("nothing")); }, 1069 },
        { "get by multiname", [&] { sealed->getMultinameProperty(&name); }, 1069 },
        { "get private on dynamic", [&] { dynamic->getMultinameProperty(&privateName); }, 1069 },
        { "get from a set without public", [&] { dynamic->getMultinameProperty(&setName); }, 1081 },
        { "set private on dynamic", [&] { dynamic->setMultinameProperty(&privateName, kTrueAtom); }, 1056 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Raised r = raised(c.body);
        EXPECT_EQ(r.classNumber, kClassReferenceError);
        EXPECT_EQ(r.id, c.id);
    }
    EXPECT_EQ(raised([&] { sealed->setAtomProperty(str("nothing"), kTrueAtom); }).message,
        "Error #1056: Cannot create property nothing on Point.");

    // Delete and has answer false on sealed objects; deleting what a
    // dynamic object lacks answers true.
    EXPECT_FALSE(sealed->deleteAtomProperty(str("x")));
    EXPECT_FALSE(sealed->hasAtomProperty(str("x")));
    EXPECT_FALSE(sealed->deleteUintProperty(1));
    EXPECT_FALSE(sealed->getPropertyIsEnumerable(str("x")));
    EXPECT_TRUE(dynamic->deleteAtomProperty(str("absent")));
    EXPECT_TRUE(dynamic->deleteUintProperty(12));
    EXPECT_EQ(dynamic->getAtomProperty(str("absent")), kUndefinedAtom);
    dynamic->setAtomProperty(str("there"), kTrueAtom);
    EXPECT_TRUE(dynamic->deleteMultinameProperty(&name));
    const Multiname there = publicName("there");
    EXPECT_TRUE(dynamic->hasMultinameProperty(&there));
    EXPECT_TRUE(dynamic->deleteMultinameProperty(&there));
    EXPECT_FALSE(dynamic->hasMultinameProperty(&there));
}

TEST_F(ScriptObjectTest, LargeIndicesAreNamesAndReadsNeverIntern)
{
    ScriptObject* sealed = sealedObject();
    ScriptObject* dynamic = dynamicObject();
    const uint32_t neverNamed = kIntKeyLimit + 4321;
    String* found = nullptr;
    ASSERT_FALSE(core()->findInternedUint(neverNamed, found));
    EXPECT_EQ(sealed->getUintProperty(neverNamed), kUndefinedAtom);
    EXPECT_EQ(dynamic->getUintProperty(neverNamed), kUndefinedAtom);
    EXPECT_FALSE(core()->findInternedUint(neverNamed, found));
    // Once the text exists, a sealed object reports the miss.
    core()->internUint(neverNamed);
    EXPECT_EQ(raised([&] { sealed->getUintProperty(neverNamed); }).id, 1069);

    for (const uint32_t index : { kIntKeyLimit, kIntKeyLimit + 5, 3000000000u, 4294967295u }) {
        SCOPED_TRACE(index);
        dynamic->setUintProperty(index, intToAtom(9));
        EXPECT_EQ(dynamic->getUintProperty(index), intToAtom(9));
        char text[16];
        std::snprintf(text, sizeof text, "%u", index);
        EXPECT_TRUE(dynamic->hasAtomProperty(str(text)));
        EXPECT_TRUE(dynamic->hasUintProperty(index));
        EXPECT_TRUE(dynamic->deleteUintProperty(index));
        EXPECT_FALSE(dynamic->hasUintProperty(index));
    }
    // Below the limit the key is the int atom.
    dynamic->setUintProperty(kIntKeyLimit - 1, kTrueAtom);
    EXPECT_TRUE(dynamic->getTable()->contains(intToAtom(int32_t(kIntKeyLimit - 1))));
}

TEST_F(ScriptObjectTest, ReadsSearchTheDelegateChain)
{
    ScriptObject* proto = dynamicObject();
    proto->setAtomProperty(str("shared"), intToAtom(1));
    proto->setUintProperty(2, intToAtom(2));
    ScriptObject* sealed = sealedObject(proto);
    ScriptObject* dynamic = dynamicObject(proto);
    EXPECT_EQ(sealed->getAtomProperty(str("shared")), intToAtom(1));
    EXPECT_EQ(dynamic->getAtomProperty(str("shared")), intToAtom(1));
    EXPECT_EQ(dynamic->getUintProperty(2), intToAtom(2));
    // Own properties shadow the delegate's; has looks at the object only.
    dynamic->setAtomProperty(str("shared"), intToAtom(3));
    EXPECT_EQ(dynamic->getAtomProperty(str("shared")), intToAtom(3));
    EXPECT_EQ(proto->getAtomProperty(str("shared")), intToAtom(1));
    EXPECT_FALSE(dynamicObject(proto)->hasAtomProperty(str("shared")));
}

TEST_F(ScriptObjectTest, PlainObjectsCannotBeCalledOrConstructed)
{
    ScriptObject* o = dynamicObject();
    o->setAtomProperty(str("notAFunction"), intToAtom(1));
    const Multiname notAFunction = publicName("notAFunction");
    Atom argv[1] = { o->toAtom() };
    struct Case {
        const char* what;
        std::function<void()> body;
        int32_t id;
        const char* message;
    };
    const Case cases[] = {
        { "call", [&] { o->call(0, argv); }, 1006, "Error #1006: value is not a function." },
        { "construct", [&] { o->construct(0, argv); }, 1007,
            "Error #1007: Instantiation attempted on a non-constructor." },
        { "callProperty", [&] { o->callProperty(&notAFunction, 0, argv); }, 1006,
            "Error #1006: notAFunction is not a function." },
        { "applyTypeArgs", [&] { o->applyTypeArgs(0, argv); }, 1127, nullptr },
        { "getDescendants", [&] { o->getDescendants(&notAFunction); }, 1016,
            "Error #1016: Descendants operator (..) not supported on type Bag." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Raised r = raised(c.body);
        EXPECT_EQ(r.classNumber, kClassTypeError);
        EXPECT_EQ(r.id, c.id);
        if (c.message) {
            EXPECT_EQ(r.message, c.message);
        }
    }
}

TEST_F(ScriptObjectTest, DefaultValueTriesValueOfAndToStringInOrder)
{
    Traits* t = newClass("Convertible", { { kTraitMethod, "valueOf" }, { kTraitMethod, "toString" } });
    const uint32_t valueOf = bindingId(bindingOf(t, "valueOf"));
    const uint32_t toString = bindingId(bindingOf(t, "toString"));
    ScriptObject* o = newObject(t);
    ScriptObject* other = newObject(t);
    struct Case {
        Atom valueOfAnswer, toStringAnswer;
        Atom defaultValue; // 0: TypeError 1050
        const char* defaultString; // null: TypeError 1050
    };
    const Case cases[] = {
        { intToAtom(4), str("text"), intToAtom(4), "text" },
        { other->toAtom(), str("text"), str("text"), "text" },
        { intToAtom(4), other->toAtom(), intToAtom(4), "4" },
        { other->toAtom(), other->toAtom(), 0, nullptr },
    };
    for (const Case& c : cases) {
        callPath.onCall = [&](uint32_t id, int32_t argc, Atom* argv) {
            EXPECT_EQ(argc, 0);
            EXPECT_EQ(argv[0], o->toAtom());
            return id == valueOf ? c.valueOfAnswer : id == toString ? c.toStringAnswer : kUndefinedAtom;
        };
        if (c.defaultValue) {
            EXPECT_EQ(o->defaultValue(), c.defaultValue);
            EXPECT_EQ(textOf(o->defaultStringValue()), c.defaultString);
        } else {
            const Raised r = raised([&] { o->defaultValue(); });
            EXPECT_EQ(r.id, 1050);
            EXPECT_EQ(r.message, "Error #1050: Cannot convert Convertible to primitive.");
            EXPECT_EQ(raised([&] { o->defaultStringValue(); }).id, 1050);
        }
    }
    // toString is asked first for the string form.
    callPath.calls.clear();
    callPath.onCall = [&](uint32_t, int32_t, Atom*) { return str("s"); };
    o->defaultStringValue();
    ASSERT_EQ(callPath.calls.size(), 1u);
    EXPECT_EQ(callPath.calls[0].methodId, toString);
}

TEST_F(ScriptObjectTest, SlotsStoreAndReadByTheirDeclaredType)
{
    Traits* point = namedType("Target", kBuiltinNone, object);
    point->resolveWithBases(top);
    Traits* other = newClass("Other");
    Traits* t = newClass("Slots",
        { { kTraitSlot, "i", "int" }, { kTraitSlot, "u", "uint" }, { kTraitSlot, "b", "Boolean" },
            { kTraitSlot, "n", "Number" }, { kTraitSlot, "s", "String" }, { kTraitSlot, "any" },
            { kTraitSlot, "o", "Object" }, { kTraitSlot, "target", "Target" } });
    ScriptObject* o = newObject(t);
    ScriptObject* aTarget = newObject(point);
    auto slot = [&](const char* name) { return bindingId(bindingOf(t, name)); };
    struct Case {
        const char* slot;
        Atom in;
        Atom out;
    };
    const Case cases[] = {
        { "i", core()->doubleToAtom(3.9), intToAtom(3) },
        { "i", str("-7"), intToAtom(-7) },
        { "u", intToAtom(-1), core()->doubleToAtom(4294967295.0) },
        { "b", str("x"), kTrueAtom },
        { "b", intToAtom(0), kFalseAtom },
        { "n", str("2.5"), core()->doubleToAtom(2.5) },
        { "s", intToAtom(12), str("12") },
        { "s", kUndefinedAtom, kNullStringAtom },
        { "any", kUndefinedAtom, kUndefinedAtom },
        { "o", kUndefinedAtom, kNullObjectAtom },
        { "target", aTarget->toAtom(), aTarget->toAtom() },
        { "target", kNullObjectAtom, kNullObjectAtom },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        o->coerceAndSetSlot(slot(c.slot), c.in);
        const Atom read = o->getSlotAtom(slot(c.slot));
        if (atomIsString(c.out))
            EXPECT_EQ(textOf(String::fromAtom(read)), textOf(String::fromAtom(c.out)));
        else if (atomIsNumber(c.out))
            EXPECT_EQ(core()->atomToNumber(read), core()->atomToNumber(c.out));
        else
            EXPECT_EQ(read, c.out);
    }
    o->coerceAndSetSlot(slot("target"), aTarget->toAtom());
    EXPECT_EQ(o->getSlotObject(slot("target")), aTarget);
    EXPECT_EQ(o->getSlotObject(slot("i")), nullptr);
    const Raised wrongType = raised([&] { o->coerceAndSetSlot(slot("target"), newObject(other)->toAtom()); });
    EXPECT_EQ(wrongType.classNumber, kClassTypeError);
    EXPECT_EQ(wrongType.id, 1034);
    EXPECT_EQ(raised([&] { o->coerceAndSetSlot(slot("target"), intToAtom(1)); }).id, 1034);
}

// An untyped slot's store skips the barrier only when neither the old nor
// the new value holds a pointer: a reference stored is counted and, while
// marking, marked; one overwritten is released, whatever replaces it.
TEST_F(ScriptObjectTest, UntypedSlotStoresCountMarkAndReleaseTheirReferences)
{
    Traits* t = newClass("Box", { { kTraitSlot, "any" } });
    Traits* bag = newClass("Bag", {}, true);
    ScriptObject* held[3] = { newObject(t), newObject(bag), newObject(bag) };
    VHgc::GCRoot root(gc(), held, sizeof held);
    ScriptObject* o = held[0];
    ScriptObject* a = held[1];
    ScriptObject* b = held[2];
    const uint32_t any = bindingId(bindingOf(t, "any"));
    struct Step {
        const char* what;
        Atom in;
        uint32_t aCount, bCount;
    };
    const Step steps[] = {
        { "an int over undefined", intToAtom(5), 0, 0 },
        { "an int over an int", intToAtom(-9), 0, 0 },
        { "true over an int", kTrueAtom, 0, 0 },
        { "an object over a boolean", a->toAtom(), 1, 0 },
        { "an int over an object", intToAtom(3), 0, 0 },
        { "an object again", a->toAtom(), 1, 0 },
        { "another object over it", b->toAtom(), 0, 1 },
        { "null over an object", kNullObjectAtom, 0, 0 },
        { "undefined over null", kUndefinedAtom, 0, 0 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        o->coerceAndSetSlot(any, step.in);
        EXPECT_EQ(o->getSlotAtom(any), step.in);
        EXPECT_EQ(a->refCount(), step.aCount);
        EXPECT_EQ(b->refCount(), step.bCount);
    }

    // While marking, an int over an int leaves a scanned holder as it is;
    // an object stored into it sends it back to be scanned again.
    o->coerceAndSetSlot(any, intToAtom(1));
    gc()->startIncrementalMark();
    gc()->markRoots(false, 0);
    gc()->drainMarkStack();
    ASSERT_TRUE(VHgc::GC::isMarked(o));
    ASSERT_TRUE(gc()->barrierStack().isEmpty());
    o->coerceAndSetSlot(any, intToAtom(2));
    EXPECT_TRUE(VHgc::GC::isMarked(o));
    EXPECT_TRUE(gc()->barrierStack().isEmpty());
    o->coerceAndSetSlot(any, b->toAtom());
    EXPECT_FALSE(VHgc::GC::isMarked(o)) << "queued again";
    EXPECT_FALSE(gc()->barrierStack().isEmpty());
    gc()->abandonMarking();
    o->coerceAndSetSlot(any, kUndefinedAtom);
    EXPECT_EQ(b->refCount(), 0u);
}

// An int or uint slot stores ToInt32 of its value: an int atom beyond 32
// bits keeps its low 32 bits, as the general conversion answers.
TEST_F(ScriptObjectTest, IntegerSlotsKeepTheLow32BitsOfWideIntegers)
{
    Traits* t = newClass("Ints", { { kTraitSlot, "i", "int" }, { kTraitSlot, "u", "uint" } });
    ScriptObject* o = newObject(t);
    const int64_t values[] = { 0, -1, 2147483647, -2147483648LL, 2147483648LL, 4294967301LL, -4294967299LL,
        (int64_t(1) << 52) + 7, -(int64_t(1) << 52) - 1 };
    for (const char* name : { "i", "u" }) {
        const uint32_t slot = bindingId(bindingOf(t, name));
        for (const int64_t v : values) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(v));
            const Atom in = int53ToAtom(v);
            o->coerceAndSetSlot(slot, in);
            const int32_t expected = core()->atomToInt32(in);
            const Atom read = o->getSlotAtom(slot);
            if (*name == 'i')
                EXPECT_EQ(core()->atomToNumber(read), double(expected));
            else
                EXPECT_EQ(core()->atomToNumber(read), double(uint32_t(expected)));
        }
    }
}

TEST_F(ScriptObjectTest, EnumerationWalksTheDynamicTable)
{
    ScriptObject* o = dynamicObject();
    o->setAtomProperty(str("a"), intToAtom(1));
    o->setUintProperty(4, intToAtom(2));
    std::map<std::string, Atom> seen;
    for (int32_t i = o->nextNameIndex(0); i != 0; i = o->nextNameIndex(i))
        seen[textOf(core()->atomToString(o->nextName(i)))] = o->nextValue(i);
    EXPECT_EQ(seen, (std::map<std::string, Atom> { { "a", intToAtom(1) }, { "4", intToAtom(2) } }));

    ScriptObject* sealed = sealedObject();
    EXPECT_EQ(sealed->nextNameIndex(0), 0);
    EXPECT_EQ(sealed->nextName(1), kNullStringAtom);
    EXPECT_EQ(sealed->nextValue(1), kUndefinedAtom);
}

TEST_F(ScriptObjectTest, DescriptionsAndSize)
{
    ScriptObject* o = dynamicObject();
    StringBuffer buffer(gc());
    TextWriter writer(&buffer, core());
    o->writeDebugName(writer);
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(o->toAtom()));
    EXPECT_EQ(std::string(buffer.c_str()), std::string("Bag@") + hex);
    EXPECT_EQ(textOf(o->formatObjectString()), "[object Bag]");

    // The table arrives with the first property and counts in the size.
    const uint64_t bare = o->traits()->totalSize();
    EXPECT_EQ(o->memorySize(), bare);
    o->setAtomProperty(str("p"), kTrueAtom);
    EXPECT_EQ(o->memorySize(), bare + o->getTable()->capacity() * sizeof(Atom));
    EXPECT_EQ(sealedObject()->memorySize(), sealedObject()->traits()->totalSize());
}

TEST_F(ScriptObjectTest, PresizedTablesHoldTheirHintAndGrowPastIt)
{
    // Interned names may refer to their text, so it outlives the test.
    std::vector<std::string> names;
    for (int32_t i = 0; i < 100; ++i)
        names.push_back("m" + std::to_string(i));
    // Sized for 8 members: the eighth goes in without a growth.
    ScriptObject* o = dynamicObject();
    o->reserveDynamicMembers(8);
    const uint32_t presized = o->getTable()->capacity();
    EXPECT_GE(2 * uint64_t(presized), 5 * 8 + 5 + 1);
    for (int32_t i = 0; i < 8; ++i)
        o->setAtomProperty(str(names[size_t(i)].c_str()), intToAtom(i));
    EXPECT_EQ(o->getTable()->capacity(), presized);
    // Past the hint the table grows as any other, and keeps every member.
    for (int32_t i = 8; i < 100; ++i)
        o->setAtomProperty(str(names[size_t(i)].c_str()), intToAtom(i));
    EXPECT_GT(o->getTable()->capacity(), presized);
    for (int32_t i = 0; i < 100; ++i)
        EXPECT_EQ(o->getAtomProperty(str(names[size_t(i)].c_str())), intToAtom(i));

    // A table already made is left as it is.
    ScriptObject* made = dynamicObject();
    made->setAtomProperty(str("a"), kTrueAtom);
    const uint32_t before = made->getTable()->capacity();
    made->reserveDynamicMembers(1000);
    EXPECT_EQ(made->getTable()->capacity(), before);
    EXPECT_EQ(made->getAtomProperty(str("a")), kTrueAtom);

    // Sealed objects get no table; a count no table could hold is ignored
    // rather than allocated (growth reports it when members really arrive).
    ScriptObject* sealed = sealedObject();
    sealed->reserveDynamicMembers(8);
    EXPECT_EQ(sealed->memorySize(), sealed->traits()->totalSize());
    ScriptObject* huge = dynamicObject();
    huge->reserveDynamicMembers(UINT32_MAX);
    EXPECT_EQ(huge->memorySize(), huge->traits()->totalSize());
    huge->setAtomProperty(str("b"), kFalseAtom);
    EXPECT_EQ(huge->getAtomProperty(str("b")), kFalseAtom);
}

// The inline table asked for with a member count is the one a reservation
// and getTable make, for every count about the default and the limits; a
// table already made stays, and objects without an inline table get none.
TEST_F(ScriptObjectTest, InlineTableForMembersIsTheReservedTable)
{
    for (const uint32_t members : { 0u, 1u, 2u, 3u, 4u, 5u, 8u, 100u, 1000u, UINT32_MAX }) {
        SCOPED_TRACE(members);
        ScriptObject* reserved = dynamicObject();
        reserved->reserveDynamicMembers(members);
        AtomHashtable* expected = reserved->getTable();
        ScriptObject* asked = dynamicObject();
        AtomHashtable* table = asked->inlineTableForMembers(members);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table, asked->getTable());
        EXPECT_EQ(table->capacity(), expected->capacity());
        EXPECT_EQ(asked->memorySize(), reserved->memorySize());
    }
    ScriptObject* made = dynamicObject();
    made->setAtomProperty(str("a"), kTrueAtom);
    AtomHashtable* before = made->getTable();
    const uint32_t capacity = before->capacity();
    EXPECT_EQ(made->inlineTableForMembers(1000), before);
    EXPECT_EQ(before->capacity(), capacity);
    EXPECT_EQ(made->getAtomProperty(str("a")), kTrueAtom);

    EXPECT_EQ(sealedObject()->inlineTableForMembers(8), nullptr);
    Traits* dictionary = makeClass("Dictionary", object, {});
    dictionary->setFlag(Traits::kDynamic);
    dictionary->setFlag(Traits::kSeparateTable);
    dictionary->resolveWithBases(top);
    EXPECT_EQ(newObject(dictionary)->inlineTableForMembers(8), nullptr);
}

// The constructor's delegate is a counted reference, one per object made,
// and a capacity makes a table for a dynamic object only, of the form its
// class keeps (inline, or a separate table object); the delegate is
// released with the object.
TEST_F(ScriptObjectTest, ConstructionCountsTheDelegateAndMakesOnlyDynamicTables)
{
    enum class Form { Sealed, Inline, Separate };
    struct Case {
        Form form;
        bool withDelegate;
        uint32_t capacity;
    };
    const Case kCases[] = { { Form::Inline, true, 0 }, { Form::Inline, true, 8 }, { Form::Inline, false, 8 },
        { Form::Sealed, true, 0 }, { Form::Sealed, true, 8 }, { Form::Sealed, false, 0 },
        { Form::Separate, true, 0 }, { Form::Separate, false, 8 } };
    for (const Case& c : kCases) {
        const char* formName = c.form == Form::Sealed ? "sealed"
            : c.form == Form::Inline                  ? "inline"
                                                      : "separate";
        SCOPED_TRACE(std::string(formName) + (c.withDelegate ? ", delegate" : "") + ", capacity "
            + std::to_string(c.capacity));
        ScriptObject* delegate = dynamicObject();
        const uint32_t before = delegate->refCount();
        Traits* traits = nullptr;
        if (c.form == Form::Sealed) {
            traits = newClass("Point", { { kTraitSlot, "x", "int" } });
        } else if (c.form == Form::Inline) {
            traits = newClass("Bag", {}, true);
        } else {
            traits = makeClass("Dictionary", object, {});
            traits->setFlag(Traits::kDynamic);
            traits->setFlag(Traits::kSeparateTable);
            traits->resolveWithBases(top);
        }
        ScriptObject* made
            = ScriptObject::create(vtableFor(traits), c.withDelegate ? delegate : nullptr, c.capacity);
        EXPECT_EQ(made->getDelegate(), c.withDelegate ? delegate : nullptr);
        EXPECT_EQ(delegate->refCount(), before + (c.withDelegate ? 1 : 0));
        const bool tabled = made->memorySize() > made->traits()->totalSize();
        EXPECT_EQ(tabled, c.form != Form::Sealed && c.capacity != 0);
        if (c.form != Form::Sealed) {
            // Whatever table it was given holds members past its capacity.
            for (int32_t i = 0; i < 20; ++i)
                made->setUintProperty(uint32_t(i), intToAtom(i));
            for (int32_t i = 0; i < 20; ++i)
                EXPECT_EQ(made->getUintProperty(uint32_t(i)), intToAtom(i));
        }
        made->setDelegate(nullptr);
        EXPECT_EQ(delegate->refCount(), before);
    }
}

TEST_F(ScriptObjectTest, PresizedSeparateTablesGrowPastTheirHint)
{
    Traits* dictionary = makeClass("Dictionary", object, {});
    dictionary->setFlag(Traits::kDynamic);
    dictionary->setFlag(Traits::kSeparateTable);
    dictionary->resolveWithBases(top);
    ScriptObject* d = newObject(dictionary);
    d->reserveDynamicMembers(4);
    EXPECT_GT(d->memorySize(), uint64_t(dictionary->totalSize()));
    for (int32_t i = 0; i < 50; ++i)
        d->setUintProperty(uint32_t(i), intToAtom(i));
    for (int32_t i = 0; i < 50; ++i)
        EXPECT_EQ(d->getUintProperty(uint32_t(i)), intToAtom(i));
}

TEST_F(ScriptObjectTest, SeparateTablesKeyObjectsAsThemselves)
{
    Traits* dictionary = makeClass("Dictionary", object, {});
    dictionary->setFlag(Traits::kDynamic);
    dictionary->setFlag(Traits::kSeparateTable);
    dictionary->resolveWithBases(top);
    ScriptObject* d = newObject(dictionary);
    ScriptObject* key = sealedObject();
    EXPECT_EQ(d->memorySize(), dictionary->totalSize());
    d->setAtomProperty(key->toAtom(), intToAtom(1));
    d->setAtomProperty(str("5"), intToAtom(2));
    EXPECT_EQ(d->getAtomProperty(key->toAtom()), intToAtom(1));
    EXPECT_TRUE(d->hasAtomProperty(key->toAtom()));
    EXPECT_EQ(d->getUintProperty(5), intToAtom(2));
    EXPECT_EQ(top->in(key->toAtom(), d->toAtom()), kTrueAtom);
    EXPECT_GT(d->memorySize(), uint64_t(dictionary->totalSize()));
    int32_t count = 0;
    for (int32_t i = d->nextNameIndex(0); i != 0; i = d->nextNameIndex(i))
        ++count;
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(d->deleteAtomProperty(key->toAtom()));
    EXPECT_FALSE(d->hasAtomProperty(key->toAtom()));
}

TEST_F(ScriptObjectTest, CollectionKeepsLiveObjectsWhole)
{
    Traits* t = newClass("Holder", { { kTraitSlot, "s", "String" }, { kTraitSlot, "any" } }, true);
    const uint32_t s = bindingId(bindingOf(t, "s"));
    const uint32_t any = bindingId(bindingOf(t, "any"));
    rootAll();
    void* live[2] = { top, nullptr };
    VHgc::GCRoot root(gc(), live, sizeof live);
    ScriptObject* keep = newObject(t);
    live[1] = keep;
    keep->coerceAndSetSlot(s, latin1("kept")->toAtom());
    keep->setAtomProperty(str("p"), latin1("value")->toAtom());
    // Garbage that refers to the live object, to itself and to strings:
    // its destruction must release exactly what it holds.
    for (int32_t i = 0; i < 64; ++i) {
        ScriptObject* o = newObject(t, keep);
        o->coerceAndSetSlot(s, latin1(i % 2 ? "odd" : "even")->toAtom());
        o->coerceAndSetSlot(any, o->toAtom());
        o->setAtomProperty(str("q"), keep->toAtom());
        o->setUintProperty(uint32_t(i), latin1("v")->toAtom());
    }
    collect();
    collect();
    EXPECT_EQ(textOf(String::fromAtom(keep->getSlotAtom(s))), "kept");
    EXPECT_EQ(textOf(String::fromAtom(keep->getAtomProperty(str("p")))), "value");
}

// What only an instance holds survives a collection in every form the
// tracing reads: a reference slot found through the one-word pointer map
// and through the word array of a class with many slots, members of an
// inline and of a separate table, and the delegate of an object that holds
// nothing else.
TEST_F(ScriptObjectTest, CollectionKeepsWhatEachFormOfInstanceHolds)
{
    std::vector<std::string> names;
    for (int i = 0; i < 32; ++i)
        names.push_back("n" + std::to_string(i));
    std::vector<Decl> manySlots;
    for (const std::string& name : names)
        manySlots.push_back({ kTraitSlot, name.c_str(), "Number" });
    manySlots.push_back({ kTraitSlot, "s", "String" });
    Traits* few = newClass("Few", { { kTraitSlot, "n", "int" }, { kTraitSlot, "s", "String" } });
    Traits* many = newClass("Many", manySlots);
    ASSERT_EQ(few->slotPointerMap() & 1, 1u) << "one-word map";
    ASSERT_EQ(many->slotPointerMap() & 1, 0u) << "word-array map";
    Traits* bag = newClass("Bag", {}, true);
    Traits* dictionary = makeClass("Dictionary", object, {});
    dictionary->setFlag(Traits::kDynamic);
    dictionary->setFlag(Traits::kSeparateTable);
    dictionary->resolveWithBases(top);
    Traits* sealed = newClass("Point", { { kTraitSlot, "x", "int" } });

    auto setSlot = [&](Traits* t, ScriptObject* o) {
        o->coerceAndSetSlot(bindingId(bindingOf(t, "s")), latin1("held")->toAtom());
    };
    auto slotText = [&](Traits* t, ScriptObject* o) { return o->getSlotAtom(bindingId(bindingOf(t, "s"))); };
    struct Case {
        const char* what;
        std::function<ScriptObject*()> make;
        std::function<Atom(ScriptObject*)> read;
    };
    const Case cases[] = {
        { "slot, one-word map",
            [&] {
                ScriptObject* o = newObject(few);
                setSlot(few, o);
                return o;
            },
            [&](ScriptObject* o) { return slotText(few, o); } },
        { "slot, word-array map",
            [&] {
                ScriptObject* o = newObject(many);
                setSlot(many, o);
                return o;
            },
            [&](ScriptObject* o) { return slotText(many, o); } },
        { "inline table",
            [&] {
                ScriptObject* o = newObject(bag);
                o->setAtomProperty(str("p"), latin1("held")->toAtom());
                return o;
            },
            [&](ScriptObject* o) { return o->getAtomProperty(str("p")); } },
        { "separate table",
            [&] {
                ScriptObject* o = newObject(dictionary);
                o->setAtomProperty(str("p"), latin1("held")->toAtom());
                return o;
            },
            [&](ScriptObject* o) { return o->getAtomProperty(str("p")); } },
        { "delegate",
            [&] {
                ScriptObject* delegate = newObject(bag);
                delegate->setAtomProperty(str("p"), latin1("held")->toAtom());
                return newObject(sealed, delegate);
            },
            [&](ScriptObject* o) { return o->getDelegate()->getAtomProperty(str("p")); } },
    };
    rootAll();
    VHgc::GCRoot root(gc(), &top, sizeof top);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rooted, and counted so that the reap before the collection
        // leaves it (a root does not count): only its tracing keeps the text.
        ScriptObject* made = c.make();
        made->incrementRef();
        void* live[1] = { made };
        VHgc::GCRoot madeRoot(gc(), live, sizeof live);
        collect();
        const Atom held = c.read(made);
        ASSERT_TRUE(atomIsString(held));
        EXPECT_EQ(textOf(String::fromAtom(held)), "held");
        made->decrementRef();
    }
}

// A reap destroys an instance and lets go of exactly what it held, in each
// form a destructor reads: a plain dynamic object (table right after the
// native part), a dynamic class with a slot before its table, a sealed class
// with slots only, and the delegate. What only the dying instance held dies
// in the same reap; what another holder also counts loses one count and
// lives. (A separate table is a collected object of its own, which lets go
// of its members when it is swept.)
TEST_F(ScriptObjectTest, ReapReleasesExactlyWhatEachFormOfInstanceHolds)
{
    Traits* bag = newClass("Bag", {}, true);
    Traits* slotAndTable = newClass("SlotBag", { { kTraitSlot, "s", "Object" } }, true);
    Traits* sealed = newClass("Box", { { kTraitSlot, "s", "Object" } });
    ASSERT_EQ(bag->hashTableOffset(), sizeof(ScriptObject)) << "the plain form";
    ASSERT_GT(slotAndTable->hashTableOffset(), sizeof(ScriptObject));
    ASSERT_TRUE(slotAndTable->hasTracedSlots());

    auto inTable = [&](Traits* t) {
        return [this, t](ScriptObject* value) {
            ScriptObject* o = newObject(t);
            o->setAtomProperty(str("p"), value->toAtom());
            o->setUintProperty(3, intToAtom(7)); // a pair with nothing to release
            return o;
        };
    };
    auto inSlot = [&](Traits* t) {
        return [this, t](ScriptObject* value) {
            ScriptObject* o = newObject(t);
            o->coerceAndSetSlot(bindingId(bindingOf(t, "s")), value->toAtom());
            return o;
        };
    };
    struct Case {
        const char* what;
        std::function<ScriptObject*(ScriptObject*)> holding;
    };
    const Case cases[] = {
        { "plain dynamic object", inTable(bag) },
        { "slot and table", inTable(slotAndTable) },
        { "slot of a sealed class", inSlot(sealed) },
        { "delegate", [&](ScriptObject* value) { return newObject(sealed, value); } },
    };
    rootAll();
    VHgc::GCRoot topRoot(gc(), &top, sizeof top);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptObject* lone = newObject(bag);
        ScriptObject* shared = newObject(bag);
        shared->incrementRef(); // another holder's count
        ScriptObject* holderOfLone = c.holding(lone);
        ScriptObject* holderOfShared = c.holding(shared);
        ASSERT_EQ(lone->refCount(), 1u);
        ASSERT_EQ(shared->refCount(), 2u);
        void* refs[3] = { VHgc::GC::getWeakRef(lone), VHgc::GC::getWeakRef(holderOfLone),
            VHgc::GC::getWeakRef(holderOfShared) };
        VHgc::GCRoot refRoot(gc(), refs, sizeof refs);

        // Nothing counts the holders, and no stack is scanned.
        gc()->zeroCountTable().reap(false);
        for (void* ref : refs)
            EXPECT_EQ(static_cast<VHgc::GCWeakRef*>(ref)->peek(), nullptr);
        EXPECT_EQ(shared->refCount(), 1u) << "released once";
        EXPECT_FALSE(shared->isInTable());
        shared->decrementRef();
        EXPECT_TRUE(gc()->zeroCountTable().checkInvariants());
    }
}

// A reaped instance is freed right after its destructor, and the free
// clears it, so the destructor leaves its words to the free: past the
// first word (the virtual table's, kept for a marker that may still hold
// the object) every byte of a reaped instance reads zero, its slots, table
// fields and delegate included, in each form of instance.
TEST_F(ScriptObjectTest, AReapedInstanceReadsZeroPastItsFirstWord)
{
    Traits* bag = newClass("Bag", {}, true);
    Traits* slotAndTable = newClass("SlotBag", { { kTraitSlot, "s", "Object" } }, true);
    Traits* sealed = newClass("Box", { { kTraitSlot, "s", "Object" }, { kTraitSlot, "n", "int" } });
    rootAll();
    VHgc::GCRoot topRoot(gc(), &top, sizeof top);
    for (Traits* t : { bag, slotAndTable, sealed }) {
        SCOPED_TRACE(t == bag ? "plain dynamic object" : t == sealed ? "sealed class" : "slot and table");
        ScriptObject* value = newObject(bag);
        ScriptObject* dying = newObject(t, value);
        if (t->hashTableOffset() != 0) {
            dying->setAtomProperty(str("p"), value->toAtom());
            dying->setUintProperty(3, intToAtom(7));
        }
        if (t != bag)
            dying->coerceAndSetSlot(bindingId(bindingOf(t, "s")), value->toAtom());
        if (t == sealed)
            dying->coerceAndSetSlot(bindingId(bindingOf(t, "n")), intToAtom(-1));
        const size_t size = VHgc::GC::size(dying);
        ASSERT_GT(size, sizeof(ScriptObject));

        // Nothing counts either object, and no stack is scanned.
        gc()->zeroCountTable().reap(false);
        const auto* bytes = reinterpret_cast<const uint8_t*>(dying);
        size_t nonZero = 0;
        for (size_t i = sizeof(void*); i < size; ++i)
            nonZero += bytes[i] != 0;
        EXPECT_EQ(nonZero, 0u) << "of " << size << " bytes";
        EXPECT_TRUE(gc()->zeroCountTable().checkInvariants());
    }
}

// What a memory listener hears of new counted objects: a script object by
// its VTable (whose Traits name its class), strings and namespaces by
// their tags. A dynamic object's owned table is named by the address its
// growth is reported under, so a listener can match the two.
TEST_F(ScriptObjectTest, NewObjectsReportTheirTypeAndTheirTableAsItGrows)
{
    struct Heard final : VHgc::MemoryListener {
        void reportAllocation(const void*, size_t) override { }
        void reportDeallocation(const void*, size_t) override { }
        void reportObjectType(const void* object, uintptr_t type) override
        {
            types.push_back({ object, type });
        }
        void reportTableResized(const void* table) override { resized.push_back(table); }
        uintptr_t typeOf(const void* object) const
        {
            for (const auto& [o, t] : types)
                if (o == object)
                    return t;
            return ~uintptr_t(0);
        }
        std::vector<std::pair<const void*, uintptr_t>> types;
        std::vector<const void*> resized;
    } heard;
    Traits* bag = newClass("Bag", {}, true);
    VTable* vtable = vtableFor(bag);
    gc()->setMemoryListener(&heard);
    ScriptObject* o = ScriptObject::create(vtable, nullptr);
    String* text = latin1("heard");
    Namespace* ns = core()->newNamespaceOfKind(latin1("urn:heard"), Namespace::kPublic);
    for (int i = 0; i < 64; ++i)
        o->setAtomProperty(str(("k" + std::to_string(i)).c_str()), intToAtom(i));
    gc()->setMemoryListener(nullptr);
    EXPECT_EQ(heard.typeOf(o), reinterpret_cast<uintptr_t>(vtable));
    EXPECT_EQ(heard.typeOf(text), VHgc::MemoryListener::kStringType);
    EXPECT_EQ(heard.typeOf(ns), VHgc::MemoryListener::kNamespaceType);

    struct Buffers final : OwnedBufferVisitor {
        void visit(const void* buffer, size_t) override { seen.push_back(buffer); }
        std::vector<const void*> seen;
    } buffers;
    o->visitOwnedBuffers(buffers);
    ASSERT_EQ(buffers.seen.size(), 1u);
    ASSERT_FALSE(heard.resized.empty());
    EXPECT_EQ(heard.resized.back(), buffers.seen[0]);
}

} // namespace
} // namespace tvmplus
