// legacy/objects/tests/LegacyNativesTest.cpp: the native dispatcher table
// and its factory, and the Object, Function, Number and Boolean natives,
// called as legacy code would call them: through function objects of the
// global object's TXnative and TXconstructor.
#include "legacy/objects/tests/LegacyFixture.h"

#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/TessicStack.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

class LegacyNativesTest : public LegacyFixture {
protected:
    void SetUp() override
    {
        LegacyFixture::SetUp();
        // What legacy set-up code would install: the wrapper classes.
        global()->setMemberByName("Number", native(106, 2, true), 0);
        global()->setMemberByName("Boolean", native(107, 2, true), 0);
        LegacyScriptObject* stringClass = nativeFunction(&stringConstructor);
        global()->setMemberByName("String", ScriptAtom::object(stringClass), 0);
    }
    LegacyScriptObject* global() { return player()->getGlobalObject(true); }
    TessicStack& stack() { return player()->stack(CorePlayer::kArgumentStack); }
    ScriptAtom globalMember(const char* memberName) { return get(global(), memberName); }
    // Calls function on receiver with arguments and answers its result.
    ScriptAtom call(ScriptAtom function, std::vector<ScriptAtom> arguments, ScriptAtom receiver = {},
        bool construct = false)
    {
        EXPECT_TRUE(function.isObject());
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            stack().push(*it);
        LegacyScriptObject* self = receiver.isObject() ? receiver.objectValue() : nullptr;
        player()->callFunctionAndRun(self, nullptr, ScriptAtom::undefined(), int32_t(arguments.size()),
            construct, function.objectValue(), 0, 0);
        return stack().pop();
    }
    // TXnative (or TXconstructor) of a class and method.
    ScriptAtom native(double classNumber, double method, bool constructor = false)
    {
        return call(globalMember(constructor ? "TXconstructor" : "TXnative"),
            { number(classNumber), number(method) });
    }
    // A native method called directly on this value (primitives too).
    ScriptAtom method(uint32_t classNumber, uint32_t id, ScriptAtom self, std::vector<ScriptAtom> arguments)
    {
        LegacyNativeCall record;
        record.player = player();
        record.argumentCount = int32_t(arguments.size());
        record.arguments = arguments.data();
        record.thisValue = self;
        record.methodId = id;
        findNativeDispatcher(classNumber)(record);
        return record.result;
    }
    ScriptAtom object(LegacyScriptObject* o) { return ScriptAtom::object(o); }
    double numberOf(ScriptAtom value) { return player()->valueToNumber(value, false); }

    // A String wrapper of kind 6 holding its text.
    static void stringConstructor(LegacyNativeCall& call)
    {
        LegacyScriptObject* self = call.player->toLegacyObject(call.thisValue);
        if (!self || !call.constructor)
            return;
        self->setKind(kKindString);
        if (call.argumentCount >= 1)
            self->setPrimitiveValue(call.arguments[0]);
    }
    // A listener's or called function's record of its calls.
    static void recorder(LegacyNativeCall& call)
    {
        s_calls.push_back(
            { call.thisValue, std::vector<ScriptAtom>(call.arguments, call.arguments + call.argumentCount) });
        call.result = ScriptAtom::boolean(true);
    }
    struct Recorded {
        ScriptAtom self;
        std::vector<ScriptAtom> arguments;
    };
    static inline std::vector<Recorded> s_calls;
};

TEST_F(LegacyNativesTest, TheFactoryTruncatesSaturatesAndRemembersMisses)
{
    // 68 rows, each class number once.
    std::set<uint32_t> numbers;
    for (const NativeDispatcherEntry& row : nativeDispatcherTable())
        numbers.insert(uint32_t(row.classNumber));
    EXPECT_EQ(nativeDispatcherTable().size(), 68u);
    EXPECT_EQ(numbers.size(), 68u);

    const ScriptAtom made = native(101.9, 3.7);
    ASSERT_TRUE(made.isObject());
    EXPECT_EQ(made.objectValue()->auxiliary()->nativeFunction, &objectNative);
    EXPECT_EQ(uintptr_t(made.objectValue()->nativeData()), 3u);
    EXPECT_EQ(get(made.objectValue(), "constructor"), globalMember("Function"));
    // Two calls make two objects of the same binding.
    const ScriptAtom again = native(101, 3);
    EXPECT_NE(again, made);
    EXPECT_EQ(again.objectValue()->auxiliary()->nativeFunction, &objectNative);

    // Other than two arguments.
    EXPECT_EQ(call(globalMember("TXnative"), { number(1100) }), ScriptAtom::undefined());
    EXPECT_EQ(
        call(globalMember("TXnative"), { number(1100), number(5), number(0) }), ScriptAtom::undefined());
    // Negative, text and huge class numbers.
    EXPECT_EQ(native(-1, 0), ScriptAtom::undefined());
    EXPECT_EQ(call(globalMember("TXnative"), { string("cone"), number(0) }), ScriptAtom::undefined());
    EXPECT_EQ(native(4294967296.0 + 101, 0), ScriptAtom::undefined());
    int32_t row = 0;
    ASSERT_TRUE(player()->rememberedNativeClassRow(4294967295u, &row));
    EXPECT_EQ(row, -1);
    EXPECT_FALSE(player()->rememberedNativeClassRow(4242, &row));

    // The constructor form has its own prototype pointing back at it.
    const ScriptAtom dateClass = native(103, 256, true);
    ASSERT_TRUE(dateClass.isObject());
    const ScriptAtom prototype = get(dateClass.objectValue(), "prototype");
    ASSERT_TRUE(prototype.isObject());
    EXPECT_EQ(get(prototype.objectValue(), "constructor"), dateClass);
    EXPECT_EQ(native(103, 256).objectValue()->findMember(name("prototype")), nullptr);
}

TEST_F(LegacyNativesTest, HookedRowsAnswerUndefinedUntilTheirFolderRegisters)
{
    const ScriptAtom settings = native(2151, 0);
    ASSERT_TRUE(settings.isObject());
    EXPECT_EQ(call(settings, { number(1) }), ScriptAtom::undefined());
    EXPECT_FALSE(registerNativeDispatcher(2151, &recorder));
    EXPECT_FALSE(registerNativeDispatcher(101, &recorder));
    ASSERT_TRUE(registerNativeDispatcher(2150, &recorder));
    s_calls.clear();
    EXPECT_EQ(call(settings, { number(1) }), ScriptAtom::boolean(true));
    EXPECT_EQ(s_calls.size(), 1u);
    registerNativeDispatcher(2150, nullptr);
}

TEST_F(LegacyNativesTest, ColorTransformFromTheEightNumbers)
{
    const struct {
        double values[8];
        int32_t flags;
        int16_t redMultiplier, redOffset;
    } cases[] = {
        { { 1, 0, 1, 0, 1, 0, 1, 0 }, 0, 256, 0 },
        { { 0.5, 0, 1, 0, 1, 0, 1, 0 }, ColorTransform::kHasMultipliers, 128, 0 },
        { { 1, -255.9, 1, 0, 1, 0, 1, 0 }, ColorTransform::kHasOffsets, 256, -255 },
        // Saturated to 32 bits, then the low 16 bits.
        { { 1, 1e20, 1, 0, 1, 0, 1, 0 }, ColorTransform::kHasOffsets, 256, -1 },
    };
    for (const auto& c : cases) {
        const ColorTransform made = ColorTransform::fromDoubles(c.values);
        EXPECT_EQ(made.flags, c.flags);
        EXPECT_EQ(made.redMultiplier, c.redMultiplier);
        EXPECT_EQ(made.redOffset, c.redOffset);
    }
}

TEST_F(LegacyNativesTest, ToStringValueOfAndTheObjectFunction)
{
    EXPECT_EQ(text(method(101, 4, globalMember("Object"), {})), "[type Function]");
    EXPECT_EQ(text(method(101, 4, object(newObject()), {})), "[object Object]");
    EXPECT_EQ(text(method(101, 4, number(5), {})), "[object Object]");
    LegacyScriptObject* plain = newObject();
    EXPECT_EQ(method(101, 3, object(plain), {}), object(plain));

    const ScriptAtom objectClass = globalMember("Object");
    const ScriptAtom five = call(objectClass, { number(5) });
    ASSERT_TRUE(five.isObject());
    EXPECT_EQ(five.objectValue()->kind(), kKindNumber);
    EXPECT_EQ(numberOf(method(106, 0, five, {})), 5);
    for (const ScriptAtom& none : { ScriptAtom::null(), ScriptAtom::undefined() }) {
        const ScriptAtom made = call(objectClass, { none });
        ASSERT_TRUE(made.isObject());
        EXPECT_EQ(made.objectValue()->kind(), kKindPlainObject);
    }
    const ScriptAtom wrapped = call(objectClass, { string("a") }, {}, true);
    ASSERT_TRUE(wrapped.isObject());
    EXPECT_EQ(wrapped.objectValue()->kind(), kKindString);
}

TEST_F(LegacyNativesTest, MembersAreTestedByNameAndChain)
{
    LegacyScriptObject* base = newObject();
    LegacyScriptObject* derived = newObject();
    derived->setProto(object(base), 0);
    derived->setMemberByName("flavour", string("mint"), kMemberDontEnum);
    EXPECT_EQ(method(101, 5, object(derived), { string("flavour") }), ScriptAtom::boolean(true));
    EXPECT_EQ(method(101, 5, object(derived), { string("cone") }), ScriptAtom::boolean(false));
    EXPECT_EQ(method(101, 5, object(derived), {}), ScriptAtom::boolean(false));
    EXPECT_EQ(method(101, 7, object(derived), { string("flavour") }), ScriptAtom::boolean(false));
    derived->setMemberByName("size", number(2), 0);
    EXPECT_EQ(method(101, 7, object(derived), { string("size") }), ScriptAtom::boolean(true));
    EXPECT_EQ(method(101, 6, object(base), { object(derived) }), ScriptAtom::boolean(true));
    EXPECT_EQ(method(101, 6, object(derived), { object(derived) }), ScriptAtom::boolean(false));
    EXPECT_EQ(method(101, 6, object(derived), { number(1) }), ScriptAtom::boolean(false));
}

TEST_F(LegacyNativesTest, WatchUnwatchAndAddProperty)
{
    LegacyScriptObject* o = newObject();
    const ScriptAtom callback = object(nativeFunction(&recorder));
    EXPECT_EQ(method(101, 0, object(o), { string("scoops"), callback }), ScriptAtom::boolean(true));
    EXPECT_NE(o->findWatch(name("scoops")), nullptr);
    EXPECT_EQ(method(101, 0, object(o), { string("scoops") }), ScriptAtom::boolean(false));
    EXPECT_EQ(method(101, 1, object(o), { string("scoops") }), ScriptAtom::boolean(true));
    EXPECT_EQ(o->findWatch(name("scoops")), nullptr);
    EXPECT_EQ(method(101, 2, object(o), { string("size"), callback, ScriptAtom::null() }),
        ScriptAtom::boolean(true));
    EXPECT_EQ(method(101, 2, object(o), { ScriptAtom::undefined(), callback, ScriptAtom::null() }),
        ScriptAtom::boolean(false));
    EXPECT_EQ(method(101, 2, object(o), { string("size"), callback }), ScriptAtom::boolean(false));
}

TEST_F(LegacyNativesTest, CallAndApplyPassTheirArgumentsInOrder)
{
    const ScriptAtom function = object(nativeFunction(&recorder));
    LegacyScriptObject* receiver = newObject();
    LegacyScriptObject* list = player()->newArray(3);
    for (double v : { 1.0, 2.0, 3.0 })
        list->push(number(v), 0);

    s_calls.clear();
    EXPECT_EQ(method(101, 11, function, { object(receiver), object(list) }), ScriptAtom::boolean(true));
    EXPECT_EQ(method(101, 11, function, { object(receiver), number(7) }), ScriptAtom::boolean(true));
    EXPECT_EQ(method(101, 10, function, { ScriptAtom::undefined(), string("a"), number(9) }),
        ScriptAtom::boolean(true));
    EXPECT_EQ(method(101, 10, function, { number(1) }), ScriptAtom::boolean(true));
    ASSERT_EQ(s_calls.size(), 4u);
    EXPECT_EQ(s_calls[0].self, object(receiver));
    ASSERT_EQ(s_calls[0].arguments.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(numberOf(s_calls[0].arguments[i]), i + 1);
    EXPECT_TRUE(s_calls[1].arguments.empty());
    // Without a this-object the call runs on the global object; a
    // primitive one runs on its wrapper.
    EXPECT_EQ(s_calls[2].self, object(global()));
    ASSERT_TRUE(s_calls[3].self.isObject());
    EXPECT_EQ(s_calls[3].self.objectValue()->kind(), kKindNumber);
    ASSERT_EQ(s_calls[2].arguments.size(), 2u);
    EXPECT_EQ(text(s_calls[2].arguments[0]), "a");
    EXPECT_EQ(numberOf(s_calls[2].arguments[1]), 9);
    // Not a function: nothing is called.
    EXPECT_EQ(method(101, 10, object(receiver), {}), ScriptAtom::undefined());
    EXPECT_EQ(s_calls.size(), 4u);
    EXPECT_EQ(stack().depth(), 0u);
}

TEST_F(LegacyNativesTest, BroadcastCallsEachObjectListener)
{
    LegacyScriptObject* broadcaster = newObject();
    LegacyScriptObject* listeners = player()->newArray(3);
    std::vector<LegacyScriptObject*> objects;
    for (int i = 0; i < 2; ++i) {
        LegacyScriptObject* listener = newObject();
        listener->setMemberByName("onX", object(nativeFunction(&recorder)), 0);
        objects.push_back(listener);
    }
    listeners->push(object(objects[0]), 0);
    listeners->push(number(4), 0);
    listeners->push(object(objects[1]), 0);
    broadcaster->setMemberByName("_listeners", object(listeners), 0);

    s_calls.clear();
    EXPECT_EQ(method(101, 12, object(broadcaster), { string("onX"), number(1), number(2) }),
        ScriptAtom::boolean(true));
    ASSERT_EQ(s_calls.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s_calls[i].self, object(objects[i]));
        ASSERT_EQ(s_calls[i].arguments.size(), 2u);
        EXPECT_EQ(numberOf(s_calls[i].arguments[0]), 1);
        EXPECT_EQ(numberOf(s_calls[i].arguments[1]), 2);
    }
    EXPECT_EQ(stack().depth(), 0u);
    // No object listener: the result stays undefined.
    LegacyScriptObject* quiet = player()->newArray(1);
    quiet->push(number(4), 0);
    broadcaster->setMemberByName("_listeners", object(quiet), 0);
    EXPECT_EQ(method(101, 12, object(broadcaster), { string("onX") }), ScriptAtom::undefined());
}

TEST_F(LegacyNativesTest, NumberAndBooleanObjects)
{
    const ScriptAtom numberClass = globalMember("Number");
    const ScriptAtom n = call(numberClass, { number(12.7) }, {}, true);
    ASSERT_TRUE(n.isObject());
    EXPECT_EQ(n.objectValue()->kind(), kKindNumber);
    const struct {
        ScriptAtom radix;
        const char* text;
    } radixes[] = { { number(16), "c" }, { number(10), "12.7" }, { number(1), "12.7" }, { number(36.9), "c" },
        { number(2), "1100" }, { ScriptAtom::undefined(), "12.7" } };
    for (const auto& r : radixes) {
        std::vector<ScriptAtom> arguments;
        if (!r.radix.isUndefined())
            arguments.push_back(r.radix);
        EXPECT_EQ(text(method(106, 1, n, arguments)), r.text);
    }
    EXPECT_EQ(numberOf(method(106, 0, n, {})), 12.7);
    EXPECT_EQ(numberOf(call(numberClass, {})), 0);
    EXPECT_EQ(numberOf(call(numberClass, { string("3") })), 3);
    // A Number whose kind was changed is no Number any more.
    n.objectValue()->setKind(kKindPlainObject);
    EXPECT_EQ(method(106, 0, n, {}), ScriptAtom::undefined());

    const ScriptAtom booleanClass = globalMember("Boolean");
    EXPECT_EQ(call(booleanClass, {}), ScriptAtom::undefined());
    EXPECT_EQ(call(booleanClass, { number(2) }), ScriptAtom::boolean(true));
    const ScriptAtom b = call(booleanClass, { number(1) }, {}, true);
    ASSERT_TRUE(b.isObject());
    EXPECT_EQ(b.objectValue()->kind(), kKindBoolean);
    EXPECT_EQ(method(107, 0, b, {}), ScriptAtom::boolean(true));
    EXPECT_EQ(text(method(107, 1, b, {})), "true");
    const ScriptAtom f = call(booleanClass, {}, {}, true);
    EXPECT_EQ(text(method(107, 1, f, {})), "false");
    EXPECT_EQ(method(107, 1, n, {}), ScriptAtom::undefined());
}

} // namespace
