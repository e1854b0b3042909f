// net/access/UrlResolution.cpp: parsing and resolution of URLs.
#include "net/access/UrlResolution.h"

#include "net/access/IPAddress.h"
#include "net/access/UrlText.h"

#include <cstring>

using urltext::isDigit;
using urltext::isLetter;
using urltext::lowerAscii;

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The length of the scheme before its ':', 0 when text starts with none.
size_t schemeLength(const std::string& text)
{
    if (text.empty() || !isLetter(text[0]))
        return 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':')
            return i;
        if (!isLetter(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

int32_t kindOfScheme(const std::string& scheme)
{
    struct Row {
        const char* name;
        int32_t kind;
    };
    static constexpr Row kRows[] = {
        { "http", UrlResolution::kHttp },
        { "https", UrlResolution::kHttp },
        { "ftp", UrlResolution::kFtp },
        { "file", UrlResolution::kFile },
        { "rtmp", UrlResolution::kRtmp },
        { "rtmpt", UrlResolution::kRtmp },
        { "rtmps", UrlResolution::kRtmp },
        { "rtmfp", UrlResolution::kRtmp },
        { "app", UrlResolution::kApp },
        { "app-storage", UrlResolution::kAppStorage },
        { "ad", UrlResolution::kAd },
    };
    for (const Row& row : kRows)
        if (scheme == row.name)
            return row.kind;
    return UrlResolution::kOtherScheme;
}

std::string trimmed(const char* text)
{
    const char* start = text;
    while (*start && isSpace(*start))
        ++start;
    const char* end = start + std::strlen(start);
    while (end > start && isSpace(end[-1]))
        --end;
    return std::string(start, size_t(end - start));
}

// Removes "." and ".." segments of an absolute path (the part before any
// query or fragment); ".." never climbs above the root.
std::string removeDotSegments(const std::string& path)
{
    const size_t cut = path.find_first_of("?#");
    const std::string head = path.substr(0, cut);
    const std::string tail = cut == std::string::npos ? std::string() : path.substr(cut);
    std::string out;
    size_t i = 0;
    while (i < head.size()) {
        size_t next = head.find('/', i + 1);
        if (next == std::string::npos)
            next = head.size();
        const std::string segment = head.substr(i, next - i); // starts with '/'
        if (segment == "/." || segment == "/..") {
            if (segment == "/..") {
                const size_t last = out.rfind('/');
                out.erase(last == std::string::npos ? 0 : last);
            }
            if (next == head.size())
                out += '/';
        } else {
            out += segment;
        }
        i = next;
    }
    if (out.empty())
        out = "/";
    return out + tail;
}

} // namespace

bool UrlResolution::isBracketedHost(const char* text, size_t length)
{
    if (!text || length < 3)
        return false;
    const std::string host(text, length);
    IPAddress address;
    return address.parse(host.c_str(), IPAddress::kBracketsRequired) && address.kind() == IPAddress::kIPv6;
}

std::string UrlResolution::canonicalAddress(const std::string& host)
{
    IPAddress address;
    if (address.parse(host.c_str(), IPAddress::kBracketsRequired)
        || address.parse(host.c_str(), IPAddress::kBareOnly))
        return address.toText();
    return std::string();
}

bool UrlResolution::set(const char* text)
{
    *this = UrlResolution();
    if (!text)
        return false;
    const std::string url = trimmed(text);
    const size_t schemeEnd = schemeLength(url);
    if (schemeEnd == 0)
        return false;
    for (size_t i = 0; i < schemeEnd; ++i)
        m_scheme += lowerAscii(url[i]);
    m_kind = kindOfScheme(m_scheme);
    std::string rest = url.substr(schemeEnd + 1);
    if (rest.compare(0, 2, "//") == 0) {
        m_hasAuthority = true;
        const size_t end = rest.find_first_of("/?#", 2);
        std::string authority = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        m_path = end == std::string::npos ? std::string() : rest.substr(end);
        const size_t at = authority.rfind('@');
        if (at != std::string::npos)
            authority.erase(0, at + 1);
        std::string portText;
        if (!authority.empty() && authority[0] == '[') {
            const size_t close = authority.find(']');
            if (close == std::string::npos || !isBracketedHost(authority.c_str(), close + 1))
                return false;
            m_host = authority.substr(0, close + 1);
            const std::string after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':')
                    return false;
                portText = after.substr(1);
            }
        } else {
            const size_t colon = authority.find(':');
            m_host = authority.substr(0, colon);
            if (colon != std::string::npos)
                portText = authority.substr(colon + 1);
        }
        for (char& c : m_host) {
            // White space and control bytes end a URL's host: such a text is
            // no URL.
            if (uint8_t(c) <= 0x20 || uint8_t(c) == 0x7F)
                return false;
            c = lowerAscii(c);
        }
        if (!portText.empty()) {
            int64_t port = 0;
            for (char c : portText) {
                if (!isDigit(c) || port > 65535)
                    return false;
                port = port * 10 + (c - '0');
            }
            if (port > 65535)
                return false;
            m_port = int32_t(port);
        }
        const std::string address = canonicalAddress(m_host);
        if (!address.empty())
            m_host = address;
        if ((m_kind == kHttp || m_kind == kFtp || m_kind == kRtmp) && m_host.empty())
            return false;
        if (m_kind == kFile && !m_host.empty() && m_host != "localhost")
            m_kind = kNetworkFile;
        if (m_path.empty() && m_kind != kOtherScheme)
            m_path = "/";
    } else {
        m_path = rest;
    }
    if (m_kind == kHttp || m_kind == kFtp)
        m_bareHost = m_host;
    m_explicitPort = m_port;
    m_valid = true;
    rebuild();
    return true;
}

void UrlResolution::rebuild()
{
    m_text = m_scheme + ":";
    if (m_hasAuthority) {
        m_text += "//" + m_host;
        if (m_port >= 0)
            m_text += ":" + std::to_string(m_port);
    }
    m_text += m_path;
}

bool UrlResolution::resolve(const char* url, const UrlResolution& base)
{
    if (!url) {
        *this = UrlResolution();
        return false;
    }
    const std::string relative = trimmed(url);
    if (schemeLength(relative) != 0)
        return set(relative.c_str());
    if (!base.m_valid || (!base.m_hasAuthority && (base.m_path.empty() || base.m_path[0] != '/'))) {
        *this = UrlResolution();
        return false;
    }
    const std::string origin = base.m_scheme + ":"
        + (base.m_hasAuthority ? "//" + base.m_host : std::string())
        + (base.m_hasAuthority && base.m_port >= 0 ? ":" + std::to_string(base.m_port) : std::string());
    const std::string basePath = base.m_path.substr(0, base.m_path.find_first_of("?#"));
    std::string combined;
    if (relative.empty())
        combined = origin + base.m_path.substr(0, base.m_path.find('#'));
    else if (relative.compare(0, 2, "//") == 0)
        combined = base.m_scheme + ":" + relative;
    else if (relative[0] == '/')
        combined = origin + removeDotSegments(relative);
    else if (relative[0] == '?')
        combined = origin + basePath + relative;
    else if (relative[0] == '#')
        combined = origin + base.m_path.substr(0, base.m_path.find('#')) + relative;
    else {
        const size_t slash = basePath.rfind('/');
        const std::string directory = slash == std::string::npos ? "/" : basePath.substr(0, slash + 1);
        combined = origin + removeDotSegments(directory + relative);
    }
    return set(combined.c_str());
}

std::string UrlResolution::pathForm() const
{
    return m_text.substr(0, m_text.find_first_of("?#", m_scheme.size()));
}

const std::string& UrlResolution::schemeDependentPart() const
{
    return m_kind == kHttp || m_kind == kFtp ? m_bareHost : m_host;
}
