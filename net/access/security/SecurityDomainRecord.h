// net/access/security/SecurityDomainRecord.h
//
// SecurityDomainRecord: one per distinct domain, sandbox type and
// exactness, shared by every security context of that domain. It carries
// the sandbox type, the trust flag and the policy object, the allow list of
// content below version 8, the exactSettings switch of such content, and
// the per-domain objects the player and the VM hang on it (legacy global,
// legacy class registry, script domain, SecurityDomain object).
//
// AllowedDomainEntry: one allowDomain entry, "*" (any) or a URL.
#pragma once

#include "net/access/UrlResolution.h"
#include "net/access/security/SecurityPolicy.h"
#include "runtime/gc/GCObject.h"

#include <cstdint>
#include <memory>
#include <string>

class SecurityContextTable;
class SecurityTableHost;
class UrlStreamSecurity;

struct AllowedDomainEntry {
    bool any = false;
    UrlResolution url;
    std::string urlText;
    bool allowsInsecure = false;
    AllowedDomainEntry* next = nullptr;
};

// A singly linked list of entries, owned by its holder.
class AllowedDomainList {
public:
    AllowedDomainList() = default;
    ~AllowedDomainList() { clear(); }
    AllowedDomainList(const AllowedDomainList&) = delete;
    AllowedDomainList& operator=(const AllowedDomainList&) = delete;
    void append(AllowedDomainEntry* entry);
    void clear();
    const AllowedDomainEntry* head() const { return m_head; }

private:
    AllowedDomainEntry* m_head = nullptr;
    AllowedDomainEntry* m_tail = nullptr;
};

// Sandbox types.
enum SandboxType : uint32_t {
    kSandboxRemote = 0,
    kSandboxLocalWithFile = 1,
    kSandboxLocalWithNetwork = 2,
    kSandboxLocalTrusted = 3,
    kSandboxRuntime = 4,
    kSandboxApplication = 5,
};

class SecurityDomainRecord : public VHgc::GCFinalizedObject {
public:
    // A listed record of table (null: unlisted) with a policy by type when
    // withPolicy.
    static SecurityDomainRecord* create(VHgc::GC* gc, SecurityContextTable* table, SecurityTableHost* host,
        uint32_t sandboxType, const UrlResolution& url, bool exact, bool withPolicy);
    ~SecurityDomainRecord() override;

    uint32_t sandboxType() const { return m_sandboxType; }
    const UrlResolution& url() const { return m_url; }
    const char* urlText() const { return m_url.text().c_str(); }
    bool isExact() const { return m_exact; }
    bool isTrusted() const { return m_trusted; }
    void setTrusted(bool trusted) { m_trusted = trusted; }
    bool isRuntimeContent() const { return m_runtimeContent; }
    bool isApplication() const { return m_sandboxType == kSandboxApplication; }
    const SecurityPolicy* policy() const { return m_policy.get(); }
    // The runtime's own code: type 4 with a runtime policy.
    void makeRuntimeRecord();
    bool isApplicationRoot() const { return m_applicationRoot; }
    void setApplicationRoot(bool flag) { m_applicationRoot = flag; }

    // The player's and the VM's per-domain objects (not owned).
    void* legacyGlobal() const { return m_legacyGlobal; }
    void setLegacyGlobal(void* global) { m_legacyGlobal = global; }
    void* scriptDomain() const { return m_scriptDomain; }
    void setScriptDomain(void* domain) { m_scriptDomain = domain; }
    void* domainEnv() const { return m_domainEnv; }
    void setDomainEnv(void* env) { m_domainEnv = env; }
    void* securityDomainObject() const { return m_securityDomainObject; }
    void setSecurityDomainObject(void* object) { m_securityDomainObject = object; }
    // The legacy class registry, made on first request by the player
    // (the record keeps what it is given).
    void* legacyClassRegistry() const { return m_legacyClassRegistry; }
    void setLegacyClassRegistry(void* registry) { m_legacyClassRegistry = registry; }
    const void* displayList() const { return m_displayList; }
    void setDisplayList(const void* list) { m_displayList = list; }

    // Allow list of content below version 8.
    void addAllowedDomain(const UrlResolution& url, bool allowsInsecure);
    const AllowedDomainList& allowList() const { return m_allowList; }

    // The exactSettings switch of content below version 8.
    bool exactSettings() const { return m_exactSettings; }
    bool exactSettingsUsed() const { return m_exactSettingsUsed; }
    void setExactSettings(bool value)
    {
        if (!m_exactSettingsUsed)
            m_exactSettings = value;
    }
    void markExactSettingsUsed() { m_exactSettingsUsed = true; }

    // Pending checks waiting on this domain (owned: deleted with the record).
    void addPendingCheck(std::unique_ptr<UrlStreamSecurity> check);
    bool hasPendingChecks() const;
    void releasePendingChecks();

    // The same-origin rule between records (allow lists: up to two).
    bool canAccess(const SecurityDomainRecord* target, const AllowedDomainList* const* lists, int listCount,
        bool report) const;
    bool matchesUrl(const char* url, bool exact) const;

    SecurityContextTable* table() const { return m_table; }
    void detachFromTable() { m_table = nullptr; }
    void* tableLink = nullptr;

private:
    SecurityDomainRecord(SecurityContextTable* table, SecurityTableHost* host, uint32_t sandboxType,
        const UrlResolution& url, bool exact);

    uint32_t m_sandboxType;
    UrlResolution m_url;
    bool m_exact;
    bool m_trusted = false;
    bool m_runtimeContent = false;
    std::unique_ptr<SecurityPolicy> m_policy;
    SecurityTableHost* m_host;
    SecurityContextTable* m_table;
    void* m_legacyGlobal = nullptr;
    void* m_legacyClassRegistry = nullptr;
    void* m_scriptDomain = nullptr;
    void* m_domainEnv = nullptr;
    void* m_securityDomainObject = nullptr;
    const void* m_displayList = nullptr;
    AllowedDomainList m_allowList;
    struct PendingChecks;
    std::unique_ptr<PendingChecks> m_pending;
    bool m_exactSettings;
    bool m_exactSettingsUsed = false;
    bool m_applicationRoot = false;
};

// The policy object of a new record of sandboxType (none for remote
// content).
std::unique_ptr<SecurityPolicy> makeSecurityPolicy(uint32_t sandboxType, SecurityTableHost* host);

// Whether url begins "https:" after leading white space, ASCII case ignored.
bool isSecureUrlText(const char* url);
// The security of a URL a record is looked up for: any "pcast:", "feed:",
// "jar:", "mhtml:" and "blob:" prefixes stripped, then "https:", or
// "https%3a" inside a "blob:".
bool isSecureRecordUrl(const char* url);
