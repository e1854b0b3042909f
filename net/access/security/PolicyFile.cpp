// net/access/security/PolicyFile.cpp: one policy file's scope, document
// and grants, and the meta-policies its host's files share.
#include "net/access/security/PolicyFile.h"

#include "net/access/IPAddress.h"
#include "net/access/UrlStreamSecurity.h"
#include "net/access/UrlText.h"
#include "net/access/security/PolicyFileManager.h"
#include "player/xml/XMLEntityTable.h"
#include "player/xml/XMLParser.h"
#include "player/xml/XMLTag.h"
#include "player/xml/XMLTokens.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

using urltext::lowerAscii;
using urltext::startsNoCase;

bool endsNoCase(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && policyTextEqualNoCase(text.substr(text.size() - tail.size()), tail);
}

// Takes the URL by value because canonicalizeAddressInURL rewrites its argument in place; the
// caller's string stays as it was.
std::string canonical(std::string url)
{
    canonicalizeAddressInURL(url);
    return url;
}

// A text token that is only a byte-order mark and white space.
bool isByteOrderMarkText(const char* text)
{
    // The bytes are read as unsigned because a signed char could never equal 0xEF or 0xFF. The
    // tests go left to right and stop at the first mismatch, so a text shorter than the mark is
    // not read past its terminator.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3;
    else if ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))
        p += 2;
    else
        return false;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    return *p == 0;
}

// An empty text counts as white, since the loop finds nothing to object to.
bool isWhiteText(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
            return false;
    return true;
}

// The tokenizer drops comments, yet one inside or after the root makes a
// document invalid: whether a comment starts after the root's start tag.
bool hasCommentAfterRoot(const char* text)
{
    // Each round skips one comment that precedes the root, so a root tag quoted inside a leading
    // comment is not mistaken for the real one: in "<!-- <cross-domain-policy
    // --><cross-domain-policy>" the first hit for the root lies after the comment's start, and the
    // search resumes behind "-->".
    const char* p = text;
    for (;;) {
        const char* comment = std::strstr(p, "<!--");
        const char* root = std::strstr(p, "<cross-domain-policy");
        if (!comment)
            return false;
        if (root && root < comment)
            return true;
        // Searching from comment + 4 keeps the opening's own dashes from counting as part of the
        // end mark.
        const char* end = std::strstr(comment + 4, "-->");
        if (!end)
            return false; // the tokenizer reports the open comment
        p = end + 3;
    }
}

// sniffPolicyDocument() and parse() both set up their tokenizer here, so the two read a document
// under the same settings.
void initTokenizer(XMLParser& parser, const char* text)
{
    parser.setInput(text, 6, false, true, true);
}

bool isLocalAddress(const std::string& address)
{
    IPAddress parsed;
    if (!parsed.parse(address.c_str(), IPAddress::kBracketsRequired)
        && !parsed.parse(address.c_str(), IPAddress::kBareOnly))
        return false;
    return parsed.isLoopback() || parsed.isLinkLocal();
}

// Reads a run of digits and leaves p on the first character after it. Without a leading digit it
// returns false and changes neither p nor out.
bool readNumber(const char*& p, uint32_t& out)
{
    if (!urltext::isDigit(*p))
        return false;
    uint64_t value = 0;
    while (urltext::isDigit(*p)) {
        // The value sticks at 0xFFFFFFFF instead of wrapping. In 32 bits 4294967376 would wrap to
        // 80 and pass as a port; here it stays huge and fails the 65535 limit in parsePortList().
        value = std::min<uint64_t>(value * 10 + uint64_t(*p - '0'), 0xFFFFFFFFu);
        ++p;
    }
    out = uint32_t(value);
    return true;
}

} // namespace

bool policyTextEqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (urltext::lowerAscii(a[i]) != urltext::lowerAscii(b[i]))
            return false;
    return true;
}

// These names go into log messages only; a value outside the five policies gives an empty string,
// not null.
const char* metaPolicyName(int32_t value)
{
    switch (value) {
    case kMetaAll:
        return "all";
    case kMetaByContentType:
        return "by-content-type";
    case kMetaByFtpFilename:
        return "by-ftp-filename";
    case kMetaMasterOnly:
        return "master-only";
    case kMetaNone:
        return "none";
    default:
        return "";
    }
}

bool isValidPolicyDomainName(const std::string& name)
{
    if (name.empty() || name.front() == '.' || name.back() == '.' || name.front() == '['
        || name.back() == ']')
        return false;
    bool letter = false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Reading name[i + 1] stays in bounds: the last character is known not to be a dot, and
        // std::string gives a null character at index size().
        if (c == ':' || (c == '.' && name[i + 1] == '.'))
            return false;
        if (urltext::isLetter(c) || c == '-')
            letter = true;
    }
    return letter;
}

// Splits a socket policy URL into host, port and kind. host and port are written only on success,
// but tls is changed on failure as well, so callers must look at the result first.
bool parseSocketPolicyURL(const std::string& text, std::string& host, int32_t& port, bool& tls)
{
    const char* rest = urltext::afterPrefix(text.c_str(), "xmlsocket://");
    tls = false;
    if (!rest) {
        rest = urltext::afterPrefix(text.c_str(), "tlssocket://");
        tls = true;
    }
    if (!rest)
        return false;
    std::string name;
    // Starting from -1 makes the range check below refuse a URL whose port was never filled in.
    int32_t number = -1;
    const char* end = parseHostAndPort(rest, name, number);
    // A non-null end that is not at the terminator means text follows the port, such as a path,
    // and that is refused.
    if (!end || *end || number < 1 || number > 65535)
        return false;
    IPAddress address;
    // An address is stored in the normalised form of toText(), a name as it was typed.
    if (address.parse(name.c_str(), IPAddress::kBracketsRequired))
        host = address.toText();
    else if (isValidPolicyDomainName(name))
        host = name;
    else
        return false;
    port = number;
    return true;
}

// Judges a document that may have arrived only in part: false means the text can no longer be a
// policy file, true means it is one or nothing so far speaks against it. Only the first element
// decides; parse() does the full check.
bool sniffPolicyDocument(const char* text)
{
    XMLParser parser;
    initTokenizer(parser, text);
    XMLTag tag;
    bool first = true;
    for (;;) {
        const int status = parser.getNext(tag, XMLEntityTable::player());
        // Reaching the end without meeting an element, as with an empty or blank text, is not yet
        // a reason to refuse.
        if (status == kXMLEnd)
            return true;
        if (status != kXMLToken) {
            // Text that stops inside a construct may still go on.
            return status != kXMLMalformedElement && status != kXMLUnterminatedAttribute;
        }
        if (first && tag.type == kXMLText && isByteOrderMarkText(tag.text)) {
            first = false;
            continue;
        }
        first = false;
        if (tag.type == kXMLDeclaration || tag.type == kXMLDoctype)
            continue;
        if (tag.type == kXMLText && isWhiteText(tag.text))
            continue;
        return tag.type == kXMLElement && tag.text && std::strcmp(tag.text, "cross-domain-policy") == 0;
    }
}

PolicyFile::PolicyFile(
    PolicyFileManager* owner, PolicyHostRecord* record, const std::string& url, bool errors, bool viaMedia)
    : manager(owner)
    , hostRecord(record)
    , requestedURL(canonical(url))
    , logErrors(errors)
    , viaMediaLoader(viaMedia)
{
    // Sets scope and isMaster from the requested URL, and may claim the host record's master slot,
    // before any redirect is known; a later setFinalURL() call replaces all three.
    setFinalURL(requestedURL);
}

// A socket file's two scopes come from the host alone and carry no port, so covers() does not look
// at ports; that check belongs to grants(). The address text serves addGrant() when it judges a
// "secure" attribute.
PolicyFile::PolicyFile(PolicyFileManager* owner, PolicyHostRecord* record, const std::string& key,
    const std::string& hostName, int32_t portNumber, const std::string& addressText, bool errors)
    : manager(owner)
    , hostRecord(record)
    , scope(canonical("xmlsocket://" + hostName))
    , altScope(canonical("tlssocket://" + hostName))
    , requestedURL(key)
    , finalURL(key)
    , host(hostName)
    , port(portNumber)
    , address(addressText)
    , isMaster(portNumber == 843)
    , logErrors(errors)
    , isSocket(true)
    , useTimeout(!errors)
{
}

PolicyFile::~PolicyFile()
{
    // The record holds a plain pointer to its master file, so it must be cleared before this
    // object goes. The test leaves the slot alone when another file has taken it.
    if (hostRecord && hostRecord->master == this)
        hostRecord->master = nullptr;
    connection.reset();
    // A check still waiting is answered as refused.
    for (std::unique_ptr<UrlStreamSecurity>& check : waiting)
        if (check)
            check->complete(UrlStreamSecurity::kRefused);
}

std::string PolicyFile::masterPolicyURL(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const size_t slash = url.find('/', scheme + 3);
    return url.substr(0, slash) + "/crossdomain.xml";
}

std::string PolicyFile::scopeOf(const std::string& url)
{
    std::string decoded;
    decodeEncodedDotsAndSlashes(url.c_str(), decoded);
    const size_t scheme = decoded.find("://");
    const size_t authority = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t query = decoded.find_first_of("?#", authority);
    const size_t end = query == std::string::npos ? decoded.size() : query;
    // The search starts at the last character before the query; the zero case keeps end - 1 from
    // wrapping round on an empty text.
    const size_t slash = decoded.rfind('/', end == 0 ? 0 : end - 1);
    std::string scopeText;
    if (scheme != std::string::npos && (slash == std::string::npos || slash < authority)) {
        // No path: the query's first character becomes the path's '/'.
        scopeText = decoded.substr(0, end) + "/";
    } else if (slash != std::string::npos) {
        scopeText = decoded.substr(0, slash + 1);
    } else {
        scopeText = decoded.substr(0, end);
    }
    return canonical(scopeText);
}

void PolicyFile::setFinalURL(const std::string& url)
{
    finalURL = url;
    if (isSocket)
        return;
    // The scope follows the URL that really answered, not the one asked for, so a redirect can
    // change which targets the file covers.
    scope = scopeOf(url);
    const bool master = finalURL == masterPolicyURL(finalURL);
    if (hostRecord) {
        // A file that lands on the master URL takes the slot from whichever file held it; one
        // redirected away gives the slot up only if it was its own.
        if (master)
            hostRecord->master = this;
        else if (hostRecord->master == this)
            hostRecord->master = nullptr;
    }
    isMaster = master;
}

bool PolicyFile::covers(const std::string& target) const
{
    std::string decoded, collapsed, stripped;
    decodeEncodedDotsAndSlashes(target.c_str(), decoded);
    if (!collapseDotDotSegments(decoded.c_str(), collapsed))
        return false;
    stripDefaultPort(collapsed.c_str(), stripped);
    const std::string text = canonical(stripped + "/");
    const auto begins = [&](const std::string& prefix) {
        // An empty prefix would match every target, and altScope is left empty by the constructor
        // for URL files.
        return !prefix.empty() && text.size() >= prefix.size()
            && policyTextEqualNoCase(text.substr(0, prefix.size()), prefix);
    };
    return begins(scope) || begins(altScope);
}

// The numbers 1 for http, 2 for https, 3 for ftp, 4 for sockets and 0 for others are compared as
// literals in addGrant() and applySiteControl(), so they must change together.
int32_t PolicyFile::policyScheme() const
{
    if (isSocket)
        return 4;
    const char* url = finalURL.empty() ? requestedURL.c_str() : finalURL.c_str();
    if (urltext::hasPrefix(url, "http:"))
        return 1;
    if (urltext::hasPrefix(url, "https:"))
        return 2;
    if (urltext::hasPrefix(url, "ftp:"))
        return 3;
    return 0;
}

void PolicyFile::log(int level, int number, std::vector<std::string> args) const
{
    if (manager)
        manager->log(level, number, std::move(args));
}

// Reads the whole document in one pass and keeps grants only if all of it is valid. A single grant
// with bad attributes is logged and dropped without spoiling the rest, whereas a structural error
// clears everything. m_wantsTlsTwin outlives such a failure, so a caller can tell why the document
// was refused.
bool PolicyFile::parse(const char* text)
{
    m_dataGrants.clear();
    m_headerGrants.clear();
    m_wantsTlsTwin = false;
    bool valid = text && !hasCommentAfterRoot(text);
    XMLParser parser;
    if (valid)
        initTokenizer(parser, text);
    XMLTag tag;
    bool first = true, rootSeen = false, inRoot = false, inAccess = false, inHeaders = false;
    bool siteControlSeen = false;
    int skipDepth = 0;
    while (valid) {
        const int status = parser.getNext(tag, XMLEntityTable::player());
        if (status == kXMLEnd)
            break;
        if (status != kXMLToken) {
            valid = false;
            break;
        }
        const bool wasFirst = first;
        first = false;
        // This test runs before the skipping below, so text that is not blank makes the document
        // invalid even inside an unknown element.
        if (tag.type != kXMLElement) {
            if (wasFirst && tag.type == kXMLText && isByteOrderMarkText(tag.text))
                continue;
            if ((tag.type == kXMLDeclaration || tag.type == kXMLDoctype) && !rootSeen)
                continue;
            if (tag.type == kXMLText && isWhiteText(tag.text))
                continue;
            valid = false;
            break;
        }
        const std::string name = tag.text ? tag.text : "";
        // Counts open elements until the unknown one closes: for "<x><y/><z></z></x>" the depth
        // goes 1, 1, 2, 1, 0. Known names met on the way are ignored, so a grant nested in an
        // unknown element has no effect.
        if (skipDepth > 0) {
            // Inside an element this reader does not know.
            if (name[0] == '/')
                --skipDepth;
            else if (!tag.empty)
                ++skipDepth;
            continue;
        }
        if (!rootSeen) {
            if (name != "cross-domain-policy") {
                valid = false;
                break;
            }
            rootSeen = true;
            // A root written as an empty element is already closed; the document is then valid and
            // has no grants.
            inRoot = !tag.empty;
            continue;
        }
        if (!inRoot) {
            valid = false; // anything after the root
            break;
        }
        const bool inGrant = inAccess || inHeaders;
        if (name == "cross-domain-policy") {
            valid = false;
        } else if (name == "/cross-domain-policy") {
            if (inGrant)
                valid = false;
            inRoot = false;
        } else if (name == "site-control") {
            // site-control must be an empty element, outside any grant, and may appear once.
            if (inGrant || !tag.empty || siteControlSeen)
                valid = false;
            else {
                siteControlSeen = true;
                const char* value = tag.getAttribute("permitted-cross-domain-policies");
                // A missing attribute is passed on as an empty string, which matches no policy and
                // is logged as an unknown value.
                applySiteControl(value ? value : "");
            }
        } else if (name == "allow-access-from" || name == "allow-http-request-headers-from") {
            const bool access = name == "allow-access-from";
            if (inGrant) {
                valid = false;
                break;
            }
            const GrantKind kind = access ? kDataAccess : kHeaderAccess;
            const char* domain = tag.getAttribute("domain");
            if (!addGrant(kind, domain, tag.getAttribute("secure"),
                    access ? nullptr : tag.getAttribute("headers"),
                    access ? tag.getAttribute("to-ports") : nullptr))
                log(2, 86, { name, domain ? domain : "", finalURL });
            // The element is marked open even if its grant was refused, because its end tag will
            // still come and would otherwise make the document invalid.
            if (!tag.empty)
                (access ? inAccess : inHeaders) = true;
        } else if (name == "/allow-access-from") {
            if (!inAccess)
                valid = false;
            inAccess = false;
        } else if (name == "/allow-http-request-headers-from") {
            if (!inHeaders)
                valid = false;
            inHeaders = false;
        } else if (name == "tls-required") {
            // Over a plain socket this element ends the reading and refuses the document, leaving
            // the wish for the TLS form in m_wantsTlsTwin. Elsewhere it is skipped like an unknown
            // element.
            if (isSocket && urltext::hasPrefix(finalURL.c_str(), "xmlsocket://")) {
                m_wantsTlsTwin = true;
                valid = false;
            }
            if (!tag.empty)
                skipDepth = 1;
        } else if (name[0] == '/') {
            valid = false; // an end tag of nothing open
        } else if (!tag.empty) {
            skipDepth = 1;
        }
    }
    // The tokenizer may reach its end while elements are still open or before any root was seen,
    // so both are checked here.
    valid = valid && rootSeen && !inRoot && !inAccess && !inHeaders && skipDepth == 0;
    if (!valid) {
        m_dataGrants.clear();
        m_headerGrants.clear();
    }
    return valid;
}

// Builds one grant and stores it only after every attribute has passed, so a false return leaves
// both lists unchanged.
bool PolicyFile::addGrant(
    GrantKind kind, const char* domain, const char* secure, const char* headers, const char* toPorts)
{
    if (!domain)
        return false;
    const int32_t scheme = policyScheme();
    if (secure && isSocket && !isLocalAddress(address))
        log(2, 92, { finalURL, host });
    if (secure && !isSocket && scheme != 2) {
        log(2, 91, { finalURL });
        // Outside https and sockets the attribute is dropped before its value is looked at, so
        // even a misspelt value is accepted there and the default applies.
        secure = nullptr;
    }
    PolicyGrant grant;
    if (!secure || strcasecmp(secure, "default") == 0)
        grant.allowInsecure = scheme != 2;
    else if (strcasecmp(secure, "true") == 0)
        grant.allowInsecure = false;
    else if (strcasecmp(secure, "false") == 0)
        grant.allowInsecure = true;
    else
        return false;
    if (kind == kHeaderAccess && !parseHeaderList(headers, grant))
        return false;
    // parse() passes no port list for header grants, so a header grant in a socket file is refused
    // here.
    if (isSocket && !parsePortList(toPorts, grant))
        return false;
    const std::string text = domain;
    if (text == "*"
        || (text.size() > 2 && text.compare(0, 2, "*.") == 0 && isValidPolicyDomainName(text.substr(2)))
        || isValidPolicyDomainName(text)) {
        grant.domain = text;
    } else {
        IPAddress parsed;
        if (!parsed.parse(domain, IPAddress::kBracketsRequired)
            && !parsed.parse(domain, IPAddress::kBareOnly))
            return false;
        // The normalised text is stored because grants() compares domains as strings; an address
        // written in two ways would otherwise not match itself.
        grant.domain = parsed.toText();
    }
    (kind == kDataAccess ? m_dataGrants : m_headerGrants).push_back(std::move(grant));
    return true;
}

// Splits a comma-separated list in which each name may end in one "*". "X-A*,Y" gives the patterns
// "X-A*" and "Y". An empty item, a space, a bare "*" among other items or text after a "*" refuses
// the whole list.
bool PolicyFile::parseHeaderList(const char* text, PolicyGrant& grant) const
{
    if (!text)
        return false;
    if (std::strcmp(text, "*") == 0) {
        grant.allHeaders = true;
        return true;
    }
    const auto separates = [](unsigned char c) {
        // The parameter is unsigned so that bytes from 0x80 up do not turn negative and pass for
        // control characters.
        return c < 0x20 || c == ' ' || c == '*' || c == ',' || c == ':' || c == 0x7F;
    };
    const char* p = text;
    for (;;) {
        const char* start = p;
        while (*p && !separates(static_cast<unsigned char>(*p)))
            ++p;
        if (p == start)
            return false;
        std::string token(start, p);
        if (*p == '*')
            token += *p++;
        grant.headerPatterns.push_back(std::move(token));
        if (!*p)
            return true;
        if (*p != ',')
            return false;
        ++p;
    }
}

// Reads items such as "80,1000-2000". Bad syntax refuses the whole list, while a well-formed item
// with unusable numbers is only logged and left out. Spaces may surround an item but not the
// hyphen within it.
bool PolicyFile::parsePortList(const char* text, PolicyGrant& grant)
{
    if (!text)
        return false;
    if (std::strcmp(text, "*") == 0) {
        // The "all" mark does not lift the rule on low ports, which grants() applies before it
        // looks at any range.
        grant.ports.push_back({ true, 0, 0 });
        return true;
    }
    const char* p = text;
    for (;;) {
        const char* start = p;
        while (*p == ' ')
            ++p;
        uint32_t from = 0, to = 0;
        if (!readNumber(p, from))
            return false;
        to = from;
        if (*p == '-') {
            ++p;
            if (!readNumber(p, to))
                return false;
        }
        while (*p == ' ')
            ++p;
        if (*p && *p != ',')
            return false;
        const std::string item(start, p);
        bool keep = from >= 1 && from <= to && to <= 65535;
        // A policy served from port 1024 or above cannot open ports below 1024. For a file on port
        // 8080, "80,843-2000" loses 80 and keeps 1024-2000.
        if (keep && port >= 1024 && from < 1024) {
            if (to >= 1024)
                from = 1024;
            else
                keep = false;
        }
        if (keep)
            grant.ports.push_back({ false, from, to });
        else
            log(2, 85, { item, finalURL });
        if (!*p)
            break;
        ++p;
    }
    // If every item was left out, the grant would open nothing, so it is refused as a whole.
    return !grant.ports.empty();
}

// Only a master file may set the host's policy, and only where no other source has done so. A
// differing response header keeps precedence and the clash is logged. Values that do not suit the
// file's scheme are logged and ignored.
void PolicyFile::applySiteControl(const char* value)
{
    if (!isMaster) {
        log(2, 72, { finalURL });
        return;
    }
    const int32_t scheme = policyScheme();
    int32_t meta = kMetaUnknown;
    if (strcasecmp(value, "all") == 0)
        meta = kMetaAll;
    else if (strcasecmp(value, "by-content-type") == 0) {
        if (scheme == 1 || scheme == 2)
            meta = kMetaByContentType;
        else
            log(3, 73, { finalURL });
    } else if (strcasecmp(value, "by-ftp-filename") == 0) {
        if (scheme == 3)
            meta = kMetaByFtpFilename;
        else
            log(3, 74, { finalURL });
    } else if (strcasecmp(value, "master-only") == 0)
        meta = kMetaMasterOnly;
    else if (strcasecmp(value, "none") == 0)
        meta = kMetaNone;
    else if (strcasecmp(value, "none-this-response") == 0)
        log(3, 75, { finalURL });
    else
        log(3, 76, { finalURL, value });
    if (meta == kMetaUnknown || !hostRecord)
        return;
    // Socket files and URL files of one host keep separate policies, so neither kind can change
    // the other's.
    int32_t& stored = isSocket ? hostRecord->socketMeta : hostRecord->httpMeta;
    int32_t& source = isSocket ? hostRecord->socketSource : hostRecord->httpSource;
    if (source == kMetaSourceNone) {
        stored = meta;
        source = kMetaSourceSiteControl;
    } else if (source == kMetaSourceHeader && stored != meta) {
        log(3, 77, { metaPolicyName(meta), finalURL, metaPolicyName(stored) });
    }
}

// Reads a comma-separated header value and merges it into the host record shared by the host's
// files. noneThisResponse concerns this response alone, so it goes back to the caller and is not
// stored.
void PolicyFile::applyMetaPolicyHeader(const std::string& value, bool& noneThisResponse)
{
    noneThisResponse = false;
    int32_t found = kMetaUnknown;
    bool conflict = false, unknown = false, ftp = false;
    size_t p = 0;
    // The test uses <= so that an empty value, or one ending in a comma, still yields a last empty
    // token, which is reported as unknown.
    while (p <= value.size()) {
        while (p < value.size() && value[p] == ' ')
            ++p;
        size_t end = value.find(',', p);
        if (end == std::string::npos)
            end = value.size();
        const std::string token = value.substr(p, end - p);
        int32_t meta = kMetaUnknown;
        if (policyTextEqualNoCase(token, "none-this-response"))
            noneThisResponse = true;
        else if (policyTextEqualNoCase(token, "all"))
            meta = kMetaAll;
        else if (policyTextEqualNoCase(token, "by-content-type"))
            meta = kMetaByContentType;
        else if (policyTextEqualNoCase(token, "master-only"))
            meta = kMetaMasterOnly;
        else if (policyTextEqualNoCase(token, "none"))
            meta = kMetaNone;
        else if (policyTextEqualNoCase(token, "by-ftp-filename"))
            ftp = true;
        else
            unknown = true;
        if (meta != kMetaUnknown) {
            if (found != kMetaUnknown && found != meta)
                conflict = true;
            // Among several policies the largest constant wins, so the numeric order of the kMeta
            // values matters, and kMetaUnknown must stay below the others.
            found = std::max(found, meta);
        }
        p = end + 1;
    }
    if (found != kMetaUnknown && hostRecord) {
        PolicyHostRecord& record = *hostRecord;
        if (record.httpSource == kMetaSourceNone || record.httpMeta == found) {
            record.httpMeta = found;
            record.httpSource = kMetaSourceHeader;
        } else {
            // A header replaces a policy from any other source. Against an earlier header the
            // larger value stays, so the outcome does not depend on which response came first.
            if (!(record.httpSource == kMetaSourceHeader && record.httpMeta > found)) {
                record.httpMeta = found;
                record.httpSource = kMetaSourceHeader;
            }
            log(3, 70, { value, finalURL, metaPolicyName(record.httpMeta) });
        }
    }
    if (unknown)
        log(3, 67, { finalURL, value });
    if (ftp)
        log(3, 68, { finalURL });
    if (conflict)
        log(3, 69, { finalURL, value });
}

// Decides whether a parsed file may stay in force under its host's policy. It has to run after
// parse() and after any header was applied, since it fills in a default for a host that has no
// policy yet, and site-control can no longer replace that default.
void PolicyFile::applyMetaPolicy()
{
    if (isSocket || !hostRecord || state != kValid)
        return;
    PolicyHostRecord& record = *hostRecord;
    const bool policyType = policyTextEqualNoCase(contentType, "text/x-cross-domain-policy")
        || policyTextEqualNoCase(contentType, "text/cross-domain-policy");
    if (record.httpSource == kMetaSourceNone) {
        // The first file to get here settles the default for the host's later files too:
        // master-only, or by-content-type if it came with a policy content type.
        if (!policyType) {
            record.httpMeta = kMetaMasterOnly;
            record.httpSource = kMetaSourceDefault;
            log(2, 78, { record.host });
        } else {
            record.httpMeta = kMetaByContentType;
            record.httpSource = kMetaSourceImplicit;
            log(2, 81, { record.host, finalURL });
        }
    }
    const int32_t meta = record.httpMeta;
    const bool keeps = meta == kMetaAll || (meta == kMetaByContentType && policyType)
        || (meta == kMetaByFtpFilename
            && endsNoCase(finalURL.substr(finalURL.rfind('/') + 1), "crossdomain.xml")
            && finalURL.rfind('/') != std::string::npos)
        || (meta == kMetaMasterOnly && isMaster);
    if (keeps) {
        log(0, 60, { finalURL });
        return;
    }
    // Only the state changes; the grants stay in place, and hasGrants() below relies on that.
    state = kInvalid;
    // A master file that declares "none" for its own host rules itself out as intended, so this is
    // logged only if it also lists grants, which then have no effect.
    if (isMaster && meta == kMetaNone && record.httpSource == kMetaSourceSiteControl) {
        if (hasGrants())
            log(3, 84, { finalURL });
    } else {
        log(3, 82, { finalURL, metaPolicyName(meta) });
    }
}

// One grant must meet all conditions by itself: security, port, headers and domain are not pooled
// across grants. A negative requestPort means no port is involved, and a null headerNames skips
// the header test.
bool PolicyFile::grants(GrantKind kind, const std::string& requesterDomain, bool requesterInsecure,
    const std::vector<std::string>* headerNames, int32_t requestPort) const
{
    if (requestPort >= 0) {
        if (!isSocket)
            return false;
        // Repeats the limit that parsePortList() puts on ranges, because a "*" list carries no
        // numbers that could have been clipped.
        if (port >= 1024 && requestPort < 1024)
            return false;
    }
    for (const PolicyGrant& grant : kind == kDataAccess ? m_dataGrants : m_headerGrants) {
        if (requesterInsecure && !grant.allowInsecure)
            continue;
        if (requestPort >= 0) {
            bool inRange = false;
            for (const PortRange& range : grant.ports)
                inRange = inRange || range.all
                    || (uint32_t(requestPort) >= range.from && uint32_t(requestPort) <= range.to);
            if (!inRange)
                continue;
        }
        if (headerNames && !grant.allHeaders) {
            // Every requested header needs a matching pattern; an empty list of names passes.
            bool all = true;
            for (const std::string& name : *headerNames) {
                bool matched = false;
                for (const std::string& pattern : grant.headerPatterns) {
                    if (pattern == "*")
                        matched = true;
                    else if (!pattern.empty() && pattern.back() == '*')
                        matched = matched
                            || (name.size() >= pattern.size() - 1
                                && policyTextEqualNoCase(name.substr(0, pattern.size() - 1),
                                    pattern.substr(0, pattern.size() - 1)));
                    else
                        matched = matched || policyTextEqualNoCase(name, pattern);
                }
                all = all && matched;
            }
            if (!all)
                continue;
        }
        if (grant.domain == "*")
            return true;
        // A requester known only as "*" has no domain to compare, so nothing but a grant to "*"
        // can admit it.
        if (requesterDomain == "*")
            continue;
        if (grant.domain.size() > 2 && grant.domain.compare(0, 2, "*.") == 0) {
            const std::string suffix = grant.domain.substr(2);
            // "*.example.com" admits "example.com" and "a.example.com"; the dot put before the
            // suffix keeps "badexample.com" out.
            if (policyTextEqualNoCase(requesterDomain, suffix) || endsNoCase(requesterDomain, "." + suffix))
                return true;
            continue;
        }
        if (policyTextEqualNoCase(grant.domain, requesterDomain))
            return true;
    }
    return false;
}
