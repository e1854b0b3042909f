// The policy objects' answers, the 2140 load refusals and the runtime's
// start-up contexts.
#include "net/access/security/SecurityPolicies.h"
#include "net/access/security/tests/SecurityTableHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the answers that runtime, application, local and remote contexts get when they load,
// reach or configure one another. A test puts contexts in the harness's table through movie or
// makeStartupContexts, then asks a policy object or the context itself and compares the result.
// googletest builds a new fixture for each test, so host fields changed in one test do not reach
// the next.
class SecurityPoliciesTest : public testing::Test {
protected:
    // Only the URL and localKind vary between tests. For file: URLs, 1 and 2 select the two local
    // sandboxes that refuse each other's loads.
    SecurityContext* movie(const char* url, int localKind = 1)
    {
        return harness.table->getContextForMovie(UrlResolution(url), 10, true, localKind, nullptr);
    }
    // What the loaded content's policy says of a load by loader.
    static int32_t loadVerdict(const SecurityContext* loader, const SecurityContext* loaded)
    {
        // The loaded side's policy decides, so swapping the arguments asks another context's
        // object. A context without a policy object counts as permitting the load, so a 0 alone
        // does not prove that a policy was consulted.
        const SecurityPolicy* policy = loaded->getPolicyObject();
        return policy ? policy->checkLoadOfContent(loader, loaded) : 0;
    }
    SecurityTableHarness harness;
};

TEST_F(SecurityPoliciesTest, LoadsBetweenTheTwoLocalSandboxesAndIntoApplicationContentAre2140)
{
    SecurityContext* withFile = movie("file:///home/u/a.qmv", 1);
    SecurityContext* withNetwork = movie("file:///home/u/b.qmv", 2);
    SecurityContext* withFile2 = movie("file:///home/u/c.qmv", 1);
    SecurityContext* remote = movie("http://a.example/r.qmv");
    SecurityContext* application = movie("app:/main.qmv");
    const StartupContexts startup = makeStartupContexts(*harness.table, "main.qmv", 10);
    EXPECT_EQ(loadVerdict(withFile, withNetwork), 2140);
    EXPECT_EQ(loadVerdict(withNetwork, withFile), 2140);
    // Two different files of the same local kind may load each other: 1 loading 1 gives 0, where 1
    // loading 2 gave 2140.
    EXPECT_EQ(loadVerdict(withFile, withFile2), 0);
    EXPECT_EQ(loadVerdict(remote, application), 2140);
    EXPECT_EQ(loadVerdict(withFile, application), 2140);
    EXPECT_EQ(loadVerdict(application, application), 0);
    EXPECT_EQ(loadVerdict(startup.runtime, application), 0);
    // The refusal is one-way: remote loading application gave 2140 above.
    EXPECT_EQ(loadVerdict(application, remote), 0);
}

TEST_F(SecurityPoliciesTest, RuntimeDomainTexts)
{
    EXPECT_EQ(runtimeDomainText("A", ""), "runtime#A");
    EXPECT_EQ(runtimeDomainText("", ""), "runtime##runtime");
    EXPECT_EQ(runtimeDomainText("A", "B"), "runtime#A.B");
    // Set before the contexts are made, so the ids are in place whether they are read at creation
    // or at the query.
    harness.host->appId = "A";
    harness.host->secondId = "B";
    const StartupContexts startup = makeStartupContexts(*harness.table, "main.qmv", 10);
    EXPECT_EQ(startup.runtime->getPolicyObject()->localConnectionDomain(startup.runtime).value_or(""),
        "runtime#A.B");
}

TEST_F(SecurityPoliciesTest, ApplicationPrivacySettingsAndSharedObjectFolders)
{
    SecurityContext* application = movie("app:/main.qmv");
    const SecurityPolicy* policy = application->getPolicyObject();
    ASSERT_NE(policy, nullptr);
    // The loop compares all three fields for every row, so a Boolean row also expects integer 0
    // and an Integer row also expects false.
    struct Case {
        const char* name;
        PrivacyValue::Kind kind;
        bool boolean;
        int32_t integer;
    };
    const Case cases[] = {
        { "allow", PrivacyValue::Kind::Boolean, true, 0 },
        { "p2palways", PrivacyValue::Kind::Boolean, true, 0 },
        { "klimit", PrivacyValue::Kind::Integer, false, -2 },
        { "defaultklimit", PrivacyValue::Kind::Integer, false, -2 },
        { "windowlessDisable", PrivacyValue::Kind::Boolean, false, 0 },
        { "other", PrivacyValue::Kind::Null, false, 0 },
    };
    for (const Case& c : cases) {
        PrivacyValue value;
        // True means that the policy answered for this context, not that it knows the name:
        // "other" also gets true, with kind Null.
        ASSERT_TRUE(policy->getPrivacySetting(application, c.name, value)) << c.name;
        EXPECT_EQ(value.kind, c.kind) << c.name;
        EXPECT_EQ(value.boolean, c.boolean) << c.name;
        EXPECT_EQ(value.integer, c.integer) << c.name;
    }
    SecurityContext* remote = movie("http://a.example/r.qmv");
    PrivacyValue untouched;
    // The marker shows that a refused query leaves the caller's integer alone; a 0 here could be
    // mistaken for the default.
    untouched.integer = 7;
    EXPECT_FALSE(policy->getPrivacySetting(remote, "allow", untouched));
    EXPECT_EQ(untouched.integer, 7);
    EXPECT_EQ(policy->sharedObjectDomainDir(application, "s").value_or(""), "#SharedObjects");
    EXPECT_FALSE(policy->sharedObjectDomainDir(remote, "s").has_value());
    EXPECT_TRUE(policy->setPrivacySetting(application, "allow", PrivacyValue(), 0));
}

TEST_F(SecurityPoliciesTest, VerdictTablesOfTheThreePolicies)
{
    SecurityContext* local = movie("file:///home/u/a.qmv");
    SecurityContext* application = movie("app:/main.qmv");
    const StartupContexts startup = makeStartupContexts(*harness.table, "main.qmv", 10);
    const SecurityDomainRecord& localRecord = *local->effectiveRecord();
    const SecurityDomainRecord& appRecord = *application->effectiveRecord();
    const SecurityDomainRecord& runtimeRecord = *startup.runtime->effectiveRecord();
    const SecurityPolicy* l = localRecord.policy();
    const SecurityPolicy* a = appRecord.policy();
    const SecurityPolicy* r = runtimeRecord.policy();
    EXPECT_EQ(l->checkUrlRequest("x", local, nullptr, 1), 0);
    EXPECT_EQ(r->checkUrlRequest("x", startup.runtime, nullptr, 1), 1);
    EXPECT_EQ(a->checkUrlRequest("x", application, nullptr, 1), 1);
    EXPECT_EQ(l->furtherVerdict(localRecord, localRecord), 5);
    EXPECT_EQ(r->targetVerdict(localRecord, runtimeRecord), 5);
    // Argument order matters: application then local gives 1, and the same two records swapped
    // give 0.
    EXPECT_EQ(a->accessorVerdict(appRecord, localRecord), 1);
    EXPECT_EQ(a->accessorVerdict(localRecord, appRecord), 0);
    EXPECT_EQ(a->targetVerdict(runtimeRecord, appRecord), 1);
    EXPECT_EQ(a->targetVerdict(localRecord, appRecord), 5);
    // Three answers, so the exact number is compared: 1 for a match, 0 for an application record
    // with a foreign URL, 2 when the record is not the application's. A truth test would confuse 1
    // with 2.
    EXPECT_EQ(a->matchesUrl(appRecord, "app:/b.qmv", true), 1);
    EXPECT_EQ(a->matchesUrl(appRecord, "http://x/", true), 0);
    EXPECT_EQ(a->matchesUrl(localRecord, "app:/b.qmv", true), 2);
    EXPECT_EQ(l->matchesUrl(localRecord, "app:/b.qmv", true), 2);
    // The runtime's code reaches application content; local content not.
    EXPECT_TRUE(startup.runtime->canAccess(application));
    EXPECT_FALSE(local->canAccess(application));
}

TEST_F(SecurityPoliciesTest, StartUpContextsOfTheRuntimeAndTheRoot)
{
    const StartupContexts startup = makeStartupContexts(*harness.table, "game/main.qmv", 19);
    ASSERT_NE(startup.runtime, nullptr);
    // The runtime's context reports 32 although 19 was passed in.
    EXPECT_EQ(startup.runtime->qmvVersion(), 32);
    EXPECT_EQ(startup.runtime->sandboxType(), 4);
    EXPECT_TRUE(startup.runtime->effectiveRecord()->isRuntimeContent());
    EXPECT_STREQ(startup.runtime->sandboxTypeName(), "runtime");
    ASSERT_NE(startup.root, nullptr);
    // The relative root path gains the app:/ prefix: "game/main.qmv" becomes "app:/game/main.qmv".
    EXPECT_STREQ(startup.root->getUrl(), "app:/game/main.qmv");
    EXPECT_EQ(startup.root->sandboxType(), 5);
    EXPECT_FALSE(startup.root->isTrusted());
    EXPECT_TRUE(startup.root->effectiveRecord()->isApplicationRoot());
    EXPECT_EQ(startup.root->domainRecord(1), nullptr);
    // A root path that is an http URL is remote content.
    SecurityContextTable other(harness.host.get());
    // This second table shares the host but not the contexts made above. As a local it is
    // destroyed before the fixture, while the host and collector still exist.
    const StartupContexts remote = makeStartupContexts(other, "http://a.example/main.qmv", 19);
    EXPECT_EQ(remote.root->sandboxType(), 0);
}

} // namespace
