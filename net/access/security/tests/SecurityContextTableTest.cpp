// The security-context table: one context per URL, the version raise, the
// synthetic contexts, the sandbox type of a URL, secure records and the
// settings service's prefix.
#include "net/access/security/tests/SecurityTableHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Asks the security-context table for contexts and records and checks when it hands back an
// existing object, makes a new one or answers null. Lookups go by URL, so the order of calls
// matters: the first call fixes a context's kind, and later calls find it, raise its version or
// are refused. Most tests compare pointers, because sharing one object is the behaviour they
// check. The harness host supplies the settings behind the sandbox type and the privileged prefix,
// and tests change them before the lookups they should affect.
class SecurityContextTableTest : public testing::Test {
protected:
    SecurityContextTable& table() { return *harness.table; }
    SecurityTableHarness harness;
};

TEST_F(SecurityContextTableTest, OneUrlGivesOneContextAtTheHigherVersion)
{
    const UrlResolution url("http://a.example/m.qmv");
    SecurityContext* first = table().getContextForMovie(url, 8, true, 1, nullptr);
    SecurityContext* second = table().getContextForMovie(url, 9, true, 1, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->qmvVersion(), 9);
    // Asking with the lower version again finds the same context and leaves it at 9: the version
    // goes up and never down.
    EXPECT_EQ(table().getContextForMovie(url, 8, true, 1, nullptr), first);
    EXPECT_EQ(first->qmvVersion(), 9);
    // A bare URL already used by a movie answers the movie's context.
    EXPECT_EQ(table().getContextForUrl(url, 0), first);
    EXPECT_FALSE(first->isProvisional());
}

TEST_F(SecurityContextTableTest, LegacyThenTX3AtOneVersionGivesNull)
{
    const UrlResolution url("http://b.example/m.qmv");
    ASSERT_NE(table().getContextForMovie(url, 9, false, 1, nullptr), nullptr);
    // URL and version equal those of the call before, so the third argument alone causes the null.
    // Callers have to be ready for it.
    EXPECT_EQ(table().getContextForMovie(url, 9, true, 1, nullptr), nullptr);
}

TEST_F(SecurityContextTableTest, ALocalMovieCannotAskForTheOtherLocalSandbox)
{
    const UrlResolution url("file:///home/u/m.qmv");
    ASSERT_NE(table().getContextForMovie(url, 10, true, 1, nullptr), nullptr);
    // The first request settled this file as local-with-file. Asking for kind 2 gives null instead
    // of a second context or a changed sandbox.
    EXPECT_EQ(table().getContextForMovie(url, 10, true, 2, nullptr), nullptr);
}

TEST_F(SecurityContextTableTest, DynamicAndImportContexts)
{
    SecurityContext* loader
        = table().getContextForMovie(UrlResolution("http://a/x.qmv"), 10, true, 1, nullptr);
    SecurityContext* other
        = table().getContextForMovie(UrlResolution("http://c/w.qmv"), 10, true, 1, nullptr);
    // These two results are not used; the calls move the counter. It is shared by all loaders of
    // the table, so the third dynamic context gets number 3 although it is the second one for this
    // loader.
    table().getDynamicContext(loader, false, true, nullptr);
    table().getDynamicContext(other, false, true, nullptr);
    SecurityContext* third = table().getDynamicContext(loader, true, true, nullptr);
    const std::string text = third->getUrl();
    // 14 is the length of the expected ending. What stands before it is not compared.
    EXPECT_EQ(text.substr(text.size() - 14), "/[[DYNAMIC]]/3");
    EXPECT_TRUE(third->isDelegating());
    EXPECT_TRUE(third->isProvisional());
    EXPECT_STREQ(third->getIdentityUrl(), loader->getUrl());

    SecurityContext* imported
        = table().getImportContext(loader, UrlResolution("http://b/y/z.qmv"), false, nullptr);
    ASSERT_NE(imported, nullptr);
    EXPECT_STREQ(imported->getUrl(), "http://a/[[IMPORT]]/b/y/z.qmv");
    EXPECT_STREQ(imported->getIdentityUrl(), "http://b/y/z.qmv");
    EXPECT_EQ(imported->domainRecord(2), loader->domainRecord(2));
    EXPECT_EQ(table().getImportContext(loader, UrlResolution("http://b/y/z.qmv"), false, nullptr), imported);
    // A relative URL names no host to import from, so the answer is null.
    EXPECT_EQ(table().getImportContext(loader, UrlResolution("z.qmv"), false, nullptr), nullptr);
}

TEST_F(SecurityContextTableTest, SandboxTypeOfAFileUrl)
{
    // This setting counts for local files of version 7 and not for those of version 8: the first
    // file becomes type 3, while the next two follow their localKind.
    harness.host->legacyAction = 3;
    struct Case {
        const char* url;
        int version;
        int localKind;
        int32_t type;
    };
    const Case cases[] = {
        { "file:///home/u/a7.qmv", 7, 1, 3 },
        { "file:///home/u/a8.qmv", 8, 1, 1 },
        { "file:///home/u/n8.qmv", 8, 2, 2 },
        { "app:/main.qmv", 10, 1, 5 },
        { "http://a.example/r.qmv", 10, 1, 0 },
    };
    for (const Case& c : cases) {
        SecurityContext* context
            = table().getContextForMovie(UrlResolution(c.url), c.version, true, c.localKind, nullptr);
        ASSERT_NE(context, nullptr) << c.url;
        EXPECT_EQ(context->sandboxType(), c.type) << c.url;
    }
    harness.host->legacyAction = 2;
    // With action 2 the version 7 file falls back to its localKind, here 1. With enforcement off,
    // even a version 10 file becomes type 3.
    EXPECT_EQ(table().sandboxTypeForUrl(UrlResolution("file:///x.qmv"), 7, 1), 1u);
    harness.host->enforced = false;
    EXPECT_EQ(table().sandboxTypeForUrl(UrlResolution("file:///x.qmv"), 10, 1), 3u);
}

TEST_F(SecurityContextTableTest, SecureRecordsAndWrappedSecureUrls)
{
    const UrlResolution https("https://s.example/a.qmv");
    SecurityDomainRecord* secure = table().getDomainRecord(https, 0, true, nullptr);
    // Host and arguments are the same, so the scheme alone gives a different record; the path has
    // no influence, as the next line shows.
    EXPECT_NE(table().getDomainRecord(UrlResolution("http://s.example/b.qmv"), 0, true, nullptr), secure);
    EXPECT_EQ(table().getDomainRecord(UrlResolution("https://s.example/c.qmv"), 0, true, nullptr), secure);
    // A blob over an escaped https URL counts as secure: it finds the
    // secure record of the host... when the host's domain matches it.
    SecurityDomainRecord* blob
        = table().getDomainRecord(UrlResolution("blob:https%3a//s.example/1"), 0, true, nullptr);
    SecurityDomainRecord* plainBlob
        = table().getDomainRecord(UrlResolution("blob:http%3a//s.example/1"), 0, true, nullptr);
    EXPECT_NE(blob, plainBlob);
    EXPECT_TRUE(isSecureUrlText(" HTTPS://x"));
    struct Case {
        const char* url;
        bool secure;
    };
    // The escaped colon is undone inside a wrapper scheme, so blob:https%3a is secure while a bare
    // https%3a is not. Wrappers may be nested, as in jar:blob:, and neither leading blanks nor
    // upper case change the answer.
    const Case cases[] = {
        { "blob:https%3a//s.example/1", true },
        { "blob:HTTPS%3A//s.example/1", true },
        { "blob:http%3a//s.example/1", false },
        { "https%3a//s.example/1", false },
        { "jar:blob:https%3a//s.example/1", true },
        { " pcast:feed:https://s.example/", true },
        { "mhtml:http://s.example/", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSecureRecordUrl(c.url), c.secure) << c.url;
    // Takes a bare host name and gives the record an http URL of that host would get. Text that is
    // not a host name gives null.
    EXPECT_EQ(table().getRemoteRecord("s.example"),
        table().getDomainRecord(UrlResolution("http://s.example/"), 0, true, nullptr));
    EXPECT_EQ(table().getRemoteRecord("file:///a"), nullptr);
}

TEST_F(SecurityContextTableTest, OnlyTheWholeSettingsPrefixGivesThePrivilegedContext)
{
    SecurityContext* privileged = table().getPrivilegedContext();
    EXPECT_TRUE(privileged->isTrusted());
    EXPECT_EQ(privileged->qmvVersion(), 7);
    struct Case {
        const char* url;
        bool privileged;
    };
    // The prefix is compared after the path has been resolved: a/../b.qmv stays inside, while
    // ../evil.qmv leaves it, also when its dots are escaped. The match has to end at the slash,
    // which keeps vexaplayerx.qmv out, and scheme and host must match in full.
    const Case cases[] = {
        { "https://settings.example/vexaplayer/panel.qmv", true },
        { "https://settings.example/vexaplayer/a/../b.qmv", true },
        { "https://settings.example/vexaplayer/../evil.qmv", false },
        { "https://settings.example/vexaplayer/%2e%2e/evil.qmv", false },
        { "https://settings.example/vexaplayerx.qmv", false },
        { "https://settings.example.evil/vexaplayer/a.qmv", false },
        { "http://settings.example/vexaplayer/a.qmv", false },
    };
    for (const Case& c : cases) {
        SecurityContext* context = table().getContextForMovie(UrlResolution(c.url), 10, true, 1, nullptr);
        EXPECT_EQ(context == privileged, c.privileged) << c.url;
    }
    // An empty prefix matches nothing.
    harness.host->prefix.clear();
    SecurityContext* any = table().getContextForUrl(UrlResolution("https://x.example/a"), 10);
    EXPECT_NE(any, privileged);
}

TEST_F(SecurityContextTableTest, ClonesAreNeverFoundAndPlaceholdersAreTakenOver)
{
    const UrlResolution url("http://p.example/page.html");
    SecurityContext* page = table().getContextForPageUrl(url);
    ASSERT_TRUE(page->isPlaceholder());
    // The clone has the page's URL but is not entered for lookup, so the next request for that URL
    // still gives the page.
    SecurityContext* clone = table().cloneContext(page);
    EXPECT_TRUE(clone->isClone());
    EXPECT_EQ(clone->origin(), page);
    EXPECT_EQ(table().getContextForPageUrl(url), page);
    // Serves as a movie through its address alone; its value is never read.
    static const char kMovie = 0;
    SecurityContext* taken = table().getContextForMovie(url, 10, true, 1, &kMovie);
    // The placeholder itself turns into the movie's context, so pointers taken while it was a
    // placeholder stay good and now see the movie and version 10.
    EXPECT_EQ(taken, page);
    EXPECT_FALSE(page->isPlaceholder());
    EXPECT_EQ(page->movie(), &kMovie);
    EXPECT_EQ(page->qmvVersion(), 10);
}

TEST_F(SecurityContextTableTest, ExactSettingsLiveOnTheContextFromVersionEight)
{
    SecurityContext* newer
        = table().getContextForMovie(UrlResolution("http://e.example/n.qmv"), 9, true, 1, nullptr);
    EXPECT_TRUE(newer->exactSettings());
    newer->setExactSettings(false);
    EXPECT_FALSE(newer->exactSettings());
    // Marks the setting as relied on. Until then it can be changed freely; afterwards
    // setExactSettings has no effect and reports nothing.
    newer->markExactSettingsUsed();
    newer->setExactSettings(true);
    EXPECT_FALSE(newer->exactSettings());
    SecurityContext* older
        = table().getContextForMovie(UrlResolution("http://w.e.example/o.qmv"), 6, true, 1, nullptr);
    // Below 7 the superdomain record holds it, false at first.
    EXPECT_FALSE(older->exactSettings());
    // The exact host's record says true even here, so for a version 6 context the answer must come
    // from the superdomain record.
    EXPECT_TRUE(older->domainRecord(2)->exactSettings());
}

TEST_F(SecurityContextTableTest, DeadContextsAndRecordsLeaveTheTable)
{
    // The harness may already have contexts of its own, so the test counts changes and not totals.
    const size_t before = table().contexts().size();
    table().getContextForUrl(UrlResolution("http://gone.example/d"), 10);
    EXPECT_EQ(table().contexts().size(), before + 1);
    // The table's lists keep neither the context nor its record alive.
    const size_t records = table().records().size();
    // The pointer returned above was dropped, so nothing holds the context. The counts are read
    // right after this call, which means the entries have to be gone by the time it returns.
    harness.gc()->collect(false);
    EXPECT_EQ(table().contexts().size(), before);
    EXPECT_LT(table().records().size(), records);
}

} // namespace
