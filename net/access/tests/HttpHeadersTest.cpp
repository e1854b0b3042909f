// net/access/tests/HttpHeadersTest.cpp: the three source forms, names and
// values by name, the simple-header rule and the Referer rule.
#include "net/access/HttpHeaders.h"

#include <gtest/gtest.h>

namespace {

// Runs tables of header text through HttpHeaders and the two free rules beside it. The form number
// says how the source is read: as a header block (0), as a content type (1) or as a response with
// its status line (2). Names and values are then read from the block so built, while
// isSimpleHeaderSet and shouldSendReferer take plain strings and need no HttpHeaders object.
TEST(HttpHeaders, BlocksFromEachForm)
{
    struct Case {
        const char* source;
        int32_t form;
        const char* text; // null: no headers
    };
    // Form 0 gets a closing \r\n when the text ends in neither \r nor \n, so "A: 1\r" stays as it
    // is. Form 2 drops the status line with the whole run of line breaks after it, and yields
    // nothing if no header follows.
    const Case cases[] = {
        { "text/plain", 1, "Content-Type: text/plain\r\n" },
        { "HTTP/1.1 200 OK\r\nA: 1\r\n", 2, "A: 1\r\n" },
        { "HTTP/1.1 200 OK\n\r\n\nA: 1", 2, "A: 1\r\n" },
        { "HTTP/1.1 200 OK\r\n", 2, nullptr },
        { "text/plain", 2, nullptr },
        { "A: 1\nB: 2\n", 0, "A: 1\nB: 2\n" },
        { "A: 1\r", 0, "A: 1\r" },
        { "A: 1", 0, "A: 1\r\n" },
        { "", 0, nullptr },
        { nullptr, 1, nullptr },
        { "A: 1", 3, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source ? c.source : "(null)") + " form " + std::to_string(c.form));
        const HttpHeaders headers(c.source, c.form);
        EXPECT_EQ(headers.hasHeaders(), c.text != nullptr);
        EXPECT_EQ(headers.text(), c.text ? c.text : "");
        EXPECT_EQ(HttpHeaders(headers).text(), headers.text());
    }
}

TEST(HttpHeaders, NamesAndValues)
{
    // The lookup ignores case and joins repeats with a comma, skipping the blanks after the colon;
    // the name list keeps both spellings.
    const HttpHeaders headers("X-A: 1\r\nx-a:\t 2\r\nX-AB: 3\r\nY:4", 0);
    EXPECT_EQ(headers.getHeaderNames(), (std::vector<std::string> { "X-A", "x-a", "X-AB", "Y" }));
    std::string value;
    EXPECT_TRUE(headers.getHeaderValue("X-A", value));
    EXPECT_EQ(value, "1, 2");
    value.clear();
    EXPECT_TRUE(headers.getHeaderValue("y", value));
    EXPECT_EQ(value, "4");
    value.clear();
    // X begins three of the names but equals none of them.
    EXPECT_FALSE(headers.getHeaderValue("X", value));
    EXPECT_FALSE(HttpHeaders().getHeaderValue("X-A", value));

    // One line without a colon empties the whole list, good lines included.
    EXPECT_TRUE(HttpHeaders("A: 1\r\nno colon\r\nB: 2\r\n", 0).getHeaderNames().empty());
    EXPECT_TRUE(HttpHeaders("A: 1\r\nB", 0).getHeaderNames().empty());
    EXPECT_TRUE(HttpHeaders().getHeaderNames().empty());
    // A request's header text read in form 1: its first line is the type.
    value.clear();
    EXPECT_TRUE(
        HttpHeaders("multipart/form-data; boundary=x\r\nX-A: 1", 1).getHeaderValue("Content-Type", value));
    EXPECT_EQ(value, "multipart/form-data; boundary=x");
}

TEST(HttpHeaders, SimpleHeaderSets)
{
    struct Case {
        const char* block;
        bool simple;
        bool multipart;
    };
    // What follows the media type decides: the letter in text/plainx spoils the match, while a
    // semicolon, the end of the text or the byte 0xC3 does not. One header such as X-Custom makes
    // the whole block not simple.
    const Case cases[] = {
        { "Content-Type: text/plain\r\n", true, false },
        { "Content-Type: text/plainx\r\n", false, false },
        { "Content-Type: text/plain; charset=utf-8\r\n", true, false },
        { "content-type:\tMultipart/Form-Data; boundary=b\r\n", true, true },
        { "Content-Type: application/x-www-form-urlencoded", true, false },
        { "Content-Type: text/plain\xc3\xa9", true, false },
        { "Content-Type: application/json\r\n", false, false },
        { "Accept: */*\r\nAccept-Language: en\r\nContent-Language: en\r\n", true, false },
        { "Accept: */*\r\nX-Custom: 1\r\n", false, false },
        { "Accepted: 1\r\n", false, false },
        { "", true, false },
        { nullptr, true, false },
    };
    for (const Case& c : cases) {
        // Starts true, so that a false result must have been written by the call.
        bool multipart = true;
        EXPECT_EQ(isSimpleHeaderSet(c.block, &multipart), c.simple) << (c.block ? c.block : "(null)");
        if (c.simple) {
            EXPECT_EQ(multipart, c.multipart) << (c.block ? c.block : "(null)");
        }
    }
}

TEST(HttpHeaders, RefererRule)
{
    struct Case {
        const char* url;
        const char* referrer;
        bool sent;
    };
    // An https referrer is sent to an https URL but not to an http one, and HTTPS in capitals
    // counts as https; an http referrer goes to both.
    const Case cases[] = {
        { "http://h/", "https://s/", false },
        { "https://h/", "http://s/", true },
        { "HTTPS://h/", "https://s/", true },
        { "http://h/", "http://s/", true },
        { "http://h/", "app:/x", true },
        { "http://h/", "app-storage:/x", true },
        { "http://h/", "file:///x", false },
        { "http://h/", "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(shouldSendReferer(c.url, c.referrer), c.sent) << c.referrer << " to " << c.url;
}

} // namespace
