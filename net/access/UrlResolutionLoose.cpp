// net/access/UrlResolutionLoose.cpp: the loose form of UrlResolution:
// canonicalising a path or URL text, joining it to a base, and splitting
// it into the parts the sandbox compares.
#include "net/access/UrlResolution.h"

#include "net/access/IPAddress.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlDomain.h"
#include "net/access/UrlText.h"
#include "net/access/url/RegexText.h"
#include "player/core/base/VexaString.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

using urltext::afterPrefix;
using urltext::hasPrefix;
using urltext::hexValue;
using urltext::isDigit;
using urltext::isLetter;

namespace {

bool isSlash(char c)
{
    return c == '/' || c == '\\';
}

// The bytes of a UTF-8 sequence its lead byte announces (1 for others).
int utf8SequenceLength(uint8_t lead)
{
    if (lead >= 252)
        return 6;
    if (lead >= 248)
        return 5;
    if (lead >= 240)
        return 4;
    if (lead >= 224)
        return 3;
    if (lead >= 192)
        return 2;
    return 1;
}

// Texts taken whole by set: they already are URLs the player opens.
constexpr const char* kWholeURLPrefixes[] = {
    "app:/",
    "http://",
    "https://",
    "ftp://",
    "file://",
    "mk:@MSITStore:",
    "Ms-its:",
    "mhtml:",
    "wmhtml:",
    "vnd.ms.wmhtml:",
    "etc:",
    "ms-help:",
    "hcp:",
    "msencdata:",
};

} // namespace

void UrlResolution::clearLoose()
{
    *this = UrlResolution();
    m_port = 80;
    m_explicitPort = 80;
    m_kind = kFile;
    m_valid = true;
}

void UrlResolution::set(const char* text, int32_t encodingMode, bool keepQueryChars)
{
    clearLoose();
    if (!text)
        text = "";
    bool whole = false;
    for (const char* prefix : kWholeURLPrefixes)
        whole = whole || hasPrefix(text, prefix);
    if (whole) {
        m_text = text;
    } else if (!std::strchr(text, ':') && text[0] != '\\') {
        // A POSIX path.
        m_text = std::string("file://") + text;
    } else {
        // A drive or UNC path: escaped into a file URL.
        m_text = "file:///";
        const char* at = text;
        if (at[0] == '\\' && at[1] == '\\') {
            const char* server = at + 2;
            const size_t length = std::strcspn(server, "/\\");
            const std::string name(server, length);
            IPAddress address;
            if (address.parse(name.c_str(), IPAddress::kBracketsRequired)
                && address.kind() == IPAddress::kIPv6) {
                m_text += name;
                at = server + length;
            } else {
                at = text + 1;
            }
        }
        while (*at) {
            const uint8_t byte = uint8_t(*at);
            // This host's code page is single-byte: only UTF-8 sequences
            // travel as whole units.
            const int sequence = encodingMode == 1 ? utf8SequenceLength(byte) : 1;
            if (sequence > 1) {
                m_text += char(*at++);
                for (int i = 1; i < sequence && *at; ++i)
                    m_text += char(*at++);
                continue;
            }
            const char c = *at++;
            if (c == ':')
                m_text += '/';
            else if (isLetter(c) || isDigit(c) || c == '.' || byte >= 128
                || (keepQueryChars && (c == '?' || c == '=' || c == '&')))
                m_text += c;
            else {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
                m_text += escaped;
            }
        }
    }
    split();
}

void UrlResolution::resolve(const char* text, const UrlResolution* base, bool combine)
{
    clearLoose();
    if (!text)
        text = "";
    if (base) {
        m_kind = base->m_kind;
        m_text = combine ? combineURL(base->m_text.c_str(), text, base->isHierarchicalBase())
                         : std::string(text);
    } else {
        m_text = text;
    }
    canonicalizeAddressInURL(m_text);
    split();
}

void UrlResolution::split()
{
    m_host.clear();
    m_bareHost.clear();
    m_path.clear();
    m_scheme.clear();
    m_hasAuthority = false;
    m_port = 80;
    m_explicitPort = 80;
    m_valid = true;
    const char* text = m_text.c_str();
    // 1. Wrappers, in any order; a "blob:" allows encoded scheme colons.
    bool blob = false;
    for (bool removed = true; removed;) {
        removed = false;
        for (const char* wrapper : { "pcast:", "feed:", "jar:", "mhtml:", "blob:" })
            if (const char* after = afterPrefix(text, wrapper)) {
                blob = blob || std::strcmp(wrapper, "blob:") == 0;
                text = after;
                removed = true;
            }
    }
    if (const char* after = afterPrefix(text, "file://")) {
        // 2. A file URL: its path in colon form.
        m_kind = kFile;
        splitFileURL(after);
    } else {
        // 3. The schemes with an authority.
        while (*text == '\t' || *text == '\n' || *text == '\r' || *text == ' ')
            ++text;
        struct Scheme {
            const char* name;
            int32_t kind;
            int32_t port;
            bool encoded;
        };
        static constexpr Scheme kSchemes[] = {
            { "http:", kHttp, 80, false },
            { "https:", kHttp, 443, false },
            { "http%3a", kHttp, 80, true },
            { "https%3a", kHttp, 443, true },
            { "rtmp:", kRtmp, -1, false },
            { "rtmpt:", kRtmp, -1, false },
            { "rtmps:", kRtmp, -1, false },
            { "rtmfp:", kRtmp, -1, false },
            { "ftp:", kFtp, 80, false },
        };
        const Scheme* scheme = nullptr;
        const char* authority = nullptr;
        for (const Scheme& row : kSchemes)
            if ((!row.encoded || blob) && (authority = afterPrefix(text, row.name))) {
                scheme = &row;
                break;
            }
        if (scheme) {
            m_kind = scheme->kind;
            m_port = scheme->port;
            m_explicitPort = scheme->port;
            for (int i = 0; i < 2 && *authority == '/'; ++i)
                ++authority;
            splitAuthority(authority, scheme->kind != kRtmp);
        } else if (const char* app = afterPrefix(text, "app:/")) {
            m_kind = kApp;
            m_port = -1;
            splitAppPath(app);
        } else if (const char* storage = afterPrefix(text, "app-storage:/")) {
            m_kind = kAppStorage;
            m_port = -1;
            splitAppPath(storage);
        } else if (const char* ad = afterPrefix(text, "ad://")) {
            m_kind = kAd;
            m_port = -1;
            splitAuthority(ad, false);
        } else {
            m_path = text;
        }
    }
    splitNetworkFilePath();
}

void UrlResolution::splitFileURL(const char* after)
{
    // The first segment names a drive when it holds ':', '|' or '\' (a
    // bracketed IPv6 host's colons aside); else it is a host, skipped.
    const char* pathStart = after;
    const char* at = after;
    bool drive = false;
    for (; *at && *at != '/'; ++at)
        if (*at == ':' || *at == '|' || *at == '\\') {
            if (after[0] == '[' && *at == ':')
                continue;
            drive = true;
            break;
        }
    if (!drive && *at == '/') {
        const bool bracketed = after[0] == '[';
        if (!bracketed || (at > after && at[-1] == ']'))
            pathStart = at;
    }
    if (pathStart[0] == '/' && pathStart[1] != '/')
        ++pathStart;
    bool firstBar = true;
    for (const char* c = pathStart; *c;) {
        if (*c == '|' && firstBar) {
            firstBar = false;
            m_path += ':';
            ++c;
        } else if (*c == '%') {
            const int high = hexValue(c[1]);
            const int low = high >= 0 ? hexValue(c[2]) : -1;
            // A broken escape ends the path: what follows is no name.
            if (low < 0)
                break;
            m_path += char(high * 16 + low);
            c += 3;
        } else {
            m_path += *c == '/' ? ':' : *c;
            ++c;
        }
    }
}

void UrlResolution::splitAuthority(const char* authority, bool withBareHost)
{
    if (withBareHost) {
        // User information ends at an '@' (with something after it) that
        // comes before the path, the fragment and any query.
        const char* bare = authority;
        const size_t stop = std::strcspn(authority, "/#?@");
        if (authority[stop] == '@' && authority[stop + 1])
            bare = authority + stop + 1;
        int32_t written = -1;
        parseHostAndPort(bare, m_bareHost, written);
        m_explicitPort = written;
    }
    int32_t port = -1;
    const char* rest = parseHostAndPort(authority, m_host, port);
    if (port != -1)
        m_port = port;
    m_hasAuthority = true;
    m_path = rest ? rest : authority;
}

void UrlResolution::splitAppPath(const char* afterSlash)
{
    if (*afterSlash != '/') {
        m_path = afterSlash;
        return;
    }
    const char* authority = afterSlash + 1;
    int32_t port = -1;
    const char* rest = parseHostAndPort(authority, m_host, port);
    if (!rest)
        rest = authority;
    if (port != -1)
        m_port = port;
    if (*rest == '/')
        ++rest;
    // Another host than this application's is kept as the first folder.
    m_path = !m_host.empty() && m_host != "localhost" ? authority : rest;
    m_host.clear();
}

void UrlResolution::splitNetworkFilePath()
{
    if (m_kind == kHttp || m_path.size() < 2 || !isSlash(m_path[0]) || !isSlash(m_path[1]))
        return;
    size_t start = 2;
    while (start < m_path.size() && isSlash(m_path[start]))
        ++start;
    size_t end = start;
    while (end < m_path.size() && !isSlash(m_path[end]))
        ++end;
    const std::string server = m_path.substr(start, end - start);
    bool nonDot = false;
    bool dot = false;
    bool digitsOnly = !server.empty();
    for (char c : server) {
        nonDot = nonDot || c != '.';
        dot = dot || c == '.';
        digitsOnly = digitsOnly && isDigit(c);
    }
    if (!nonDot || !(dot || digitsOnly))
        return;
    // A server on this side of the network is a local path, not a remote
    // file share.
    IPAddress address;
    if (address.parse(server.c_str(), IPAddress::kBracketsRequired) && address.isPrivate())
        return;
    m_kind = kNetworkFile;
    m_host = server;
    m_path = m_path.substr(end);
}

bool UrlResolution::isHierarchicalBase() const
{
    if (m_kind != kFile)
        return !m_host.empty();
    if (m_text.empty())
        return false;
    return hasPrefix(m_text.c_str(), "file://")
        || (isLetter(m_text[0]) && (m_text[1] == ':' || m_text[1] == '|'))
        || (m_text[0] == '\\' && m_text[1] == '\\');
}

bool UrlResolution::getRootURL(UrlResolution& out) const
{
    if (m_kind != kHttp)
        return false;
    std::vector<std::string> groups;
    if (RegexText::match(" ^ [A-Za-z0-9]+ :// [^/?#]+ ", "x", m_text.data(), m_text.size(), &groups) <= 0)
        return false;
    out.resolve((groups[0] + "/").c_str(), nullptr, false);
    return true;
}

namespace {

// Runs convert over each part that holds more than 7-bit text; true when
// any part changed.
bool convertParts(std::initializer_list<std::string*> parts, char* (*convert)(const char*))
{
    bool changed = false;
    for (std::string* part : parts) {
        bool plain = true;
        for (char c : *part)
            plain = plain && uint8_t(c) < 128;
        if (plain)
            continue;
        char* converted = convert(part->c_str());
        if (!converted)
            continue;
        *part = converted;
        VHgc::systemFree(converted);
        changed = true;
    }
    return changed;
}

} // namespace

void UrlResolution::convertToPlatformEncoding(bool mark)
{
    if (convertParts({ &m_text, &m_host, &m_path }, toPlatformEncodingCopy) && mark)
        m_converted = true;
}

void UrlResolution::convertToUtf8(bool mark)
{
    if (convertParts({ &m_text, &m_host, &m_path }, fromPlatformEncodingCopy) && mark)
        m_converted = true;
}

void UrlResolution::getDomainLabel(std::string& out, SecurityContext* context, bool exact) const
{
    if (m_kind == kFile) {
        out = "local";
        return;
    }
    if (m_text.empty())
        return;
    bool exactness = exact;
    if (!exactness && context && !context->isTrusted()) {
        context->markExactSettingsUsed();
        exactness = context->exactSettings();
    }
    if (m_kind == kHttp || m_kind == kFtp) {
        std::string host = m_bareHost;
        hostToHttpURL(host);
        out = xmlSocketPolicyURL(host.c_str(), exactness);
        return;
    }
    out = xmlSocketPolicyURL(m_text.c_str(), exactness);
}
