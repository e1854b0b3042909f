// net/access/bridge/tests/LegacyValueConversionTest.cpp
//
// Values between the two script generations: shared and cyclic objects
// stay single both ways, dates, wrappers, net objects and Sprites, and a
// nesting too deep for the native stack ends in StackOverflowError 1023.
#include <cmath>

#include "legacy/objects/LegacyMemberRecord.h"
#include "net/access/bridge/tests/BridgeFixture.h"
#include "player/display/SObject.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus::player_vm_test {
namespace {

void releaseTestTime(LegacyScriptObject*, void* time)
{
    delete static_cast<double*>(time);
}

class LegacyValueConversionTest : public BridgeFixture {
protected:
    // A visited table makes the conversion copy objects member by member, and a null table makes
    // it wrap them instead. The table lives for one call, so sharing and cycles are tracked inside
    // one value and not from one call to the next.
    ScriptAtom toLegacy(Atom value, bool deep)
    {
        ConversionVisitedTable visited;
        return convertTvmAtomToScriptAtom(toplevel, value, deep ? &visited : nullptr);
    }
    Atom toScript(ScriptAtom value) { return convertValueWithVisitedSet(toplevel, value); }
    // A member that is not found reads as undefined, so tests can compare the result without a
    // null check. The object itself must be valid, as nothing checks objectValue.
    ScriptAtom member(ScriptAtom object, const char* name)
    {
        LegacyMemberRecord* record = object.objectValue()->findMemberByName(name);
        return record ? record->value.resolved() : ScriptAtom::undefined();
    }
    // Builds the date by hand, so its time can be a value outside the legal range or with a
    // fraction. The object takes over the heap double through the release function, which must
    // match the type allocated here.
    LegacyScriptObject* legacyDate(double time)
    {
        LegacyScriptObject* date = player()->newLegacyObject(0);
        date->setKind(kKindDate);
        date->setNativeData(new double(time));
        date->setNativeReleaseFunction(&releaseTestTime);
        return date;
    }
    double scriptTime(Atom date)
    {
        // The dynamic cast tells a real Date from another object. Anything else records a failure
        // and reads as 0, so the calling test goes on instead of following a null pointer.
        auto* object
            = atomIsObject(date) ? dynamic_cast<DateObject*>(atomPointer<ScriptObject>(date)) : nullptr;
        EXPECT_TRUE(object);
        return object ? object->time() : 0;
    }
    // Runs work with a native stack budget of 512 KiB; the error id it raised.
    template <class Work> int32_t raisedWithShortStack(Work&& work)
    {
        // The address of a local stands for the present stack position. The limit lies 524288
        // bytes below it, so the budget counts from this call and not from the thread's stack
        // base.
        char here = 0;
        core()->setStackLimit(uintptr_t(&here) - 512 * 1024);
        int32_t id = 0;
        try {
            work();
        } catch (const ScriptException& e) {
            id = errorIdOf(e);
        }
        // The limit goes back to 0 after a normal return and after a script error alike, so later
        // code does not run under the short budget. A result of 0 means that no script error was
        // raised.
        core()->setStackLimit(0);
        return id;
    }
};

TEST_F(LegacyValueConversionTest, ASelfHoldingObjectKeepsItsCycleBothWays)
{
    ScriptObject* loop = newObject();
    set(loop, "self", loop->toAtom());
    set(loop, "n", intToAtom(1));
    const ScriptAtom copy = toLegacy(loop->toAtom(), true);
    ASSERT_TRUE(copy.isObject());
    // Equal words mean the very same object. A conversion that copied the object again for each
    // reference would give another word here, or never end.
    EXPECT_EQ(member(copy, "self").word, copy.word) << "the copy holds itself";
    EXPECT_EQ(member(copy, "n").intValue(), 1);

    const Atom back = toScript(copy);
    ASSERT_TRUE(atomIsObject(back));
    // The way back makes a fresh object, so its cycle has to close on that object and not on the
    // one the test began with.
    EXPECT_NE(back, loop->toAtom()) << "a new object";
    EXPECT_EQ(get(atomPointer<ScriptObject>(back), "self"), back);
}

TEST_F(LegacyValueConversionTest, OneObjectUnderTwoNamesStaysOne)
{
    ScriptObject* shared = newObject();
    ScriptObject* holder = newObject();
    set(holder, "a", shared->toAtom());
    set(holder, "b", shared->toAtom());
    const ScriptAtom copy = toLegacy(holder->toAtom(), true);
    // Both names must lead to one copy. Two equal but separate copies would have different words.
    EXPECT_EQ(member(copy, "a").word, member(copy, "b").word);

    const Atom back = toScript(copy);
    EXPECT_EQ(get(atomPointer<ScriptObject>(back), "a"), get(atomPointer<ScriptObject>(back), "b"));
}

TEST_F(LegacyValueConversionTest, DatesAcrossTheGenerations)
{
    // A deep copy of a script Date holds only its dynamic properties.
    auto* dates = toplevel->builtinClass(builtinlib::classes::Date);
    // Slot 0 holds the receiver and is left out of the count, so construct gets 1 for the single
    // time argument 5000.
    Atom argv[2] = { dates->toAtom(), core()->doubleToAtom(5000) };
    const Atom date = dates->construct(1, argv);
    const ScriptAtom copy = toLegacy(date, true);
    ASSERT_TRUE(copy.isObject());
    // The time 5000 has no place in the copy, which is a plain object without members rather than
    // a legacy date.
    EXPECT_EQ(copy.objectValue()->kind(), kKindPlainObject);
    EXPECT_EQ(copy.objectValue()->memberCount(), 0u);

    // 8.64e15 milliseconds is the largest time an ECMAScript date can hold. One more gives NaN,
    // while the limit itself passes. The fraction in -1.5 is cut toward zero, giving -1 where
    // rounding down would give -2.
    EXPECT_TRUE(std::isnan(scriptTime(toScript(ScriptAtom::object(legacyDate(8.64e15 + 1))))));
    EXPECT_EQ(scriptTime(toScript(ScriptAtom::object(legacyDate(-1.5)))), -1);
    EXPECT_EQ(scriptTime(toScript(ScriptAtom::object(legacyDate(8.64e15)))), 8.64e15);
}

TEST_F(LegacyValueConversionTest, WrappedValuesAndTheObjectsThatStandForThemselves)
{
    // Without a table an object is wrapped, and the wrapper gives it back.
    ScriptObject* plain = newObject();
    const ScriptAtom wrapper = toLegacy(plain->toAtom(), false);
    ASSERT_TRUE(wrapper.isObject());
    EXPECT_EQ(wrapper.objectValue()->kind(), kKindBridged);
    // Comparing the atoms checks identity: unwrapping returns the original object, not a copy of
    // it.
    EXPECT_EQ(toScript(wrapper), plain->toAtom());

    // A NetConnection is its peer; one without a peer is undefined.
    NetScriptObject* connection = newNetConnection();
    EXPECT_EQ(toLegacy(connection->toAtom(), false).word, ScriptAtom::object(connection->peer()).word);
    EXPECT_TRUE(toLegacy(peerless()->toAtom(), false).isUndefined());
    // A ProductManager has no peer: undefined too, never a wrapper.
    ClassClosure* managers = platformClass(platformlib::classes::ProductManager);
    // Again slot 0 is the receiver, so the count of 2 covers the string and the false atom.
    Atom managerArgs[3] = { managers->toAtom(), str("app")->toAtom(), kFalseAtom };
    const Atom manager = managers->construct(2, managerArgs);
    ASSERT_TRUE(atomIsObject(manager));
    EXPECT_TRUE(toLegacy(manager, false).isUndefined());

    // A Sprite is its timeline's clip; a clip reference comes back undefined.
    NodeDispatcher* sprite = displayObject(nullptr);
    // The sprite converts to whatever timeline its node points at, so the node must be tied to the
    // movie before the conversions below.
    sprite->displayNode()->setThread(&movie);
    ScriptAtom clip;
    clip.makeClipReference(player(), &movie);
    // The clip reference is the same with and without a visited table, so a deep conversion does
    // not copy a Sprite's properties.
    EXPECT_EQ(toLegacy(sprite->toAtom(), false).word, clip.word);
    EXPECT_EQ(toLegacy(sprite->toAtom(), true).word, clip.word);
    EXPECT_EQ(toScript(clip), kUndefinedAtom);
    sprite->displayNode()->setThread(nullptr);
    EXPECT_TRUE(toLegacy(sprite->toAtom(), false).isUndefined()) << "a node without a timeline";
}

TEST_F(LegacyValueConversionTest, PlainValues)
{
    // Each row gives a script value and the text its legacy form must print. The name only labels
    // a failure.
    struct Case {
        const char* name;
        Atom value;
        std::string legacy;
    } cases[] = {
        { "int", intToAtom(-3), "-3" },
        { "number", core()->doubleToAtom(0.5), "0.5" },
        { "string", str("s")->toAtom(), "s" },
        { "true", kTrueAtom, "true" },
        { "null", kNullObjectAtom, "null" },
        { "undefined", kUndefinedAtom, "undefined" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptAtom legacy = toLegacy(c.value, false);
        EXPECT_EQ(legacyToText(legacy), c.legacy);
        const Atom back = toScript(legacy);
        // The round trip is compared as text, so this loop does not check that the number or
        // string comes back as an identical atom.
        EXPECT_EQ(textOf(core()->atomToString(back)), textOf(core()->atomToString(c.value)));
    }
    // Legacy objects give undefined as primitives.
    EXPECT_EQ(convertScriptAtomToTvmPrimitive(toplevel, ScriptAtom::object(player()->newLegacyObject(0))),
        kUndefinedAtom);
    EXPECT_EQ(convertScriptAtomToTvmPrimitive(toplevel, ScriptAtom::integer(2)), intToAtom(2));
}

TEST_F(LegacyValueConversionTest, ALegacyArrayFillsANewArrayMemberByMember)
{
    LegacyScriptObject* array = player()->newArray(0);
    array->push(ScriptAtom::integer(7), 0);
    array->push(legacyText("b"), 0);
    const Atom back = toScript(ScriptAtom::object(array));
    // The cast proves that a real array came back, not a plain object with members named 0 and 1.
    auto* made = atomIsObject(back) ? dynamic_cast<ArrayObject*>(atomPointer<ScriptObject>(back)) : nullptr;
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getUintProperty(0), intToAtom(7));
    EXPECT_EQ(text(made->getUintProperty(1)), "b");
    EXPECT_EQ(made->getLength(), 2u);
}

TEST_F(LegacyValueConversionTest, SlotsAndDynamicPropertiesOfOptionObjects)
{
    ScriptObject* options = newObject();
    set(options, "len", intToAtom(9));
    // This conversion takes no visited table from the caller. Null stays null, and a value that is
    // no object, such as 1, becomes undefined.
    const ScriptAtom copy = convertTvmObjectWithSlots(toplevel, options->toAtom());
    EXPECT_EQ(member(copy, "len").intValue(), 9);
    EXPECT_TRUE(convertTvmObjectWithSlots(toplevel, kNullObjectAtom) == ScriptAtom::null());
    EXPECT_TRUE(convertTvmObjectWithSlots(toplevel, intToAtom(1)).isUndefined());
}

TEST_F(LegacyValueConversionTest, NestingTooDeepForTheStackIsAStackOverflowError)
{
    // 100000 levels against 524288 bytes leave about 5 bytes of stack for each level, far less
    // than a call needs, so recursion must reach the limit.
    constexpr int kDepth = 100000;
    LegacyScriptObject* legacyRoot = player()->newLegacyObject(0);
    LegacyScriptObject* legacyAt = legacyRoot;
    ScriptObject* scriptRoot = newObject();
    ScriptObject* scriptAt = scriptRoot;
    // Both chains grow by one object per pass, hung under "a" of the present tail. Building them
    // in a loop keeps the depth off the native stack until the conversions run.
    for (int i = 0; i < kDepth; ++i) {
        LegacyScriptObject* next = player()->newLegacyObject(0);
        legacyAt->setMemberByName("a", ScriptAtom::object(next), 0);
        legacyAt = next;
        ScriptObject* inner = ObjectCreators::current()->newObject(toplevel);
        set(scriptAt, "a", inner->toAtom());
        scriptAt = inner;
    }
    const ScriptAtom root = ScriptAtom::object(legacyRoot);
    // Each direction runs under its own short budget, because each has its own recursion to guard.
    EXPECT_EQ(raisedWithShortStack([&] { toScript(root); }), 1023);
    EXPECT_EQ(raisedWithShortStack([&] { toLegacy(scriptRoot->toAtom(), true); }), 1023);
}

} // namespace
} // namespace tvmplus::player_vm_test
