// net/access/security/tests/HostToAsciiTest.cpp: ToASCII of whole host
// names, checked against the system's IDNA 2003 library (libidn) on hosts
// whose characters the reduced nameprep data covers, and the failure codes.
#include "net/access/security/HostToAscii.h"

#include <gtest/gtest.h>
#include <idna.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Converts UTF-16 host names with hostToAscii and checks the result code, the status and the ASCII
// text. The tests go through convert, except the last, which calls the function directly to
// control the buffer and its length. For agreement with libidn, a host is written once in UTF-32:
// toUtf16 makes the form for the code under test, while reference gives the same text to the
// library. The text stays empty when a conversion fails.
struct Converted {
    int32_t result = -1;
    int32_t status = -1;
    std::string ascii;
};

Converted convert(const std::u16string& host)
{
    Converted out;
    char buffer[1024];
    size_t length = sizeof buffer;
    out.result = hostToAscii(host.data(), host.size(), buffer, &length, &out.status);
    if (out.result == 0)
        out.ascii.assign(buffer, length);
    return out;
}

// libidn's answer for the same host (UTF-32 in, STD3 rules on).
std::string reference(const std::u32string& host)
{
    // The library call takes no length and reads up to a zero, so the copy must end with one.
    std::u32string zeroEnded = host;
    zeroEnded.push_back(0);
    char* ascii = nullptr;
    const int rc = idna_to_ascii_4z(
        reinterpret_cast<const uint32_t*>(zeroEnded.data()), &ascii, IDNA_USE_STD3_ASCII_RULES);
    // A failure becomes text with angle brackets, which no converted host can equal, so a
    // comparison then fails and shows the library's code. The pointer is still null in that case,
    // which free accepts.
    std::string out = rc == IDNA_SUCCESS ? std::string(ascii) : "<failed " + std::to_string(rc) + ">";
    std::free(ascii);
    return out;
}

std::u16string toUtf16(const std::u32string& text)
{
    std::u16string out;
    for (char32_t c : text) {
        if (c >= 0x10000) {
            // Above U+FFFF a character takes two units: U+1F600 less 0x10000 is 0xF600, whose
            // upper bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

TEST(HostToAscii, AgreesWithTheSystemLibraryOnATableOfHosts)
{
    const std::u32string hosts[] = {
        U"www.example.com",
        U"Example.COM",
        U"b\u00fccher.example",
        U"m\u00fcnchen.de",
        U"\u4f8b\u5b50.\u6d4b\u8bd5",
        U"\u30c6\u30b9\u30c8.jp",
        U"\ud55c\uad6d.kr",
        U"\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444",
        U"\u03c0\u03b1\u03c1\u03ac\u03b4\u03b5\u03b9\u03b3\u03bc\u03b1.gr",
        U"caf\u00e9-bar.fr",
        U"\u00e9\u00e9\u00e9.x",
        U"a\u00e9b9-c.d",
        U"\u05be.il",
        U"xn--nxasmq6b.com",
    };
    for (const std::u32string& host : hosts) {
        const Converted ours = convert(toUtf16(host));
        EXPECT_EQ(ours.result, 0) << reference(host);
        EXPECT_EQ(ours.ascii, reference(host)) << "status " << ours.status;
    }
}

TEST(HostToAscii, KeepsAsciiLabelsAndSeparatorsAsTheyStand)
{
    struct Case {
        std::u16string host;
        std::string ascii;
    };
    // Labels are converted one by one: in the last case "Example" keeps its capital although the
    // label before it is encoded. Empty labels pass, and the three wide full stops come out as
    // plain dots.
    const Case cases[] = {
        { u"WWW.Example.Com", "WWW.Example.Com" }, // no case folding of ASCII
        { u"a..b", "a..b" },
        { u"example.com.", "example.com." },
        { u"a\u3002b\uff0ec\uff61d", "a.b.c.d" },
        { u"b\u00fccher.Example", "xn--bcher-kva.Example" },
    };
    for (const Case& c : cases) {
        const Converted out = convert(c.host);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.ascii, c.ascii);
    }
}

TEST(HostToAscii, ComposesSeparateJamoBeforeEncoding)
{
    const Converted composed = convert(u"\ud55c.kr");
    // The three jamo compose to U+D55C: 0xAC00 + 18 * 588 + 4.
    const Converted jamo = convert(u"\u1112\u1161\u11ab.kr");
    ASSERT_EQ(composed.result, 0);
    EXPECT_EQ(jamo.ascii, composed.ascii);
    EXPECT_EQ(jamo.ascii, reference(U"\ud55c.kr"));
}

TEST(HostToAscii, FailsWithTheCodeOfTheRuleBroken)
{
    struct Case {
        std::u16string host;
        int32_t status;
    };
    // The last host has a label of 61 characters, but the prefix "xn--", 60 letters, a hyphen and
    // at least one digit make 66, over the 63 a label may have. The host with a zero inside is
    // joined from pieces because a literal would be cut at the zero.
    const Case cases[] = {
        { u"xn--b\u00fccher.com", 302 }, { u"a b.com", 300 },
        { u"a\u00a0b.com", 300 }, // the no-break space becomes a space first
        { u"-ab.com", 301 }, { u"ab-.com", 301 }, { std::u16string(64, u'a') + u".com", 303 },
        { std::u16string(129, u'a'), 3 }, { std::u16string(1025, u'a'), 3 }, { u"a\u0085b.com", 201 },
        { std::u16string(u"a\u00e9") + char16_t(0) + u"b", 202 }, { u"\u05bea\u00e9", 203 },
        { u"\u05beB\u00e9\u05be", 204 }, { u"a\u00e9\xd800.com", 400 }, { u"a\u00e9\xdc00\xd800.com", 400 },
        { u"\u00e9" + std::u16string(60, u'a'), 303 }, // short enough before encoding
    };
    for (const Case& c : cases) {
        const Converted out = convert(c.host);
        EXPECT_EQ(out.result, 4);
        EXPECT_EQ(out.status, c.status);
    }
}

TEST(HostToAscii, RefusesMissingArgumentsAndSmallBuffersAndClearsTheBuffer)
{
    char buffer[300];
    std::memset(buffer, 'x', sizeof buffer);
    size_t length = sizeof buffer;
    int32_t status = 0;
    EXPECT_EQ(hostToAscii(u"", 0, buffer, &length, &status), 1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[299], 0);
    length = 255;
    EXPECT_EQ(hostToAscii(u"a", 1, buffer, &length, &status), 1);
    EXPECT_EQ(hostToAscii(u"a", 1, nullptr, &length, &status), 1);
    std::memset(buffer, 'x', sizeof buffer);
    // The length is both input and output and was lowered to 255 above, so it must be set again
    // for the call to get as far as the host's own error.
    length = sizeof buffer;
    EXPECT_EQ(hostToAscii(u"a b", 3, buffer, &length, &status), 4);
    EXPECT_EQ(buffer[0], 0);
}

} // namespace
