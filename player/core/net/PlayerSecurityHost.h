// player/core/net/PlayerSecurityHost.h
//
// PlayerSecurityHost: the player's answers to its security-context table
// (settings, trace, trusted local paths, the domain comparison). The table
// lives below the player; the player makes one table with this host and
// keeps both for its life (CorePlayer::securityTable).
#pragma once

#include "net/access/security/SecurityTableHost.h"

class CorePlayer;

class PlayerSecurityHost final : public SecurityTableHost {
public:
    explicit PlayerSecurityHost(CorePlayer* player)
        : m_player(player)
    {
    }
    VHgc::GC* securityGC() override;
    std::string settingsUrlPrefix() override;
    std::string settingsBaseUrl() override;
    bool localSecurityEnforced() override;
    int32_t legacyLocalFileAction() override;
    bool isTrustedLocalPath(const char* url) override;
    bool sameDomain(const char* a, const char* b, bool exact) override;
    bool traceActive() override;
    void traceSecurity(int32_t messageId, const char* a, const char* b) override;
    bool scriptReady() override;
    bool isMainPlayer() override;
    int32_t askLocalAccess(const char* path, const char* target, bool targetIsLocal) override;
    bool shuttingDown() override;
    bool isPreloadedMovie(const void* movie) override;
    uint32_t synchronousCrossDomainCheck(const SecurityContext* accessor, const char* url) override;

private:
    CorePlayer* m_player;
};
