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
//
// The same record also has a loose form, made by set (text, encoding,
// keepQueryChars), by resolve (text, base, combine) and by the
// three-argument constructor: the text is kept as given (a bare path or a
// UNC name becomes a file URL), parsing never fails, and the parts are
// the ones the sandbox and the policy files compare: host as written
// (user information included), bareHost without it for http and ftp, the
// path of a file URL as a colon-separated local path, the port with the
// scheme's default (80, 443 for https, -1 for rtmp, app and ad) and the
// explicitly written one. A loose record is always valid; its kind never
// is 8 (an unknown scheme keeps the kind the record had: file after
// clearing, the base's after a resolve against one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class SecurityContext;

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
    // The loose form of text, against base (may be null) when given.
    UrlResolution(const char* text, const UrlResolution* base, bool combine) { resolve(text, base, combine); }

    // Parses text (null: invalid) as an absolute URL; answers validity.
    bool set(const char* text);
    // url alone when it is absolute, else url against base; false (and
    // invalid) when neither gives an absolute URL.
    bool resolve(const char* url, const UrlResolution& base);

    // Loose forms. set: encodingMode 1 means text is UTF-8, any other the
    // platform code page (a movie opened directly by its path or URL).
    void set(const char* text, int32_t encodingMode, bool keepQueryChars);
    // With a base, the kind starts as the base's and, with combine, text is
    // joined to the base's text first.
    void resolve(const char* text, const UrlResolution* base, bool combine);
    // Fills the parts from text().
    void split();
    // Whether relative texts climb this record's folders when combined.
    bool isHierarchicalBase() const;
    // For http: scheme, "://", authority and "/" as a loose record in out;
    // false (out untouched) for other kinds or no match.
    bool getRootURL(UrlResolution& out) const;
    // The text, host and path in the platform's code page; each part that
    // changed marks the record converted when mark is set.
    void convertToPlatformEncoding(bool mark);
    // The text, host and path from the platform's code page to UTF-8, the
    // same way.
    void convertToUtf8(bool mark);
    // The folder name that keeps data per origin: "local" for a file URL,
    // else the URL's domain key. The key is exact when exact is set, loose
    // for a trusted context, else as the context's exactSettings say (read
    // once, so the switch cannot change afterwards). No text: out untouched.
    void getDomainLabel(std::string& out, SecurityContext* context, bool exact) const;
    const std::string& bareHost() const { return m_bareHost; }
    int32_t explicitPort() const { return m_explicitPort; }
    bool converted() const { return m_converted; }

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
    // bareHost for http and ftp, host for every other kind.
    const std::string& schemeDependentPart() const;

    // True for "[" IPv6 address "]" (the brackets included in length).
    static bool isBracketedHost(const char* text, size_t length);
    // The canonical text of an IPv4 or IPv6 address literal (brackets
    // allowed), empty when host is none.
    static std::string canonicalAddress(const std::string& host);

private:
    void rebuild();
    void clearLoose();
    void splitFileURL(const char* afterScheme);
    void splitAuthority(const char* authority, bool withBareHost);
    void splitAppPath(const char* afterSlash);
    void splitNetworkFilePath();

    bool m_valid = false;
    bool m_hasAuthority = false;
    int32_t m_kind = kOtherScheme;
    int32_t m_port = -1;
    std::string m_text;
    std::string m_scheme;
    std::string m_host;
    std::string m_path;
    std::string m_bareHost;
    int32_t m_explicitPort = -1;
    bool m_converted = false;
};
