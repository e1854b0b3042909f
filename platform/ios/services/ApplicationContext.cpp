// platform/ios/services/ApplicationContext.cpp
#include "platform/ios/services/ApplicationContext.h"

#include "net/access/SecurityContext.h"
#include "net/access/security/SecurityPolicies.h"

namespace {

constexpr int32_t kApplicationContentSandbox = 4;

} // namespace

void makeApplicationContext(SecurityContext* context)
{
    // The type and its policy are set together, so the two never disagree.
    setSandboxWithPolicy(context, kApplicationContentSandbox);
}

bool isApplicationSandbox(const SecurityContext* context)
{
    return context && context->isApplicationSandbox();
}
