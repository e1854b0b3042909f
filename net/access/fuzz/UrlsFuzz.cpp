// net/access/fuzz/UrlsFuzz.cpp
//
// libFuzzer target of URL text: the input's first byte picks the encoding
// and the flags, the text up to the first NUL is a URL (or path), the rest
// a relative reference. The URL is set and resolved in the loose form,
// the reference combined with it, and every text function and the address
// parser run on both. Each result that is a URL again must read back to
// itself: a set record's text sets to the same record, a resolved
// record's text resolves to the same, an address prints to a text that
// parses to the same bytes, and canonical hosts and collapsed dot
// segments stay as they are when done twice. A crash, a sanitizer report,
// a hang or a failed check is a fault.
//
// Fuzz build (scripts/fuzz.sh): target UrlsFuzz.
// Seeds: net/access/fuzz/Urls/seeds.
#include "net/access/DotDotTraversal.h"
#include "net/access/IPAddress.h"
#include "net/access/UrlResolution.h"
#include "net/access/UrlText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool sameParts(const UrlResolution& a, const UrlResolution& b)
{
    return a.text() == b.text() && a.host() == b.host() && a.bareHost() == b.bareHost()
        && a.path() == b.path() && a.port() == b.port() && a.explicitPort() == b.explicitPort()
        && a.schemeKind() == b.schemeKind();
}

void textFunctions(const std::string& text)
{
    std::string out, again;
    stripDefaultPort(text.c_str(), out);
    std::string canonical = text;
    if (canonicalizeAddressInURL(canonical)) {
        again = canonical;
        canonicalizeAddressInURL(again);
        check(again == canonical);
    }
    std::string host = text;
    hostToHttpURL(host);
    if (collapseDotDotSegments(text.c_str(), out)) {
        check(collapseDotDotSegments(out.c_str(), again) && again == out);
    }
    decodeEncodedDotsAndSlashes(text.c_str(), out);
    hasDotDotTraversal(text, true);
    hasDotDotTraversal(text, false);
    hasNonAsciiBeforeQuery(text.c_str());
    hasUnbracketedColon(text.c_str());
    normalizeLocalNavigationURL(text.c_str(), out);
    urlToLocalPath(text.c_str(), out, true, true);
    urlToLocalPath(text.c_str(), out, false, false);
    escapeURLForPlatform(text.c_str());
    webViewSchemeIndex(text.c_str());
    int32_t port = 0;
    parseHostAndPort(text.c_str(), out, port);
    for (int32_t mode : { 0, 1 }) {
        IPAddress address;
        if (!address.parse(text.c_str(), mode))
            continue;
        IPAddress reread;
        const std::string printed = address.toText();
        check(reread.parse(printed.c_str(), address.kind() == IPAddress::kIPv6 ? 1 : 0));
        check(std::memcmp(reread.bytes(), address.bytes(), 16) == 0 && reread.kind() == address.kind());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x4000)
        return 0;
    const uint8_t choice = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t nul = input.find('\0');
    const std::string text = input.substr(0, nul);
    const std::string relative = nul == std::string::npos ? std::string() : input.substr(nul + 1).c_str();

    UrlResolution set;
    set.set(text.c_str(), (choice & 1) ? 1 : 0, (choice & 2) != 0);
    UrlResolution setAgain;
    setAgain.set(set.text().c_str(), (choice & 1) ? 1 : 0, (choice & 2) != 0);
    check(sameParts(set, setAgain));

    const UrlResolution base(text.c_str(), nullptr, false);
    const UrlResolution baseAgain(base.text().c_str(), nullptr, false);
    check(sameParts(base, baseAgain));
    const UrlResolution joined(relative.c_str(), &base, (choice & 4) != 0);
    const UrlResolution joinedAgain(joined.text().c_str(), &base, false);
    check(joinedAgain.text() == joined.text());
    UrlResolution root;
    if (base.getRootURL(root))
        check(root.schemeKind() == UrlResolution::kHttp);
    base.isHierarchicalBase();
    std::string label;
    base.getDomainLabel(label, nullptr, (choice & 16) != 0);
    combineURL(text.c_str(), relative.c_str(), (choice & 8) != 0);

    // The strict record beside it.
    UrlResolution strict(text.c_str());
    strict.resolve(relative.c_str(), strict);

    textFunctions(text);
    textFunctions(relative);
    return 0;
}
