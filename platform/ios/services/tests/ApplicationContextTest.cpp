// platform/ios/services/tests/ApplicationContextTest.cpp: the application
// content's security context, and the debugger connection's thread.
#include <gtest/gtest.h>

#include <atomic>

#include "net/access/SecurityContext.h"
#include "net/access/security/SecurityPolicies.h"
#include "net/access/security/tests/SecurityTableHarness.h"
#include "platform/ios/services/ApplicationContext.h"
#include "platform/ios/services/IOSDebuggerConnection.h"
#include "runtime/gc/GCEnterScope.h"

TEST(ApplicationContext, IsTheTrustedSandboxWithItsPolicy)
{
    // Declared before the scope that uses its collector, so it is destroyed after that scope has
    // ended.
    SecurityTableHarness harness;
    VHgc::GCEnterScope enter(harness.gc());
    SecurityContext* context = SecurityContext::create(harness.gc(), nullptr, 10);
    // Checked before the change too, so the true answer below can only come from
    // makeApplicationContext().
    EXPECT_FALSE(isApplicationSandbox(context));
    makeApplicationContext(context);
    EXPECT_TRUE(isApplicationSandbox(context));
    EXPECT_EQ(context->sandboxType(), 4);
    EXPECT_EQ(context->getPolicyObject(), policyForSandbox(4));
    EXPECT_FALSE(isApplicationSandbox(nullptr));
}

namespace {

struct ThreadIds {
    std::atomic<uint64_t> id { 0 };
};

void recordThreadId(void* argument)
{
    // Runs on the connection's thread, so the id stored is that thread's and not the test's.
    static_cast<ThreadIds*>(argument)->id = IOSDebuggerConnection::currentThreadId();
}

} // namespace

TEST(IOSDebuggerConnection, ItsThreadHasAnIdOfItsOwn)
{
    IOSDebuggerConnection connection;
    ThreadIds ids;
    ASSERT_TRUE(connection.startConnectionThread(&recordThreadId, &ids));
    // The wait has to precede the loads: until the thread has stopped, the id may still be 0, and
    // ids is a local the thread writes to.
    EXPECT_EQ(connection.thread().waitForStop(-1), 1);
    EXPECT_NE(ids.id.load(), 0u);
    EXPECT_NE(ids.id.load(), IOSDebuggerConnection::currentThreadId());
    // Two calls on one thread agree, so the difference found above comes from the threads and not
    // from an id that changes per call.
    EXPECT_EQ(IOSDebuggerConnection::currentThreadId(), IOSDebuggerConnection::currentThreadId());
}
