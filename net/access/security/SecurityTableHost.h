// net/access/security/SecurityTableHost.h
//
// SecurityTableHost: what the security-context table asks of the player
// that owns it. The table lives below the player, so the player implements
// this face and hands it to the table when it makes it: the settings the
// sandbox reads, the trace that receives refusal reports, the host's
// local-access prompt, the settings store and the identifiers the runtime
// and application policies name. Every answer has a plain default, so a
// table made for a test or a fuzz run needs only a GC.
#pragma once

#include "runtime/gc/GC.h"

#include <cstdint>
#include <string>

class SecurityContext;

class SecurityTableHost {
public:
    virtual ~SecurityTableHost() = default;

    virtual VHgc::GC* securityGC() = 0;

    // --- Settings -----------------------------------------------------------------
    // The settings service's URL prefix, "https://<host>/vexaplayer/"; empty
    // when there is none.
    virtual std::string settingsUrlPrefix() { return std::string(); }
    // The settings service's base URL, "https://<host>".
    virtual std::string settingsBaseUrl() { return std::string(); }
    // Whether local content is sandboxed (LocalSecurityEnforcement); the
    // first sandbox decision marks the setting set and locked.
    virtual bool localSecurityEnforced() { return true; }
    // The legacy local-file action: 0 unset, 2 sandboxed, 3 trusted.
    virtual int32_t legacyLocalFileAction() { return 0; }
    // The globals' author flag.
    virtual bool authorFlag() { return false; }
    // Whether the player's trusted-path lists hold the local path of a
    // file URL (or the player trusts all local content for now).
    virtual bool isTrustedLocalPath(const char* /*url*/) { return false; }
    // The player's domain comparison: one exact domain, or one superdomain
    // when exact is false. The default compares the host (or the host
    // without its first label).
    virtual bool sameDomain(const char* a, const char* b, bool exact);

    // --- Trace ------------------------------------------------------------------
    // Whether the player's trace receives security messages.
    virtual bool traceActive() { return false; }
    // One security message (category 3): message id and up to two URLs.
    virtual void traceSecurity(int32_t /*messageId*/, const char* /*a*/, const char* /*b*/) { }

    // --- The local-access prompt and settings store -------------------------------
    // Whether the player's VM binding exists and is set up.
    virtual bool scriptReady() { return false; }
    // Whether this is the process's main player.
    virtual bool isMainPlayer() { return true; }
    // The local path of a file URL; empty when it has none.
    virtual std::string localPathOf(const char* url);
    // Asks the user (2: the path is to be trusted).
    virtual int32_t askLocalAccess(const char* /*path*/, const char* /*target*/, bool /*targetIsLocal*/)
    {
        return 0;
    }
    virtual void storeSetting(const char* /*key*/, const std::string& /*value*/) { }
    // Queues a navigation of window to url.
    virtual void navigate(const std::string& /*url*/, const char* /*window*/) { }
    virtual std::string languageCode() { return "en"; }
    // Milliseconds since 1970.
    virtual double currentTimeMs();

    // --- What the runtime and application policies name -----------------------------
    virtual bool shuttingDown() { return false; }
    // The VM binding's application identifier and second identifier.
    virtual std::string applicationId() { return std::string(); }
    virtual std::string secondaryId() { return std::string(); }
    // The LocalConnection domain text and shared-object base path of the
    // application object.
    virtual std::string applicationConnectionDomain() { return std::string(); }
    virtual std::string sharedObjectBasePath(const char* /*name*/) { return std::string(); }
    // A movie the player preloaded from a trusted path: its record is its
    // own, unlisted and without policy.
    virtual bool isPreloadedMovie(const void* /*movie*/) { return false; }
    // The synchronous cross-domain check of url for accessor, answered from
    // the policy files already known: 1 allowed, else refused.
    virtual uint32_t synchronousCrossDomainCheck(const SecurityContext* /*accessor*/, const char* /*url*/)
    {
        return 2;
    }
};

// The host of a table that stands alone (tests, fuzzing): a GC and the
// defaults.
class PlainSecurityTableHost : public SecurityTableHost {
public:
    explicit PlainSecurityTableHost(VHgc::GC* gc)
        : m_gc(gc)
    {
    }
    VHgc::GC* securityGC() override { return m_gc; }

private:
    VHgc::GC* m_gc;
};
