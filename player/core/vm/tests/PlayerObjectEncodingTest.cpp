// player/core/vm/tests/PlayerObjectEncodingTest.cpp: byte arrays of the
// player's toplevel write and read encoding 0 of script values, and encoding
// 3 with the player's hooks for its classes and for older content; errors
// inside a bridged exchange reach the player's uncaught-error report.
#include <string>
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/ByteArray.h"
#include "legacy/objects/ScriptAtom.h"
#include "net/mediaserver/ScriptBridgedZmf0Reader.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus::player_vm_test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kXMLDocumentClass = 376;
constexpr int32_t kMovieClipClass = 512;

class PlayerObjectEncodingTest : public PlayerCoreFixture {
protected:
    PlayerObjectEncodingTest()
        : toplevel(newToplevel())
    {
    }
    ByteArrayObject* newByteArray(uint32_t encoding)
    {
        Atom none[1] = { kNullObjectAtom };
        auto* made = static_cast<ByteArrayObject*>(
            atomPointer<ScriptObject>(builtinlib::ByteArray_new(toplevel, 0, none)));
        keep(made);
        made->setObjectEncoding(encoding);
        return made;
    }
    ScriptObject* newInstance(uint32_t classIndex)
    {
        Atom none[1] = { kNullObjectAtom };
        return atomPointer<ScriptObject>(toplevel->builtinClass(classIndex)->construct(0, none));
    }
    ScriptObject* newXMLDocument(const char* text)
    {
        Atom argv[2] = { kNullObjectAtom, str(text)->toAtom() };
        return atomPointer<ScriptObject>(toplevel->platformClass(kXMLDocumentClass)->construct(1, argv));
    }
    static Bytes contents(ByteArrayObject* array)
    {
        const uint8_t* bytes = array->store().readableBuffer();
        return Bytes(bytes, bytes + array->getLength());
    }

    PlayerToplevel* toplevel;
};

TEST_F(PlayerObjectEncodingTest, Encoding0WritesAndReadsScriptValues)
{
    ScriptObject* object = newInstance(builtinlib::classes::Object);
    toplevel->setPublicProperty(object->toAtom(), str("a"), intToAtom(1));
    ByteArrayObject* array = newByteArray(0);
    array->writeObject(object->toAtom());
    array->writeObject(intToAtom(2));
    const Bytes one { 0x3F, 0xF0, 0, 0, 0, 0, 0, 0 };
    Bytes expected { 3, 0, 1, 'a', 0 };
    expected.insert(expected.end(), one.begin(), one.end());
    expected.insert(expected.end(), { 0, 0, 9, 0, 0x40, 0, 0, 0, 0, 0, 0, 0 });
    EXPECT_EQ(contents(array), expected);

    array->setPosition(0);
    const Atom back = array->readObject();
    EXPECT_EQ(array->getPosition(), 16u) << "the position moves past the first value only";
    EXPECT_EQ(toplevel->getPublicProperty(back, str("a")), intToAtom(1));
    EXPECT_EQ(array->readObject(), intToAtom(2));
    // A value cut short is EOFError 2030, the position unchanged.
    ByteArrayObject* cut = newByteArray(0);
    cut->store().write(expected.data(), 8);
    cut->setPosition(0);
    try {
        cut->readObject();
        ADD_FAILURE() << "no error";
    } catch (const ScriptException& e) {
        EXPECT_EQ(errorIdOf(e), 2030);
    }
    EXPECT_EQ(cut->getPosition(), 0u);
}

TEST_F(PlayerObjectEncodingTest, Encoding3HooksFollowTheContentVersion)
{
    ScriptObject* dictionary = newInstance(builtinlib::classes::Dictionary);
    for (const auto& [version, marker] : { std::pair { 10, 0x11 }, std::pair { 9, 0x0A } }) {
        core()->player()->setRootMovieVersion(version);
        ByteArrayObject* array = newByteArray(3);
        array->writeObject(dictionary->toAtom());
        ASSERT_FALSE(contents(array).empty());
        EXPECT_EQ(contents(array)[0], marker) << version;
    }
}

// The legacy XML document travels as its text: marker 15 and a long string
// in encoding 0, marker 7 and an inline string in encoding 3; it reads back
// as a new document, and a second mention is a reference to the first.
TEST_F(PlayerObjectEncodingTest, XMLDocumentsTravelAsTheirText)
{
    const std::string text = "<a b=\"1\" />";
    ScriptObject* document = newXMLDocument(text.c_str());
    ASSERT_EQ(textOf(core()->atomToString(document->toAtom())), text);
    Bytes zmf0 { 0x08, 0, 0, 0, 2, 0, 1, '0', 0x0F, 0, 0, 0, uint8_t(text.size()) };
    zmf0.insert(zmf0.end(), text.begin(), text.end());
    zmf0.insert(zmf0.end(), { 0, 1, '1', 0x07, 0, 1, 0, 0, 0x09 });
    Bytes zmf3 { 0x09, 0x05, 0x01, 0x07, uint8_t(text.size() * 2 + 1) };
    zmf3.insert(zmf3.end(), text.begin(), text.end());
    zmf3.insert(zmf3.end(), { 0x07, 0x02 });
    for (const auto& [encoding, expected] : { std::pair { 0u, zmf0 }, std::pair { 3u, zmf3 } }) {
        SCOPED_TRACE(encoding);
        ScriptObject* pair = newInstance(builtinlib::classes::Array);
        pair->setUintProperty(0, document->toAtom());
        pair->setUintProperty(1, document->toAtom());
        ByteArrayObject* array = newByteArray(encoding);
        array->writeObject(pair->toAtom());
        EXPECT_EQ(contents(array), expected);

        array->setPosition(0);
        const Atom back = array->readObject();
        ASSERT_TRUE(atomIsObject(back));
        const Atom first = atomPointer<ScriptObject>(back)->getUintProperty(0);
        EXPECT_TRUE(toplevel->platformClass(kXMLDocumentClass)->isInstance(first));
        EXPECT_NE(first, document->toAtom());
        EXPECT_EQ(textOf(core()->atomToString(first)), text);
        EXPECT_EQ(atomPointer<ScriptObject>(back)->getUintProperty(1), first);
    }
}

// A MovieClip is written as undefined in both encodings.
TEST_F(PlayerObjectEncodingTest, MovieClipsAreWrittenAsUndefined)
{
    Atom none[1] = { kNullObjectAtom };
    const Atom clip = toplevel->platformClass(kMovieClipClass)->construct(0, none);
    for (const auto& [encoding, marker] : { std::pair { 0u, 0x06 }, std::pair { 3u, 0x00 } }) {
        ByteArrayObject* array = newByteArray(encoding);
        array->writeObject(clip);
        EXPECT_EQ(contents(array), Bytes { uint8_t(marker) }) << encoding;
    }
}

// A script error inside a bridged exchange (here ArgumentError 2004 from
// the encoding-3 marker 18 after marker 17) is the player's uncaught error,
// with the exchange's owner as origin; the read stops with the flag.
TEST_F(PlayerObjectEncodingTest, BridgedErrorsReachTheUncaughtErrorReport)
{
    struct Seen {
        int calls = 0;
        ScriptObject* origin = nullptr;
        Atom thrown = kUndefinedAtom;
    } seen;
    core()->setUncaughtErrorDispatch(
        [](void* context, PlayerToplevel*, Atom thrown, ScriptObject* origin, ScriptPlayer*) {
            auto* s = static_cast<Seen*>(context);
            ++s->calls;
            s->origin = origin;
            s->thrown = thrown;
            return true;
        },
        &seen);
    core()->addUncaughtErrorListener();
    ScriptObject* owner = newInstance(builtinlib::classes::Object);
    const uint8_t bytes[] = { 0x11, 0x12 };
    ScriptBridgedZmf0Reader reader(owner, bytes, int32_t(sizeof bytes), player(), false);
    ScriptAtom value;
    EXPECT_FALSE(reader.readValue(value, true));
    EXPECT_TRUE(value.isUndefined());
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.origin, owner);
    EXPECT_TRUE(toplevel->builtinClass(builtinlib::classes::ArgumentError)->isInstance(seen.thrown));
    core()->removeUncaughtErrorListener();
    core()->setUncaughtErrorDispatch(nullptr, nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test
