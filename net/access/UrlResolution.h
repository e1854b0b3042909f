// net/access/UrlResolution.h
//
// UrlResolution: a parsed absolute URL with its parts (scheme, host, port,
// path with query and fragment) and its scheme kind, made from a text alone
// or resolved against a base. A text that is no absolute URL, or a relative
// one without a valid base, leaves the resolution invalid; nothing here
// raises. Host names are lower-cased; IP literals keep their canonical text.
//
// Scheme kinds: 0 http and https, 1 ftp, 2 file, 3 the rtmp family, 4 a
// file URL naming a host (a network file path), 5 "app:", 6 "app-storage:",
// 7 "ad:", 8 every other scheme.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class UrlResolution {
public:
    enum SchemeKind : int32_t {
        kHttp = 0,
        kFtp = 1,
        kFile = 2,
        kRtmp = 3,
        kNetworkFile = 4,
        kApp = 5,
        kAppStorage = 6,
        kAd = 7,
        kOtherScheme = 8,
    };

    UrlResolution() = default;
    explicit UrlResolution(const char* text) { set(text); }

    // Parses text (null: invalid) as an absolute URL; answers validity.
    bool set(const char* text);
    // url alone when it is absolute, else url against base; false (and
    // invalid) when neither gives an absolute URL.
    bool resolve(const char* url, const UrlResolution& base);

    bool isValid() const { return m_valid; }
    // The canonical text: scheme, "//" and authority when there is one,
    // path, query and fragment.
    const std::string& text() const { return m_text; }
    const std::string& scheme() const { return m_scheme; } // lower case, no ':'
    int32_t schemeKind() const { return m_kind; }
    const std::string& host() const { return m_host; }
    // The port given in the URL, -1 when none.
    int32_t port() const { return m_port; }
    // Path, query and fragment as given.
    const std::string& path() const { return m_path; }
    bool hasAuthority() const { return m_hasAuthority; }
    // The text without query and fragment.
    std::string pathForm() const;
    // The text after "scheme:".
    std::string schemeDependentPart() const;

    // True for "[" IPv6 address "]" (the brackets included in length).
    static bool isBracketedHost(const char* text, size_t length);
    // The canonical text of an IPv4 or IPv6 address literal (brackets
    // allowed), empty when host is none.
    static std::string canonicalAddress(const std::string& host);

private:
    void rebuild();

    bool m_valid = false;
    bool m_hasAuthority = false;
    int32_t m_kind = kOtherScheme;
    int32_t m_port = -1;
    std::string m_text;
    std::string m_scheme;
    std::string m_host;
    std::string m_path;
};
