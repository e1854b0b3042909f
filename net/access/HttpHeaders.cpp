// net/access/HttpHeaders.cpp
#include "net/access/HttpHeaders.h"

#include "net/access/UrlText.h"

#include <cstring>

using urltext::startsNoCase;

namespace {

// Holds header lines as one text and answers each question by scanning it anew, with no parsed
// table behind it. The constructor brings every accepted source form to the same shape, a
// non-empty text ending in a line break, which both look-ups rely on. The two free functions work
// on plain strings and keep no state.
bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

const char* skipValueSpace(const char* at)
{
    while (*at == '\t' || *at == '\n' || *at == '\r' || *at == ' ')
        ++at;
    return at;
}

// The token characters of an HTTP field name; bytes of 128 and above are
// none of them.
bool isTokenChar(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 128 || byte <= 32 || byte == 127)
        return false;
    return !std::strchr("\"(),/:;<=>?@[\\]{}", c);
}

} // namespace

HttpHeaders::HttpHeaders(const char* source, int32_t form)
{
    if (!source || !*source)
        return;
    switch (form) {
    case kLines:
        m_text = source;
        break;
    case kContentType:
        m_text = std::string("Content-Type: ") + source;
        break;
    // From "HTTP/1.1 200 OK", a line break and "A: b", the scan stops at "A", so the text becomes
    // "A: b" plus the CR LF added below.
    case kAfterFirstLine: {
        const char* at = source + std::strcspn(source, "\r\n");
        while (isLineBreak(*at))
            ++at;
        if (!*at)
            return;
        m_text = at;
        break;
    }
    default:
        return;
    }
    m_has = true;
    // back() needs a non-empty text, which each case that gets here has assured.
    if (!isLineBreak(m_text.back()))
        m_text += "\r\n";
}

std::vector<std::string> HttpHeaders::getHeaderNames() const
{
    std::vector<std::string> names;
    if (!m_has)
        return names;
    for (const char* at = m_text.c_str(); *at;) {
        // The search for the colon does not stop at line ends, so a line lacking one gives a name
        // that spans a break or runs to the end of the text; both are refused below.
        const size_t name = std::strcspn(at, ":");
        // A line without a name makes the whole block unreadable by name.
        if (!at[name] || std::memchr(at, '\n', name) || std::memchr(at, '\r', name))
            return {};
        names.emplace_back(at, name);
        at += name;
        at += std::strcspn(at, "\r\n");
        while (isLineBreak(*at))
            ++at;
    }
    return names;
}

bool HttpHeaders::getHeaderValue(const char* name, std::string& out) const
{
    if (!m_has || !name)
        return !out.empty();
    const size_t length = std::strlen(name);
    // Kept apart from out.empty(), because out may come in with text: the first match is appended
    // straight to it, and only later ones get a comma.
    bool first = true;
    for (const char* line = m_text.c_str(); *line;) {
        // The colon test keeps "Accept" from matching "Accept-Language:".
        if (startsNoCase(line, name) && line[length] == ':') {
            const char* value = skipValueSpace(line + length + 1);
            if (!first)
                out += ", ";
            first = false;
            out.append(value, std::strcspn(value, "\r\n"));
        }
        const char* next = std::strchr(line, '\n');
        if (!next)
            break;
        line = next + 1;
    }
    return !out.empty();
}

bool isSimpleHeaderSet(const char* block, bool* isMultipart)
{
    if (isMultipart)
        *isMultipart = false;
    if (!block)
        return true;
    static constexpr const char* kSimpleNames[] = { "Accept:", "Accept-Language:", "Content-Language:" };
    static constexpr const char* kSimpleTypes[] = {
        "application/x-www-form-urlencoded",
        "multipart/form-data",
        "text/plain",
    };
    for (const char* line = block; *line;) {
        bool simple = false;
        for (const char* name : kSimpleNames)
            simple = simple || startsNoCase(line, name);
        if (!simple && startsNoCase(line, "Content-Type:")) {
            const char* value = skipValueSpace(line + std::strlen("Content-Type:"));
            // The character after the type must end the token: "text/plain; charset=utf-8" passes,
            // "text/plainer" does not.
            for (const char* type : kSimpleTypes)
                if (startsNoCase(value, type) && !isTokenChar(value[std::strlen(type)])) {
                    simple = true;
                    // The flag stays true even if a later line makes the answer false.
                    if (isMultipart && std::strcmp(type, "multipart/form-data") == 0)
                        *isMultipart = true;
                }
        }
        if (!simple)
            return false;
        line += std::strcspn(line, "\r\n");
        while (isLineBreak(*line))
            ++line;
    }
    return true;
}

bool shouldSendReferer(const std::string& url, const std::string& referrer)
{
    if (startsNoCase(url.c_str(), "https:") && startsNoCase(referrer.c_str(), "https:"))
        return true;
    // A secure referrer gets here only when url is not secure, and it matches none of these, so it
    // is withheld, as is one of another scheme such as "file:".
    return startsNoCase(referrer.c_str(), "http:") || startsNoCase(referrer.c_str(), "app:")
        || startsNoCase(referrer.c_str(), "app-storage:");
}
