// player/core/net/CorePlayerCrossSchemeLoad.cpp: whether a socket
// connection may reach another scheme on its own host (an https page of
// an http movie's host, say).
#include "net/access/SecurityContext.h"
#include "net/access/UrlStreamSecurity.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/net/UrlClassification.h"
#include "player/core/platform/CTGlobals.h"

#include <string>

namespace {

// Decides whether a socket may reach its own host under another scheme. Requests that do not
// qualify are refused first, then the administrator's setting can settle the matter, and otherwise
// the requester's domainRecordMode chooses. A true result does not always mean the check is
// finished: modes 0 and 1 only prepare it and leave finish uncalled.
constexpr int32_t kLocalWithNetwork = 2;
// The administrator's LegacyDomainMatching: 2 off, 3 on, 0 not set.
constexpr int32_t kMatchingOff = 2;
constexpr int32_t kMatchingOn = 3;

// The source's scheme with its ':' when it is made of letters, '-' and
// '+' only; else "http:".
std::string schemePrefix(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return "http:";
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+'))
            return "http:";
    }
    return url.substr(0, colon + 1);
}

bool isHttps(const std::string& url)
{
    return VexaString::stripPrefixNoCase(url.c_str(), "https:") != nullptr;
}

} // namespace

bool CorePlayer::checkCrossSchemeLoad(UrlStreamSecurity& check)
{
    // A player that is going away cancels the check instead of finishing it with a verdict.
    if (isClosing() || m_quitSent || m_cleanedUp) {
        check.cancel();
        return false;
    }
    SecurityContext* requester = check.requester();
    // The null test must stay first, since the sandbox is read through the requester. A missing
    // load record or a differing host also ends in refusal.
    if (!requester || requester->sandboxType() == kLocalWithNetwork
        || check.socketKind != UrlStreamSecurity::kCrossSchemeSocket || !check.loadInfo
        || !isSameHost(check.sourceUrl().c_str(), check.targetUrl().c_str(), false)) {
        check.finish(false);
        return false;
    }
    // Without globals the setting counts as not set, so the requester's mode decides.
    const int32_t matching = m_globals ? m_globals->config().legacyDomainMatching : 0;
    if (matching == kMatchingOff) {
        check.finish(false);
        return false;
    }
    if (matching == kMatchingOn) {
        check.finish(true);
        return true;
    }
    switch (requester->domainRecordMode()) {
    case 0: {
        const std::string& source = check.sourceUrl();
        const std::string& target = check.targetUrl();
        // Only a step from a source that is not https up to an https target puts schemes in front
        // of the two settings names. An http source then gets "http:" and the target "https:"; in
        // other cases both names stay bare.
        const bool upgrade = isHttps(target) && !isHttps(source);
        check.settingsTarget = (upgrade ? "https:" : "") + xmlSocketPolicyURL(target.c_str(), false);
        check.settingsSource
            = (upgrade ? schemePrefix(source) : "") + xmlSocketPolicyURL(source.c_str(), false);
        check.registeredWithDomain = true;
        return true;
    }
    // Marked as registered like mode 0, but with no settings names filled in.
    case 1:
        check.registeredWithDomain = true;
        return true;
    case 2:
        check.finish(false);
        return false;
    case 3:
        check.finish(true);
        return true;
    default:
        return true;
    }
}
