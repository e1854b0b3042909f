// net/access/tests/RequestHeaderTextTest.cpp: the header text of a request
// whose headers script code chose: its layout, folding, refusals and the
// content type.
#include "net/access/RequestHeaderText.h"

#include <gtest/gtest.h>

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Checks the layout buildRequestHeaderText gives when nothing is refused. The first line is the
// bare value of the content type, without a name, and no line break ends the text.
// contentTypeGiven tells a type that was supplied, in the argument or as a header, from the
// default one.
TEST(RequestHeaderText, LayoutFoldingAndContentType)
{
    struct Case {
        const char* name;
        std::string contentType;
        Headers headers;
        std::string text;
        bool contentTypeGiven;
    };
    // Headers come out in reverse: X-A, X-B gives X-B, X-A. A Content-Type header takes over the
    // first line and gets no line of its own. An entry with an empty name or an empty value is
    // left out and is not a refusal.
    const Case cases[] = {
        { "no headers", "", {}, "application/x-www-form-urlencoded", false },
        { "the request's own type", "image/png", {}, "image/png", true },
        { "later names first", "", { { "X-A", "1" }, { "X-B", "2" } },
            "application/x-www-form-urlencoded\r\nX-B: 2\r\nX-A: 1", false },
        { "a repeat keeps the first writing and the last value", "", { { "X-A", "1" }, { "x-a", "2" } },
            "application/x-www-form-urlencoded\r\nX-A: 2", false },
        { "a Content-Type header wins", "image/png", { { "Content-Type", "text/plain" } }, "text/plain",
            true },
        { "empty names, empty values", "", { { "", "1" }, { "X-A", "" } },
            "application/x-www-form-urlencoded", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RequestHeaderText built = buildRequestHeaderText(c.contentType, c.headers, HeaderRefusal::Stop);
        EXPECT_FALSE(built.refused);
        EXPECT_EQ(built.text, c.text);
        EXPECT_EQ(built.contentTypeGiven, c.contentTypeGiven);
    }
}

// Runs each row twice: Stop gives up and returns the offending text with no header text, Drop
// leaves the bad entry out and goes on.
TEST(RequestHeaderText, RefusedEntriesStopOrVanish)
{
    struct Case {
        const char* name;
        std::string contentType;
        Headers headers;
        std::string offending;
    };
    // The offending text keeps the caller's spelling, Content_Length and not the dashed form that
    // was tested. For a bad value it is the value, not the name.
    const Case cases[] = {
        { "a table name in another case", "", { { "X-A", "1" }, { "content-length", "9" } },
            "content-length" },
        { "an underscore tested as a dash", "", { { "Content_Length", "9" } }, "Content_Length" },
        { "a Sec- prefix", "", { { "sec-fetch-mode", "cors" } }, "sec-fetch-mode" },
        { "a blank in the name", "", { { "X A", "1" } }, "X A" },
        { "a colon in the name", "", { { "X:A", "1" } }, "X:A" },
        { "a control byte in the value", "", { { "X-A", "a\r\nHost: b" } }, "a\r\nHost: b" },
        { "a byte above 0x7E in the value", "", { { "X-A", "caf\xc3\xa9" } }, "caf\xc3\xa9" },
        { "a bad content type", "text/\x01", {}, "text/\x01" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RequestHeaderText stopped
            = buildRequestHeaderText(c.contentType, c.headers, HeaderRefusal::Stop);
        EXPECT_TRUE(stopped.refused);
        EXPECT_EQ(stopped.offending, c.offending);
        EXPECT_TRUE(stopped.text.empty()) << "no partial text";
        const RequestHeaderText dropped
            = buildRequestHeaderText(c.contentType, c.headers, HeaderRefusal::Drop);
        EXPECT_FALSE(dropped.refused);
        EXPECT_EQ(dropped.text.find("\r\nContent"), std::string::npos);
        // 33 is the length of the default type, so header lines after it, such as the good X-A of
        // the first row, do not matter here. The bad content type of the last row is replaced by
        // this default too.
        EXPECT_EQ(dropped.text.substr(0, 33), "application/x-www-form-urlencoded");
    }
}

TEST(RequestHeaderText, AFilterReplacesTheBuiltInRules)
{
    // True means refuse. X_B reaches the filter as X-B and is refused, while User-Agent passes
    // because the filter returns false for it.
    const HeaderNameFilter onlyXB = [](const std::string& name) { return name == "X-B"; };
    const RequestHeaderText built = buildRequestHeaderText(
        "", { { "User-Agent", "probe" }, { "X_B", "2" } }, HeaderRefusal::Stop, onlyXB);
    EXPECT_TRUE(built.refused) << "the filter sees the tested copy";
    EXPECT_EQ(built.offending, "X_B");
    const RequestHeaderText allowed
        = buildRequestHeaderText("", { { "User-Agent", "probe" } }, HeaderRefusal::Stop, onlyXB);
    EXPECT_EQ(allowed.text, "application/x-www-form-urlencoded\r\nUser-Agent: probe");
}

} // namespace
