// net/access/security/SecurityPolicies.h
//
// The three policy objects a security context's sandbox carries: local
// content (types 1 to 3) leaves its URL requests to the sandbox rules,
// while the runtime's own code (4) and the application content it packages
// (5) may request any URL the scheme checks let through, "file:" included:
// the application's bundle is read through file URLs, and the referer their
// requests name is sent as given. A type-0 (remote) context has no policy.
//
// The policies hold no state, so one shared instance of each serves every
// context; a context does not own its policy.
#pragma once

#include "net/access/SecurityContext.h"

#include <cstdint>

class LocalSecurityPolicy final : public SecurityPolicy {
public:
    int32_t answer(const char* url, int32_t kind) const override;
};

class RuntimeSecurityPolicy final : public SecurityPolicy {
public:
    int32_t answer(const char* url, int32_t kind) const override;
    bool passesRefererThrough() const override { return true; }
};

class ApplicationSecurityPolicy final : public SecurityPolicy {
public:
    int32_t answer(const char* url, int32_t kind) const override;
    bool passesRefererThrough() const override { return true; }
};

// The policy of a sandbox type (0 to 5), or null for remote content and
// for a type out of range.
const SecurityPolicy* policyForSandbox(int32_t sandboxType);

// Gives a context its sandbox type and that type's policy together, so
// that the two never disagree.
void setSandboxWithPolicy(SecurityContext* context, int32_t sandboxType);
