// player/core/net/tests/MultipartBodyCheckTest.cpp: which request bodies
// count as uploads.
#include "player/core/net/MultipartBodyCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The boundary itself starts with four dashes, so a delimiter line in a body carries six: "--"
// plus "----xyz" gives "------xyz". The cases that spell the delimiter out by hand rely on that
// count.
const char* const kForm = "multipart/form-data; boundary=----xyz";

// partHeaders comes without a final line break. The first CRLF after it ends the last header, the
// second is the blank line that opens the part's content, and extra headers must bring their own
// CRLF between them.
std::string body(const std::string& boundary, const std::string& partHeaders)
{
    return "--" + boundary + "\r\n" + partHeaders + "\r\n\r\nvalue\r\n--" + boundary + "--\r\n";
}

TEST(MultipartBodyCheck, Uploads)
{
    const std::string plain = body("----xyz", "Content-Disposition: form-data; name=a");
    struct Case {
        const char* name;
        std::string contentType;
        std::string body;
        bool upload;
    };
    // A refusal to parse counts as an upload: a body whose structure breaks a rule answers true,
    // and false is left for well-formed plain fields, other content types and empty bodies. The
    // case with text after the closing delimiter cuts the final CRLF (two bytes) first, so that "
    // x" lands on the delimiter's own line.
    const Case cases[] = {
        { "url-encoded", "application/x-www-form-urlencoded", "a=1", false },
        { "no body bytes", kForm, "", false },
        { "no boundary", "multipart/form-data", plain, true },
        { "plain field", kForm, plain, false },
        { "quoted boundary", "multipart/form-data; boundary=\"----xyz\"", plain, false },
        { "quoted boundary ending in a space", "multipart/form-data; boundary=\"----xyz \"",
            body("----xyz ", "Content-Disposition: form-data; name=a"), true },
        { "file name", kForm, body("----xyz", "Content-Disposition: form-data; name=a; filename=f.txt"),
            true },
        { "nested multipart", kForm, body("----xyz", "Content-Type: multipart/mixed"), true },
        { "header line without colon", kForm, body("----xyz", "Content-Disposition: form-data\r\nno colon"),
            true },
        { "lone LF", kForm, body("----xyz", "X-A: 1\nContent-Disposition: form-data; name=a"), true },
        { "text after a boundary", kForm, "--" + std::string("----xyz") + " junk\r\n\r\nv\r\n------xyz--\r\n",
            true },
        { "text after the closing delimiter", kForm, plain.substr(0, plain.size() - 2) + " x\r\n", true },
        { "only the closing delimiter", kForm, "------xyz--\r\n", true },
        { "no content type", "", plain, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isUploadLikePost(c.contentType.c_str(), c.body.data(), c.body.size()), c.upload) << c.name;
}

// A request's header text names the body's type on its first line.
TEST(MultipartBodyCheck, PostedRequests)
{
    const std::string plain = body("----xyz", "Content-Disposition: form-data; name=a");
    const std::string file = body("----xyz", "Content-Disposition: form-data; name=a; filename=f.txt");
    struct Case {
        const char* name;
        std::string headerText;
        std::string body;
        bool upload;
    };
    // The header text may run over several lines, but the type is taken from the first:
    // "text/plain" followed by a line that mentions multipart/form-data is no upload. An empty
    // header text gives false here, whereas isUploadLikePost answers true for an empty content
    // type with a body.
    const Case cases[] = {
        { "a file part", std::string(kForm) + "\r\nX-A: 1", file, true },
        { "form fields only", kForm, plain, false },
        { "another type", "text/plain\r\nX-A: multipart/form-data", file, false },
        { "no body", kForm, "", false },
        { "no type", "", file, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkPostedMultipart(c.headerText, c.body), c.upload) << c.name;
}

// A boundary made of pattern characters matches only itself.
TEST(MultipartBodyCheck, BoundaryIsLiteral)
{
    // Each boundary has its special character at index 1, which the replacement below depends on.
    for (const char* boundary : { "a.b", "a+b", "a(b", "a?b", "a b" }) {
        SCOPED_TRACE(boundary);
        const std::string type = std::string("multipart/form-data; boundary=\"") + boundary + "\"";
        const std::string own = body(boundary, "Content-Disposition: form-data; name=a");
        EXPECT_FALSE(isUploadLikePost(type.c_str(), own.data(), own.size()));
        // The same body with another character where the pattern one was.
        std::string other = own;
        // Both delimiters are changed, the opening and the closing one: "a.b" becomes "axb" in
        // each. Searching on from at + 1 moves past the place just changed.
        for (size_t at = other.find(boundary); at != std::string::npos; at = other.find(boundary, at + 1))
            other[at + 1] = 'x';
        // The declared boundary no longer occurs in the body. Were "a.b" used as a bare pattern,
        // its dot would match the "x" and the body would pass as a plain field.
        EXPECT_TRUE(isUploadLikePost(type.c_str(), other.data(), other.size()));
    }
}

TEST(MultipartBodyCheck, BoundaryParameter)
{
    std::string boundary;
    EXPECT_EQ(multipartBoundary("multipart/form-data; boundary=----xyz", boundary), 1);
    EXPECT_EQ(boundary, "----xyz");
    // The parameter's name matches in either case, blanks around the equals sign are skipped, the
    // quotes are dropped and the parameter after the semicolon is not taken along.
    EXPECT_EQ(multipartBoundary("multipart/form-data; BOUNDARY = \"a b\"; x=1", boundary), 1);
    EXPECT_EQ(boundary, "a b");
    EXPECT_EQ(multipartBoundary("multipart/form-data", boundary), 0);
    // A CR followed by its LF gives 1, a CR on its own gives 0.
    EXPECT_EQ(checkLineBreaks("a\r\nb", 4), 1);
    EXPECT_EQ(checkLineBreaks("a\rb", 3), 0);
}

} // namespace
