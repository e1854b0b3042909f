// player/core/vm/tests/PlayerMultiByteTest.cpp: multi-byte text of byte
// arrays in the player's toplevel (readMultiByte, writeMultiByte) and byte
// array text under the player's code-page setting.
#include <string>
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/ByteArray.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/StringCopies.h"

namespace tvmplus::player_vm_test {
namespace {

using Bytes = std::vector<uint8_t>;

class PlayerMultiByteTest : public PlayerCoreFixture {
protected:
    PlayerMultiByteTest()
        : toplevel(newToplevel())
    {
    }
    ByteArrayObject* newByteArray(const Bytes& bytes = {})
    {
        Atom none[1] = { kNullObjectAtom };
        auto* made = static_cast<ByteArrayObject*>(
            atomPointer<ScriptObject>(builtinlib::ByteArray_new(toplevel, 0, none)));
        keep(made);
        for (uint8_t b : bytes)
            made->writeByte(b);
        made->setPosition(0);
        return made;
    }
    static Bytes contents(ByteArrayObject* array)
    {
        const uint8_t* bytes = array->store().readableBuffer();
        return Bytes(bytes, bytes + array->getLength());
    }
    String* utf16(std::u16string units)
    {
        return core()->newStringUTF16(units.data(), int32_t(units.size()));
    }
    std::u16string unitsOf(String* s)
    {
        StringUtf16Copy copy(s);
        return std::u16string(copy.units(), size_t(copy.length()));
    }

    PlayerToplevel* toplevel;
};

TEST_F(PlayerMultiByteTest, TextInEachCharacterSet)
{
    const std::u16string text = u"A\u00e9\u20ac";
    const struct {
        const char* charSet;
        Bytes bytes;
    } cases[] = {
        { "utf-8", { 'A', 0xC3, 0xA9, 0xE2, 0x82, 0xAC } },
        { "no-such-set", { 'A', 0xC3, 0xA9, 0xE2, 0x82, 0xAC } },
        { "unicode", { 'A', 0, 0xE9, 0, 0xAC, 0x20 } },
        { "UnicodeFFFE", { 0, 'A', 0, 0xE9, 0x20, 0xAC } },
        { "windows-1252", { 'A', 0xE9, 0x80 } },
        { "macintosh", { 'A', 0x8E, 0xDB } },
        { "iso-8859-1", { 'A', 0xE9, '?' } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charSet);
        ByteArrayObject* written = newByteArray();
        written->writeMultiByte(utf16(text), str(c.charSet));
        EXPECT_EQ(contents(written), c.bytes);
        ByteArrayObject* read = newByteArray(c.bytes);
        const std::u16string back = unitsOf(read->readMultiByte(uint32_t(c.bytes.size()), str(c.charSet)));
        EXPECT_EQ(back, std::string(c.charSet) == "iso-8859-1" ? u"A\u00e9?" : text);
        EXPECT_EQ(read->getPosition(), uint32_t(c.bytes.size()));
    }
}

TEST_F(PlayerMultiByteTest, ReadingStopsAtAZeroAndDropsAnOddByte)
{
    ByteArrayObject* array = newByteArray({ 'a', 'b', 0, 'c' });
    EXPECT_EQ(unitsOf(array->readMultiByte(4, str("utf-8"))), u"ab");
    EXPECT_EQ(array->getPosition(), 4u) << "every byte asked for is consumed";
    array = newByteArray({ 'a', 0, 'b', 0, 'c' });
    EXPECT_EQ(unitsOf(array->readMultiByte(5, str("unicode"))), u"ab");
    array = newByteArray({ 'a', 0, 0, 0, 'c', 0 });
    EXPECT_EQ(unitsOf(array->readMultiByte(6, str("unicode"))), u"a");
}

TEST_F(PlayerMultiByteTest, ByteArrayTextFollowsTheCodePageSetting)
{
    // 0xE9 is no UTF-8; in the system code page (Mac Roman) it is 'È'.
    ByteArrayObject* array = newByteArray({ 'a', 0xE9 });
    EXPECT_EQ(toplevel->stringFromCodePage("a"), nullptr);
    player()->setUseCodePage(true);
    EXPECT_EQ(unitsOf(array->_toString()), u"a\u00c8");
    player()->setUseCodePage(false);
    EXPECT_NE(unitsOf(array->_toString()), u"a\u00c8");
}

} // namespace
} // namespace tvmplus::player_vm_test
