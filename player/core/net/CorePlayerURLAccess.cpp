// player/core/net/CorePlayerURLAccess.cpp: the embedding modes, privileged
// contexts, script access to the host page and window navigation.
#include "legacy/objects/LegacyScriptObject.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "player/core/CorePlayer.h"
#include "player/core/ExternalInterfaceData.h"
#include "player/core/base/VexaString.h"
#include "player/core/net/UrlClassification.h"
#include "player/core/platform/CTGlobals.h"
#include "player/movie/ScriptPlayer.h"

#include <atomic>
#include <string>

namespace {

// Answers what a movie may do beyond itself: script its host page, navigate a window or use
// privileged operations, and hands out the external interface. The decisions rest on the caller's
// sandbox number, the player's embedding modes and, for some, a user's action. These numbers also
// pick rows in the tables, so their values and the order of the rows must change together.
enum Sandbox : int32_t { kRemote = 0, kLocalWithFile = 1, kLocalWithNetwork = 2, kLocalTrusted = 3 };

// Script access of a caller to a host page of another URL: rows by the
// caller's sandbox (local-with-file, local-with-network, remote), columns
// by the host's sandbox (local-with-file, local-trusted, remote) and the
// mode (same domain, always). 'D' and 'd' refuse with a trace.
constexpr const char* kScriptAccessTable[3][3] = {
    { "DD", "NY", "DD" },
    { "NN", "NY", "NY" },
    { "Nd", "NY", "--" },
};

} // namespace

const char* CorePlayer::scriptAccessModeName() const
{
    // The mode is the index, so 3 gives "sameDomain". A value out of range gives the same empty
    // text as the unset mode 0.
    static constexpr const char* kNames[] = { "", "always", "never", "sameDomain" };
    return m_scriptAccessMode >= 0 && m_scriptAccessMode <= 3 ? kNames[m_scriptAccessMode] : "";
}

const char* CorePlayer::networkingModeName() const
{
    // Mode 0 is "all", the only one under which canScriptHost goes on for a caller that is not
    // trusted.
    static constexpr const char* kNames[] = { "all", "internal", "none" };
    return m_networkingMode >= 0 && m_networkingMode <= 2 ? kNames[m_networkingMode] : "";
}

bool CorePlayer::isPrivilegedContext(SecurityContext* context) const
{
    // A null context is not refused outright: a user event, an open privileged request or the
    // configuration's override can still grant the privilege.
    if (context && context->isApplicationSandbox())
        return true;
    if (m_userEvent || m_privilegedRequestDepth > 0)
        return true;
    return m_globals && m_globals->config().overrideUserInvokedActions;
}

int CorePlayer::securityContextForURL(SecurityContext** context, bool /*alternate*/)
{
    *context = nullptr;
    // Status 1 with a null context stands for a host page whose URL is not known, and
    // canScriptHost has a branch of its own for it.
    return 1;
}

bool CorePlayer::canScriptHost(SecurityContext* context, int purpose)
{
    if (!context)
        return false;
    // Tested before the modes, so a trusted context passes even when script access is "never".
    if (context->isTrusted())
        return true;
    // Unset counts as same domain.
    const int32_t mode = m_scriptAccessMode == 0 ? 3 : m_scriptAccessMode;
    if (m_networkingMode != 0 || mode == 2)
        return false;
    const int32_t caller = context->sandboxType();
    if (caller == kLocalTrusted)
        return true;
    SecurityContext* host = nullptr;
    const int status = securityContextForURL(&host, false);
    if (status == 1) {
        // With the host unknown, only a local-with-file caller is refused, and only for a purpose
        // other than 1. The trace then names the host as "<unknown>".
        if (purpose == 1 || caller != kLocalWithFile)
            return true;
        traceSandboxViolation(context->getUrl(), "<unknown>");
        return false;
    }
    if (status != 0 || !host)
        return false;
    const int32_t hostSandbox = host->sandboxType();
    // The same URL on both sides still does not let the two untrusted local sandboxes through,
    // unless the purpose is 1.
    if (VexaString::stringsEqual(host->getUrl(), context->getUrl(), true))
        return purpose == 1 || (caller != kLocalWithFile && caller != kLocalWithNetwork);
    if (caller == kRemote && hostSandbox == kRemote) {
        if (mode == 1)
            return true;
        // Two remote sides under the same-domain mode must both have network URLs. An http caller
        // cannot script an https host, while an https caller with an http host goes on to the
        // comparison of the two policy URLs, which ignores letter case.
        if (!hasNetworkScheme(context->getUrl()) || !hasNetworkScheme(host->getUrl()))
            return false;
        const bool callerSecure = VexaString::matchPrefixAfterSpace(context->getUrl(), "https:");
        const bool hostSecure = VexaString::matchPrefixAfterSpace(host->getUrl(), "https:");
        if (hostSecure && !callerSecure)
            return false;
        return VexaString::stringsEqualNoCase(xmlSocketPolicyURL(context->getUrl(), true).c_str(),
            xmlSocketPolicyURL(host->getUrl(), true).c_str());
    }
    if (purpose == 1)
        return mode == 1 || hostSandbox == caller;
    // Sandboxes above 2 have no row in the table.
    if (caller > kLocalWithNetwork)
        return false;
    int column;
    switch (hostSandbox) {
    case kLocalWithFile:
        column = 0;
        break;
    case kLocalTrusted:
        column = 1;
        break;
    case kRemote:
        column = 2;
        break;
    default:
        return false;
    }
    const int row = caller == kLocalWithFile ? 0 : (caller == kLocalWithNetwork ? 1 : 2);
    // A local-with-network caller and a trusted host give row 1, column 1, "NY": refused under
    // same domain, allowed under always. The "--" cell is not reached, as two remote sides were
    // settled above.
    const char decision = kScriptAccessTable[row][column][mode == 1 ? 1 : 0];
    // The two letters differ in the order of the trace: 'D' names the caller first, 'd' the host.
    // Remote URLs are shortened to their policy form.
    if (decision == 'D') {
        const std::string hostUrl = hostSandbox == kRemote ? xmlSocketPolicyURL(host->getUrl(), false)
                                                           : std::string(host->getUrl());
        traceSandboxViolation(context->getUrl(), hostUrl.c_str());
    } else if (decision == 'd') {
        traceSandboxViolation(host->getUrl(), xmlSocketPolicyURL(context->getUrl(), false).c_str());
    }
    return decision == 'Y';
}

bool CorePlayer::isNavigationAllowed(const char* url, SecurityContext* context, bool userInitiated)
{
    // The range test also protects the table below, which is indexed by the sandbox number.
    if (!context || !context->getDomainRecord(0) || context->sandboxType() < 0 || context->sandboxType() > 5)
        return false;
    const int32_t sandbox = context->sandboxType();
    // Sandboxes 4 and 5 may navigate anywhere, even without a user's action. Returning here keeps
    // the index within the table's four rows.
    if (sandbox >= 4)
        return true;
    if (!userInitiated)
        return false;
    // One row for each sandbox from 0 to 3, ended by a null pointer that stops the loop. A new
    // prefix must go before that null.
    static constexpr const char* kPrefixes[4][5] = {
        { "http:/", "https:/", "mailto:", nullptr },
        { "file:/", "mailto:", nullptr },
        { "http:/", "https:/", "file:", "mailto:", nullptr },
        { "http:/", "https:/", "file:/", "mailto:", nullptr },
    };
    // Resolving first lets a relative address be judged by the scheme it ends up with: "page.html"
    // from an http movie matches "http:/". Text that does not resolve is matched as it stands, and
    // null as empty text.
    const UrlResolution resolved = resolveURLWithBase(url, context);
    const std::string text = resolved.isValid() ? resolved.text() : std::string(url ? url : "");
    for (const char* const* prefix = kPrefixes[sandbox]; *prefix; ++prefix)
        if (VexaString::matchPrefixAfterSpace(text.c_str(), *prefix))
            return true;
    return false;
}

bool CorePlayer::isRootURLOnVendorDomain()
{
    // The build's setting: the domain this runtime's maker serves from.
    static constexpr const char kMakerDomainSuffix[] = ".korvathzarn.invalid";
    LegacyScriptObject* root = m_rootMovie ? clipScriptObject(m_rootMovie.get()) : nullptr;
    SecurityContext* context = root ? root->getSecurityContextPtr() : nullptr;
    // Only a remote root movie can qualify; a missing root or context gives false.
    if (!context || context->sandboxType() != 0)
        return false;
    const std::string host = UrlResolution(context->getUrl()).host();
    const size_t suffix = sizeof kMakerDomainSuffix - 1;
    // The host must be longer than the suffix, so at least one character stands before it. Since
    // the suffix starts with a dot, a host that merely ends in the same letters does not match.
    return host.size() > suffix
        && VexaString::stringsEqualNoCase(host.c_str() + host.size() - suffix, kMakerDomainSuffix);
}

// --- The external interface ---------------------------------------------------------

namespace {

// The bridge's maker, registered at start-up.
std::atomic<CorePlayer::ExternalInterfaceMaker> g_externalInterfaceMaker { nullptr };

} // namespace

void CorePlayer::setExternalInterfaceMaker(ExternalInterfaceMaker maker)
{
    // The release store pairs with the acquire load in externalInterfaceData, so a thread that
    // sees the maker also sees what was written before it was registered.
    g_externalInterfaceMaker.store(maker, std::memory_order_release);
}

ExternalInterfaceData* CorePlayer::externalInterfaceData()
{
    // None once cleanup has begun: the bridge's closures belong to a VM
    // that is going.
    if (!m_externalInterface && !m_cleanedUp)
        if (ExternalInterfaceMaker maker = g_externalInterfaceMaker.load(std::memory_order_acquire))
            m_externalInterface = maker(this);
    // Null when no maker is registered yet; nothing is remembered about that, so a later call
    // tries again.
    return m_externalInterface.get();
}
