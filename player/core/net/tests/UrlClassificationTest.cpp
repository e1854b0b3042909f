// player/core/net/tests/UrlClassificationTest.cpp: script URLs, window
// names, blocked ports, domain keys, print commands and the one-unit URL
// decoder.
#include "player/core/net/UrlClassification.h"

#include "player/core/base/VexaString.h"
#include "player/core/net/URLDecoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Runs the URL helpers and the decoder over tables of inputs and expected results. A failed row
// prints its own input and the loop goes on, so one run shows every bad row. The decoder tests go
// through decoded(), which gives each text a heap block of its own. The tests share no state and
// can run in any order.
TEST(UrlClassification, ScriptURLs)
{
    const std::pair<const char*, bool> cases[] = {
        { "jscript:alert(1)", true },
        { " feed:jar:VBScript:x", true },
        { "myscript:", true },
        { "DATA:text/plain,x", true },
        { "  vsCommand:quit", true },
        { "my-script:x", true },
        { "myscript", false },
        { "http://a/script:", false },
        { "scrip:", false },
        { "feed:", false },
        { "", false },
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(isScriptURL(url), expected) << url;
}

TEST(UrlClassification, WindowTargetsAndPrintCommands)
{
    // An empty or null name counts as a window target too. Leading spaces are not skipped here, so
    // " _top" fails below, whereas "  print:1" passes as a print command.
    for (const char* target : { "", "_TOP", "_self", "_Parent" })
        EXPECT_TRUE(isWindowTarget(target)) << target;
    EXPECT_TRUE(isWindowTarget(nullptr));
    for (const char* target : { "_blank", "results", " _top" })
        EXPECT_FALSE(isWindowTarget(target)) << target;
    for (const char* url : { "  print:1", "PRINTASBITMAP:x", "Print:" })
        EXPECT_TRUE(isPrintCommand(url)) << url;
    for (const char* url : { "xPrint:", "printer:", "" })
        EXPECT_FALSE(isPrintCommand(url)) << url;
}

TEST(UrlClassification, BlockedPortsByKind)
{
    struct Case {
        int32_t port;
        int32_t kind;
        bool allowed;
    };
    // The kind opens single ports: 21 is allowed for kind 1 and refused for kind 0, yet 25 stays
    // refused for kind 1. Ports 0 and -1 are not refused.
    const Case cases[]
        = { { 21, 1, true }, { 20, 1, true }, { 21, 0, false }, { 6000, 2, true }, { 6000, 0, false },
              { 6001, 0, true }, { 1, 0, false }, { 0, 0, true }, { -1, 0, true }, { 25, 1, false } };
    for (const Case& c : cases)
        EXPECT_EQ(isPortAllowed(c.port, c.kind), c.allowed) << c.port << " kind " << c.kind;
}

TEST(UrlClassification, DomainKeys)
{
    struct Case {
        const char* url;
        bool exact;
        const char* key;
    };
    // Without exact, a name is cut to its last two labels, but the numeric address stays whole. A
    // URL with no host is its own key.
    const Case cases[] = {
        { "http://a.b.c/x", false, "b.c" },
        { "http://a.b.c/x", true, "a.b.c" },
        { "http://b.c/", false, "b.c" },
        { "http://b.c/", true, "b.c" },
        { "https://A.B.C:8080/", false, "b.c" },
        { "xmlsocket://a.b.c:1234", false, "b.c" },
        { "xmlsocket://a.b.c:1234", true, "a.b.c" },
        { "http://10.0.0.1/x", false, "10.0.0.1" },
        { "file://server.host.example/share/a", true, "server.host.example" },
        { "app:/a.qmv", false, "app:/a.qmv" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(xmlSocketPolicyURL(c.url, c.exact), c.key) << c.url;
}

TEST(UrlClassification, URLComparisonIgnoresCaseEscapesSlashAndDefaultPorts)
{
    EXPECT_FALSE(urlsDiffer("http://h.example:80/a/", "HTTP://h.example/a"));
    EXPECT_FALSE(urlsDiffer("https://h.example:443/%41", "https://h.example/A"));
    // 80 is the default port of http only, so under https it still makes a difference.
    EXPECT_TRUE(urlsDiffer("https://h.example:80/", "https://h.example/"));
    EXPECT_TRUE(urlsDiffer("http://h.example/a", "http://h.example/b"));
}

// Decodes text held in a block of exactly its size, so that a read past
// its end is a sanitizer report.
std::string decoded(const char* text, URLDecodeOptions options = {})
{
    const size_t size = std::strlen(text) + 1;
    std::unique_ptr<char[]> exact(new char[size]);
    std::memcpy(exact.get(), text, size);
    VexaString out;
    decodeURLText(exact.get(), out, options);
    // The length is passed along because a decoded zero byte would otherwise end the string early.
    return std::string(out.c_str() ? out.c_str() : "", size_t(out.length()));
}

TEST(URLDecoding, OneUnitAtATime)
{
    URLDecodeOptions keepSeparators;
    keepSeparators.keepSeparators = true;
    URLDecodeOptions version8;
    version8.version = 8;
    URLDecodeOptions version9;
    version9.version = 9;
    struct Case {
        const char* text;
        URLDecodeOptions options;
        std::string expected;
    };
    // A bad digit is swallowed with what precedes it: "%zz" loses "%z" and leaves "z", while "%4z"
    // loses all three characters.
    const Case cases[] = {
        { "two+words%41%42", {}, "two wordsAB" },
        { "%zz", {}, "z" },
        { "%4z", {}, "" },
        { "a%26b+c", keepSeparators, "a%26b+c" },
        { "%00", version9, "%00" },
        { "%00x", version8, std::string("\0x", 2) },
        // Escapes cut short by the end of the text: nothing past the end.
        { "x%4", {}, "x" },
        { "x%", {}, "x" },
        { "x%z", {}, "x" },
        { "\xC3\xA9", {}, "\xC3\xA9" },
        { "\xE2\x82", {}, "\xE2\x82" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(decoded(c.text, c.options), c.expected) << c.text;
}

TEST(URLDecoding, CodePageRunsStopAtTheEnd)
{
    URLDecodeOptions runs;
    runs.codePageRuns = true;
    runs.raw = true;
    // Mac Roman 0x8E is U+00E9.
    EXPECT_EQ(decoded("%8E%41", runs),
        "\xC3\xA9"
        "A");
    // An escape cut off after one digit discards the whole run, even the complete "%41" and "%8E".
    // A lone '%' at the end, as in the next check, keeps them.
    EXPECT_EQ(decoded("%41%8E%4", runs), "");
    EXPECT_EQ(decoded("%41%8E%", runs), "A\xC3\xA9");
}

} // namespace
