// net/access/RequestHeaderText.cpp
#include "net/access/RequestHeaderText.h"

#include <strings.h>

#include <cstddef>
#include <deque>

namespace {

// Builds one header text from script-chosen pairs in a single pass: each value is checked, then a
// normalised copy of its name, then repeats are folded, and at the end the content type is written
// ahead of the remaining lines. At each check the refusal mode decides whether the build ends or
// the entry is passed over. Name comparisons ignore case.
constexpr const char* kDefaultContentType = "application/x-www-form-urlencoded";

// The headers the transport sets itself or that would change what the
// request means.
constexpr const char* kRefusedNames[] = {
    "Accept-Ranges",
    "Age",
    "Allow",
    "Allowed",
    "Connection",
    "Content-Length",
    "Content-Location",
    "Content-Range",
    "ETag",
    "Host",
    "Last-Modified",
    "Location",
    "Max-Forwards",
    "Proxy-Authenticate",
    "Proxy-Authorization",
    "Public",
    "Range",
    "Retry-After",
    "Server",
    "TE",
    "Trailer",
    "Transfer-Encoding",
    "Upgrade",
    "URI",
    "Vary",
    "Via",
    "Warning",
    "WWW-Authenticate",
    "Referer",
    "GET",
    "POST",
    "PUT",
    "DELETE",
    "OPTIONS",
    "TRACE",
    "x-vexa-version",
    "Accept-Charset",
    "Accept-Encoding",
    "Date",
    "Expect",
    "Keep-Alive",
    "User-Agent",
    "CONNECT",
    "Cookie",
    "HEAD",
    "Request-Range",
    "Proxy-Connection",
    "Origin",
    "If-Modified-Since",
};

bool printable(const std::string& text)
{
    // Only 0x20 to 0x7E pass, so a CR or LF in a value cannot start a header line of its own; an
    // empty text passes.
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

// The copy of a name the rules test: empty when a byte is not allowed.
std::string testedName(const std::string& name)
{
    std::string tested = name;
    for (char& c : tested) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F || c == ':')
            return std::string();
        // With this, "User_Agent" meets the rule for "User-Agent"; the copy serves the test alone,
        // and the header goes out as the script wrote it.
        if (c == '_')
            c = '-';
    }
    return tested;
}

bool equalsNoCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

} // namespace

bool isRefusedHeaderName(const std::string& name)
{
    if (name.size() >= 4 && strncasecmp(name.c_str(), "Sec-", 4) == 0)
        return true;
    for (const char* refused : kRefusedNames)
        if (equalsNoCase(name, refused))
            return true;
    return false;
}

RequestHeaderText buildRequestHeaderText(const std::string& contentType,
    const std::vector<std::pair<std::string, std::string>>& headers, HeaderRefusal refusal,
    const HeaderNameFilter& filter)
{
    RequestHeaderText result;
    auto refuse = [&](const std::string& offending) {
        result.refused = true;
        result.offending = offending;
        result.text.clear();
        return result;
    };
    // Newly accepted names go to the front; a repeated name keeps its
    // place and first writing and takes the later value.
    std::deque<std::pair<std::string, std::string>> accepted;
    for (const auto& [name, value] : headers) {
        // Skipped ahead of the checks, so an empty name or value is no refusal even in Stop mode.
        if (name.empty() || value.empty())
            continue;
        if (!printable(value)) {
            if (refusal == HeaderRefusal::Stop)
                return refuse(value);
            continue;
        }
        const std::string tested = testedName(name);
        // An empty copy is refused before the filter is asked, so a filter never sees an empty
        // name.
        const bool refused = tested.empty() || (filter ? filter(tested) : isRefusedHeaderName(tested));
        if (refused) {
            if (refusal == HeaderRefusal::Stop)
                return refuse(name);
            continue;
        }
        bool merged = false;
        for (auto& entry : accepted) {
            // Compares the names as written, not the tested copies: "x-a" folds into "X-A", but
            // "X_A" stays a separate header.
            if (strcasecmp(entry.first.c_str(), name.c_str()) == 0) {
                entry.second = value;
                merged = true;
                break;
            }
        }
        // For example, A: 1, B: 2, a: 3 leaves B: 2 and then A: 3.
        if (!merged)
            accepted.emplace_front(name, value);
    }
    std::string type = kDefaultContentType;
    // Checked after the headers, so in Stop mode a bad header is the one reported when both are
    // bad.
    if (!contentType.empty()) {
        if (printable(contentType)) {
            type = contentType;
            result.contentTypeGiven = true;
        } else if (refusal == HeaderRefusal::Stop) {
            return refuse(contentType);
        }
    }
    std::string lines;
    for (const auto& [name, value] : accepted) {
        // A header of this name overrides the separate content type and is kept out of the lines,
        // so the type is not written twice.
        if (equalsNoCase(name, "Content-Type")) {
            type = value;
            result.contentTypeGiven = true;
            continue;
        }
        lines += "\r\n" + name + ": " + value;
    }
    result.text = type + lines;
    return result;
}
