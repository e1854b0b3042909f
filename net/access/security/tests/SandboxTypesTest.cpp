// The sandbox types' names and policies: every type and the values beside
// them, and the policy each type's context is given with it.
#include "net/access/security/SandboxTypes.h"
#include "net/access/security/SecurityPolicies.h"
#include "runtime/gc/GC.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SandboxTypes, EachTypeHasItsNameAndPolicy)
{
    struct Case {
        int32_t type;
        const char* name; // null: none
        int32_t urlVerdict; // -1: no policy
    };
    const Case cases[] = {
        { -1, nullptr, -1 },
        { 0, "remote", -1 },
        { 1, "localWithFile", 0 },
        { 2, "localWithNetwork", 0 },
        { 3, "localTrusted", 0 },
        { 4, "runtime", 1 },
        { 5, "application", 1 },
        { 6, nullptr, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const char* name = sandboxTypeName(c.type);
        EXPECT_EQ(name ? std::string(name) : "null", c.name ? std::string(c.name) : "null");
        const SecurityPolicy* policy = policyForSandbox(c.type);
        EXPECT_EQ(
            policy ? policy->checkUrlRequest("file:///bundle/a.png", nullptr, nullptr, 1) : -1, c.urlVerdict);
        // The runtime's and the application's send the referer a request names.
        EXPECT_EQ(policy && policy->passesRefererThrough(), c.urlVerdict == 1);
    }
}

} // namespace
