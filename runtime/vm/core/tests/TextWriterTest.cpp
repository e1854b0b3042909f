// runtime/vm/core/tests/TextWriterTest.cpp
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {
namespace {

class TextWriterTest : public CoreFixture {
protected:
    // What the writes produce in a fresh buffer.
    std::string written(const std::function<void(TextWriter&)>& writes)
    {
        StringBuffer buffer(gc());
        TextWriter writer(&buffer, core());
        writes(writer);
        // The string is built from the buffer's length, not up to the first zero byte. A zero byte
        // that got into the output therefore makes a comparison fail instead of hiding what
        // follows it.
        return std::string(buffer.c_str(), size_t(buffer.length()));
    }
};

TEST_F(TextWriterTest, Numbers)
{
    struct Case {
        const char* expected;
        std::function<void(TextWriter&)> write;
    };
    // The hex writers differ in form: writeHex64 pads to 16 capital digits, writeHexByte to two,
    // and writeHexAddress uses small letters without padding, yet still writes one digit for 0.
    // INT32_MIN and INT64_MIN have no positive counterpart in their own width, so a writer cannot
    // simply negate them. Doubles take the script's number form, which turns to an exponent at
    // 1e21.
    const Case kCases[] = {
        { "00000000000000FF", [](TextWriter& w) { w.writeHex64(255); } },
        { "ff", [](TextWriter& w) { w.writeHexAddress(255); } },
        { "0", [](TextWriter& w) { w.writeHexAddress(0); } },
        { "ffffffffffffffff", [](TextWriter& w) { w.writeHexAddress(UINT64_MAX); } },
        { "0A", [](TextWriter& w) { w.writeHexByte(10); } },
        { "BEEF", [](TextWriter& w) { w.writeHex16(0xBEEF); } },
        { "F", [](TextWriter& w) { w.writeHexDigit(15); } },
        { "-5", [](TextWriter& w) { w.writeInt(-5); } },
        { "0", [](TextWriter& w) { w.writeInt(0); } },
        { "-2147483648", [](TextWriter& w) { w.writeInt(INT32_MIN); } },
        { "4294967295", [](TextWriter& w) { w.writeUint(UINT32_MAX); } },
        { "-9223372036854775808", [](TextWriter& w) { w.writeInt64(INT64_MIN); } },
        { "18446744073709551615", [](TextWriter& w) { w.writeUint64(UINT64_MAX); } },
        { "0.1", [](TextWriter& w) { w.writeDouble(0.1); } },
        { "1e+21", [](TextWriter& w) { w.writeDouble(1e21); } },
        { "NaN", [](TextWriter& w) { w.writeDouble(__builtin_nan("")); } },
    };
    for (const Case& c : kCases)
        EXPECT_EQ(written(c.write), c.expected);
}

TEST_F(TextWriterTest, CharactersAndCodePoints)
{
    // A zero character is dropped, not stored, so the text stays readable as a C string.
    EXPECT_EQ(written([](TextWriter& w) { w.writeChar('a').writeChar(0).writeChar('b'); }), "ab");
    // One code point for each UTF-8 length: 0x41 takes one byte, 0xE9 two, 0x20AC three and
    // 0x1F600 four.
    EXPECT_EQ(written([](TextWriter& w) {
        w.writeCodePoint(0x41).writeCodePoint(0xE9).writeCodePoint(0x20AC).writeCodePoint(0x1F600);
    }),
        "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // Units one code point each: a surrogate pair becomes two sequences.
    const char16_t units[] = { u'x', 0xD83D, 0xDE00 };
    // The pair is not joined into U+1F600, which would be F0 9F 98 80 as above. 0xD83D is written
    // by itself as ED A0 BD and 0xDE00 as ED B8 80.
    EXPECT_EQ(written([&](TextWriter& w) { w.writeUtf16(units, 3); }), "x\xED\xA0\xBD\xED\xB8\x80");
}

TEST_F(TextWriterTest, StringsOfEveryWidth)
{
    EXPECT_EQ(written([](TextWriter& w) { w.writeString(nullptr); }), "(null)");
    EXPECT_EQ(written([&](TextWriter& w) { w.writeString(latin1("plain")); }), "plain");
    // An 8-bit String holds the character as the single byte E9, but the output is UTF-8, so that
    // byte must become C3 A9 and cannot be copied through.
    EXPECT_EQ(written([&](TextWriter& w) { w.writeString(latin1("caf\xE9")); }), "caf\xC3\xA9");
    EXPECT_EQ(
        written([&](TextWriter& w) { w.writeString(wide(u"\u4E2D\u6587")); }), "\xE4\xB8\xAD\xE6\x96\x87");

    // Longer than the writer's chunk, with multi-byte characters on the
    // chunk boundaries.
    std::u16string text;
    std::string expected;
    // Every third unit, starting with the first, takes two bytes: 234 of the 700 units do, so the
    // expected output is 934 bytes long and byte offsets run ahead of unit indices.
    for (int i = 0; i < 700; ++i) {
        text += i % 3 ? u'a' : u'\u00E9';
        expected += i % 3 ? "a" : "\xC3\xA9";
    }
    EXPECT_EQ(written([&](TextWriter& w) { w.writeString(wide(text)); }), expected);
}

// Text written from a String reads back as the same units, surrogate
// pairs and lone surrogates included.
TEST_F(TextWriterTest, WrittenStringsReadBackUnchanged)
{
    // The text with a zero in it needs its explicit length of 3, as the constructor would
    // otherwise stop after 'a'. It also shows that writeString keeps a zero unit, where
    // writeChar(0) drops it.
    const std::u16string kTexts[] = { u"abc", u"\u00E9t\u00E9", u"x\U0001F600y",
        std::u16string(1, char16_t(0xDC00)), std::u16string(u"a\0b", 3) };
    for (const std::u16string& text : kTexts) {
        StringBuffer buffer(gc());
        TextWriter(&buffer, core()).writeString(wide(text));
        // The byte count is passed along, so a zero inside the text does not end the reading
        // early.
        String* back = core()->newStringUTF8(buffer.bytes(), buffer.length());
        EXPECT_EQ(unitsOf(back), text);
    }
}

TEST_F(TextWriterTest, Atoms)
{
    Namespace* ns = core()->newNamespaceOfKind(latin1("vexa.utils"), Namespace::kPublic);
    struct Case {
        Atom atom;
        const char* expected;
    };
    // A string atom is written in quotes, which tells the text "null" from a null, while the four
    // typed nulls all come out alike. The largest integer tried is 2^53 - 1.
    const Case kCases[] = {
        { latin1("a")->toAtom(), "\"a\"" }, { intToAtom(-5), "-5" },
        { int53ToAtom(kIntAtomMax - 1), "9007199254740991" }, { kNullAtom, "null" },
        { kNullObjectAtom, "null" }, { kNullStringAtom, "null" }, { kNullNamespaceAtom, "null" },
        { kUndefinedAtom, "undefined" }, { kTrueAtom, "true" }, { kFalseAtom, "false" },
        { core()->doubleToAtom(2.5), "2.5" }, { ns->toAtom(), "vexa.utils" },
        { Atom(8), "" }, // kind 0 with a payload is no value
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(written([&](TextWriter& w) { w.writeAtom(c.atom); }), c.expected);
    }
    // The sizes are checked as well, so the output holds no byte beyond the digit, or beyond the
    // letter and its two quotes.
    EXPECT_EQ(written([](TextWriter& w) { w.writeAtom(intToAtom(7)); }).size(), 1u);
    EXPECT_EQ(written([&](TextWriter& w) { w.writeAtom(latin1("a")->toAtom()); }).size(), 3u);
}

TEST_F(TextWriterTest, ObjectsNamespacesAndTraits)
{
    // A bare object with the two default-value methods overridden. The output expected below is
    // "{}@" and a number, so what they return does not appear in it.
    struct PlainObject : ScriptObject {
        using ScriptObject::ScriptObject;
        Atom defaultValue() override { return kUndefinedAtom; }
        String* defaultStringValue() override { return nullptr; }
    };
    Traits traits(kBuiltinObject, nullptr);
    PlainObject* object = new (gc(), kCountedObjectFlags) PlainObject(&traits);
    char hex[32];
    // The number after "{}@" is the atom, with its kind bits, and not the plain object address;
    // for Traits below it is the plain address.
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(object->toAtom()));
    EXPECT_EQ(written([&](TextWriter& w) { w.writeAtom(object->toAtom()); }), std::string("{}@") + hex);
    EXPECT_EQ(written([](TextWriter& w) { w.writeObject(nullptr); }), "null");
    EXPECT_EQ(written([](TextWriter& w) { w.writeNamespace(nullptr); }), "null");
    EXPECT_EQ(written([](TextWriter& w) { w.writeTraits(nullptr); }), "*");
    std::snprintf(
        hex, sizeof hex, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&traits)));
    EXPECT_EQ(written([&](TextWriter& w) { w.writeTraits(&traits); }), std::string("Traits@") + hex);

    MethodInfo* named = MethodInfo::create(gc(), latin1("Main/run"));
    MethodInfo* unnamed = MethodInfo::create(gc(), nullptr);
    EXPECT_EQ(written([&](TextWriter& w) { w.writeMethodInfo(named); }), "Main/run()");
    EXPECT_EQ(written([&](TextWriter& w) { w.writeMethodInfo(unnamed); }), "?()");
    EXPECT_EQ(written([](TextWriter& w) { w.writeMethodInfo(nullptr); }), "null");

    // writePrintable takes a pointer to any type with a print(TextWriter&) method, so this local
    // struct needs no base class.
    struct Printable {
        void print(TextWriter& w) const { w.writeCString("printed"); }
    };
    const Printable printable;
    EXPECT_EQ(written([&](TextWriter& w) { w.writePrintable(&printable); }), "printed");
    // The cast gives the template a type to work with, which a plain nullptr lacks. A null pointer
    // writes "null" without print being called.
    EXPECT_EQ(
        written([](TextWriter& w) { w.writePrintable(static_cast<const Printable*>(nullptr)); }), "null");
}

TEST_F(TextWriterTest, FormatMessage)
{
    String* one = latin1("one");
    String* two = latin1("two");
    struct Case {
        const char* messageTemplate;
        String* a1;
        String* a2;
        const char* expected;
    };
    // A placeholder is '%' and one following character, so "%10" is argument 1 and then a '0'. A
    // digit without an argument, or with a null one, writes nothing. With any other character both
    // are dropped: "a%9b%ac" leaves a, b and c. A '%' at the very end is dropped too.
    const Case kCases[] = {
        { "%1 and %3.", one, nullptr, "one and ." },
        { "%2%1", one, two, "twoone" },
        { "%1 twice %1", one, nullptr, "one twice one" },
        { "100%", one, nullptr, "100" },
        { "a%9b%ac", one, two, "abc" },
        { "%10", one, nullptr, "one0" },
        { "no placeholders", nullptr, nullptr, "no placeholders" },
        { "%1", nullptr, nullptr, "" },
        { "", one, nullptr, "" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.messageTemplate);
        // The third argument is null in every case, which is why "%3" comes out empty in the first
        // one.
        EXPECT_EQ(written([&](TextWriter& w) { w.formatMessage(c.messageTemplate, c.a1, c.a2, nullptr); }),
            c.expected);
    }
}

TEST_F(TextWriterTest, WriterWithoutStreamDropsEverything)
{
    // This writer has neither a buffer nor a core, so each kind of write in the chain has to cope
    // without them and still return the writer for the next call.
    TextWriter writer;
    writer.writeCString("x").writeString(latin1("y")).writeAtom(kTrueAtom).writeHex64(1).writeDouble(1.5);
    EXPECT_EQ(writer.stream(), nullptr);
}

TEST_F(TextWriterTest, BufferStaysTerminatedWhileItGrows)
{
    StringBuffer buffer(gc());
    EXPECT_STREQ(buffer.c_str(), "");
    EXPECT_EQ(buffer.length(), 0);
    std::string expected;
    // The pieces add up to 8890 bytes. The assertions run after each write and stop the test at
    // the first one that leaves the length or the terminator wrong.
    for (int i = 0; i < 2000; ++i) {
        const std::string piece = std::to_string(i) + ",";
        buffer.write(piece.data(), piece.size());
        expected += piece;
        ASSERT_EQ(buffer.length(), int32_t(expected.size()));
        ASSERT_EQ(buffer.c_str()[buffer.length()], '\0');
    }
    // Built without a length this time, so a zero byte left in the middle by growing would cut the
    // string short and show up here.
    EXPECT_EQ(std::string(buffer.c_str()), expected);
    buffer.write("", 0);
    EXPECT_EQ(buffer.c_str()[buffer.length()], '\0');
}

TEST_F(TextWriterTest, EmptyWriteStillTerminates)
{
    StringBuffer buffer(gc());
    // As the first write it brings no bytes, yet the terminator must be in place afterwards, and
    // the next write must start at the front.
    buffer.writeCString("");
    EXPECT_STREQ(buffer.c_str(), "");
    buffer.writeCString("ab");
    EXPECT_STREQ(buffer.c_str(), "ab");
}

} // namespace
} // namespace tvmplus
