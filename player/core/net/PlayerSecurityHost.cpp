// player/core/net/PlayerSecurityHost.cpp
#include "player/core/net/PlayerSecurityHost.h"

#include "net/access/SecurityContext.h"
#include "net/access/url/LocalFilePath.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/PlayerConfiguration.h"
#include "player/movie/ScriptPlayer.h"

// Answers the security table's questions by passing each one to the player that the host was built
// with; that pointer is its only state. Settings come from the player's globals, and the answers
// read from there have a fallback while there are none: empty text for the settings addresses, 0
// for the legacy file action, and enforcement for local security. Asking about local security is
// more than a read, because it also marks the setting as decided.
VHgc::GC* PlayerSecurityHost::securityGC()
{
    return m_player->gc();
}

std::string PlayerSecurityHost::settingsUrlPrefix()
{
    CTGlobals* globals = m_player->globals();
    return globals ? globals->settingsUrl() : std::string();
}

std::string PlayerSecurityHost::settingsBaseUrl()
{
    CTGlobals* globals = m_player->globals();
    return globals ? globals->settingsRoot() : std::string();
}

bool PlayerSecurityHost::localSecurityEnforced()
{
    // Without globals the answer is the strict one and nothing is marked, so a later call can
    // still be the first decision.
    CTGlobals* globals = m_player->globals();
    if (!globals)
        return true;
    // The first sandbox decision fixes the setting.
    CTGlobals::LocalSecurityEnforcement* enforcement = globals->getLocalSecurityEnforcement();
    enforcement->initialised = true;
    enforcement->decided = true;
    return enforcement->enforce;
}

int32_t PlayerSecurityHost::legacyLocalFileAction()
{
    CTGlobals* globals = m_player->globals();
    return globals ? globals->config().localFileLegacyAction : 0;
}

bool PlayerSecurityHost::isTrustedLocalPath(const char* url)
{
    CTGlobals* globals = m_player->globals();
    CTFileManager* files = m_player->getFileManager();
    if (!globals || !files || !url)
        return false;
    // A URL that gives no local path yields an empty string and is refused before the trust
    // lookup.
    const std::string path = localFilePath(UrlResolution(url), std::string(), std::string());
    // Exactly 3 counts as trusted; any other result is a no.
    return !path.empty() && globals->isLocalPathTrusted(*files, path.c_str()) == 3;
}

bool PlayerSecurityHost::sameDomain(const char* a, const char* b, bool exact)
{
    return m_player->isSameHost(a, b, exact);
}

bool PlayerSecurityHost::traceActive()
{
    return m_player->globals() != nullptr;
}

void PlayerSecurityHost::traceSecurity(int32_t messageId, const char* a, const char* b)
{
    m_player->traceSecurity(messageId, a, b);
}

bool PlayerSecurityHost::scriptReady()
{
    // Set up once the binding has its core: before that no content runs
    // that a prompt could be about.
    const CorePlayer::VMBinding* binding = m_player->vmBinding();
    return binding && binding->vmCore();
}

bool PlayerSecurityHost::isMainPlayer()
{
    // A player is the main one when it is its own primordial player.
    return m_player->primordialPlayer() == m_player;
}

int32_t PlayerSecurityHost::askLocalAccess(const char* path, const char* target, bool targetIsLocal)
{
    return m_player->promptLocalAccess(path, target, targetIsLocal);
}

bool PlayerSecurityHost::shuttingDown()
{
    return m_player->isShuttingDown();
}

uint32_t PlayerSecurityHost::synchronousCrossDomainCheck(const SecurityContext* accessor, const char* url)
{
    // No policy file is fetched: the request policy answers at once.
    return m_player->checkRequestNow(const_cast<SecurityContext*>(accessor), url) == 1 ? 1 : 2;
}

bool PlayerSecurityHost::isPreloadedMovie(const void* movie)
{
    // The table's movie handles are the player's movies.
    return (static_cast<const ScriptPlayer*>(movie)->loadFlags() & ScriptPlayer::kLoadPreloadMovie) != 0;
}
