// legacy/objects/tests/LegacyHooksAndArraysTest.cpp: watches, getter/setter
// properties, array lengths and element moves, and the change recording of
// shared-object data.
#include "legacy/objects/HookRecord.h"
#include "legacy/objects/TessicStack.h"
#include "legacy/objects/tests/LegacyFixture.h"

#include <string>
#include <vector>

namespace {

class LegacyHooksAndArraysTest : public LegacyFixture {
protected:
    LegacyScriptObject* arrayOf(std::initializer_list<const char*> items)
    {
        LegacyScriptObject* array = player()->newArray(0);
        for (const char* item : items)
            array->push(string(item), 0);
        return array;
    }
    std::vector<std::string> elements(LegacyScriptObject* array)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < array->getLength(); ++i) {
            ScriptAtom value = ScriptAtom::fromWord(kAtomNull);
            array->getElementAt(i, &value);
            out.push_back(value.isUndefined() ? "undefined" : text(value));
        }
        return out;
    }
};

// The state the native callbacks below share with the tests.
struct CallbackState {
    int calls = 0;
    int deepest = 0;
    int depth = 0;
    LegacyScriptObject* target = nullptr;
    ScriptAtom name;
    ScriptAtom replacement;
    std::vector<ScriptAtom> arguments;
};
CallbackState g_state;

// A watcher that answers its replacement value.
void replacingWatcher(LegacyNativeCall& call)
{
    ++g_state.calls;
    g_state.arguments.assign(call.arguments, call.arguments + call.argumentCount);
    call.result = g_state.replacement;
}

// A watcher that sets the watched member again from inside the callback.
void reenteringWatcher(LegacyNativeCall& call)
{
    ++g_state.calls;
    ++g_state.depth;
    if (g_state.depth > g_state.deepest)
        g_state.deepest = g_state.depth;
    g_state.target->setMember(g_state.name, call.arguments[2], 0);
    --g_state.depth;
    call.result = call.arguments[2];
}

void recordingSetter(LegacyNativeCall& call)
{
    ++g_state.calls;
    g_state.arguments.assign(call.arguments, call.arguments + call.argumentCount);
}

void getter(LegacyNativeCall& call)
{
    call.result = ScriptAtom::integer(42);
}

TEST_F(LegacyHooksAndArraysTest, AWatchersResultIsStored)
{
    g_state = CallbackState();
    g_state.replacement = ScriptAtom::integer(99);
    LegacyScriptObject* object = newObject();
    object->setMember(name("x"), number(1), 0);
    ASSERT_TRUE(
        object->watch(name("x"), ScriptAtom::object(nativeFunction(replacingWatcher)), string("data"), true));
    object->setMember(name("x"), number(2), 0);
    EXPECT_EQ(get(object, "x"), ScriptAtom::integer(99));
    ASSERT_EQ(g_state.arguments.size(), 4u);
    EXPECT_EQ(g_state.arguments[0], name("x"));
    EXPECT_EQ(g_state.arguments[1], ScriptAtom::integer(1));
    EXPECT_EQ(g_state.arguments[2], ScriptAtom::integer(2));
    EXPECT_EQ(text(g_state.arguments[3]), "data");
    EXPECT_EQ(player()->stack(CorePlayer::kArgumentStack).depth(), 0u);
    // Deleting keeps the watch: a new member of that name is hooked again.
    EXPECT_TRUE(object->deleteMember(name("x")));
    object->setMember(name("x"), number(5), 0);
    EXPECT_EQ(get(object, "x"), ScriptAtom::integer(99));
    EXPECT_TRUE(object->unwatch(name("x")));
    object->setMember(name("x"), number(6), 0);
    EXPECT_EQ(get(object, "x"), ScriptAtom::integer(6));
    // A callback that is no function is refused.
    EXPECT_FALSE(object->watch(name("x"), ScriptAtom::object(newObject()), ScriptAtom::undefined(), true));
}

TEST_F(LegacyHooksAndArraysTest, NestedWatchersStopPast64OrNeverReenterBelowVersion7)
{
    for (int version : { 7, 6 }) {
        SCOPED_TRACE(version);
        g_state = CallbackState();
        player()->setRootMovieVersion(version);
        LegacyScriptObject* object = newObject();
        g_state.target = object;
        g_state.name = name("x");
        object->watch(
            name("x"), ScriptAtom::object(nativeFunction(reenteringWatcher)), ScriptAtom::undefined(), true);
        ASSERT_NE(object->setMember(name("x"), number(1), 0), nullptr);
        // Nesting counts 0 to 64 run the callback; below 7 the busy hook is
        // never entered again.
        EXPECT_EQ(g_state.calls, version >= 7 ? 65 : 1);
        EXPECT_EQ(get(object, "x"), ScriptAtom::integer(1));
        EXPECT_EQ(object->findWatch(name("x"))->nesting, 0);
        EXPECT_EQ(object->findWatch(name("x"))->busy, 0);
    }
}

TEST_F(LegacyHooksAndArraysTest, AnInheritedSetterTakesTheAssignment)
{
    g_state = CallbackState();
    LegacyScriptObject* proto = newObject();
    ASSERT_TRUE(proto->addProperty(name("size"), ScriptAtom::object(nativeFunction(getter)),
        ScriptAtom::object(nativeFunction(recordingSetter)), 0));
    LegacyScriptObject* object = newObject();
    object->setProto(ScriptAtom::object(proto), 0);
    EXPECT_NE(object->setMember(name("size"), number(7), 0), nullptr);
    EXPECT_EQ(object->findMember(name("size")), nullptr);
    EXPECT_EQ(g_state.calls, 1);
    ASSERT_EQ(g_state.arguments.size(), 1u);
    EXPECT_EQ(g_state.arguments[0], ScriptAtom::integer(7));
    // Without inherited setters the member is the object's own.
    object->setMember(name("size"), number(8), kSetNoInheritedSetters);
    EXPECT_EQ(get(object, "size"), ScriptAtom::integer(8));
    // A getter/setter property cannot be unwatched.
    EXPECT_FALSE(proto->unwatch(name("size")));
}

TEST_F(LegacyHooksAndArraysTest, NativePropertiesAreAddedOncePerPrototype)
{
    LegacyScriptObject* proto = newObject();
    const char* const names[] = { "width", "height", nullptr };
    LegacyScriptObject* first = newObject();
    first->setProto(ScriptAtom::object(proto), 0);
    LegacyScriptObject* second = newObject();
    second->setProto(ScriptAtom::object(proto), 0);
    EXPECT_TRUE(first->addNativeProperties(names, getter, 10));
    EXPECT_FALSE(second->addNativeProperties(names, getter, 10));
    ASSERT_NE(proto->findWatch(name("height")), nullptr);
    LegacyScriptObject* heightSetter = proto->findWatch(name("height"))->setter.objectValue();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(heightSetter->nativeData()), 13u);
}

TEST_F(LegacyHooksAndArraysTest, ArrayLengthsFollowTheirElements)
{
    LegacyScriptObject* array = arrayOf({ "a", "b" });
    EXPECT_EQ(array->getLength(), 2);
    array->setMember(name("5"), string("f"), 0);
    EXPECT_EQ(array->getLength(), 6);
    array->setMember(name("length"), number(2), 0);
    EXPECT_EQ(array->getLength(), 2);
    EXPECT_EQ(array->findMember(name("5")), nullptr);
    EXPECT_EQ(elements(array), (std::vector<std::string> { "a", "b" }));
    // A huge length shrinks without visiting every index.
    array->setLength(2000000000, false);
    array->setLength(1, false);
    EXPECT_EQ(elements(array), (std::vector<std::string> { "a" }));

    ScriptAtom out = ScriptAtom::null();
    LegacyScriptObject* empty = player()->newArray(0);
    empty->pop(&out);
    EXPECT_EQ(out, ScriptAtom::null());
    EXPECT_EQ(empty->getLength(), 0);
    EXPECT_EQ(empty->setLength(3, false), empty->findMember(name("length")));
    EXPECT_EQ(newObject()->setLength(3, false), nullptr);
}

TEST_F(LegacyHooksAndArraysTest, PushOnAPlainObjectCreatesLength)
{
    LegacyScriptObject* object = newObject();
    ASSERT_NE(object->push(string("x"), 0), nullptr);
    EXPECT_EQ(get(object, "length"), ScriptAtom::integer(1));
    EXPECT_EQ(text(get(object, "0")), "x");
    EXPECT_TRUE(object->findMember(name("length"))->getAttributes() & kMemberDontEnum);
}

TEST_F(LegacyHooksAndArraysTest, ShiftingMovesEveryElement)
{
    for (uint32_t hint : { 0u, 8u }) { // without and with a member index
        SCOPED_TRACE(hint);
        LegacyScriptObject* two = player()->newArray(hint);
        two->push(string("a"), 0);
        two->push(string("b"), 0);
        two->shiftElements(2);
        EXPECT_EQ(elements(two), (std::vector<std::string> { "undefined", "undefined", "a", "b" }));
        LegacyScriptObject* three = player()->newArray(hint);
        for (const char* item : { "a", "b", "c" })
            three->push(string(item), 0);
        three->shiftElements(-1);
        EXPECT_EQ(elements(three), (std::vector<std::string> { "b", "c" }));
        ScriptAtom out;
        three->pop(&out);
        EXPECT_EQ(text(out), "c");
        EXPECT_EQ(three->getLength(), 1);
    }
}

TEST_F(LegacyHooksAndArraysTest, MovingToAnExistingIndexPutsItLast)
{
    LegacyScriptObject* array = player()->newArray(8);
    for (const char* item : { "a", "b", "c" })
        array->push(string(item), 0);
    array->moveElement(2, 0);
    std::vector<std::string> order;
    LegacyScriptObject::Iterator it;
    LegacyScriptObject::beginIteration(it, array, false);
    while (LegacyMemberRecord* record = LegacyScriptObject::nextProperty(it)) {
        char* bytes = record->getName().copyUTF8Text();
        order.push_back(bytes);
        std::free(bytes);
    }
    EXPECT_EQ(order, (std::vector<std::string> { "length", "1", "2", "0" }));
    EXPECT_EQ(elements(array), (std::vector<std::string> { "c", "b", "c" }));
}

TEST_F(LegacyHooksAndArraysTest, ChangesToSharedObjectDataAreRecordedFirst)
{
    LegacyScriptObject* data = newObject();
    data->setKind(kKindSharedObjectData);
    data->setNumberByName("score", 10);
    ASSERT_EQ(player()->changes.size(), 1u);
    EXPECT_EQ(player()->changes[0].name, name("score"));
    EXPECT_FALSE(player()->changes[0].memberExisted); // recorded before the set
    player()->changes.clear();
    data->setStringByName("score", "11");
    ASSERT_EQ(player()->changes.size(), 1u);
    EXPECT_TRUE(player()->changes[0].memberExisted);

    player()->changes.clear();
    data->push(string("a"), 0); // "0", then "length" created and changed
    data->setElementAt(0, string("b"));
    ScriptAtom out;
    data->pop(&out);
    std::vector<std::string> recorded;
    for (const TestPlayer::Change& change : player()->changes) {
        char* bytes = change.name.copyUTF8Text();
        recorded.push_back(std::string(change.deleting ? "-" : "+") + bytes);
        std::free(bytes);
    }
    EXPECT_EQ(recorded, (std::vector<std::string> { "+0", "+length", "+0", "-0" }));
    EXPECT_EQ(text(out), "b");
}

} // namespace
