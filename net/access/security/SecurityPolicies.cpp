// net/access/security/SecurityPolicies.cpp
#include "net/access/security/SecurityPolicies.h"

namespace {

// Verdicts of a URL request: no opinion (the sandbox rules decide), allowed.
constexpr int32_t kNoOpinion = 0;
constexpr int32_t kAllowed = 1;

const LocalSecurityPolicy kLocal;
const RuntimeSecurityPolicy kRuntime;
const ApplicationSecurityPolicy kApplication;

} // namespace

int32_t LocalSecurityPolicy::answer(const char*, int32_t) const
{
    return kNoOpinion;
}

int32_t RuntimeSecurityPolicy::answer(const char*, int32_t) const
{
    return kAllowed;
}

int32_t ApplicationSecurityPolicy::answer(const char*, int32_t) const
{
    return kAllowed;
}

const SecurityPolicy* policyForSandbox(int32_t sandboxType)
{
    // Indexed by sandbox type: remote, the three local kinds, the runtime,
    // the application.
    static const SecurityPolicy* const kBySandbox[]
        = { nullptr, &kLocal, &kLocal, &kLocal, &kRuntime, &kApplication };
    constexpr int32_t kCount = int32_t(sizeof kBySandbox / sizeof kBySandbox[0]);
    return sandboxType >= 0 && sandboxType < kCount ? kBySandbox[sandboxType] : nullptr;
}

void setSandboxWithPolicy(SecurityContext* context, int32_t sandboxType)
{
    context->setSandboxType(sandboxType);
    context->setPolicyObject(policyForSandbox(sandboxType));
}
