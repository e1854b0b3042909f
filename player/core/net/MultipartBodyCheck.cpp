// player/core/net/MultipartBodyCheck.cpp: the upload test of request bodies.
#include "player/core/net/MultipartBodyCheck.h"

#include "net/access/HttpHeaders.h"
#include "net/access/url/RegexText.h"

#include <cstring>
#include <vector>

using RegexText::match;
using RegexText::withLiteral;

// Tries the bare form, then the quoted one, which allows more characters, spaces among them.
// "multipart/form-data; boundary=abc" answers 1 with "abc". Go by the answer and not by the
// string: a quoted boundary ending in a space answers 0 yet is left in boundary.
int multipartBoundary(const char* contentType, std::string& boundary)
{
    boundary.clear();
    if (!contentType)
        return 0;
    const size_t length = std::strlen(contentType);
    std::vector<std::string> groups;
    int rc = match(R"( ; \s* boundary \s* = \s*  ( [\'\+\-\.0-9A-Z\_a-z]{1,70} )  ( ; | $ ) )", "ix",
        contentType, length, &groups);
    if (rc < 0)
        return rc;
    if (rc > 0) {
        boundary = groups[1];
        return 1;
    }
    rc = match(std::string(R"( ; \s* boundary \s* = \s*  )") + "\""
            + R"( ( [\ \'\(\)\+\,\-\.\/0-9\:\=\?A-Z\_a-z]{1,70} ) )" + "\"" + "  ( ; | $ ) ",
        "ix", contentType, length, &groups);
    if (rc <= 0)
        return rc;
    boundary = groups[1];
    return boundary.back() == ' ' ? 0 : 1;
}

int checkBoundaryLines(const char* body, size_t length, const std::string& boundary)
{
    // A delimiter that does not start its line is allowed only where the
    // boundary is all dashes and the dashes before it are the line's.
    std::vector<std::string> groups;
    size_t at = 0;
    // The lookbehind needs a character before the dashes, so a delimiter at the very start of the
    // body is no hit.
    int rc = match(withLiteral(R"( (?<= [^\x0D\x0A] ) -- %s )", boundary), "sx", body, length, nullptr, &at);
    if (rc < 0)
        return rc;
    if (rc > 0) {
        const bool allDashes = boundary.find_first_not_of('-') == std::string::npos;
        // With boundary "--", the closing line "------" matches again from its second dash. If its
        // CR LF opens the body, at is 3 and the three bytes before it are CR, LF and '-', which
        // passes. The at >= 3 test guards those reads.
        const bool lineStart = at >= 3 && body[at - 3] == '\r' && body[at - 2] == '\n' && body[at - 1] == '-';
        if (!allDashes || !lineStart)
            return 0;
    }
    rc = match(withLiteral(R"( -- %s ( [\ \t]* [^\x0D\x0A\ \t]+ ) )", boundary), "sx", body, length, &groups);
    if (rc < 0)
        return rc;
    // The group includes leading blanks, so only "--" directly after the boundary passes; " --"
    // and "--junk" do not.
    if (rc > 0 && groups[1] != "--")
        return 0;
    // Catches "--X-- junk", where the group above stops at the blank and reads just "--".
    rc = match(withLiteral(R"( -- %s -- [\ \t]* [^\x0D\x0A\ \t]+ )", boundary), "sx", body, length);
    if (rc < 0)
        return rc;
    return rc > 0 ? 0 : 1;
}

int checkLineBreaks(const char* text, size_t length)
{
    int rc = match(R"( \x0D (?! \x0A) )", "sx", text, length);
    // These patterns look for a fault, so a hit turns into 0 while a negative code is passed on
    // unchanged.
    if (rc != 0)
        return rc < 0 ? rc : 0;
    rc = match(R"( (?<! \x0D) \x0A )", "sx", text, length);
    if (rc != 0)
        return rc < 0 ? rc : 0;
    return 1;
}

int checkPartHeaders(const char* part, size_t length)
{
    int rc = match(R"( ^ \x0D\x0A )", "sx", part, length);
    if (rc != 0)
        return rc; // no headers: a plain field
    std::vector<std::string> groups;
    // The lazy group ends at the first blank line, or at the part's end if there is none. It keeps
    // its last CR LF, which the colon test below needs to close the final line.
    rc = match(R"( ^ ( .+? \x0D\x0A )  ( \x0D\x0A | $ ) )", "sx", part, length, &groups);
    if (rc <= 0)
        return rc;
    const std::string block = groups[1];
    rc = checkLineBreaks(block.data(), block.size());
    if (rc <= 0)
        return rc;
    std::string unfolded;
    // Continuation lines are joined to their header first, so a "filename" on a folded line is
    // still seen with its Content-Disposition.
    rc = RegexText::replace(R"(  \x0D\x0A [\ \t]+ )", "sx", block.data(), block.size(), " ", unfolded);
    if (rc < 0)
        return rc;
    rc = match(R"( \x0D\x0A [^\:\x0D\x0A]+ \x0D\x0A )", "sx", unfolded.data(), unfolded.size());
    if (rc != 0)
        return rc < 0 ? rc : 0;
    std::vector<std::string> lines;
    rc = RegexText::split("\\x0D\\x0A", "s", unfolded.data(), unfolded.size(), lines);
    if (rc < 0)
        return rc;
    for (const std::string& line : lines) {
        rc = match("multipart", "i", line.data(), line.size());
        if (rc != 0)
            return rc < 0 ? rc : 0; // no nested multipart
        rc = match(
            R"( ^ \s* Content-Disposition \s* : \s* ( .* ) )", "ix", line.data(), line.size(), &groups);
        if (rc < 0)
            return rc;
        if (rc > 0) {
            // The word counts anywhere in the value, so even a plain field with name="filename"
            // makes the part fail.
            rc = match("filename", "i", groups[1].data(), groups[1].size());
            if (rc != 0)
                return rc < 0 ? rc : 0;
        }
    }
    return 1;
}

bool isUploadLikePost(const char* contentType, const char* body, size_t length)
{
    if (length == 0)
        return false;
    if (!contentType || !*contentType || !body)
        return true;
    const int multipart = match("multipart", "i", contentType, std::strlen(contentType));
    // No match means another kind of body, answered false; a pattern failure is answered true.
    if (multipart <= 0)
        return multipart < 0;
    std::string boundary;
    if (multipartBoundary(contentType, boundary) <= 0)
        return true;
    if (checkBoundaryLines(body, length, boundary) <= 0)
        return true;
    std::vector<std::string> pieces;
    const int rc = RegexText::split(
        withLiteral(R"( ( \x0D\x0A )?  -- %s  ( -- )?  [\ \t]*  ( \x0D\x0A )? )", boundary), "sx", body,
        length, pieces);
    // Fewer than three pieces leave nothing between the first and the last to check, so the body
    // counts as an upload.
    if (rc < 0 || pieces.size() < 3)
        return true;
    // The preamble and the epilogue are not parts.
    for (size_t i = 1; i + 1 < pieces.size(); ++i)
        if (checkPartHeaders(pieces[i].data(), pieces[i].size()) <= 0)
            return true;
    return false;
}

bool checkPostedMultipart(const std::string& headerText, const std::string& body)
{
    std::string contentType;
    if (body.empty()
        || !HttpHeaders(headerText, HttpHeaders::kContentType).getHeaderValue("Content-Type", contentType))
        return false;
    // The body goes with its size, so zero bytes inside it do not cut the check short.
    return isUploadLikePost(contentType.c_str(), body.data(), body.size());
}
