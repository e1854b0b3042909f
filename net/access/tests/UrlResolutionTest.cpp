// net/access/tests/UrlResolutionTest.cpp: parsing, scheme kinds and
// resolution against a base.
#include "net/access/UrlResolution.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlResolution, ParsesPartsAndKinds)
{
    struct Case {
        const char* text;
        bool valid;
        int32_t kind;
        const char* host;
        int32_t port;
        const char* canonical;
    };
    const Case cases[] = {
        { "HTTP://User@A.Example:8080/p?q#f", true, 0, "a.example", 8080, "http://a.example:8080/p?q#f" },
        { "https://a.example", true, 0, "a.example", -1, "https://a.example/" },
        { "ftp://a.example/x", true, 1, "a.example", -1, "ftp://a.example/x" },
        { "file:///movies/a.qmv", true, 2, "", -1, "file:///movies/a.qmv" },
        { "file://server/share/a", true, 4, "server", -1, "file://server/share/a" },
        { "rtmfp://a.example/", true, 3, "a.example", -1, "rtmfp://a.example/" },
        { "app:/a.qmv", true, 5, "", -1, "app:/a.qmv" },
        { "mailto:a@b", true, 8, "", -1, "mailto:a@b" },
        { "http://[::1]:80/", true, 0, "[::1]", 80, "http://[::1]:80/" },
        { "http://a.example:99999/", false, 0, "", -1, "" },
        { "http:///x", false, 0, "", -1, "" },
        { "p://a b:/", false, 8, "", -1, "" },
        { "http://a\tb/", false, 0, "", -1, "" },
        { "relative/path", false, 8, "", -1, "" },
        { "", false, 8, "", -1, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UrlResolution url(c.text);
        EXPECT_EQ(url.isValid(), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(url.schemeKind(), c.kind);
        EXPECT_EQ(url.host(), c.host);
        EXPECT_EQ(url.port(), c.port);
        EXPECT_EQ(url.text(), c.canonical);
    }
    EXPECT_EQ(UrlResolution("http://a.example/p?q#f").pathForm(), "http://a.example/p");
}

TEST(UrlResolution, ResolvesAgainstABase)
{
    const UrlResolution base("http://a.example/dir/movie.qmv?x=1");
    const std::pair<const char*, const char*> cases[] = {
        { "b.qmv", "http://a.example/dir/b.qmv" },
        { "../up/../c.txt", "http://a.example/c.txt" },
        { "../../../../d", "http://a.example/d" },
        { "/root.txt", "http://a.example/root.txt" },
        { "//other.example/x", "http://other.example/x" },
        { "?y=2", "http://a.example/dir/movie.qmv?y=2" },
        { "https://b.example/", "https://b.example/" },
        { "", "http://a.example/dir/movie.qmv?x=1" },
    };
    for (const auto& [relative, expected] : cases) {
        UrlResolution resolved;
        EXPECT_TRUE(resolved.resolve(relative, base)) << relative;
        EXPECT_EQ(resolved.text(), expected) << relative;
    }
    UrlResolution none;
    EXPECT_FALSE(none.resolve("a.txt", UrlResolution("mailto:x")));
    EXPECT_FALSE(none.resolve("a.txt", UrlResolution()));
}

} // namespace
