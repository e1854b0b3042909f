// net/access/security/SecurityPolicies.h
//
// The three policy objects of the sandbox: local content (types 1 to 3)
// leaves every decision to the general rules, except that content of one
// local sandbox may not load content of the other; the runtime's own code
// (4) and the application content it packages (5) may request any URL the
// scheme checks let through, "file:" included, and pass the referer their
// requests name. Application content is reached only by the runtime and
// by itself, and answers the shared-object and privacy questions of its
// application. A type-0 (remote) record has no policy.
//
// Every record that needs a policy gets a fresh one (makeSecurityPolicy);
// the shared, host-less instances of policyForSandbox serve contexts made
// alone, without a table.
#pragma once

#include "net/access/SecurityContext.h"
#include "net/access/security/SecurityPolicy.h"
#include "net/access/security/SecurityTableHost.h"

#include <cstdint>

// The answers every policy gives alike: each class overrides the rest.
class SecurityPolicyBase : public SecurityPolicy {
public:
    explicit SecurityPolicyBase(SecurityTableHost* host)
        : m_host(host)
    {
    }
    int32_t checkLoadByLoader(const SecurityContext*, const SecurityContext*) const override { return 0; }
    int32_t matchesUrl(const SecurityDomainRecord&, const char*, bool) const override { return 2; }
    std::optional<std::string> localConnectionDomain(const SecurityContext*) const override { return {}; }
    std::optional<std::string> sharedObjectBasePath(const SecurityContext*, const char*) const override
    {
        return {};
    }
    std::optional<std::string> sharedObjectDomainDir(const SecurityContext*, const char*) const override
    {
        return {};
    }
    std::optional<std::string> sharedObjectAppDir(const SecurityContext*, const char*) const override
    {
        return {};
    }
    bool getPrivacySetting(const SecurityContext*, const char*, PrivacyValue&) const override
    {
        return false;
    }
    bool setPrivacySetting(const SecurityContext*, const char*, const PrivacyValue&, uint32_t) const override
    {
        return false;
    }

protected:
    SecurityTableHost* m_host;
};

class LocalSecurityPolicy final : public SecurityPolicyBase {
public:
    using SecurityPolicyBase::SecurityPolicyBase;
    int32_t checkUrlRequest(const char*, const SecurityContext*, const void*, int32_t) const override
    {
        return 0;
    }
    int32_t checkPendingRequest(const UrlStreamSecurity&) const override { return 0; }
    int32_t checkLoadOfContent(const SecurityContext* loader, const SecurityContext* loaded) const override;
    bool passesRefererThrough() const override { return false; }
    int32_t accessorVerdict(const SecurityDomainRecord&, const SecurityDomainRecord&) const override
    {
        return 0;
    }
    int32_t targetVerdict(const SecurityDomainRecord&, const SecurityDomainRecord&) const override
    {
        return 0;
    }
    int32_t furtherVerdict(const SecurityDomainRecord&, const SecurityDomainRecord&) const override
    {
        return 5;
    }
    int32_t checkContentRead(const SecurityContext*, const void*) const override { return 0; }
};

class RuntimeSecurityPolicy final : public SecurityPolicyBase {
public:
    using SecurityPolicyBase::SecurityPolicyBase;
    int32_t checkUrlRequest(const char*, const SecurityContext*, const void*, int32_t) const override
    {
        return 1;
    }
    int32_t checkPendingRequest(const UrlStreamSecurity&) const override { return 1; }
    int32_t checkLoadOfContent(const SecurityContext*, const SecurityContext*) const override { return 0; }
    bool passesRefererThrough() const override { return true; }
    int32_t accessorVerdict(const SecurityDomainRecord&, const SecurityDomainRecord&) const override
    {
        return 1;
    }
    int32_t targetVerdict(const SecurityDomainRecord&, const SecurityDomainRecord&) const override
    {
        return 5;
    }
    int32_t furtherVerdict(const SecurityDomainRecord&, const SecurityDomainRecord&) const override
    {
        return 1;
    }
    int32_t checkContentRead(const SecurityContext*, const void*) const override { return 1; }
    std::optional<std::string> localConnectionDomain(const SecurityContext*) const override;
};

class ApplicationSecurityPolicy final : public SecurityPolicyBase {
public:
    using SecurityPolicyBase::SecurityPolicyBase;
    int32_t checkUrlRequest(const char*, const SecurityContext*, const void*, int32_t) const override
    {
        return 1;
    }
    int32_t checkPendingRequest(const UrlStreamSecurity&) const override { return 1; }
    int32_t checkLoadOfContent(const SecurityContext* loader, const SecurityContext* loaded) const override;
    bool passesRefererThrough() const override { return true; }
    int32_t accessorVerdict(const SecurityDomainRecord& accessor, const SecurityDomainRecord&) const override;
    int32_t targetVerdict(const SecurityDomainRecord& accessor, const SecurityDomainRecord&) const override;
    int32_t furtherVerdict(const SecurityDomainRecord&, const SecurityDomainRecord&) const override
    {
        return 1;
    }
    int32_t checkContentRead(const SecurityContext*, const void*) const override { return 1; }
    int32_t matchesUrl(const SecurityDomainRecord& record, const char* url, bool exact) const override;
    std::optional<std::string> localConnectionDomain(const SecurityContext* context) const override;
    std::optional<std::string> sharedObjectBasePath(
        const SecurityContext* context, const char* name) const override;
    std::optional<std::string> sharedObjectDomainDir(
        const SecurityContext* context, const char* name) const override;
    std::optional<std::string> sharedObjectAppDir(
        const SecurityContext* context, const char* name) const override;
    bool getPrivacySetting(
        const SecurityContext* context, const char* name, PrivacyValue& value) const override;
    bool setPrivacySetting(const SecurityContext*, const char*, const PrivacyValue&, uint32_t) const override
    {
        return true;
    }

private:
    mutable std::string m_appDir;
};

// The runtime's domain text from the application identifier A and the
// second identifier B: "runtime#A", "runtime##runtime" when both are
// empty, else "runtime#A.B".
std::string runtimeDomainText(const std::string& applicationId, const std::string& secondaryId);

// The policy of a sandbox type (0 to 5) shared by contexts made alone, or
// null for remote content and for a type out of range.
const SecurityPolicy* policyForSandbox(int32_t sandboxType);

// Gives a context made alone its sandbox type and that type's policy
// together, so that the two never disagree.
void setSandboxWithPolicy(SecurityContext* context, int32_t sandboxType);
