// player/sharedobjects/tests/Zmf0WriterTest.cpp
//
// The legacy encoding-0 codec: the bytes of each kind, strict and named
// arrays, members along the prototype chain, typed objects through the
// player's class registry, shared-object bodies, the refusals of what the
// u16 fields cannot hold, and broken input.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/tests/LegacyFixture.h"
#include "player/sharedobjects/Zmf0Writer.h"

namespace {

using tvmplus::Zmf0Writer;
using Bytes = std::vector<uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
const Bytes kOne { 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0 };
const Bytes kTwo { 0x00, 0x40, 0x00, 0, 0, 0, 0, 0, 0 };
const Bytes kEnd { 0, 0, 9 };

// Counts the calls of a native class function and the receiver of the last.
int gCalls = 0;
ScriptAtom gLastThis;
void countCalls(LegacyNativeCall& call)
{
    ++gCalls;
    gLastThis = call.thisValue;
}

// A legacy Date: the constructor keeps its argument as the member "time".
void makeDate(LegacyNativeCall& call)
{
    if (call.thisValue.isObject() && call.argumentCount == 1)
        call.thisValue.objectValue()->setMember(call.player->internString("time"), call.arguments[0], 0);
}

class Zmf0WriterTest : public LegacyFixture {
protected:
    Bytes write(ScriptAtom value, bool strict = false)
    {
        Zmf0Writer writer(player(), strict);
        EXPECT_TRUE(writer.writeValue(value, true));
        const auto& out = writer.buffer();
        return Bytes(out.data(), out.data() + out.size());
    }
    // Reads one value; ok receives whether the bytes held it whole.
    ScriptAtom read(const Bytes& bytes, bool* ok = nullptr)
    {
        Zmf0Writer reader(bytes.data(), int32_t(bytes.size()), player(), false);
        ScriptAtom value;
        const bool whole = reader.readValue(value, true);
        if (ok)
            *ok = whole;
        return value;
    }
    LegacyScriptObject* array(std::initializer_list<int> elements)
    {
        LegacyScriptObject* made = player()->newArray(0);
        int i = 0;
        for (int e : elements)
            made->setMember(player()->indexName(i++), number(e), 0);
        return made;
    }
    // A class function registered under alias, with a prototype.
    LegacyScriptObject* registerClass(const char* alias)
    {
        LegacyScriptObject* function = nativeFunction(countCalls);
        function->setRegisteredName(alias);
        function->setMember(player()->names().prototype, ScriptAtom::object(newObject()), kMemberDontEnum);
        player()->registeredClasses[alias] = function;
        return function;
    }
};

TEST_F(Zmf0WriterTest, ScalarsAndStrings)
{
    const std::string longest(65535, 'a');
    const std::string tooLong(65536, 'a');
    LegacyScriptObject* clip = newObject();
    const struct {
        const char* name;
        ScriptAtom value;
        Bytes prefix;
    } kCases[] = {
        { "undefined", ScriptAtom::undefined(), { 6 } },
        { "null", ScriptAtom::null(), { 5 } },
        { "true", ScriptAtom::boolean(true), { 1, 1 } },
        { "false", ScriptAtom::boolean(false), { 1, 0 } },
        { "integer", number(1), kOne },
        { "double", number(0.5), { 0, 0x3F, 0xE0, 0, 0, 0, 0, 0, 0 } },
        { "string", string("hi"), { 2, 0, 2, 'h', 'i' } },
        { "name", name("hi"), { 2, 0, 2, 'h', 'i' } },
        { "65,535 bytes", string(longest.c_str()), { 2, 0xFF, 0xFF, 'a' } },
        { "65,536 bytes", string(tooLong.c_str()), { 12, 0, 1, 0, 0, 'a' } },
        { "function", ScriptAtom::object(nativeFunction(countCalls)), { 13 } },
        { "object of another kind",
            [&] {
                clip->setKind(kKindNumber);
                return ScriptAtom::object(clip);
            }(),
            { 13 } },
    };
    for (const auto& c : kCases) {
        const Bytes bytes = write(c.value);
        ASSERT_GE(bytes.size(), c.prefix.size()) << c.name;
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + long(c.prefix.size())), c.prefix) << c.name;
    }
    EXPECT_EQ(text(read(write(string(tooLong.c_str())))), tooLong);
    EXPECT_EQ(read(write(number(-2.5))).numberValue(), -2.5);
    EXPECT_EQ(read(write(ScriptAtom::boolean(true))), ScriptAtom::boolean(true));
    EXPECT_EQ(text(read({ 4, 0, 2, 'm', 'c' })), "mc") << "a clip path reads as a string";
}

TEST_F(Zmf0WriterTest, ArraysStrictOrNamed)
{
    LegacyScriptObject* pair = array({ 1, 2 });
    const ScriptAtom value = ScriptAtom::object(pair);
    EXPECT_EQ(write(value, true), cat({ { 0x0A, 0, 0, 0, 2 }, kOne, kTwo }));
    EXPECT_EQ(write(value, false), cat({ { 0x08, 0, 0, 0, 2, 0, 1, '0' }, kOne, { 0, 1, '1' }, kTwo, kEnd }));
    for (bool strict : { false, true }) {
        const ScriptAtom back = read(write(value, strict));
        ASSERT_TRUE(back.isObject());
        EXPECT_EQ(back.objectValue()->kind(), kKindArray);
        EXPECT_EQ(back.objectValue()->getLength(), 2);
        EXPECT_EQ(get(back.objectValue(), "1"), ScriptAtom::integer(2)) << strict;
    }
    // A function element is written as undefined in a strict array.
    pair->setMember(player()->indexName(2), ScriptAtom::object(nativeFunction(countCalls)), 0);
    EXPECT_EQ(write(value, true), cat({ { 0x0A, 0, 0, 0, 3 }, kOne, kTwo, { 6 } }));
    // A strict writer writes each hole as undefined; only holes beyond the
    // bound keep the named form, which stores them in a few bytes.
    LegacyScriptObject* holes = array({ 1 });
    holes->setMember(player()->indexName(2), number(2), 0);
    EXPECT_EQ(write(ScriptAtom::object(holes), true), cat({ { 0x0A, 0, 0, 0, 3 }, kOne, { 6 }, kTwo }));
    holes->setLength(5, true);
    EXPECT_EQ(
        write(ScriptAtom::object(holes), true), cat({ { 0x0A, 0, 0, 0, 5 }, kOne, { 6 }, kTwo, { 6, 6 } }));
    LegacyScriptObject* sparse = array({ 1 });
    sparse->setLength(0x7FFFFFFF, true);
    EXPECT_EQ(write(ScriptAtom::object(sparse), true),
        cat({ { 0x08, 0x7F, 0xFF, 0xFF, 0xFF, 0, 1, '0' }, kOne, kEnd }));
    // The bound: 4,096 holes are still written one by one, one more is not.
    sparse->setLength(4097, true);
    EXPECT_EQ(write(ScriptAtom::object(sparse), true).size(), 5 + kOne.size() + 4096);
    sparse->setLength(4098, true);
    EXPECT_EQ(write(ScriptAtom::object(sparse), true)[0], 0x08);
    // A declared length over no member, read and written back strict, stays
    // a few bytes: the holes are never made one by one.
    const Bytes declared = cat({ { 0x08, 0x00, 0x08, 0x8D, 0x00 }, kEnd });
    const ScriptAtom empty = read(declared);
    ASSERT_TRUE(empty.isObject());
    EXPECT_EQ(empty.objectValue()->getLength(), 560384);
    EXPECT_EQ(write(empty, true), declared);
    // A digit name that is no index ("01") is no element of the strict form.
    LegacyScriptObject* padded = array({ 1 });
    padded->setMember(name("01"), number(2), 0);
    EXPECT_EQ(write(ScriptAtom::object(padded), true), cat({ { 0x0A, 0, 0, 0, 1 }, kOne }));
    // A name that is no index makes a strict writer use marker 8.
    pair->setMember(name("x"), number(1), 0);
    EXPECT_EQ(write(value, true)[0], 0x08);
}

TEST_F(Zmf0WriterTest, ObjectsReferToThemselvesAndTakeInheritedMembersOnce)
{
    LegacyScriptObject* self = newObject();
    self->setMember(name("self"), ScriptAtom::object(self), 0);
    EXPECT_EQ(write(ScriptAtom::object(self)), (Bytes { 3, 0, 4, 's', 'e', 'l', 'f', 7, 0, 0, 0, 0, 9 }));
    const ScriptAtom back = read(write(ScriptAtom::object(self)));
    ASSERT_TRUE(back.isObject());
    EXPECT_EQ(get(back.objectValue(), "self"), back) << "the cycle comes back";

    // Own members first, then the prototype's not yet written; hidden
    // members, functions and clip references never.
    LegacyScriptObject* proto = newObject();
    proto->setMember(name("A"), number(2), 0);
    proto->setMember(name("b"), number(2), 0);
    proto->setMember(name("method"), ScriptAtom::object(nativeFunction(countCalls)), 0);
    LegacyScriptObject* object = newObject();
    object->setProto(ScriptAtom::object(proto), 0);
    object->setMember(name("a"), number(1), 0);
    object->setMember(name("hidden"), number(1), kMemberDontEnum);
    EXPECT_EQ(write(ScriptAtom::object(object)),
        cat({ { 3, 0, 1, 'a' }, kOne, { 0, 1, 'A' }, kTwo, { 0, 1, 'b' }, kTwo, kEnd }));
    // Content that ignores case takes "A" for the "a" already written.
    player()->setRootMovieVersion(6);
    EXPECT_EQ(write(ScriptAtom::object(object)), cat({ { 3, 0, 1, 'a' }, kOne, { 0, 1, 'b' }, kTwo, kEnd }));
}

TEST_F(Zmf0WriterTest, TypedObjectsGoThroughTheClassRegistry)
{
    LegacyScriptObject* point = registerClass("Point");
    LegacyScriptObject* instance = newObject();
    instance->setMember(player()->names().constructorInternal, ScriptAtom::object(point), kMemberDontEnum);
    instance->setMember(name("x"), number(1), 0);
    const Bytes bytes = write(ScriptAtom::object(instance));
    EXPECT_EQ(bytes, cat({ { 16, 0, 5, 'P', 'o', 'i', 'n', 't', 0, 1, 'x' }, kOne, kEnd }));

    gCalls = 0;
    const ScriptAtom back = read(bytes);
    ASSERT_TRUE(back.isObject());
    LegacyScriptObject* made = back.objectValue();
    EXPECT_EQ(get(made, "constructor"), ScriptAtom::object(point));
    EXPECT_EQ(made->getProtoObject(), get(point, "prototype").objectValue());
    EXPECT_EQ(get(made, "x"), ScriptAtom::integer(1));
    EXPECT_EQ(gCalls, 1) << "the constructor runs once, on the complete object";
    EXPECT_EQ(gLastThis, back);

    // Unregistered (on either side): a plain object.
    player()->registeredClasses.clear();
    EXPECT_EQ(write(ScriptAtom::object(instance))[0], 3);
    const ScriptAtom plain = read(bytes);
    ASSERT_TRUE(plain.isObject());
    EXPECT_EQ(get(plain.objectValue(), "x"), ScriptAtom::integer(1));
    EXPECT_EQ(gCalls, 1);
}

TEST_F(Zmf0WriterTest, DatesAndDocumentsAreMadeByTheGlobalClasses)
{
    const Bytes date { 11, 0x40, 0x93, 0x48, 0, 0, 0, 0, 0, 0xFF, 0xC4 }; // 1234 ms, UTC+1
    EXPECT_TRUE(read(date).isUndefined()) << "without a global Date";
    LegacyScriptObject* global = player()->getGlobalObject(true);
    global->setMember(name("Date"), ScriptAtom::object(nativeFunction(makeDate)), 0);
    const ScriptAtom back = read(date);
    ASSERT_TRUE(back.isObject());
    EXPECT_EQ(get(back.objectValue(), "time").numberValue(), 1234);
    // A document's text is read past whether or not a class takes it.
    bool ok = false;
    EXPECT_TRUE(read({ 10, 0, 0, 0, 2, 15, 0, 0, 0, 3, '<', 'a', '>', 6 }, &ok).isObject());
    EXPECT_TRUE(ok);
}

// The player's own Date keeps the time value it is read with, and writes
// it back as marker 11.
TEST_F(Zmf0WriterTest, ADateKeepsItsTimeBothWays)
{
    LegacyScriptObject* global = player()->getGlobalObject(true);
    global->setMember(name("Date"), ScriptAtom::object(nativeFunction(dateNative, kDateConstructor)), 0);
    const Bytes date { 11, 0x40, 0x93, 0x48, 0, 0, 0, 0, 0, 0xFF, 0xC4 }; // 1234 ms
    const ScriptAtom back = read(date);
    ASSERT_TRUE(back.isObject());
    EXPECT_EQ(back.objectValue()->kind(), kKindDate);
    double time = 0;
    ASSERT_TRUE(legacyDateTime(back.objectValue(), time));
    EXPECT_EQ(time, 1234);
    const Bytes written = write(back);
    ASSERT_EQ(written.size(), date.size());
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 9), Bytes(date.begin(), date.begin() + 9));
}

// A document takes its index in the object table even when no class makes
// it, so a later reference finds the object it was written for.
TEST_F(Zmf0WriterTest, ADocumentHoldsItsIndexWithoutAClass)
{
    // [document, {}, reference to index 2]: the array is 0, the document 1.
    const ScriptAtom back = read({ 10, 0, 0, 0, 3, 15, 0, 0, 0, 3, '<', 'a', '>', 3, 0, 0, 9, 7, 0, 2 });
    ASSERT_TRUE(back.isObject());
    const ScriptAtom object = get(back.objectValue(), "1");
    ASSERT_TRUE(object.isObject());
    EXPECT_EQ(get(back.objectValue(), "2"), object);
}

// With the player's global XML class a document is rebuilt from its text
// and written back as its markup, in the long-string form.
TEST_F(Zmf0WriterTest, ADocumentComesBackAsItsMarkup)
{
    ASSERT_NE(player()->getGlobalObject(true), nullptr);
    const std::string text = "<a><b/></a>";
    Bytes stored { 15, 0, 0, 0, uint8_t(text.size()) };
    stored.insert(stored.end(), text.begin(), text.end());
    const ScriptAtom back = read(stored);
    ASSERT_TRUE(back.isObject());
    EXPECT_EQ(back.objectValue()->kind(), kKindXML);
    const std::string markup = "<a><b /></a>";
    Bytes expected { 15, 0, 0, 0, uint8_t(markup.size()) };
    expected.insert(expected.end(), markup.begin(), markup.end());
    EXPECT_EQ(write(back), expected);
    // A second mention is a reference to the first.
    LegacyScriptObject* pair = array({});
    pair->setMember(player()->indexName(0), back, 0);
    pair->setMember(player()->indexName(1), back, 0);
    const Bytes written = write(ScriptAtom::object(pair));
    const Bytes reference { 7, 0, 1 };
    EXPECT_NE(std::search(written.begin(), written.end(), reference.begin(), reference.end()), written.end());
}

TEST_F(Zmf0WriterTest, WhatTheU16FieldsCannotHoldIsRefused)
{
    const std::string longName(65536, 'n');
    LegacyScriptObject* object = newObject();
    object->setMember(name(longName.c_str()), number(1), 0);
    Zmf0Writer writer(player(), false);
    EXPECT_FALSE(writer.writeValue(ScriptAtom::object(object), true));

    // The array and 65,535 elements take indexes 0 to 65,535; one more
    // object cannot be referred to.
    LegacyScriptObject* many = player()->newArray(0);
    for (int i = 0; i < 65535; ++i)
        many->setMember(player()->indexName(i), ScriptAtom::object(newObject()), 0);
    Zmf0Writer fits(player(), true);
    EXPECT_TRUE(fits.writeValue(ScriptAtom::object(many), true));
    many->setMember(player()->indexName(65535), ScriptAtom::object(newObject()), 0);
    Zmf0Writer full(player(), true);
    EXPECT_FALSE(full.writeValue(ScriptAtom::object(many), true));
}

TEST_F(Zmf0WriterTest, SharedObjectBodies)
{
    LegacyScriptObject* data = newObject();
    data->setMember(name("score"), number(1), 0);
    data->setMember(name("me"), ScriptAtom::object(data), 0);
    data->setMember(name("gone"), ScriptAtom::undefined(), kMemberDontEnum);
    data->setMember(name("secret"), number(2), kMemberDontEnum);
    data->setMember(name("f"), ScriptAtom::object(nativeFunction(countCalls)), 0);
    Zmf0Writer writer(player(), false);
    EXPECT_TRUE(writer.writeSharedObjectBody(data, 7));
    const Bytes bytes(writer.buffer().data(), writer.buffer().data() + writer.buffer().size());
    EXPECT_EQ(bytes,
        cat({ { 0, 0, 0, 7, 0, 5, 's', 'c', 'o', 'r', 'e' }, kOne,
            { 0, 0, 2, 'm', 'e', 7, 0, 0, 0, 0, 4, 'g', 'o', 'n', 'e', 6, 0 } }));

    LegacyScriptObject* loaded = newObject();
    Zmf0Writer reader(bytes.data(), int32_t(bytes.size()), player(), false);
    uint32_t version = 0;
    EXPECT_TRUE(reader.readSharedObjectBody(loaded, int64_t(bytes.size()), version));
    EXPECT_EQ(version, 7u);
    EXPECT_EQ(get(loaded, "score"), ScriptAtom::integer(1));
    EXPECT_EQ(get(loaded, "me"), ScriptAtom::object(loaded));
    EXPECT_NE(loaded->findMember(name("gone")), nullptr);

    Zmf0Writer empty(player(), false);
    EXPECT_FALSE(empty.writeSharedObjectBody(newObject(), 0)) << "no member written";
}

TEST_F(Zmf0WriterTest, BrokenInputStopsWithTheFlag)
{
    LegacyScriptObject* object = newObject();
    object->setMember(name("list"), ScriptAtom::object(array({ 1, 2 })), 0);
    object->setMember(name("text"), string("abc"), 0);
    const Bytes whole = write(ScriptAtom::object(object));
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        bool ok = true;
        read(Bytes(whole.begin(), whole.begin() + long(cut)), &ok);
        EXPECT_FALSE(ok) << cut;
    }
    const struct {
        const char* name;
        Bytes bytes;
    } kBroken[] = {
        { "strict count beyond the bytes", { 10, 0x7F, 0xFF, 0xFF, 0xFF, 6 } },
        { "unknown marker", { 18, 0, 0 } },
        { "encoding 3 without its reader", { 17, 6 } },
        { "reference past the table", { 10, 0, 0, 0, 1, 7, 0, 5 } },
    };
    for (const auto& c : kBroken) {
        bool ok = true;
        read(c.bytes, &ok);
        EXPECT_EQ(ok, std::string(c.name) == "reference past the table") << c.name;
    }
    // Nesting deeper than the stack budget ends in the flag, not a crash.
    Bytes deep;
    for (int i = 0; i < 200000; ++i)
        deep.insert(deep.end(), { 3, 0, 1, 'a' });
    bool ok = true;
    read(deep, &ok);
    EXPECT_FALSE(ok);
}

} // namespace
