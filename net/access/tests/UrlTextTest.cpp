// net/access/tests/UrlTextTest.cpp: the free URL text functions.
#include "net/access/UrlText.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlText, CombinesWithABase)
{
    struct Case {
        const char* base;
        const char* relative;
        bool hierarchical;
        const char* expected;
    };
    const Case cases[] = {
        { "http://a/b/c.qmv?x", "../d", true, "http://a/d" },
        { "http://a/b/c.qmv?x", "/e", true, "http://a/e" },
        { "http://a/b/c.qmv?x", "//f/g", true, "http://f/g" },
        { "http://a/b/c.qmv?x", "mailto:x", true, "mailto:x" },
        { "http://a/b/c.qmv?x", "\\\\s\\x", true, "http:\\\\s\\x" },
        { "file:///a", "\\\\s\\x", true, "\\\\s\\x" },
        { "http://a/b/c.qmv", "../../../../d", true, "http://a/d" },
        { "http://a", "b", true, "http://a/b" },
        { "http://a?q", "b", true, "http://a?q/b" },
        { "file:///x/y", "//f/g", true, "file:////f/g" },
        { "app:/dir/a.qmv", "b.png", false, "app:/dir/a.qmv/b.png" },
        { "app:/dir/", "b.png", false, "app:/dir/b.png" },
        { "x", "/y", false, "/y" },
        { "", "", false, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(combineURL(c.base, c.relative, c.hierarchical), c.expected)
            << c.base << " + " << c.relative;
}

TEST(UrlText, CanonicalAddressHosts)
{
    struct Case {
        const char* url;
        bool rewritten;
        const char* expected;
    };
    const Case cases[] = {
        { "http://010.1.1.1:80/x", true, "http://10.1.1.1:80/x" },
        { "http://[0:0:0:0:0:0:0:1]/", true, "http://[::1]/" },
        { "xmlsocket://[2001:DB8::1]:843", true, "xmlsocket://[2001:db8:0:0:0:0:0:1]:843" },
        { "ftp://010.2.3.4:/x", true, "ftp://10.2.3.4:/x" },
        { "http://010.1.1.1::/x", true, "http://10.1.1.1::/x" },
        { "http://1.2.3.4:99999/x", false, "http://1.2.3.4:99999/x" },
        { "http://host.test/", false, "http://host.test/" },
        { "http://::1/", false, "http://::1/" },
        { "file://1.2.3.4/", false, "file://1.2.3.4/" },
    };
    for (const Case& c : cases) {
        std::string url = c.url;
        EXPECT_EQ(canonicalizeAddressInURL(url), c.rewritten) << c.url;
        EXPECT_EQ(url, c.expected);
    }
    std::string host = "010.0.0.1";
    hostToHttpURL(host);
    EXPECT_EQ(host, "http://10.0.0.1");
    host = "::1";
    hostToHttpURL(host);
    EXPECT_EQ(host, "::1") << "a colon before any bracket reads as a scheme";
    host = "[::1]";
    hostToHttpURL(host);
    EXPECT_EQ(host, "http://[::1]");
    host = "example.test";
    hostToHttpURL(host);
    EXPECT_EQ(host, "http://example.test");
}

TEST(UrlText, HostAndPort)
{
    struct Case {
        const char* text;
        const char* host;
        int32_t port;
        const char* rest; // null: no result
    };
    const Case cases[] = {
        { "h:8080/p", "h", 8080, "/p" },
        { "h/p", "h", -1, "/p" },
        { "h:/p", "h", 0, "/p" },
        { "[::1]:80/x", "[::1]", 80, "/x" },
        { "[::1/x", "", -1, nullptr },
        { "", "", -1, "" },
    };
    for (const Case& c : cases) {
        std::string host;
        int32_t port = 7;
        const char* rest = parseHostAndPort(c.text, host, port);
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
        if (c.rest) {
            ASSERT_NE(rest, nullptr) << c.text;
            EXPECT_STREQ(rest, c.rest);
        } else {
            EXPECT_EQ(rest, nullptr) << c.text;
        }
    }
}

TEST(UrlText, DefaultPortsAndDotSegments)
{
    std::string out;
    stripDefaultPort("http://h:80/x", out);
    EXPECT_EQ(out, "http://h/x");
    stripDefaultPort("https://h:443/x?q", out);
    EXPECT_EQ(out, "https://h/x?q");
    stripDefaultPort("http://h:8080/x", out);
    EXPECT_EQ(out, "http://h:8080/x");
    stripDefaultPort("https://h:80/x", out);
    EXPECT_EQ(out, "https://h:80/x");

    struct Case {
        const char* text;
        const char* collapsed; // null: refused
    };
    const Case cases[] = {
        { "http://h/a/%2e%2e/b", "http://h/b" },
        { "http://h/a/b/../../c?x/../y", "http://h/c?x/../y" },
        { "http://h/a/./b", "http://h/a/./b" },
        { "http://h/a/.%2E", "http://h" },
        { "http://h/../b", nullptr },
        { "h/a/../b", nullptr },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(collapseDotDotSegments(c.text, out), c.collapsed != nullptr) << c.text;
        if (c.collapsed) {
            EXPECT_EQ(out, c.collapsed);
        }
    }
    std::string many = "http://h";
    for (int i = 0; i < 99; ++i)
        many += "/a";
    EXPECT_FALSE(collapseDotDotSegments(many.c_str(), out)) << "99 separators";
    many.erase(many.size() - 2);
    EXPECT_TRUE(collapseDotDotSegments(many.c_str(), out)) << "98 separators";

    decodeEncodedDotsAndSlashes("a%2E%2fb%2x%41", out);
    EXPECT_EQ(out, "a./b%2x%41");
}

TEST(UrlText, LocalFormsAndPaths)
{
    struct Case {
        const char* text;
        const char* normalized;
    };
    const Case cases[] = {
        { "FILE:///a//b%2f%2Fc?q#f", "file:///a/b/c" },
        { "file:\\\\\\a\\\\b", "file:///a/b" },
        { "C:\\a\\\\b#x", "C:\\a\\b" },
        { "\\\\srv\\\\a", "\\\\srv\\a" },
        { "HTTP://h//x%5c%5Cy", "http://h/x\\y" },
        { "rel//x", "rel/x" },
    };
    std::string out;
    for (const Case& c : cases) {
        EXPECT_TRUE(normalizeLocalNavigationURL(c.text, out));
        EXPECT_EQ(out, c.normalized) << c.text;
    }
    EXPECT_FALSE(normalizeLocalNavigationURL(nullptr, out));

    EXPECT_TRUE(urlToLocalPath("file:///Users/Me/a%20b/", out, false, true));
    EXPECT_EQ(out, "/Users/Me/a b");
    EXPECT_TRUE(urlToLocalPath("file://host/a%2x%41", out, true, true));
    EXPECT_EQ(out, "/a%2xA") << "lower-cased before the escapes are read";
    EXPECT_TRUE(urlToLocalPath("file:///a.txt%00.qmv", out, false, true));
    EXPECT_EQ(out, "/a.txt%00.qmv") << "no NUL cuts the path short";
    EXPECT_TRUE(urlToLocalPath("file:///a%20b", out, false, false));
    EXPECT_EQ(out, "/a%20b");
    EXPECT_TRUE(urlToLocalPath("var:mobile:X", out, true, false));
    EXPECT_EQ(out, "/var/mobile/x");
    EXPECT_FALSE(urlToLocalPath("", out, false, false));
    EXPECT_EQ(out, "");

    EXPECT_EQ(escapeURLForPlatform(" \thttp://h/a b c \r\n"), "http://h/a%20b%20c");
    EXPECT_EQ(escapeURLForPlatform(" \t "), "");
    EXPECT_TRUE(hasNonAsciiBeforeQuery("http://h/\xc3\xa9"));
    EXPECT_FALSE(hasNonAsciiBeforeQuery("http://h/?\xc3\xa9"));
    EXPECT_TRUE(hasUnbracketedColon("a:b"));
    EXPECT_FALSE(hasUnbracketedColon("[::1]"));
}

TEST(UrlText, WebViewSchemeIndex)
{
    struct Case {
        const char* scheme;
        int32_t index;
    };
    const Case cases[] = {
        { "http", 0 },
        { "HTTPS", 1 },
        { "file", 2 },
        { "data", 3 },
        { "javascript", 4 },
        { "about", 5 },
        { "tel", 6 },
        { "sms", 7 },
        { "app", 8 },
        { "App-Storage", 9 },
        { "http:", 1000 },
        { "https2", 1000 },
        { "ftp", 1000 },
        { " http", 1000 },
        { "", 1000 },
        { nullptr, 1000 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(webViewSchemeIndex(c.scheme), c.index) << (c.scheme ? c.scheme : "(null)");
}

} // namespace
