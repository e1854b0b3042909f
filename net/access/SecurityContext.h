// net/access/SecurityContext.h
//
// SecurityContext: the security identity of a piece of loaded content (the
// root movie, each loaded movie, the runtime's own code, data fetched by
// URL). A context made by the player's SecurityContextTable points at two
// SecurityDomainRecords, its exact domain's and its superdomain's (none
// from version 7); the effective record (the exact one when it is trusted
// or the version is above 6, else the superdomain's) carries the sandbox
// type, the trust flag and the policy. canAccess and accessResult are the
// same-origin rules between contexts (security/SecurityAccess.cpp).
//
// A context made alone (create with an opaque domain key, as tests and
// the older callers do) has no records: its sandbox type, trust and policy
// are the fields set on it, and access is allowed within one domain key.
#pragma once

#include "net/access/UrlResolution.h"
#include "net/access/security/SecurityDomainRecord.h"
#include "net/access/security/SecurityPolicy.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCObject.h"

#include <cstdint>
#include <string>

class SecurityContextTable;

class SecurityContext : public VHgc::GCFinalizedObject {
public:
    static SecurityContext* create(VHgc::GC* gc, const void* domainRecord, int qmvVersion)
    {
        return new (gc, VHgc::AllocHasPointers | VHgc::AllocFinalized)
            SecurityContext(domainRecord, qmvVersion);
    }
    // A context of table (see SecurityContextTable) with its two records.
    // The version is kept only when it is above 6 or the exact record is
    // untrusted (else it stays 0).
    static SecurityContext* create(VHgc::GC* gc, SecurityContextTable* table, const void* movie,
        const UrlResolution& url, int version, bool isTX3, bool placeholder, SecurityDomainRecord* exact,
        SecurityDomainRecord* superdomain);
    SecurityContext(const void* domainRecord, int qmvVersion)
        : m_domainRecord(domainRecord)
        , m_qmvVersion(qmvVersion)
        , m_origin(this)
    {
    }
    ~SecurityContext() override;

    // --- Records ----------------------------------------------------------------------
    // mode 1 the superdomain record, 2 the exact record, any other the
    // effective record; a context without records answers its domain key.
    const void* getDomainRecord(int mode) const
    {
        if (!m_exactRecord)
            return m_domainRecord;
        return domainRecord(mode);
    }
    SecurityDomainRecord* domainRecord(int mode) const
    {
        if (mode == 1)
            return m_superdomainRecord;
        if (mode == 2)
            return m_exactRecord;
        return effectiveRecord();
    }
    SecurityDomainRecord* effectiveRecord() const
    {
        if (m_exactRecord && (m_exactRecord->isTrusted() || m_qmvVersion > 6))
            return m_exactRecord;
        return m_superdomainRecord;
    }
    bool hasRecords() const { return m_exactRecord != nullptr; }
    // Records found in the table may be older than the context, so the
    // stores go through the collector's barrier.
    void setRecords(SecurityDomainRecord* exact, SecurityDomainRecord* superdomain)
    {
        VHgc::GC::writeBarrierUnknownContainer(&m_exactRecord, exact);
        VHgc::GC::writeBarrierUnknownContainer(&m_superdomainRecord, superdomain);
    }
    SecurityContextTable* table() const { return m_table; }
    void detachFromTable() { m_table = nullptr; }
    void* tableLink = nullptr;

    // --- Identity ---------------------------------------------------------------------
    // The own URL text, empty when unknown.
    const char* getUrl() const { return m_url.c_str(); }
    const UrlResolution& url() const { return m_parsedUrl; }
    void setUrl(const char* url)
    {
        m_url = url ? url : "";
        m_parsedUrl.set(m_url.c_str());
    }
    // The URL of the content reached through delegating parents: its
    // alternate URL when it has one, else its own.
    const char* getIdentityUrl() const;
    const char* getOwnUrlThroughChain() const;
    const SecurityContext* parent() const { return m_parent; }
    bool isDelegating() const { return m_delegating; }
    void setParent(SecurityContext* parent)
    {
        VHgc::GC::writeBarrierUnknownContainer(&m_parent, parent);
        m_delegating = parent != nullptr;
    }
    bool hasAlternateUrl() const { return m_hasAlternateUrl; }
    const char* alternateUrl() const { return m_alternateUrl.c_str(); }
    void setAlternateUrl(const char* url)
    {
        m_alternateUrl = url ? url : "";
        m_hasAlternateUrl = true;
    }
    int qmvVersion() const { return m_qmvVersion; }
    // Raises or sets the version under the trust rule (only above 6 or
    // for an untrusted exact record); exactSettings follows as version > 7.
    void setVersionUnderTrustRule(int version);
    bool isClone() const { return m_clone; }
    const SecurityContext* origin() const { return m_origin; }
    void markClone(SecurityContext* origin)
    {
        m_clone = true;
        VHgc::GC::writeBarrierUnknownContainer(&m_origin, origin);
    }
    bool isPlaceholder() const { return m_placeholder; }
    void setPlaceholder(bool flag) { m_placeholder = flag; }
    // The movie behind the context (an opaque handle of the player's), or
    // null for URL-only contexts.
    const void* movie() const { return m_movie; }
    void setMovie(const void* movie) { m_movie = movie; }
    const void* contentHandle() const { return m_contentHandle; }
    void setContentHandle(const void* handle) { m_contentHandle = handle; }
    const void* displayList() const { return m_displayList; }
    void setDisplayList(const void* list) { m_displayList = list; }
    bool isPreloaded() const { return m_preloaded; }
    void setPreloaded(bool flag) { m_preloaded = flag; }

    // --- Sandbox ----------------------------------------------------------------------
    // 0 remote, 1 local with file access, 2 local with network access,
    // 3 local-trusted, 4 runtime, 5 application: the effective record's.
    int32_t sandboxType() const
    {
        if (m_exactRecord) {
            const SecurityDomainRecord* record = effectiveRecord();
            return record ? int32_t(record->sandboxType()) : -1;
        }
        return m_sandboxType;
    }
    int32_t getSandboxType() const { return sandboxType(); }
    void setSandboxType(int32_t type) { m_sandboxType = type; }
    // The script name of the sandbox type; null for a type outside 0-5.
    const char* sandboxTypeName() const;
    bool isApplicationSandbox() const { return sandboxType() == 4 || sandboxType() == 5; }
    // The exact record's trust flag.
    bool isTrusted() const { return m_exactRecord ? m_exactRecord->isTrusted() : m_trusted; }
    void setTrusted(bool trusted) { m_trusted = trusted; }
    // Exact-domain rules apply to trusted records and to content above
    // version 6.
    bool usesExactDomain() const { return isTrusted() || m_qmvVersion > 6; }
    // The effective record's policy, null when it has none.
    const SecurityPolicy* getPolicyObject() const
    {
        if (m_exactRecord) {
            const SecurityDomainRecord* record = effectiveRecord();
            return record ? record->policy() : nullptr;
        }
        return m_policy;
    }
    void setPolicyObject(const SecurityPolicy* policy) { m_policy = policy; }
    bool mayAccessApplication() const { return m_mayAccessApplication; }
    void setMayAccessApplication(bool flag) { m_mayAccessApplication = flag; }
    // A preset access verdict: 0 none, 1 allowed, any other denied.
    uint32_t cachedVerdict() const { return m_cachedVerdict; }
    void setCachedVerdict(uint32_t verdict) { m_cachedVerdict = verdict; }

    // --- Allow lists and exactSettings ------------------------------------------------
    // Version 8 and later keep their own list; older content its records'.
    void addAllowedDomain(const UrlResolution& url, bool allowsInsecure);
    void addAnyDomain(bool allowsInsecure);
    const AllowedDomainList& allowList() const { return m_allowList; }
    bool exactSettings() const;
    void setExactSettings(bool value);
    void markExactSettingsUsed();
    bool exactSettingsUsed() const;

    // --- Access -----------------------------------------------------------------------
    // The same-origin rule; refusals are reported when report is set.
    bool canAccess(const SecurityContext* target, bool report = false) const;
    // 1 allowed, 2 denied or no target, 5 refused (local-with-network
    // against content not remote), other values from the cross-domain
    // check of a provisional target.
    uint32_t accessResult(const SecurityContext* target) const;
    bool legacyAwareAccess(const SecurityContext* target) const;
    // Whether this context's code may reach the stage whose owner (the root
    // movie's context) is given: legacyAwareAccess against it. The legacy
    // form also refuses code of the older generation on a stage whose owner
    // runs the newer one.
    bool canAccessStage(const SecurityContext* stageOwner) const { return legacyAwareAccess(stageOwner); }
    bool canLegacyAccessStage(const SecurityContext* stageOwner) const
    {
        if (stageOwner && stageOwner->m_runsTX3 && !m_runsTX3)
            return false;
        return canAccessStage(stageOwner);
    }

    // --- What the legacy object model and the player read ---------------------------
    bool flagByte() const { return m_flagByte; }
    void setFlagByte(bool flag) { m_flagByte = flag; }
    // The domain name of the content (settings are kept by it); null when
    // unknown. The text outlives the context.
    const char* domainName() const { return m_domainName; }
    void setDomainName(const char* name) { m_domainName = name; }
    // The content may not call "asfunction:" URLs.
    bool refusesFunctionURLs() const { return m_refusesFunctionURLs; }
    void setRefusesFunctionURLs(bool flag) { m_refusesFunctionURLs = flag; }
    // Requests into this context are checked against their requester's.
    bool hasCrossCheckMark() const { return m_crossCheck; }
    void setCrossCheckMark(bool flag) { m_crossCheck = flag; }
    // How the domain record decides a load that crosses schemes on one
    // host: 0 asks the settings manager, 1 decides it itself, 2 refuses,
    // 3 allows, above 3 leaves it pending.
    int32_t domainRecordMode() const { return m_domainRecordMode; }
    void setDomainRecordMode(int32_t mode) { m_domainRecordMode = mode; }
    // The content runs code of the current script generation (its
    // FileAttributes TX3 bit).
    bool runsTX3() const { return m_runsTX3; }
    bool isTX3() const { return m_runsTX3; }
    void setRunsTX3(bool flag) { m_runsTX3 = flag; }
    // Made for a URL before any movie used it.
    bool isProvisional() const { return m_provisional; }
    void setProvisional(bool flag) { m_provisional = flag; }

private:
    SecurityContext(SecurityContextTable* table, const void* movie, const UrlResolution& url, int version,
        bool isTX3, bool placeholder, SecurityDomainRecord* exact, SecurityDomainRecord* superdomain);

    const void* m_domainRecord;
    int m_qmvVersion;
    SecurityContext* m_origin;
    SecurityContextTable* m_table = nullptr;
    SecurityDomainRecord* m_exactRecord = nullptr;
    SecurityDomainRecord* m_superdomainRecord = nullptr;
    SecurityContext* m_parent = nullptr;
    const void* m_movie = nullptr;
    const void* m_contentHandle = nullptr;
    const void* m_displayList = nullptr;
    std::string m_url;
    UrlResolution m_parsedUrl;
    std::string m_alternateUrl;
    AllowedDomainList m_allowList;
    uint32_t m_cachedVerdict = 0;
    bool m_clone = false;
    bool m_placeholder = false;
    bool m_hasAlternateUrl = false;
    bool m_delegating = false;
    bool m_mayAccessApplication = false;
    bool m_preloaded = false;
    bool m_exactSettings = false;
    bool m_exactSettingsUsed = false;
    bool m_flagByte = false;
    bool m_trusted = false;
    int32_t m_sandboxType = 0;
    const char* m_domainName = nullptr;
    const SecurityPolicy* m_policy = nullptr;
    bool m_refusesFunctionURLs = false;
    bool m_crossCheck = false;
    int32_t m_domainRecordMode = 0;
    bool m_runsTX3 = false;
    bool m_provisional = false;
};
