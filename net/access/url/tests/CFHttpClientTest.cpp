// net/access/url/tests/CFHttpClientTest.cpp: the HTTP client against a
// server on 127.0.0.1: blocking posts and reads (their silence limit timed
// on a clock the test moves), streamed sends and the request it builds.
#include "net/access/url/CFHttpClient.h"
#include "net/access/url/tests/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>

namespace {

TEST(CFHttpClient, ReadBodyAfterAFailedPostAnswersAtOnce)
{
    int port;
    {
        LoopbackHttpServer gone([](const HttpRequestSeen&, int) { return std::string(); });
        // The port number outlives the server, which is destroyed at the end of this block, so the
        // post below goes to a port where nothing listens any more.
        port = gone.port();
    }
    // The clock stands still at 0, so the silence limit cannot pass and the failure has to come
    // from the connection itself.
    CFHttpClient client([] { return int64_t(0); }, true);
    const uint8_t body[] = "x";
    EXPECT_FALSE(client.postBlocking("127.0.0.1", "/send", port, body, 1, false, nullptr));
    uint8_t buffer[64];
    EXPECT_EQ(client.readBody(buffer, sizeof buffer), -1);
}

// The server holds its reply until the test lets it go; the client's clock
// is the test's.
TEST(CFHttpClient, ASilenceOfTenSecondsEndsTheReply)
{
    // One value on each side of kSilenceLimitMs: after 9000 the reply is still accepted, after
    // 10001 the read has ended. The comparison below picks the matching expectations.
    for (const int64_t silence : { int64_t(9000), int64_t(10001) }) {
        // The promise and its future are declared before the server, so they are destroyed after
        // it; the handler refers to them while it waits.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        LoopbackHttpServer server([&](const HttpRequestSeen&, int) {
            released.wait();
            return LoopbackHttpServer::response(200, "OK", "late");
        });
        // Atomic because readBody calls the clock on its own thread while the test thread changes
        // the value.
        std::atomic<int64_t> now { 0 };
        CFHttpClient client([&] { return now.load(); }, true);
        const uint8_t body[] = "ping";
        ASSERT_TRUE(
            client.postBlocking("127.0.0.1", "/idle", server.port(), body, 4, false, "application/x-fcs"));
        uint8_t buffer[64];
        // The read blocks until a reply or the limit, so it runs on a second thread. The short
        // sleep lets it begin waiting at time 0 before the clock jumps; otherwise the silence
        // might be measured from the later time.
        auto read = std::async(std::launch::async, [&] { return client.readBody(buffer, sizeof buffer); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        now = silence;
        if (silence < CFHttpClient::kSilenceLimitMs) {
            release.set_value();
            ASSERT_EQ(read.get(), 4);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "late");
            EXPECT_EQ(server.requests()[0].header("Content-Type"), "application/x-fcs");
        } else {
            EXPECT_EQ(read.get(), -1);
            // The first -1 comes while the server still holds its reply. The second shows that the
            // failure lasts, and the one after release() shows that a reply arriving late is not
            // handed out. The release also lets the waiting handler return.
            EXPECT_EQ(client.readBody(buffer, sizeof buffer), -1);
            release.set_value();
            EXPECT_EQ(client.readBody(buffer, sizeof buffer), -1);
        }
    }
}

TEST(CFHttpClient, AContinueBeforeTheAnswerEndsWithTheAnswersStatus)
{
    LoopbackHttpServer server([](const HttpRequestSeen&, int) {
        // Both responses go out as one string on one connection, so the client has to step over
        // the interim 100 to reach the 201 and its body.
        return "HTTP/1.1 100 Continue\r\n\r\n" + LoopbackHttpServer::response(201, "Created", "made");
    });
    CFHttpClient client(nullptr, false);
    ASSERT_TRUE(client.setServer("127.0.0.1", server.port(), false));
    // The length 3 given here matches the three bytes appended next. The request is built first,
    // then the body is added, then it is sent.
    ASSERT_TRUE(client.buildRequest("/u", "text/xml", 3, "POST"));
    client.appendBody(reinterpret_cast<const uint8_t*>("abc"), 3);
    ASSERT_EQ(client.sendStreamed(), 0);
    // sendStreamed only starts the exchange; status and body are read once pump answers false.
    while (client.pump(20)) { }
    EXPECT_EQ(client.statusCode(), 201);
    EXPECT_EQ(client.replyBody(), "made");
    EXPECT_EQ(client.bytesWritten(), 3u);
    // The header text's one line is the content type, beside the fixed ones.
    const HttpRequestSeen seen = server.requests().at(0);
    EXPECT_EQ(seen.body, "abc");
    std::vector<std::string> names;
    // Walks the header lines, with at on the line break before each one, so the request line is
    // skipped. In "POST /u HTTP/1.1\r\nHost: x" the break is at 16, the line starts at 18 and the
    // name is "Host". When no further break follows, end is npos, the line runs to the end of the
    // text and the loop stops.
    for (size_t at = seen.head.find("\r\n"); at != std::string::npos && at + 2 < seen.head.size();) {
        const size_t end = seen.head.find("\r\n", at + 2);
        const std::string line = seen.head.substr(at + 2, end - at - 2);
        names.push_back(line.substr(0, line.find(':')));
        at = end;
    }
    // Sorted because the order of the headers is not part of the check, while the full comparison
    // still fails on an extra or a missing one.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
        (std::vector<std::string> { "Accept-Types", "Connection", "Content-Length", "Content-Type", "Host",
            "User-Agent", "x-vexa-version" }));
    EXPECT_EQ(seen.header("Content-Type"), "text/xml");
    EXPECT_EQ(seen.header("User-Agent"), CFHttpClient::kDefaultUserAgent);
}

TEST(CFHttpClient, BuildRequestRefusesAUrlWithoutAHostAndTextThatIsNotAscii)
{
    CFHttpClient client(nullptr, false);
    client.setServer("", 80, false);
    EXPECT_FALSE(client.buildRequest("/u", "", 0, "POST"));
    client.setServer("h.example", 80, false);
    EXPECT_FALSE(client.buildRequest("/\xc3\xa9", "", 0, "POST"));
    // The type argument may carry further header lines after a line break, and buildRequest
    // accepts them.
    EXPECT_TRUE(client.buildRequest("/u", "text/plain\r\nX-One: 1", 0, "PUT"));
}

TEST(CFHttpClient, AnErrorOfAStreamedSendIsStatusMinusOne)
{
    int port;
    {
        LoopbackHttpServer gone([](const HttpRequestSeen&, int) { return std::string(); });
        port = gone.port();
    }
    CFHttpClient client(nullptr, false);
    client.setServer("127.0.0.1", port, false);
    ASSERT_TRUE(client.buildRequest("/u", "", 0, "POST"));
    // Starting the send answers 0 even though nothing listens on the port; the failure shows up
    // while pumping, as the status.
    ASSERT_EQ(client.sendStreamed(), 0);
    while (client.pump(20)) { }
    EXPECT_EQ(client.statusCode(), -1);
    // A cancelled client builds and sends again.
    client.cancel();
    EXPECT_TRUE(client.buildRequest("/u", "", 0, "POST"));
}

} // namespace
