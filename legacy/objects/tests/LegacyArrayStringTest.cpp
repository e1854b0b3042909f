// legacy/objects/tests/LegacyArrayStringTest.cpp: the legacy Array and
// String classes, the global functions, Math, the conversions and the
// native installer, called through their rows of the dispatcher table as
// legacy code would reach them.
#include "legacy/objects/tests/LegacyFixture.h"

#include "legacy/objects/NativeDispatcherTable.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class LegacyArrayStringTest : public LegacyFixture {
protected:
    // A method of a class called on self with arguments; the result.
    ScriptAtom call(uint32_t classNumber, uint32_t id, ScriptAtom self, std::vector<ScriptAtom> arguments,
        bool construct = false, ScriptThread* clip = nullptr)
    {
        LegacyNativeCall record;
        record.player = player();
        record.clip = clip;
        record.argumentCount = int32_t(arguments.size());
        record.arguments = arguments.data();
        record.thisValue = self;
        record.methodId = id;
        record.constructor = construct ? 1 : 0;
        LegacyNativeDispatcher dispatcher = findNativeDispatcher(classNumber);
        EXPECT_NE(dispatcher, nullptr);
        dispatcher(record);
        return record.result;
    }
    ScriptAtom array(std::vector<ScriptAtom> elements) { return call(252, 0, {}, std::move(elements)); }
    ScriptAtom numbers(std::vector<double> values)
    {
        std::vector<ScriptAtom> elements;
        for (double v : values)
            elements.push_back(number(v));
        return array(elements);
    }
    // The elements' texts joined with "|", a missing one as "-".
    std::string elements(ScriptAtom value)
    {
        EXPECT_TRUE(value.isObject());
        LegacyScriptObject* object = value.objectValue();
        std::string out;
        for (int32_t i = 0; i < object->getLength(); ++i) {
            LegacyMemberRecord* record = object->findMember(player()->indexName(i));
            out += (i ? "|" : "") + (record ? text(ScriptAtom(record->value).resolved()) : std::string("-"));
        }
        return out;
    }
    double numberOf(ScriptAtom value) { return player()->valueToNumber(value, false); }
    ScriptAtom undefined() { return ScriptAtom::undefined(); }
};

TEST_F(LegacyArrayStringTest, ArraysAreMadeSlicedSplicedAndJoined)
{
    const ScriptAtom three = array({ number(3) });
    EXPECT_EQ(three.objectValue()->kind(), kKindArray);
    EXPECT_EQ(three.objectValue()->getLength(), 3);
    EXPECT_EQ(elements(three), "-|-|-");
    EXPECT_EQ(elements(array({ string("3") })), "3");
    EXPECT_EQ(array({}).objectValue()->getLength(), 0);
    // A constructor acts only on an unbound plain object.
    LegacyScriptObject* plain = newObject();
    call(252, 0, ScriptAtom::object(plain), { number(1), number(2) }, true);
    EXPECT_EQ(elements(ScriptAtom::object(plain)), "1|2");
    EXPECT_EQ(call(252, 0, array({}), { number(1) }, true), undefined());

    const ScriptAtom five = numbers({ 1, 2, 3, 4, 5 });
    const struct {
        std::vector<ScriptAtom> arguments;
        const char* slice;
    } slices[] = { { { number(-2) }, "4|5" }, { { number(3), number(1) }, "" }, { {}, "1|2|3|4|5" },
        { { number(1), number(-1) }, "2|3|4" }, { { undefined(), number(2) }, "1|2" } };
    for (const auto& s : slices)
        EXPECT_EQ(elements(call(252, 6, five, s.arguments)), s.slice);

    EXPECT_EQ(text(call(252, 7, five, { undefined() })), "1undefined2undefined3undefined4undefined5");
    EXPECT_EQ(text(call(252, 7, five, {})), "1,2,3,4,5");
    EXPECT_EQ(text(call(252, 9, five, { string("-") })), "1,2,3,4,5");

    EXPECT_EQ(elements(call(252, 8, five, { number(1) })), "2|3|4|5");
    EXPECT_EQ(elements(five), "1");
    const ScriptAtom letters = array({ string("a"), string("b"), string("c") });
    EXPECT_EQ(elements(call(252, 8, letters, { number(-2), number(1), string("x"), string("y") })), "b");
    EXPECT_EQ(elements(letters), "a|x|y|c");
    // An undefined start or count, or a negative count, changes nothing.
    for (const std::vector<ScriptAtom>& bad : { std::vector<ScriptAtom> {},
             std::vector<ScriptAtom> { undefined() }, std::vector<ScriptAtom> { number(0), undefined() },
             std::vector<ScriptAtom> { number(0), number(-1) } })
        EXPECT_EQ(call(252, 8, letters, bad), undefined());
    EXPECT_EQ(elements(letters), "a|x|y|c");

    EXPECT_EQ(numberOf(call(252, 1, letters, { string("d") })), 5);
    EXPECT_EQ(text(call(252, 2, letters, {})), "d");
    EXPECT_EQ(text(call(252, 4, letters, {})), "a");
    EXPECT_EQ(numberOf(call(252, 5, letters, { string("q") })), 4);
    EXPECT_EQ(elements(call(252, 11, letters, {})), "c|y|x|q");
    EXPECT_EQ(elements(call(252, 3, letters, { array({ string("1") }), number(2) })), "c|y|x|q|1|2");
    // Methods other than the constructor need an object.
    EXPECT_EQ(call(252, 1, number(1), { number(2) }), undefined());
}

TEST_F(LegacyArrayStringTest, SortOrdersByItsFlags)
{
    const ScriptAtom values = array({ string("b"), string("B"), string("a"), number(10), number(9) });
    const struct {
        double flags;
        const char* sorted;
    } cases[] = {
        { 0, "10|9|B|a|b" }, // by the texts' code units
        { 16, "9|10|B|a|b" }, // number pairs numerically, the rest as text
        { 1 | 16, "9|10|a|b|B" }, // case-insensitive: equal upper-case forms keep the sort's order
        { 2 | 16, "b|a|B|10|9" },
    };
    for (const auto& c : cases) {
        const ScriptAtom copy = call(252, 6, values, {});
        EXPECT_EQ(elements(call(252, 10, copy, { number(c.flags) })), c.sorted) << c.flags;
    }
    // Descending reverses the ascending permutation, equal elements too.
    const ScriptAtom a = string("x");
    const ScriptAtom b = string("x");
    const ScriptAtom equals = array({ a, b, string("w") });
    call(252, 10, equals, { number(2) });
    EXPECT_EQ(equals.objectValue()->findMember(player()->indexName(0))->value.resolved(), b);
    EXPECT_EQ(equals.objectValue()->findMember(player()->indexName(1))->value.resolved(), a);
    // Unique with two equal elements: 0, the array as it was.
    const ScriptAtom twins = array({ string("z"), string("y"), string("z") });
    EXPECT_EQ(call(252, 10, twins, { number(4) }), ScriptAtom::integer(0));
    EXPECT_EQ(elements(twins), "z|y|z");
    // Indexes leave the array alone.
    EXPECT_EQ(elements(call(252, 10, twins, { number(8) })), "1|0|2");
    EXPECT_EQ(elements(twins), "z|y|z");
    // A first argument neither object nor number ends the call.
    EXPECT_EQ(call(252, 10, twins, { string("1") }), undefined());
    // A missing element moved by the sort is written back as undefined.
    const ScriptAtom holes = call(252, 0, {}, { number(2) });
    holes.objectValue()->setElementAt(1, string("a"));
    call(252, 10, holes, {});
    EXPECT_EQ(text(holes.objectValue()->findMember(player()->indexName(0))->value), "a");
    ASSERT_NE(holes.objectValue()->findMember(player()->indexName(1)), nullptr);
    EXPECT_TRUE(holes.objectValue()->findMember(player()->indexName(1))->value.isUndefined());
}

TEST_F(LegacyArrayStringTest, SortOnComparesFieldsInOrder)
{
    auto record = [&](const char* n, double v) {
        LegacyScriptObject* o = newObject();
        o->setMemberByName("n", string(n), 0);
        o->setNumberByName("v", v);
        return ScriptAtom::object(o);
    };
    const ScriptAtom rows = array({ record("b", 2), record("a", 2), record("c", 1) });
    auto names = [&](ScriptAtom sorted) {
        std::string out;
        for (int32_t i = 0; i < sorted.objectValue()->getLength(); ++i) {
            ScriptAtom row;
            sorted.objectValue()->getElementAt(i, &row);
            out += text(get(row.objectValue(), "n"));
        }
        return out;
    };
    EXPECT_EQ(names(call(252, 12, rows, { string("n") })), "abc");
    EXPECT_EQ(names(call(252, 12, rows, { array({ string("v"), string("n") }) })), "cab");
    EXPECT_EQ(
        names(call(252, 12, rows, { array({ string("v"), string("n") }), array({ number(2), number(0) }) })),
        "abc");
    // Flags whose count differs from the fields' give every field 0.
    EXPECT_EQ(
        names(call(252, 12, rows, { array({ string("v"), string("n") }), array({ number(2) }) })), "cab");
    EXPECT_EQ(call(252, 12, rows, {}), undefined());
}

// A sort's snapshot past 2^29 entries is the too-large abort, taken before
// anything is allocated for it.
TEST(LegacyArraySizeTest, ASortPast2To29EntriesEndsInTheTooLargeAbort)
{
    VHgc::GCHeapSettings settings;
    settings.hardLimit = ~size_t(0);
    settings.softLimit = 0;
    VHgc::GCHeap* heap = VHgc::GCHeap::create(settings);
    heap->addClient(); // the player goes after the abort
    testing::internal::CaptureStdout();
    bool completed = true;
    {
        VHgc::EnterFrame frame;
        VHgc::GCInitialSettings gcSettings;
        gcSettings.mode = VHgc::GCMode::NonIncremental;
        auto gc = std::make_unique<VHgc::GC>(heap, gcSettings);
        auto enter = std::make_unique<VHgc::GCEnterScope>(gc.get());
        auto player = std::make_unique<TestPlayer>(gc.get());
        completed = frame.run([&] {
            LegacyScriptObject* big = player->newArray(0);
            big->setLength((1 << 29) + 1, true);
            LegacyNativeCall record;
            record.player = player.get();
            record.thisValue = ScriptAtom::object(big);
            record.methodId = 10;
            arrayNative(record);
        });
        player.reset();
        enter.reset();
        gc.reset();
    }
    EXPECT_FALSE(completed);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("too-large object"), std::string::npos);
    heap->removeClient();
    VHgc::GCHeap::destroy();
}

TEST_F(LegacyArrayStringTest, AChangedSaveArrayIsRecorded)
{
    const ScriptAtom saved = array({ number(1) });
    saved.objectValue()->setKind(kKindSharedObjectData);
    player()->changes.clear();
    call(252, 1, saved, { number(2) });
    ASSERT_GE(player()->changes.size(), 2u);
    EXPECT_EQ(player()->changes[0].name, name("length")); // before the push
    EXPECT_EQ(player()->changes.back().name, name("1"));
    EXPECT_TRUE(player()->changes.back().memberExisted);
    player()->changes.clear();
    call(252, 6, saved, {});
    EXPECT_TRUE(player()->changes.empty()) << "slice changes nothing";
}

TEST_F(LegacyArrayStringTest, StringMethodsFollowTheContentsVersion)
{
    const ScriptAtom empty = string("");
    player()->setRootMovieVersion(6);
    EXPECT_TRUE(std::isnan(numberOf(call(251, 6, empty, { number(0) }))));
    player()->setRootMovieVersion(5);
    EXPECT_EQ(numberOf(call(251, 6, empty, { number(0) })), 0);
    EXPECT_TRUE(std::isnan(numberOf(call(251, 6, empty, { number(-1) }))));
    player()->setRootMovieVersion(10);

    const ScriptAtom abc = string("abc");
    const struct {
        uint32_t id;
        std::vector<ScriptAtom> arguments;
        const char* result;
    } cases[] = {
        { 11, { number(2), number(0) }, "ab" },
        { 11, { number(5), number(1) }, "" },
        { 10, { number(-2) }, "bc" },
        { 13, { number(-2), number(1) }, "b" },
        { 13, { number(1), number(-1) }, "" },
        { 5, { number(1) }, "b" },
        { 5, { number(3) }, "" },
        { 3, {}, "ABC" },
        { 7, { number(1), string("d") }, "abc1d" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(call(251, c.id, abc, c.arguments)), c.result) << c.id;
    EXPECT_EQ(numberOf(call(251, 8, string("abcabc"), { string("c"), number(3) })), 5);
    EXPECT_EQ(numberOf(call(251, 9, string("abcabc"), { string("c"), number(4) })), 2);
    EXPECT_EQ(numberOf(call(251, 8, abc, { string("") })), 0);
    EXPECT_EQ(numberOf(call(251, 8, abc, { string("z") })), -1);
    // The methods that need an argument answer nothing without one.
    for (uint32_t id : { 8u, 9u, 10u, 11u, 13u })
        EXPECT_EQ(call(251, id, abc, {}), undefined()) << id;
    // valueOf answers for String objects only.
    EXPECT_EQ(call(251, 2, abc, {}), undefined());
}

TEST_F(LegacyArrayStringTest, SplitPiecesAndLimits)
{
    TestClip clip;
    const struct {
        int version;
        const char* text;
        std::vector<ScriptAtom> arguments;
        const char* pieces;
        int32_t count;
    } cases[] = {
        { 10, "a,b,,c", { string(",") }, "a|b||c", 4 },
        { 10, "abc", { string("") }, "a|b|c", 3 },
        { 10, "", { string(",") }, "", 1 },
        { 10, "", { string("") }, "", 0 },
        { 10, "a,b", {}, "a,b", 1 },
        { 10, "a::b", { string("::") }, "a|b", 2 },
        { 5, "a::b", { string("::") }, "a::b", 1 },
        { 5, "a,b", { undefined() }, "a|b", 2 },
        { 10, "a,b,c", { string(","), number(2) }, "a|b", 2 },
        { 10, "a,b,c", { string(","), number(0) }, "", 0 },
        { 10, "a,b,c", { string(","), number(-1) }, "", 0 },
    };
    for (const auto& c : cases) {
        player()->setRootMovieVersion(c.version);
        const ScriptAtom result = call(251, 12, string(c.text), c.arguments, false, &clip);
        ASSERT_TRUE(result.isObject()) << c.text;
        EXPECT_EQ(result.objectValue()->getLength(), c.count) << c.text;
        EXPECT_EQ(elements(result), c.pieces) << c.text;
    }
    player()->setRootMovieVersion(10);
}

TEST_F(LegacyArrayStringTest, FromCharCodeAndTheConstructor)
{
    player()->setRootMovieVersion(5);
    const ScriptAtom old = call(251, 14, {}, { number(0x41), number(0x3042) });
    StringRep16* bytes = old.stringValue();
    ASSERT_TRUE(bytes->isCodePage());
    ASSERT_EQ(bytes->length(), 3);
    EXPECT_EQ(bytes->getChars()[0], 0x41);
    EXPECT_EQ(bytes->getChars()[1], 0x30);
    EXPECT_EQ(bytes->getChars()[2], 0x42);
    player()->setRootMovieVersion(10);
    const ScriptAtom units = call(251, 14, {}, { number(0x41), number(0x13042) });
    ASSERT_EQ(units.stringValue()->length(), 2);
    EXPECT_EQ(units.stringValue()->getChars()[1], 0x3042);

    LegacyScriptObject* wrapper = newObject();
    call(251, 0, ScriptAtom::object(wrapper), { string("hey") }, true);
    EXPECT_EQ(wrapper->kind(), kKindString);
    EXPECT_EQ(numberOf(get(wrapper, "length")), 3);
    EXPECT_EQ(text(call(251, 2, ScriptAtom::object(wrapper), {})), "hey");
    EXPECT_EQ(text(ScriptAtom::object(wrapper)), "hey") << "the player's conversion reads the same text";
    // An Array is no String and stays as it is.
    const ScriptAtom list = array({ number(1) });
    call(251, 0, list, { string("x") }, true);
    EXPECT_EQ(list.objectValue()->kind(), kKindArray);
    EXPECT_EQ(list.objectValue()->getLength(), 1);
    EXPECT_EQ(text(call(251, 0, {}, { number(7) })), "7");
}

TEST_F(LegacyArrayStringTest, EscapingAndParsing)
{
    player()->setRootMovieVersion(6);
    EXPECT_EQ(text(call(100, 0, {}, { string("a b") })), "a%20b");
    EXPECT_EQ(text(call(100, 0, {}, { string("\xC3\xA9") })), "%C3%A9");
    EXPECT_EQ(text(call(100, 1, {}, { string("a%20b") })), "a b");
    const struct {
        const char* text;
        std::vector<double> radix;
        double value;
    } ints[] = { { "0x1F", {}, 31 }, { "-0x1F", {}, NAN }, { "017", {}, 15 }, { "019", {}, 19 },
        { "12xy", {}, 12 }, { "xy", {}, NAN }, { "102", { 2 }, 2 }, { "0x1F", { 16 }, 31 },
        { "7", { 37 }, NAN }, { "  -12", {}, -12 } };
    for (const auto& c : ints) {
        std::vector<ScriptAtom> arguments { string(c.text) };
        for (double r : c.radix)
            arguments.push_back(number(r));
        const double value = numberOf(call(100, 2, {}, arguments));
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value)) << c.text;
        else
            EXPECT_EQ(value, c.value) << c.text;
    }
    EXPECT_EQ(numberOf(call(100, 3, {}, { string(" -1.5e2x") })), -150);
    EXPECT_TRUE(std::isnan(numberOf(call(100, 3, {}, { string("e5") }))));
    EXPECT_EQ(text(call(100, 5, {}, { string("<a&b>") })), "&lt;a&amp;b&gt;");
    EXPECT_EQ(call(100, 0, {}, {}), undefined());
}

TEST_F(LegacyArrayStringTest, MathAndRadixText)
{
    const double inf = INFINITY;
    const struct {
        uint32_t id;
        std::vector<double> arguments;
        double value;
    } cases[] = { { 1, { 3 }, NAN }, { 1, {}, inf }, { 2, {}, -inf }, { 1, { 3, 2 }, 2 },
        { 2, { 3, NAN }, NAN }, { 10, { -2.5 }, -2 }, { 10, { 2.5 }, 3 }, { 0, { -4 }, 4 },
        { 17, { 2, 10 }, 1024 }, { 5, { 1, 1 }, M_PI / 4 }, { 99, { 1 }, NAN } };
    for (const auto& c : cases) {
        std::vector<ScriptAtom> arguments;
        for (double a : c.arguments)
            arguments.push_back(number(a));
        const double value = numberOf(call(200, c.id, {}, arguments));
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value)) << c.id;
        else
            EXPECT_DOUBLE_EQ(value, c.value) << c.id;
    }
    EXPECT_EQ(call(200, 19, {}, { number(inf) }), ScriptAtom::boolean(false));
    EXPECT_EQ(call(200, 18, {}, {}), ScriptAtom::boolean(true));
    const double r = numberOf(call(200, 11, {}, {}));
    EXPECT_TRUE(r >= 0 && r < 1);

    EXPECT_EQ(text(call(3, 4, number(255), { number(16) })), "ff");
    EXPECT_EQ(text(call(3, 4, number(255.9), { number(16) })), "ff");
    EXPECT_EQ(text(call(3, 4, number(-255), { number(2) })), "-11111111");
    EXPECT_EQ(text(call(3, 4, number(255.5), { number(10) })), "255.5");
    EXPECT_EQ(text(call(3, 4, number(inf), {})), "Infinity");
    EXPECT_EQ(text(call(3, 0, {}, { number(1.5) })), "1.5");
    EXPECT_EQ(call(3, 0, {}, { number(1), number(2) }), undefined());
    EXPECT_EQ(call(3, 2, {}, { number(2) }), ScriptAtom::boolean(true));
    EXPECT_EQ(text(call(102, 0, string("ab\xC3\xA9z"), {})), "AB\xC3\xA9Z");
    EXPECT_EQ(text(call(102, 1, string("AbC"), {})), "abc");
}

TEST_F(LegacyArrayStringTest, TheInstallerAndTheAttributeSetter)
{
    LegacyScriptObject* target = newObject();
    call(4, 0, {}, { ScriptAtom::object(target), number(251), string("6foo,bar,10baz,1x"), number(3) });
    const struct {
        const char* name;
        uintptr_t method;
        uint32_t bits;
    } bound[] = { { "foo", 3, 0x80 }, { "bar", 4, 0 }, { "baz", 5, 0x4000 }, { "x", 6, 0 } };
    for (const auto& b : bound) {
        LegacyMemberRecord* record = target->findMemberByName(b.name);
        ASSERT_NE(record, nullptr) << b.name;
        EXPECT_EQ(record->getAttributes() & kMemberVersionBits, b.bits) << b.name;
        ASSERT_TRUE(record->value.isObject());
        EXPECT_EQ(uintptr_t(record->value.objectValue()->nativeData()), b.method) << b.name;
    }
    // Accessors: a getter (id) and a setter (id + 1) per name.
    call(4, 1, {}, { ScriptAtom::object(target), number(251), string("size"), number(1) });
    ASSERT_NE(target->findMemberByName("size"), nullptr);
    EXPECT_NE(target->findMemberByName("size")->getAttributes() & kMemberHooked, 0u);

    // Both masks 0: a hidden "length" of 0.
    LegacyScriptObject* plain = newObject();
    call(1, 0, {}, { ScriptAtom::object(plain), ScriptAtom::null(), number(0), number(0) });
    ASSERT_NE(plain->findMemberByName("length"), nullptr);
    EXPECT_EQ(plain->findMemberByName("length")->getAttributes() & 3, 3u);
    plain->setNumberByName("a", 1);
    plain->setNumberByName("b", 2);
    call(1, 0, {}, { ScriptAtom::object(plain), string("a"), number(1), number(0) });
    EXPECT_EQ(plain->findMemberByName("a")->getAttributes() & 1, 1u);
    EXPECT_EQ(plain->findMemberByName("b")->getAttributes() & 1, 0u);
    call(1, 0, {}, { ScriptAtom::object(plain), ScriptAtom::null(), number(4), number(1) });
    EXPECT_EQ(plain->findMemberByName("a")->getAttributes() & 5, 4u);
    EXPECT_EQ(plain->findMemberByName("b")->getAttributes() & 4, 4u);
}

} // namespace
