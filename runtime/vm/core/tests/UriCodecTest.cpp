// runtime/vm/core/tests/UriCodecTest.cpp
#include <gtest/gtest.h>

#include "runtime/vm/core/UriCodec.h"

namespace tvmplus {
namespace {

// Runs tables of inputs through URI encoding, URI decoding and the older escape and unescape pair.
// The URI calls report failure through their result, and a null expectation in a table stands for
// that. Unescaping has no failure: malformed escapes stay in the text as they are.
constexpr UriOptions kUri { false, true };
// The first flag picks the component form, which also escapes reserved characters such as / and ?
// and decodes their escapes.
constexpr UriOptions kComponent { true, true };
// The second flag marks newer content; without it surrogate pairs encode differently and four-byte
// sequences are refused when decoding.
constexpr UriOptions kOldUri { false, false };

TEST(UriCodecTest, EncodeTable)
{
    struct Case {
        std::u16string in;
        UriOptions options;
        const char* out; // null: the call fails
    };
    // In the older form the pair D83D DE00 gives 0x0200F400, the high half's offset 0x3D shifted
    // by 10 plus the low half's 0x200 shifted by 16, which takes five bytes. For D800 DC00 both
    // offsets are 0, hence %00.
    const Case cases[] = {
        { u"", kUri, "" },
        { u"a-Z_9.!~*'()", kComponent, "a-Z_9.!~*'()" },
        { u"/?#:@&=+$,;", kUri, "/?#:@&=+$,;" },
        { u"/?", kComponent, "%2F%3F" },
        { u"a b%", kUri, "a%20b%25" },
        { u"\u00e9", kUri, "%C3%A9" },
        { u"\u20ac", kUri, "%E2%82%AC" },
        { u"\U0001F600", kUri, "%F0%9F%98%80" },
        // Older content: a pair encodes as a 32-bit value of its own.
        { u"\U00010000", kOldUri, "%00" },
        { u"\U0001F600", kOldUri, "%FA%80%8F%90%80" },
        { u"\xdc00", kUri, nullptr }, // lone low surrogate
        { u"\xd800", kUri, nullptr }, // high surrogate at the end
        { u"\xd800x", kUri, nullptr }, // high surrogate without its low half
        { u"ok\xdbff\xdbff", kComponent, nullptr },
    };
    for (const Case& c : cases) {
        std::string out;
        const bool ok = encodeUri(c.in, c.options, out);
        SCOPED_TRACE(c.out ? c.out : "(fails)");
        EXPECT_EQ(ok, c.out != nullptr);
        // The output is compared on success only; what a failed call leaves in it is not specified
        // here.
        if (ok && c.out) {
            EXPECT_EQ(out, c.out);
        }
    }
}

TEST(UriCodecTest, DecodeTable)
{
    struct Case {
        const char16_t* in;
        UriOptions options;
        const char16_t* out; // null: the call fails
    };
    // A reserved escape is copied through with its own digits, so %3b keeps its lower case.
    const Case cases[] = {
        { u"plain", kUri, u"plain" },
        { u"%3B", kUri, u"%3B" }, // reserved: stays escaped
        { u"%3b", kUri, u"%3b" },
        { u"%3B", kComponent, u";" },
        { u"%41%62", kUri, u"Ab" },
        { u"%C3%A9", kUri, u"\u00e9" },
        { u"%E2%82%AC", kComponent, u"\u20ac" },
        { u"%F0%9F%98%80", kUri, u"\U0001F600" },
        { u"%F0%9F%98%80", kOldUri, nullptr }, // four bytes only for newer content
        { u"%E0%A4", kUri, nullptr }, // truncated sequence
        { u"%E0%A4x", kUri, nullptr },
        { u"%zz", kUri, nullptr },
        { u"%4", kUri, nullptr },
        { u"%", kUri, nullptr },
        { u"%C0%80", kUri, nullptr }, // overlong
        { u"%E0%80%80", kUri, nullptr },
        { u"%ED%A0%80", kUri, nullptr }, // an encoded surrogate
        { u"%F4%90%80%80", kUri, nullptr }, // above 0x10FFFF
        { u"%80", kUri, nullptr }, // continuation byte first
        { u"%C3%41", kUri, nullptr }, // continuation byte expected
        { u"%FE", kUri, nullptr },
    };
    for (const Case& c : cases) {
        std::u16string out;
        const bool ok = decodeUri(c.in, c.options, out);
        // Narrowing each unit to a char loses nothing because the inputs are plain ASCII.
        SCOPED_TRACE(std::string(c.in, c.in + std::char_traits<char16_t>::length(c.in)));
        EXPECT_EQ(ok, c.out != nullptr);
        if (ok && c.out) {
            EXPECT_EQ(out, c.out);
        }
    }
}

TEST(UriCodecTest, EscapeAndUnescapeTable)
{
    struct Case {
        std::u16string text;
        const char* escaped;
    };
    // Units up to 0xFF become %XX and larger ones %uXXXX, with upper-case digits.
    const Case cases[] = {
        { u"", "" },
        { u"Az09@*_+-./", "Az09@*_+-./" },
        { u" !", "%20%21" },
        { u"\u00e9", "%E9" },
        { u"\u0100\uffff", "%u0100%uFFFF" },
    };
    for (const Case& c : cases) {
        std::string escaped;
        escapeText(c.text, escaped);
        EXPECT_EQ(escaped, c.escaped);
        std::u16string back;
        // Escaped text is ASCII, so widening it char by char gives the same text back as UTF-16.
        unescapeText(std::u16string(escaped.begin(), escaped.end()), back);
        EXPECT_EQ(back, c.text);
    }

    struct Raw {
        const char16_t* in;
        const char16_t* out;
    };
    // After a % that starts no valid escape the scan goes on at the very next unit: in "%%41" the
    // first % is kept and %41 becomes A.
    const Raw raws[] = {
        { u"%u12", u"%u12" }, // too short for %uXXXX: kept as it is
        { u"%u0041", u"A" },
        { u"%u00zz", u"%u00zz" },
        { u"%4", u"%4" },
        { u"%", u"%" },
        { u"%%41", u"%A" },
        { u"%e9", u"\u00e9" },
        { u"a%2", u"a%2" },
    };
    for (const Raw& r : raws) {
        std::u16string out;
        unescapeText(r.in, out);
        EXPECT_EQ(out, r.out);
    }
}

} // namespace
} // namespace tvmplus
