// The same-origin rules between contexts made by the table, and the
// refusal reports they trace.
#include "net/access/UrlStreamSecurity.h"
#include "net/access/security/SandboxTypes.h"
#include "net/access/security/tests/SecurityTableHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Makes contexts through the table and asks them in pairs who may reach whom, with the accessor as
// the object and the target as the argument. Permission is one-way: allow entries are added to the
// target and name the accessor. Contexts made through one harness can share domain records, and
// these decide much of the outcome. A refusal that was asked to report adds lines to the harness
// host's trace list, which grows through a test and is therefore cleared before lines are counted.
// Later tests follow the same verdicts through asynchronous URL checks, the local access prompt
// and domain labels.
class SecurityAccessTest : public testing::Test {
protected:
    // For file URLs localKind picks the sandbox, 1 for local-with-file and 2 for
    // local-with-network. The third argument is fixed to true, so tests that need it false go to
    // the table directly. The result is the table's object and is not to be deleted.
    SecurityContext* movie(const char* url, int version, int localKind = 1)
    {
        return harness.table->getContextForMovie(UrlResolution(url), version, true, localKind, nullptr);
    }
    SecurityTableHarness harness;
};

TEST_F(SecurityAccessTest, SandboxTypeNamesAreTheScriptsOwnAndNullOutOfRange)
{
    // The position in the array is the type number, and the last entry is the first number out of
    // range.
    const char* const names[] = { "remote", "localWithFile", "localWithNetwork", "localTrusted", "runtime",
        "application", nullptr };
    for (int32_t type = 0; type <= 6; ++type) {
        const char* name = sandboxTypeName(type);
        // A missing name is turned into the text "null" on both sides, because building a
        // std::string from a null pointer is undefined.
        EXPECT_EQ(name ? std::string(name) : "null", names[type] ? names[type] : "null") << type;
    }
}

TEST_F(SecurityAccessTest, OlderContentSharesItsSuperdomainNewerNeedsAnAllowEntry)
{
    // Record 1 is that of the superdomain and record 2 that of the exact host. At version 6 both
    // hosts share record 1 for a.example, which is enough for access in both directions although
    // their record 2 differs.
    SecurityContext* www6 = movie("http://www.a.example/x.qmv", 6);
    SecurityContext* img6 = movie("http://img.a.example/y.qmv", 6);
    EXPECT_EQ(www6->domainRecord(1), img6->domainRecord(1));
    EXPECT_NE(www6->domainRecord(2), img6->domainRecord(2));
    EXPECT_TRUE(www6->canAccess(img6));
    EXPECT_TRUE(img6->canAccess(www6));

    // At version 7 there is no record 1 to share, so two hosts under one superdomain start out as
    // strangers.
    SecurityContext* www7 = movie("http://www.b.example/x.qmv", 7);
    SecurityContext* img7 = movie("http://img.b.example/y.qmv", 7);
    EXPECT_EQ(www7->domainRecord(1), nullptr);
    EXPECT_FALSE(www7->canAccess(img7));
    // The entry sits on img7 and names www7's host, so www7 may reach img7 while the way back
    // stays closed.
    img7->addAllowedDomain(UrlResolution("http://www.b.example"), false);
    EXPECT_TRUE(www7->canAccess(img7));
    EXPECT_FALSE(img7->canAccess(www7));
}

TEST_F(SecurityAccessTest, AnInsecureAccessorReachesSecureContentOnlyThroughAnInsecureEntry)
{
    // Same host and version, so the scheme alone separates the two records. Going from https to
    // http needs no entry.
    SecurityContext* http = movie("http://c.example/a.qmv", 7);
    SecurityContext* https = movie("https://c.example/b.qmv", 7);
    EXPECT_NE(http->domainRecord(2), https->domainRecord(2));
    EXPECT_TRUE(https->canAccess(http));
    EXPECT_FALSE(http->canAccess(https));
    // The flag says whether the entry also holds for insecure accessors. With false the http movie
    // stays out though its host is named; adding the same host again with true lets it in.
    https->addAllowedDomain(UrlResolution("http://c.example"), false);
    EXPECT_FALSE(http->canAccess(https));
    https->addAllowedDomain(UrlResolution("http://c.example"), true);
    EXPECT_TRUE(http->canAccess(https));
}

// The stage is its owner's content: newer code needs access to the root
// movie's context, older code on an older stage passes, and the legacy
// form keeps older code off a newer stage.
TEST_F(SecurityAccessTest, TheStageAnswersToItsOwnersContext)
{
    // The movie helper always passes true for the third argument, and the older code in these
    // cases needs false.
    auto context = [&](const char* url, int version, bool tx3) {
        return harness.table->getContextForMovie(UrlResolution(url), version, tx3, 1, nullptr);
    };
    SecurityContext* newerOwner = context("http://s.example/root.qmv", 10, true);
    SecurityContext* olderOwner = context("http://s.example/old.qmv", 8, false);
    // The two answers differ in one row: version 8 code on the newer owner's own domain passes the
    // normal check and fails the legacy one. In the last row the domains differ and both checks
    // pass, because caller and owner are both older.
    const struct {
        const char* name;
        SecurityContext* caller;
        SecurityContext* owner;
        bool stage;
        bool legacyStage;
    } cases[] = {
        { "newer code, another domain", context("http://o.example/c.qmv", 10, true), newerOwner, false,
            false },
        { "newer code, the owner's domain", context("http://s.example/c.qmv", 10, true), newerOwner, true,
            true },
        { "older code, another domain", context("http://o.example/d.qmv", 8, false), newerOwner, false,
            false },
        { "older code, the owner's domain", context("http://s.example/d.qmv", 8, false), newerOwner, true,
            false },
        { "older code, older stage", context("http://o.example/e.qmv", 8, false), olderOwner, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.caller->canAccessStage(c.owner), c.stage);
        EXPECT_EQ(c.caller->canLegacyAccessStage(c.owner), c.legacyStage);
    }
}

TEST_F(SecurityAccessTest, LocalSandboxesKeepApart)
{
    SecurityContext* withFile = movie("file:///home/u/a.qmv", 10, 1);
    SecurityContext* withNetwork = movie("file:///home/u/b.qmv", 10, 2);
    SecurityContext* remote = movie("http://d.example/r.qmv", 10);
    ASSERT_EQ(withFile->sandboxType(), 1);
    ASSERT_EQ(withNetwork->sandboxType(), 2);
    // Opens the target to everyone, so the refusal of the local-with-file movie below comes from
    // its sandbox and not from a missing entry.
    remote->addAnyDomain(true);
    EXPECT_FALSE(withFile->canAccess(remote));
    EXPECT_FALSE(withFile->canAccess(withNetwork));
    EXPECT_FALSE(withNetwork->canAccess(withFile));
    // An allowDomain entry admits remote accessors only; "*" admits a local one.
    SecurityContext* target = movie("http://e.example/t.qmv", 10);
    target->addAllowedDomain(UrlResolution("file:///home/u/b.qmv"), true);
    EXPECT_FALSE(withNetwork->canAccess(target));
    // The same "*" that did not help the local-with-file movie does admit the local-with-network
    // one.
    target->addAnyDomain(true);
    EXPECT_TRUE(withNetwork->canAccess(target));
}

TEST_F(SecurityAccessTest, ATrustedTargetIsRefusedWithKindNineATrustedAccessorReachesAll)
{
    SecurityContext* privileged = harness.table->getPrivilegedContext();
    SecurityContext* remote = movie("http://f.example/a.qmv", 10);
    // Making the contexts may already have traced something, and the count below must cover this
    // one check.
    harness.host->traces.clear();
    // The second argument asks for a report: one refusal gives two trace lines, a header "2" and a
    // line that starts with its kind.
    EXPECT_FALSE(remote->canAccess(privileged, true));
    ASSERT_EQ(harness.host->traces.size(), 2u);
    EXPECT_EQ(harness.host->traces[0], "2");
    EXPECT_EQ(harness.host->traces[1].substr(0, 2), "9 ");
    // Remote content has made no allow entry here; the privileged accessor does not need one.
    EXPECT_TRUE(privileged->canAccess(remote, true));
}

TEST_F(SecurityAccessTest, ARefusalTracesHeaderThenKindSevenWithBothUrlsOnlyWithTheSwitchOn)
{
    SecurityContext* a = movie("http://g.example/a.qmv", 10);
    SecurityContext* b = movie("http://h.example/b.qmv", 10);
    harness.host->traces.clear();
    EXPECT_FALSE(a->canAccess(b, true));
    ASSERT_EQ(harness.host->traces.size(), 2u);
    EXPECT_EQ(harness.host->traces[0], "2");
    // The accessor's URL comes first and the target's second.
    EXPECT_EQ(harness.host->traces[1], "7 http://g.example/a.qmv http://h.example/b.qmv");
    {
        // Lives for this block only. With the player flag at 0 the check still refuses, but the
        // request for a report adds no line, so the count stays at two.
        PlayerFlagOverride silent(*harness.table, 0);
        EXPECT_FALSE(a->canAccess(b, true));
    }
    EXPECT_EQ(harness.host->traces.size(), 2u);
    EXPECT_FALSE(a->canAccess(b, false));
    EXPECT_EQ(harness.host->traces.size(), 2u);
    EXPECT_EQ(a->accessResult(b), 2u);
    // A null target is answered like the refused one, so callers need not test for it first.
    EXPECT_EQ(a->accessResult(nullptr), 2u);
}

TEST_F(SecurityAccessTest, ARefusedCheckIsReportedBeforeItsCompletionHearsIt)
{
    SecurityContext* requester = movie("http://m.example/a.qmv", 10);
    // 1 is the granting verdict and 4 a refusing one; the completion hears both, and only the
    // refusal leaves traces.
    for (int32_t verdict : { 1, 4 }) {
        harness.host->traces.clear();
        UrlStreamSecurity check(requester, requester->getUrl(), "http://n.example/data.xml");
        check.requesterUrl = requester->getIdentityUrl();
        int32_t heard = 0;
        check.setCompletion([&](UrlStreamSecurity&, int32_t answer) { heard = answer; });
        check.complete(verdict);
        EXPECT_EQ(heard, verdict);
        if (verdict == 1) {
            EXPECT_TRUE(harness.host->traces.empty());
        } else {
            ASSERT_EQ(harness.host->traces.size(), 2u);
            // Here the requested URL comes first and the requester second, the reverse of what a
            // refused canAccess traces. Code that reads these lines must not assume one order.
            EXPECT_EQ(harness.host->traces[1], "7 http://n.example/data.xml http://m.example/a.qmv");
        }
    }
}

// A cancelled check lets go of what its completion holds for its load at
// once (a queued request, say) and answers nobody afterwards.
TEST_F(SecurityAccessTest, ACancelledCheckReleasesItsCompletionAndIsNeverAnswered)
{
    SecurityContext* requester = movie("http://m.example/a.qmv", 10);
    UrlStreamSecurity check(requester, requester->getUrl(), "http://n.example/data.xml");
    // The reference count stands in for whatever a real completion would hold: two owners once the
    // lambda has its copy, one again as soon as cancel drops the lambda.
    auto held = std::make_shared<int>(0);
    int heard = 0;
    check.setCompletion([held, &heard](UrlStreamSecurity&, int32_t) { ++heard; });
    EXPECT_EQ(held.use_count(), 2);
    check.cancel();
    EXPECT_EQ(held.use_count(), 1);
    // A late verdict must find nobody to call. The check also stays Cancelled, so an answer
    // arriving after cancel cannot revive it.
    check.complete(1);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(check.state(), UrlStreamSecurity::State::Cancelled);
}

TEST_F(SecurityAccessTest, TheLocalAccessPromptIsOfferedOncePerPlayerEvenWhenRefused)
{
    harness.host->author = true;
    SecurityContext* local = movie("file:///home/u/a.qmv", 10, 1);
    SecurityContext* remote = movie("http://i.example/r.qmv", 10);
    // Asked twice on purpose: both attempts are refused, but the second adds no prompt, because
    // the prompt state belongs to the table and remembers the first offer.
    EXPECT_FALSE(local->canAccess(remote, true));
    EXPECT_FALSE(local->canAccess(remote, true));
    ASSERT_EQ(harness.host->prompts.size(), 1u);
    EXPECT_EQ(harness.host->prompts[0], "/home/u/a.qmv i.example");
    EXPECT_EQ(harness.table->promptState(), 2);
    // The prompt was not accepted, so no path may be remembered.
    EXPECT_TRUE(harness.host->stored.empty());
}

TEST_F(SecurityAccessTest, AnAcceptedPromptRemembersThePathAndOpensTheHelpPage)
{
    harness.host->author = true;
    // 2 is the answer that counts as accepting; the previous test leaves the harness's own answer
    // in place and stores nothing.
    harness.host->promptAnswer = 2;
    // Called directly, without a refused access before it. The file URL is shown and stored as a
    // plain path, while the target text is passed on unchanged.
    harness.table->offerLocalAccessPrompt("file:///home/u/a.qmv", "<UNKNOWN>", false, 10, 10);
    ASSERT_EQ(harness.host->prompts.size(), 1u);
    EXPECT_EQ(harness.host->prompts[0], "/home/u/a.qmv <UNKNOWN>");
    ASSERT_EQ(harness.host->stored.size(), 2u);
    EXPECT_EQ(harness.host->stored[0], "localSecPath=/home/u/a.qmv");
    ASSERT_EQ(harness.host->navigations.size(), 1u);
    EXPECT_NE(harness.host->navigations[0].find("en_author _blank"), std::string::npos);
}

TEST_F(SecurityAccessTest, LocalTrustedReachesApplicationContentOnlyWhenAllowed)
{
    // Has to be set before the movies are made, since their sandbox type is settled at creation.
    // Without enforcement the file URL becomes type 3 instead of 1.
    harness.host->enforced = false;
    SecurityContext* trusted = movie("file:///home/u/t.qmv", 10);
    SecurityContext* application = movie("app:/main.qmv", 10);
    ASSERT_EQ(trusted->sandboxType(), 3);
    ASSERT_EQ(application->sandboxType(), 5);
    SecurityContext* remote = movie("http://j.example/r.qmv", 10);
    EXPECT_TRUE(trusted->canAccess(remote));
    EXPECT_FALSE(trusted->canAccess(application));
    // Reaching remote content needed no permission, but application content stays closed to a
    // trusted movie until this flag is set on the accessor.
    trusted->setMayAccessApplication(true);
    EXPECT_TRUE(trusted->canAccess(application));
    // Application content is reached by itself and the runtime only.
    EXPECT_FALSE(remote->canAccess(application));
    EXPECT_TRUE(application->canAccess(remote));
}

TEST_F(SecurityAccessTest, APlaceholderOfTypeOneIsRefusedEvenItsOwnRecord)
{
    SecurityContext* page = harness.table->getContextForPageUrl(UrlResolution("file:///home/u/page.html"));
    SecurityContext* movieHere = movie("file:///home/u/m.qmv", 5);
    ASSERT_TRUE(page->isPlaceholder());
    // Both contexts hold the same record 0, so the refusal that follows cannot come from different
    // origins. It applies to the placeholder as accessor; as a target it is reachable.
    ASSERT_EQ(page->domainRecord(0), movieHere->domainRecord(0));
    EXPECT_FALSE(page->canAccess(movieHere));
    EXPECT_TRUE(movieHere->canAccess(page));
}

TEST_F(SecurityAccessTest, ProvisionalTargetsAndCachedVerdicts)
{
    SecurityContext* a = movie("http://k.example/a.qmv", 10);
    SecurityContext* data = harness.table->getContextForUrl(UrlResolution("http://l.example/d.txt"), 10);
    // Provisional is what lets the next check pass: the hosts differ, and no entry was added.
    ASSERT_TRUE(data->isProvisional());
    EXPECT_TRUE(a->canAccess(data));
    // The host's synchronous check answers a provisional target.
    EXPECT_EQ(a->accessResult(data), 2u);
    SecurityContext* withNetwork = movie("file:///home/u/n.qmv", 10, 2);
    SecurityContext* localData = harness.table->getContextForUrl(UrlResolution("file:///home/u/d.txt"), 10);
    EXPECT_EQ(withNetwork->accessResult(localData), 5u);
    // A stored verdict overrides the provisional pass, and the latest one counts: 4 closes the
    // target and 1 opens it again.
    data->setCachedVerdict(4);
    EXPECT_FALSE(a->canAccess(data));
    EXPECT_EQ(a->accessResult(data), 4u);
    data->setCachedVerdict(1);
    EXPECT_TRUE(a->canAccess(data));
}

TEST_F(SecurityAccessTest, DomainLabelsFollowTheContextsExactSettingsAndKeepThemFromThenOn)
{
    const UrlResolution web("http://u@www.a.example:8080/p", nullptr, false);
    std::string label;
    web.getDomainLabel(label, nullptr, false);
    EXPECT_EQ(label, "a.example");
    web.getDomainLabel(label, nullptr, true);
    EXPECT_EQ(label, "www.a.example");

    // From version 8 a context's exactSettings start true; reading the label
    // fixes them, so a later change of the switch is ignored.
    SecurityContext* context = movie("http://www.a.example/x.qmv", 9);
    web.getDomainLabel(label, context, false);
    EXPECT_EQ(label, "www.a.example");
    context->setExactSettings(false);
    EXPECT_TRUE(context->exactSettings());

    SecurityContext* loose = movie("http://www.b.example/x.qmv", 9);
    loose->setExactSettings(false);
    web.getDomainLabel(label, loose, false);
    EXPECT_EQ(label, "a.example");

    UrlResolution("/var/mobile/x.qmv", nullptr, false).getDomainLabel(label, nullptr, false);
    EXPECT_EQ(label, "local");
    // A URL with nothing in it leaves the output string as it was, so a caller that reuses a
    // string has to reset it itself.
    label = "kept";
    UrlResolution().getDomainLabel(label, nullptr, false);
    EXPECT_EQ(label, "kept");
    UrlResolution("app:/dir/a.qmv", nullptr, false).getDomainLabel(label, nullptr, false);
    EXPECT_EQ(label, "app:/dir/a.qmv");
}

} // namespace
