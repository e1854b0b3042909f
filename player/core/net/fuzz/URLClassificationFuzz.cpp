// player/core/net/fuzz/URLClassificationFuzz.cpp: the URL classification
// (script URLs, window names, ports, domain keys, comparison, print
// commands) and URL parsing and resolution. The input up to its first line
// feed is a URL, the rest a second one used as the base and in comparisons.
#include "net/access/UrlResolution.h"
#include "player/core/net/URLDecoding.h"
#include "player/core/net/UrlClassification.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    const std::string url = input.substr(0, split).c_str();
    const std::string other = split == std::string::npos ? std::string() : input.substr(split + 1).c_str();
    isScriptURL(url.c_str());
    isWindowTarget(url.c_str());
    isPrintCommand(url.c_str());
    hasNetworkScheme(url.c_str());
    const std::string exact = xmlSocketPolicyURL(url.c_str(), true);
    const std::string loose = xmlSocketPolicyURL(url.c_str(), false);
    // The loose key is the exact one or a tail of it.
    if (loose.size() > exact.size() || exact.compare(exact.size() - loose.size(), loose.size(), loose) != 0)
        std::abort();
    if (urlsDiffer(url.c_str(), url.c_str()))
        std::abort();
    urlsDiffer(url.c_str(), other.c_str());
    const UrlResolution base(other.c_str());
    UrlResolution resolved;
    if (resolved.resolve(url.c_str(), base)) {
        // A resolved URL parses to itself.
        const UrlResolution again(resolved.text().c_str());
        if (!again.isValid() || again.text() != resolved.text())
            std::abort();
        isPortAllowed(resolved.port(), resolved.schemeKind());
    }
    return 0;
}
