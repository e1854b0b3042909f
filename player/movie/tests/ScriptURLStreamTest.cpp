// player/movie/tests/ScriptURLStreamTest.cpp: what a script URLStream's
// stream tells its owner: reports stop once the request is closed, a busy
// stream ignores completion and failure, refused headers unlink it, and
// each redirect is tested with the request's query and refused for a ".."
// segment before its query without a security check.
#include "player/movie/ScriptURLStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class SecurityContext;

namespace {

class RecordingOwner final : public ScriptURLStream::Owner {
public:
    void onOpen() override { log.push_back("open"); }
    void onData(const uint8_t*, int32_t length) override { log.push_back("data " + std::to_string(length)); }
    void onContentLength(int64_t length) override { log.push_back("length " + std::to_string(length)); }
    void onComplete() override { log.push_back("complete"); }
    void onFailed() override { log.push_back("failed"); }
    void dispatchHttpStatus() override { log.push_back("httpStatus"); }
    void dispatchSecurityError(int32_t id, const std::string& first, const std::string& second) override
    {
        log.push_back("securityError " + std::to_string(id) + " " + first + " " + second);
    }
    void holdData() override { log.push_back("hold"); }
    void notifyRedirectStatus(
        int32_t status, bool redirected, const std::string& url, const std::string&) override
    {
        log.push_back(
            "redirectStatus " + std::to_string(status) + (redirected ? " redirected " : " same ") + url);
    }
    void streamUnlinked(ScriptURLStream*) override { log.push_back("unlinked"); }
    void securityAnswered(UrlStreamSecurity& check, int32_t verdict) override
    {
        log.push_back("answer " + std::to_string(verdict) + " " + check.targetUrl());
    }
    std::vector<std::string> log;
};

// Any non-null record: the stream only carries it into the check.
SecurityContext* const kRequester = reinterpret_cast<SecurityContext*>(uintptr_t(0x1000));

struct Fixture {
    RecordingOwner owner;
    ScriptURLStream stream { nullptr, &owner };
    std::vector<std::pair<std::string, std::string>> checks; // target, last
    // The checks kept pending, to be answered by the test.
    std::vector<std::unique_ptr<UrlStreamSecurity>> pending;
    Fixture()
    {
        stream.request.url = "http://a.test/data?id=7";
        stream.request.requesterRecord = kRequester;
        stream.request.requesterIdentityUrl = "http://a.test/game.qmv";
        stream.setPolicyCheck([this](std::unique_ptr<UrlStreamSecurity> check, bool redirect) {
            EXPECT_EQ(redirect, check->redirectCheck);
            checks.emplace_back(check->targetUrl(), check->sourceUrl());
            pending.push_back(std::move(check));
        });
    }
};

TEST(ScriptURLStream, RedirectsAreTestedWithTheRequestsQuery)
{
    struct Case {
        const char* name;
        const char* requestUrl;
        const char* firstUrl;
        const char* target;
        const char* test;
        const char* last;
    };
    const Case cases[] = {
        { "the target's query gives way to the request's", "http://a.test/d?id=7", "", "http://b.test/e?x=1",
            "http://b.test/e?id=7", "http://b.test/e" },
        { "a target without a query", "http://a.test/d?id=7", "", "http://b.test/e", "http://b.test/e?id=7",
            "http://b.test/e" },
        { "a request without a query", "http://a.test/d", "", "http://b.test/e?x=1", "http://b.test/e?x=1",
            "http://b.test/e?x=1" },
        { "an mhtml part is cut at the bang", "http://a.test/d", "", "  MHTML:http://b.test/p.mht!img.png",
            "http://b.test/p.mht", "http://b.test/p.mht" },
        { "an mhtml target without a part", "http://a.test/d", "", "mhtml:http://b.test/p.mht",
            "http://b.test/p.mht", "http://b.test/p.mht" },
        { "a redirect to a cached file tests the first URL", "http://a.test/d", "http://a.test/first",
            "file:///cache/1", "http://a.test/first", "file:///cache/1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.stream.request.url = c.requestUrl;
        f.stream.firstUrl = c.firstUrl;
        EXPECT_TRUE(f.stream.redirect(c.target));
        ASSERT_EQ(f.checks.size(), 1u);
        EXPECT_EQ(f.checks[0].first, c.test);
        EXPECT_EQ(f.checks[0].second, c.last);
        EXPECT_EQ(f.owner.log, std::vector<std::string> { "hold" }) << "data waits for the answer";
    }
}

TEST(ScriptURLStream, ADotDotSegmentBeforeTheQueryFailsWithoutACheck)
{
    for (const char* target : { "http://b.test/x/../secret", "http://b.test/x/%2E%2e/secret" }) {
        SCOPED_TRACE(target);
        Fixture f;
        f.stream.request.url = "http://a.test/data";
        EXPECT_FALSE(f.stream.redirect(target));
        EXPECT_TRUE(f.checks.empty());
        EXPECT_EQ(f.owner.log, std::vector<std::string> { "failed" });
        EXPECT_TRUE(f.stream.request.closed);
    }
    // Inside the query the segment is harmless.
    Fixture f;
    f.stream.request.url = "http://a.test/data";
    EXPECT_TRUE(f.stream.redirect("http://b.test/x?path=../y"));
    EXPECT_EQ(f.checks.size(), 1u);
}

TEST(ScriptURLStream, RedirectsWithoutARequesterAndOfApplicationContent)
{
    Fixture anonymous;
    anonymous.stream.request.requesterRecord = nullptr;
    EXPECT_TRUE(anonymous.stream.redirect("http://b.test/e"));
    EXPECT_TRUE(anonymous.checks.empty());
    EXPECT_TRUE(anonymous.owner.log.empty());

    Fixture app;
    app.stream.request.applicationContent = true;
    app.stream.request.status = 302;
    app.stream.request.responseUrl = "http://b.test/data?id=8";
    EXPECT_TRUE(app.stream.redirect("http://b.test/data"));
    EXPECT_EQ(app.owner.log,
        (std::vector<std::string> { "hold", "redirectStatus 302 redirected http://b.test/data?id=8" }));

    Fixture closed;
    closed.stream.request.closed = true;
    EXPECT_TRUE(closed.stream.redirect("http://b.test/../x")) << "a closed request follows and tests nothing";
    EXPECT_TRUE(closed.owner.log.empty());
}

TEST(ScriptURLStream, ReportsStopOnceTheRequestIsClosed)
{
    Fixture f;
    const uint8_t bytes[3] = {};
    EXPECT_TRUE(f.stream.opened());
    f.stream.contentLengthKnown(-1);
    f.stream.dataReceived(bytes, 3);
    f.stream.completed();
    EXPECT_TRUE(f.stream.request.closed);
    f.stream.dataReceived(bytes, 3);
    f.stream.completed();
    f.stream.failed();
    EXPECT_EQ(f.owner.log, (std::vector<std::string> { "open", "length 0", "data 3", "complete" }));

    // A busy stream ignores both reports; a failure while the player shuts
    // down tells no one but still closes the request.
    Fixture busy;
    busy.stream.busy = true;
    busy.stream.completed();
    busy.stream.failed();
    EXPECT_TRUE(busy.owner.log.empty());
    EXPECT_FALSE(busy.stream.request.closed);
    Fixture stopping;
    stopping.stream.setShuttingDown([] { return true; });
    stopping.stream.failed();
    EXPECT_TRUE(stopping.owner.log.empty());
    EXPECT_TRUE(stopping.stream.request.closed);
}

TEST(ScriptURLStream, RefusedHeadersSendTheStatusAnd2170ThenUnlink)
{
    Fixture f;
    f.stream.headersRefused("X-Custom");
    EXPECT_EQ(f.owner.log,
        (std::vector<std::string> {
            "httpStatus", "securityError 2170 http://a.test/game.qmv X-Custom", "unlinked" }));
    EXPECT_EQ(f.stream.owner(), nullptr);
    EXPECT_TRUE(f.stream.request.closed);
    const uint8_t byte = 0;
    f.stream.dataReceived(&byte, 1);
    EXPECT_EQ(f.owner.log.size(), 3u);
}

TEST(ScriptURLStream, StartAsksTheCheckWithTheHeaderNamesAndTheAnswerReachesALinkedOwner)
{
    struct Case {
        const char* name;
        const char* headerText;
        std::vector<std::string> names;
        uint64_t kind;
    };
    const Case cases[] = {
        { "no custom headers", "", {}, 0x100000001ull },
        { "the content type line is no custom header",
            "application/x-www-form-urlencoded\r\nX-Token: 1\r\nContent-Type: text/plain\r\n", { "X-Token" },
            0x10100000001ull },
        { "two custom headers", "X-A: 1\r\nX-B: \"\"\r\n", { "X-A", "X-B" }, 0x10100000001ull },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.stream.request.headerText = c.headerText;
        EXPECT_TRUE(f.stream.start());
        ASSERT_EQ(f.pending.size(), 1u);
        UrlStreamSecurity& check = *f.pending[0];
        EXPECT_EQ(check.targetUrl(), "http://a.test/data?id=7");
        EXPECT_EQ(check.requesterUrl, "http://a.test/game.qmv");
        EXPECT_EQ(check.headerNames, c.names);
        EXPECT_EQ(check.customHeaders, !c.names.empty());
        EXPECT_EQ(check.kindFlags, c.kind);
        EXPECT_FALSE(check.redirectCheck);
        check.answer(4);
        check.answer(1); // the first answer holds
        EXPECT_EQ(f.owner.log, std::vector<std::string> { "answer 4 http://a.test/data?id=7" });
    }
    // An answer after the stream went, or after it unlinked, reaches nobody.
    std::unique_ptr<UrlStreamSecurity> late;
    {
        Fixture gone;
        gone.stream.start();
        late = std::move(gone.pending[0]);
    }
    late->answer(1);
    Fixture unlinked;
    unlinked.stream.start();
    unlinked.stream.unlink();
    unlinked.pending[0]->answer(1);
    EXPECT_EQ(unlinked.owner.log, std::vector<std::string> { "unlinked" });
}

} // namespace
