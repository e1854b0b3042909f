// player/core/vm/tests/PlayerObjectEncodingTest.cpp: byte arrays of the
// player's toplevel write and read encoding 0 of script values, and encoding
// 3 with the player's hooks for older content.
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/ByteArray.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus::player_vm_test {
namespace {

using Bytes = std::vector<uint8_t>;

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

} // namespace
} // namespace tvmplus::player_vm_test
