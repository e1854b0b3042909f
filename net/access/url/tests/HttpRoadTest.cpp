// net/access/url/tests/HttpRoadTest.cpp: HTTP through the provider against
// a server on 127.0.0.1: the headers sent, bodies, error statuses,
// redirects, logins and a closed port.
#include "net/access/url/tests/LoopbackHttpServer.h"
#include "net/access/url/tests/ProviderHarness.h"

#include <gtest/gtest.h>

namespace {

using Events = std::vector<std::string>;

// start() returning true means the load has begun. The stream learns of the response when
// pumpUntilEnded() delivers the posted messages, so the checks on it come after the pump.
TEST(HttpRoadTest, AGetSendsTheUserAgentAndVersionAndReportsTheResponse)
{
    LoopbackHttpServer server([](const HttpRequestSeen&, int) {
        return LoopbackHttpServer::response(200, "OK", "hello", "X-Thing: 1\r\n");
    });
    ProviderHarness harness;
    CocoaURLStreamProvider& provider = harness.make(server.url("/a b"));
    ASSERT_TRUE(provider.start());
    ASSERT_TRUE(harness.pumpUntilEnded());
    // The 5 is the length of "hello", which response() puts in Content-Length; the whole body is
    // expected in one data event.
    EXPECT_EQ(harness.stream.events, (Events { "headers 5", "data 5", "complete" }));
    EXPECT_EQ(harness.stream.data, "hello");
    EXPECT_EQ(harness.stream.statusAtHeaders, 200);
    EXPECT_NE(harness.stream.headersAtHeaders.find("X-Thing: 1\r\n"), std::string::npos);
    const std::vector<HttpRequestSeen> seen = server.requests();
    // Fatal on failure, because seen[0] is indexed right after.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    // The space must go out escaped: serve() ends the path at the next space of the request line,
    // so a raw one would be recorded as "/a".
    EXPECT_EQ(seen[0].path, "/a%20b");
    // hasHeader() compares a whole line, letter case included, so a change to any character of the
    // user agent fails here.
    EXPECT_TRUE(
        seen[0].hasHeader("User-Agent: Mozilla/5.0 (iOS; U; en) AppleWebKit/533.19.4 (KHTML, like Gecko) "
                          "KorvathZarn/32.0"));
    EXPECT_TRUE(seen[0].hasHeader("x-vexa-version: 32,0,0,100"));
}

// All three cases share one server, whose request list grows from case to case.
TEST(HttpRoadTest, APostCarriesItsContentType)
{
    LoopbackHttpServer server(
        [](const HttpRequestSeen&, int) { return LoopbackHttpServer::response(200, "OK", ""); });
    struct Case {
        // The first line is a bare content type and the lines after it are ordinary "Name: value"
        // headers. When the text is empty, the type is chosen from the flags.
        std::string headerText;
        // With no header text, 0x200 gives "application/x-zmf" and 0 gives the form type. The
        // third row shows that a type in the header text is used with flags of 0.
        uint32_t flags;
        std::string contentType;
        // Empty when the case has no further header to look for.
        std::string custom;
    } cases[] = {
        { "", 0x200, "application/x-zmf", "" },
        { "", 0, "application/x-www-form-urlencoded", "" },
        { "text/plain\r\nX-Mine: yes\r\nReferer: http://forged/", 0, "text/plain", "X-Mine: yes" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make(server.url("/post"));
        provider.request.method = "POST";
        provider.request.body = "a=1";
        provider.request.headerText = c.headerText;
        provider.request.flags = c.flags;
        ASSERT_TRUE(provider.start());
        ASSERT_TRUE(harness.pumpUntilEnded());
        // Requests are recorded in the order they are served, so the last one belongs to this
        // case. It is copied out of the temporary list that requests() returns.
        const HttpRequestSeen seen = server.requests().back();
        EXPECT_EQ(seen.method, "POST");
        EXPECT_EQ(seen.body, "a=1");
        EXPECT_EQ(seen.header("Content-Type"), c.contentType);
        if (!c.custom.empty()) {
            EXPECT_TRUE(seen.hasHeader(c.custom));
        }
        // header() gives an empty string for a header that is absent. The third case does put a
        // Referer in its header text, so there this shows that it was dropped.
        EXPECT_EQ(seen.header("Referer"), "") << "a referer of the request's own is not sent";
    }
}

// The requester's URL is the normal Referer. The request's own takes its place when two things
// hold together: the flag is set and the header text has a Referer line.
TEST(HttpRoadTest, AReferersPassThroughSendsTheRequestsOwnInPlaceOfTheRequesters)
{
    LoopbackHttpServer server(
        [](const HttpRequestSeen&, int) { return LoopbackHttpServer::response(200, "OK", ""); });
    struct Case {
        // The first two rows have the same header text and differ in this flag alone, so the
        // change of Referer can be put down to it.
        bool passesThrough;
        std::string headerText;
        std::string referer;
    } cases[] = {
        { false, "text/plain\r\nReferer: http://chosen/", "http://requester/m.qmv" },
        { true, "text/plain\r\nReferer: http://chosen/", "http://chosen/" },
        // Nothing of its own to pass: the requester's URL, by the rule.
        { true, "text/plain\r\nX-Mine: yes", "http://requester/m.qmv" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.referer);
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make(server.url("/get"));
        provider.request.headerText = c.headerText;
        provider.request.requesterUrl = "http://requester/m.qmv";
        provider.request.refererPassesThrough = c.passesThrough;
        ASSERT_TRUE(provider.start());
        ASSERT_TRUE(harness.pumpUntilEnded());
        EXPECT_EQ(server.requests().back().header("Referer"), c.referer);
    }
}

// The same 404 is loaded under two content versions. The status and headers reach the stream under
// both, while the body depends on the version.
TEST(HttpRoadTest, AnErrorStatusGivesStatusAndHeadersThenAnErrorItsBodyFromVersionTen)
{
    LoopbackHttpServer server([](const HttpRequestSeen&, int) {
        return LoopbackHttpServer::response(404, "Not Found", "missing", "X-Why: gone\r\n");
    });
    // 9 and 10 are the two sides of the limit at which the body begins to be delivered.
    for (int version : { 9, 10 }) {
        SCOPED_TRACE(version);
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make(server.url("/none"));
        provider.request.contentVersion = version;
        ASSERT_TRUE(provider.start());
        ASSERT_TRUE(harness.pumpUntilEnded());
        // The stream takes this value during its headers event, so it shows that the status was
        // known before the failure was reported.
        EXPECT_EQ(harness.stream.statusAtHeaders, 404);
        EXPECT_NE(harness.stream.headersAtHeaders.find("X-Why: gone"), std::string::npos);
        // Below version 10 the total is -1 although the server sent a Content-Length of 7, and no
        // data event comes before the failure.
        if (version == 9) {
            EXPECT_EQ(harness.stream.events, (Events { "headers -1", "failed 404" }));
        } else {
            // "missing" is 7 bytes. It is delivered in full, yet the load still ends in "failed
            // 404" and not in "complete".
            EXPECT_EQ(harness.stream.events, (Events { "headers 7", "data 7", "failed 404" }));
        }
    }
}

// Four loads against one server: a POST that becomes a GET, a POST that may not change its method,
// a load told not to follow, and a stream that says no.
TEST(HttpRoadTest, RedirectsFollowTheMethodRule)
{
    // Paths other than the two redirecting ones get the 200, so "/target" needs no branch of its
    // own.
    LoopbackHttpServer server([](const HttpRequestSeen& request, int) {
        if (request.path == "/302")
            return LoopbackHttpServer::response(302, "Found", "moved", "Location: /target\r\n");
        if (request.path == "/307")
            return LoopbackHttpServer::response(307, "Temporary Redirect", "kept", "Location: /target\r\n");
        return LoopbackHttpServer::response(200, "OK", "arrived");
    });
    {
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make(server.url("/302"));
        provider.request.method = "POST";
        provider.request.body = "x=1";
        ASSERT_TRUE(provider.start());
        ASSERT_TRUE(harness.pumpUntilEnded());
        // The 7 is the length of "arrived". The 5 bytes of "moved", the body of the 302 itself, do
        // not reach the stream.
        EXPECT_EQ(harness.stream.events, (Events { "headers 7", "data 7", "complete" }));
        // The Location was the relative "/target"; the stream is told the absolute URL it resolves
        // to.
        EXPECT_EQ(harness.stream.redirects, (std::vector<std::string> { server.url("/target") }));
        const HttpRequestSeen last = server.requests().back();
        // After a 302 the POST goes on as a GET, so its body must go too, and with it the
        // Content-Length that described it.
        EXPECT_EQ(last.method, "GET");
        EXPECT_EQ(last.body, "");
        EXPECT_EQ(last.header("Content-Length"), "");
        EXPECT_EQ(harness.stream.responseUrl, server.url("/target"));
    }
    {
        // POST answered 307 keeps its method: not followed, the 307 is the end.
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make(server.url("/307"));
        provider.request.method = "POST";
        provider.request.body = "x=1";
        ASSERT_TRUE(provider.start());
        ASSERT_TRUE(harness.pumpUntilEnded());
        EXPECT_TRUE(harness.stream.redirects.empty());
        EXPECT_EQ(harness.stream.statusAtHeaders, 307);
        // "kept" gives the total of 4, but no data event comes for it before the failure.
        EXPECT_EQ(harness.stream.events, (Events { "headers 4", "failed 307" }));
    }
    {
        // followRedirects false: the redirect is the response.
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make(server.url("/302"));
        provider.request.options.followRedirects = false;
        ASSERT_TRUE(provider.start());
        ASSERT_TRUE(harness.pumpUntilEnded());
        // With following turned off in the options, the stream is not even asked about the
        // redirect.
        EXPECT_TRUE(harness.stream.redirects.empty());
        EXPECT_EQ(harness.stream.statusAtHeaders, 302);
        // The last request is still the first path, so "/target" was not fetched.
        EXPECT_EQ(server.requests().back().path, "/302");
    }
    {
        // The stream refuses the redirect: the load stops there.
        ProviderHarness harness;
        // This is the answer streamRedirected() gives when the provider asks.
        harness.stream.followRedirect = false;
        CocoaURLStreamProvider& provider = harness.make(server.url("/302"));
        // The earlier loads have left requests in the list, so this one is counted from here.
        const size_t before = server.requests().size();
        ASSERT_TRUE(provider.start());
        // A refused redirect brings no end event, so the pump runs out its time and returns false.
        // The 1500 ms replace the default of 10 seconds and still leave time for an unwanted
        // second request to show up in the count below.
        EXPECT_FALSE(harness.pumpUntilEnded(1500));
        EXPECT_TRUE(provider.closed());
        EXPECT_EQ(server.requests().size(), before + 1);
    }
}

// A server that asks for a login and accepts "user:secret".
std::string loginServer(const HttpRequestSeen& request, int)
{
    // A request without the header yields an empty string here and so falls through to the 401.
    if (request.header("Authorization") == "Basic dXNlcjpzZWNyZXQ=")
        return LoopbackHttpServer::response(200, "OK", "welcome");
    return LoopbackHttpServer::response(401, "Unauthorized", "no", "WWW-Authenticate: Basic realm=\"r\"\r\n");
}

// The first load has no login to offer, the second has the right one, the third a wrong one, and
// the fourth is sent to another server on the way.
TEST(HttpRoadTest, ALoginChallengeIsAnsweredOnceAndOnlyForItsOwnHost)
{
    LoopbackHttpServer server(loginServer);
    {
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make(server.url("/private"));
        ASSERT_TRUE(provider.start());
        ASSERT_TRUE(harness.pumpUntilEnded());
        EXPECT_EQ(harness.stream.statusAtHeaders, 401);
        // The last event alone is compared, which leaves open what is reported of the 401's body
        // before it.
        EXPECT_EQ(harness.stream.events.back(), "failed 401");
    }
    {
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make(server.url("/private"));
        provider.request.loginUser = "user";
        provider.request.loginPassword = "secret";
        const size_t before = server.requests().size();
        ASSERT_TRUE(provider.start());
        ASSERT_TRUE(harness.pumpUntilEnded());
        // The first 401 stays hidden from the stream: the 7 is the length of "welcome", from the
        // second answer.
        EXPECT_EQ(harness.stream.events, (Events { "headers 7", "data 7", "complete" }));
        const std::vector<HttpRequestSeen> seen = server.requests();
        ASSERT_EQ(seen.size(), before + 2) << "asked without the login, then answered once";
        // The index "before" is the first request of this load. The login is held back until the
        // server asks for it.
        EXPECT_EQ(seen[before].header("Authorization"), "");
    }
    {
        // A wrong password is answered once and the load ends in error.
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make(server.url("/private"));
        provider.request.loginUser = "user";
        provider.request.loginPassword = "wrong";
        const size_t before = server.requests().size();
        ASSERT_TRUE(provider.start());
        ASSERT_TRUE(harness.pumpUntilEnded());
        EXPECT_EQ(harness.stream.events.back(), "failed 401");
        // One request without the login and one with it. A provider that kept answering the
        // challenge would push the count past two.
        EXPECT_EQ(server.requests().size(), before + 2);
    }
    {
        // A redirect to another host (or port) takes no login with it.
        LoopbackHttpServer other(loginServer);
        // The handler runs on this server's thread and uses "other" by reference. "other" is
        // declared first and so destroyed last, after this thread has been joined.
        LoopbackHttpServer redirecting([&](const HttpRequestSeen& request, int) {
            if (request.path == "/away")
                return LoopbackHttpServer::response(
                    302, "Found", "", "Location: " + other.url("/private") + "\r\n");
            return loginServer(request, 0);
        });
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make(redirecting.url("/away"));
        provider.request.loginUser = "user";
        provider.request.loginPassword = "secret";
        ASSERT_TRUE(provider.start());
        ASSERT_TRUE(harness.pumpUntilEnded());
        // "other" would accept this login, so a 401 at the end shows that it did not get it.
        // "/away" itself answers with a 302, so the 401 cannot come from there.
        EXPECT_EQ(harness.stream.events.back(), "failed 401");
        for (const HttpRequestSeen& seen : other.requests())
            EXPECT_EQ(seen.header("Authorization"), "");
    }
}

// Both halves end without a body: the first has nobody to connect to, the second is given a
// redirect it may not take.
TEST(HttpRoadTest, AClosedPortIsAnErrorAndARedirectToAFileIsNotFollowed)
{
    // Declared outside the block so that the number outlives the server that held it.
    int port;
    {
        // The server lives just long enough to be given a free port. Its destructor closes the
        // socket, and connections to that port are then refused.
        LoopbackHttpServer gone([](const HttpRequestSeen&, int) { return std::string(); });
        port = gone.port();
    }
    {
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make("http://127.0.0.1:" + std::to_string(port) + "/");
        // A refused connection does not make start() fail; it comes as an event through the queue.
        ASSERT_TRUE(provider.start());
        ASSERT_TRUE(harness.pumpUntilEnded());
        // No response means no headers event, and a status of 0. The cause is in errorCode(),
        // which is negative.
        EXPECT_EQ(harness.stream.events, (Events { "failed 0" }));
        EXPECT_LT(provider.errorCode(), 0);
    }
    {
        LoopbackHttpServer server([](const HttpRequestSeen&, int) {
            return LoopbackHttpServer::response(302, "Found", "", "Location: file:///etc/passwd\r\n");
        });
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make(server.url("/"));
        ASSERT_TRUE(provider.start());
        ASSERT_TRUE(harness.pumpUntilEnded());
        // The stream is not asked about a file URL. The 302 stands as the response, and no file
        // content arrives as data.
        EXPECT_TRUE(harness.stream.redirects.empty());
        EXPECT_EQ(harness.stream.statusAtHeaders, 302);
        EXPECT_EQ(harness.stream.data, "");
    }
}

// There is no pump between start() and the checks, so the events must have been delivered by the
// time start() returns.
TEST(HttpRoadTest, ASynchronousLoadEndsInsideStart)
{
    LoopbackHttpServer server(
        [](const HttpRequestSeen&, int) { return LoopbackHttpServer::response(200, "OK", "sync"); });
    ProviderHarness harness;
    CocoaURLStreamProvider& provider = harness.make(server.url("/"));
    provider.request.synchronous = true;
    ASSERT_TRUE(provider.start());
    EXPECT_EQ(harness.stream.events, (Events { "headers 4", "data 4", "complete" }));
    // An empty queue shows that the load left no message behind to be delivered later.
    EXPECT_EQ(harness.queued(), 0u);
}

// The handler waits 200 ms so that close() comes before there is a response to report.
TEST(HttpRoadTest, AClosedProviderReportsNothingMore)
{
    LoopbackHttpServer server([](const HttpRequestSeen&, int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return LoopbackHttpServer::response(200, "OK", "late");
    });
    ProviderHarness harness;
    CocoaURLStreamProvider& provider = harness.make(server.url("/"));
    ASSERT_TRUE(provider.start());
    provider.close();
    // 800 ms is well past the server's delay, so a late response would have had time to show.
    // False is the expected result, since the stream does not end.
    EXPECT_FALSE(harness.pumpUntilEnded(800));
    EXPECT_TRUE(harness.stream.events.empty());
}

} // namespace
