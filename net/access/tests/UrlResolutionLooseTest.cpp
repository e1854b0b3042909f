// net/access/tests/UrlResolutionLooseTest.cpp: the loose record: paths
// and UNC names made file URLs, the parts of each scheme, joining to a
// base, and the root URL.
#include "net/access/UrlResolution.h"

#include "player/core/base/VexaString.h"
#include "runtime/gc/SystemAlloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Parts {
    const char* text;
    int32_t kind;
    const char* host;
    const char* bareHost;
    int32_t port;
    int32_t explicitPort;
    const char* path;
};

void expectParts(const UrlResolution& url, const Parts& c)
{
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.schemeKind(), c.kind);
    EXPECT_EQ(url.host(), c.host);
    EXPECT_EQ(url.bareHost(), c.bareHost);
    EXPECT_EQ(url.port(), c.port);
    EXPECT_EQ(url.explicitPort(), c.explicitPort);
    EXPECT_EQ(url.path(), c.path);
}

TEST(UrlResolutionLoose, SplitsEachScheme)
{
    const Parts cases[] = {
        { "file://localhost/a/b", 2, "", "", 80, 80, "a:b" },
        { "file:///C|/x", 2, "", "", 80, 80, "C::x" },
        { "file://[::1]/x", 2, "", "", 80, 80, "x" },
        { "file://host", 2, "", "", 80, 80, "host" },
        { "file:///Users/me/a%20b.qmv", 2, "", "", 80, 80, "Users:me:a b.qmv" },
        { "file:///a%2/b", 2, "", "", 80, 80, "a" },
        { "http://u@h:8080/p?q", 0, "u@h", "h", 8080, 8080, "/p?q" },
        { "https://h/", 0, "h", "h", 443, -1, "/" },
        { "  HTTP://H/x", 0, "H", "H", 80, -1, "/x" },
        { "http://h?a@b/x", 0, "h?a@b", "h?a@b", 80, -1, "/x" },
        { "ftp://f:21/x", 1, "f", "f", 21, 21, "/x" },
        { "rtmp://h/app", 3, "h", "", -1, -1, "/app" },
        { "app:/dir/a.qmv", 5, "", "", -1, 80, "dir/a.qmv" },
        { "app://localhost/x", 5, "", "", -1, 80, "x" },
        { "app://other/x", 5, "", "", -1, 80, "other/x" },
        { "app-storage:/s/t", 6, "", "", -1, 80, "s/t" },
        { "ad://h/x", 7, "h", "", -1, 80, "/x" },
        { "blob:http%3a//h/x", 0, "h", "h", 80, -1, "/x" },
        { "jar:feed:https://h/x", 0, "h", "h", 443, -1, "/x" },
        { "http%3a//h", 2, "", "", 80, 80, "http%3a//h" },
        { "mailto:x", 2, "", "", 80, 80, "mailto:x" },
        { "http://[::1", 0, "", "", 80, -1, "[::1" },
        { "", 2, "", "", 80, 80, "" },
    };
    for (const Parts& c : cases) {
        SCOPED_TRACE(c.text);
        expectParts(UrlResolution(c.text, nullptr, false), c);
    }
}

TEST(UrlResolutionLoose, NetworkFilePathsNameARemoteServer)
{
    const Parts cases[] = {
        { "\\\\server.lan\\share\\a", 4, "server.lan", "", 80, 80, "\\share\\a" },
        { "\\\\192.168.1.5\\share", 2, "", "", 80, 80, "\\\\192.168.1.5\\share" },
        { "\\\\169.254.1.1\\share", 2, "", "", 80, 80, "\\\\169.254.1.1\\share" },
        { "\\\\8.8.8.8\\share", 4, "8.8.8.8", "", 80, 80, "\\share" },
        { "//1234/x", 4, "1234", "", 80, 80, "/x" },
        { "\\\\server\\share", 2, "", "", 80, 80, "\\\\server\\share" },
        { "\\\\..\\x", 2, "", "", 80, 80, "\\\\..\\x" },
    };
    for (const Parts& c : cases) {
        SCOPED_TRACE(c.text);
        expectParts(UrlResolution(c.text, nullptr, false), c);
    }
    // http never names a file share, whatever its path.
    EXPECT_EQ(UrlResolution("http:////server.lan/x", nullptr, false).schemeKind(), UrlResolution::kHttp);
}

TEST(UrlResolutionLoose, SetMakesPathsFileURLs)
{
    struct Case {
        const char* text;
        int32_t mode;
        bool keepQuery;
        const char* url;
        int32_t kind;
        const char* path;
    };
    const Case cases[] = {
        { "/var/mobile/x.qmv", 1, false, "file:///var/mobile/x.qmv", 2, "var:mobile:x.qmv" },
        { "C:\\a b.qmv", 1, false, "file:///C/%5Ca%20b.qmv", 2, "C:\\a b.qmv" },
        { "C:\\a?b=c&d", 1, true, "file:///C/%5Ca?b=c&d", 2, "C:\\a?b=c&d" },
        { "C:\\a?b", 1, false, "file:///C/%5Ca%3Fb", 2, "C:\\a?b" },
        { "\\\\server.lan\\x", 1, false, "file:///%5Cserver.lan%5Cx", 2, "\\server.lan\\x" },
        { "\\\\[::1]\\x", 1, false, "file:///[::1]%5Cx", 2, "[::1]\\x" },
        { "C:\\\xc3\xa9", 1, false, "file:///C/%5C\xc3\xa9", 2, "C:\\\xc3\xa9" },
        { "C:\\\xc3", 1, false, "file:///C/%5C\xc3", 2, "C:\\\xc3" },
        { "HTTP://h/a b", 1, false, "HTTP://h/a b", 0, "/a b" },
        { "app:/x.qmv", 1, false, "app:/x.qmv", 5, "x.qmv" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UrlResolution url;
        url.set(c.text, c.mode, c.keepQuery);
        EXPECT_EQ(url.text(), c.url);
        EXPECT_EQ(url.schemeKind(), c.kind);
        if (c.kind == UrlResolution::kFile) {
            EXPECT_EQ(url.host(), "");
        }
        EXPECT_EQ(url.path(), c.path);
    }
}

TEST(UrlResolutionLoose, ResolvesAgainstABase)
{
    const UrlResolution base("http://a/b/c.qmv?x", nullptr, false);
    ASSERT_TRUE(base.isHierarchicalBase());
    struct Case {
        const char* relative;
        const char* url;
    };
    const Case cases[] = {
        { "../d", "http://a/d" },
        { "/e", "http://a/e" },
        { "//f/g", "http://f/g" },
        { "mailto:x", "mailto:x" },
        { "d?y", "http://a/b/d?y" },
        { "../../../d", "http://a/d" },
        { "http://010.1.1.1:80/x", "http://10.1.1.1:80/x" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(UrlResolution(c.relative, &base, true).text(), c.url);
    }
    // Without combining, the text stands as given with the base's kind.
    const UrlResolution plain("x/y", &base, false);
    EXPECT_EQ(plain.text(), "x/y");
    EXPECT_EQ(plain.schemeKind(), UrlResolution::kHttp);
}

TEST(UrlResolutionLoose, HierarchicalBases)
{
    struct Case {
        const char* text;
        bool hierarchical;
    };
    const Case cases[] = {
        { "http://a/b", true },
        { "file:///a/b", true },
        { "C:x", true },
        { "\\\\s.lan\\x", true },
        { "\\\\server\\x", true },
        { "app:/x", false },
        { "mailto:x", false },
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlResolution(c.text, nullptr, false).isHierarchicalBase(), c.hierarchical) << c.text;
}

TEST(UrlResolutionLoose, RootURL)
{
    UrlResolution root;
    ASSERT_TRUE(UrlResolution("http://host:8080/a/b?c", nullptr, false).getRootURL(root));
    EXPECT_EQ(root.text(), "http://host:8080/");
    EXPECT_EQ(root.port(), 8080);
    EXPECT_FALSE(UrlResolution("ftp://host/a", nullptr, false).getRootURL(root));
    EXPECT_FALSE(UrlResolution("http:///a", nullptr, false).getRootURL(root));
}

TEST(UrlResolutionLoose, CopiesCarryEveryPart)
{
    const UrlResolution original("http://u@h:81/p", nullptr, false);
    UrlResolution copy;
    copy = original;
    EXPECT_EQ(copy.text(), original.text());
    EXPECT_EQ(copy.bareHost(), "h");
    EXPECT_EQ(copy.explicitPort(), 81);
    EXPECT_EQ(copy.schemeDependentPart(), "h");
    EXPECT_EQ(UrlResolution("rtmp://r/x", nullptr, false).schemeDependentPart(), "r");
}

// A code page of one byte per character: each byte above 127 is the Unicode
// character of that number.
char* latin1ToUtf8(const char* bytes)
{
    std::string out;
    for (const char* p = bytes; *p; ++p) {
        const uint8_t c = uint8_t(*p);
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    char* copy = static_cast<char*>(VHgc::systemAlloc(out.size() + 1));
    std::memcpy(copy, out.c_str(), out.size() + 1);
    return copy;
}

TEST(UrlResolutionLoose, ConvertsItsPartsFromThePlatformCodePageMarkingOnlyWhenAsked)
{
    setFromPlatformEncodingCopy(latin1ToUtf8);
    UrlResolution url("http://h\xe9.example/caf\xe9", nullptr, false);
    url.convertToUtf8(false);
    EXPECT_EQ(url.path(), "/caf\xc3\xa9");
    EXPECT_EQ(url.host(), "h\xc3\xa9.example");
    EXPECT_FALSE(url.converted());

    UrlResolution marked("http://h.example/caf\xe9", nullptr, false);
    marked.convertToUtf8(true);
    EXPECT_TRUE(marked.converted());
    UrlResolution plain("http://h.example/cafe", nullptr, false);
    plain.convertToUtf8(true);
    EXPECT_FALSE(plain.converted());
    setFromPlatformEncodingCopy(nullptr);
}

} // namespace
