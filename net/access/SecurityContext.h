// net/access/SecurityContext.h
//
// SecurityContext: the security identity of the content that created an
// object or queued a block. This least form carries what the legacy object
// model reads: the domain record that decides same-domain access, the QMV
// version of the content, the flag byte, and whether the content is trusted;
// for URL requests its URL, sandbox, marks and optional policy object.
// Access between two contexts is allowed within one domain record.
#pragma once

#include "runtime/gc/GC.h"
#include "runtime/gc/GCObject.h"

#include <cstdint>

// Optional settings that answer a URL request of a context before the
// sandbox rules do: 0 no answer, 1 allowed, 2 to 6 refused with that code.
class SecurityPolicy {
public:
    virtual ~SecurityPolicy() = default;
    virtual int32_t answer(const char* url, int32_t kind) const = 0;
    // A referer the request names itself is sent in place of the
    // content's own URL.
    virtual bool passesRefererThrough() const { return false; }
};

class SecurityContext : public VHgc::GCObject {
public:
    static SecurityContext* create(VHgc::GC* gc, const void* domainRecord, int qmvVersion)
    {
        return new (gc, VHgc::AllocHasPointers) SecurityContext(domainRecord, qmvVersion);
    }
    SecurityContext(const void* domainRecord, int qmvVersion)
        : m_domainRecord(domainRecord)
        , m_qmvVersion(qmvVersion)
    {
    }

    // The domain record (mode 0: exact domain).
    const void* getDomainRecord(int /*mode*/) const { return m_domainRecord; }
    int qmvVersion() const { return m_qmvVersion; }
    bool flagByte() const { return m_flagByte; }
    void setFlagByte(bool flag) { m_flagByte = flag; }
    // The domain name of the content (settings are kept by it); null when
    // unknown. The text outlives the context.
    const char* domainName() const { return m_domainName; }
    void setDomainName(const char* name) { m_domainName = name; }
    bool isTrusted() const { return m_trusted; }
    void setTrusted(bool trusted) { m_trusted = trusted; }
    // The sandbox of the content: 0 remote, 1 local with file access,
    // 2 local with network access, 3 local-trusted, 4 runtime, 5 application.
    int32_t sandboxType() const { return m_sandboxType; }
    void setSandboxType(int32_t type) { m_sandboxType = type; }
    bool isApplicationSandbox() const { return m_sandboxType == 4 || m_sandboxType == 5; }
    // The URL of the content (its identity URL), empty when unknown. The
    // text outlives the context.
    const char* getUrl() const { return m_url ? m_url : ""; }
    void setUrl(const char* url) { m_url = url; }
    // Exact-domain rules apply to trusted records and to content above
    // version 6.
    bool usesExactDomain() const { return m_trusted || m_qmvVersion > 6; }
    // The policy object, null when the context has none; not owned.
    const SecurityPolicy* getPolicyObject() const { return m_policy; }
    void setPolicyObject(const SecurityPolicy* policy) { m_policy = policy; }
    // The content may not call "asfunction:" URLs.
    bool refusesFunctionURLs() const { return m_refusesFunctionURLs; }
    void setRefusesFunctionURLs(bool flag) { m_refusesFunctionURLs = flag; }
    // Requests into this context are checked against their requester's.
    bool hasCrossCheckMark() const { return m_crossCheck; }
    void setCrossCheckMark(bool flag) { m_crossCheck = flag; }
    // The configuration's LocalFileReadDisable for this content (never for
    // trusted or application content).
    bool localFileReadDisabled() const
    {
        return m_localFileReadDisabled && !m_trusted && !isApplicationSandbox();
    }
    void setLocalFileReadDisabled(bool flag) { m_localFileReadDisabled = flag; }
    // How the domain record decides a load that crosses schemes on one
    // host: 0 asks the settings manager, 1 decides it itself, 2 refuses,
    // 3 allows, above 3 leaves it pending.
    int32_t domainRecordMode() const { return m_domainRecordMode; }
    void setDomainRecordMode(int32_t mode) { m_domainRecordMode = mode; }
    // The content runs code of the current script generation.
    bool runsTX3() const { return m_runsTX3; }
    void setRunsTX3(bool flag) { m_runsTX3 = flag; }
    // Made for a URL before any movie used it.
    bool isProvisional() const { return m_provisional; }
    void setProvisional(bool flag) { m_provisional = flag; }
    // Exact-domain access.
    bool canAccess(const SecurityContext* other) const
    {
        return !other || other == this || other->m_domainRecord == m_domainRecord;
    }

private:
    const void* m_domainRecord;
    int m_qmvVersion;
    bool m_flagByte = false;
    bool m_trusted = false;
    int32_t m_sandboxType = 0;
    const char* m_domainName = nullptr;
    const char* m_url = nullptr;
    const SecurityPolicy* m_policy = nullptr;
    bool m_refusesFunctionURLs = false;
    bool m_crossCheck = false;
    bool m_localFileReadDisabled = false;
    int32_t m_domainRecordMode = 0;
    bool m_runsTX3 = false;
    bool m_provisional = false;
};
