// net/access/url/tests/ProxyRoadTest.cpp: a transfer asks the proxy
// lookup for its host: a proxy answered carries the request (its whole
// URL on the request line), no proxy sends it straight, and the secure
// flag follows the scheme.
#include "net/access/url/Zarn_PlayerURLAdapter.h"
#include "net/access/url/tests/LoopbackHttpServer.h"
#include "net/access/url/tests/ProviderHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Zero means that there is no proxy. The test changes this between its two loads.
int g_proxyPort = 0;
std::string g_askedHost;
// Starts as true, so that the check for false shows the lookup was really called with it.
bool g_askedSecure = true;

bool proxyForTests(const char* host, bool secure, std::string& proxyHost, int& proxyPort)
{
    // The question is noted before the answer is chosen, so it is recorded for direct loads too.
    g_askedHost = host;
    g_askedSecure = secure;
    if (g_proxyPort == 0)
        return false;
    proxyHost = "127.0.0.1";
    proxyPort = g_proxyPort;
    return true;
}

// Two servers with different bodies stand at the ends of the two roads, so the data received tells
// which one was taken.
TEST(ProxyRoadTest, TheLookupChoosesTheRoad)
{
    LoopbackHttpServer proxy([](const HttpRequestSeen&, int) {
        return LoopbackHttpServer::response(200, "OK", "from the proxy");
    });
    LoopbackHttpServer direct(
        [](const HttpRequestSeen&, int) { return LoopbackHttpServer::response(200, "OK", "direct"); });
    Zarn_PlayerURLAdapter::setProxyLookup(&proxyForTests);

    g_proxyPort = proxy.port();
    {
        ProviderHarness harness;
        ASSERT_TRUE(harness.make("http://far.example.test/page").start());
        ASSERT_TRUE(harness.pumpUntilEnded());
        EXPECT_EQ(harness.stream.data, "from the proxy");
        EXPECT_EQ(g_askedHost, "far.example.test");
        EXPECT_FALSE(g_askedSecure);
        ASSERT_EQ(proxy.requests().size(), 1u);
        // A proxy needs the whole URL to know where to go, while a server asked directly gets just
        // the path.
        EXPECT_EQ(proxy.requests()[0].path, "http://far.example.test/page");
    }
    g_proxyPort = 0;
    {
        ProviderHarness harness;
        ASSERT_TRUE(harness.make(direct.url("/page")).start());
        ASSERT_TRUE(harness.pumpUntilEnded());
        EXPECT_EQ(harness.stream.data, "direct");
        EXPECT_EQ(g_askedHost, "127.0.0.1");
        // Still the one request from the first load.
        EXPECT_EQ(proxy.requests().size(), 1u) << "no proxy: straight to the server";
    }
    // The lookup is set for the whole process, so it is taken out again for the tests that run
    // afterwards.
    Zarn_PlayerURLAdapter::setProxyLookup(nullptr);
}

} // namespace
