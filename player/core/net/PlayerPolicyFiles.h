// player/core/net/PlayerPolicyFiles.h
//
// PlayerPolicyFiles: the player's side of its policy files: the
// request-policy check that hands cross-domain checks to the policy-file
// manager, the manager itself (made on first use, released by cleanup),
// and the services the manager asks of the player through its host.
#pragma once

#include <memory>
#include <string>

class CorePlayer;
class PolicyFileHost;
class PolicyFileManager;
class URLStream;
class UrlStreamSecurity;

class PlayerPolicyFiles {
public:
    explicit PlayerPolicyFiles(CorePlayer& player);
    ~PlayerPolicyFiles();
    PlayerPolicyFiles(const PlayerPolicyFiles&) = delete;
    PlayerPolicyFiles& operator=(const PlayerPolicyFiles&) = delete;

    // The request-policy check of a Loader's or a script URLStream's load
    // or redirect: the check is answered through its completion, at once
    // when the sandbox and same-site rules decide, else by the policy-file
    // manager once the file that decides it has loaded.
    void checkRequestPolicy(std::unique_ptr<UrlStreamSecurity> check);
    // The player's policy files (made on first use; null once cleaned up).
    PolicyFileManager* policyFileManager();
    // The manager when it has been made (and not released), else null.
    PolicyFileManager* policyFileManagerIfAny() const { return m_policyFiles.get(); }
    // The "PolicyFileLog" setting: the policy log also goes to its file.
    bool policyFileLogOn() const;
    // A policy load that ended without its consumer (it never started, or
    // failed before any response): the manager hears the failure.
    void policyLoadEnded(URLStream* stream, const std::string& url, bool success);
    // Cleanup: the files go and their waiting checks are refused.
    void releasePolicyFiles();

private:
    CorePlayer& m_player;
    // The manager's host goes after the manager, which reports to it.
    std::unique_ptr<PolicyFileHost> m_policyHost;
    std::unique_ptr<PolicyFileManager> m_policyFiles;
    bool m_policyFilesReleased = false;
};
