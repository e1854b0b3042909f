// tools/telemetry/tests/TlmCommandTest.cpp: the stream's answers to the
// host's requests, byte for byte where the format fixes them, and the
// metric filter the name commands change.
#include "tools/telemetry/tests/TlmTestSupport.h"

#include "tools/telemetry/TlmMetricFilter.h"
#include "tools/telemetry/TlmValueList.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

// An open stream whose three opening records are already sent, so that
// what follows is only the replies.
struct OpenStream {
    OpenStream()
    {
        telemetry.open();
        telemetry.flush();
        opening = transport.sent;
        transport.sent.clear();
    }
    // A request as the host encodes it, over a fresh host-side codec.
    void request(const char* method, const std::function<void(TlmOutput&)>& param, const char* id = "1")
    {
        hostRequest(method, param, id);
        telemetry.receive(hostBytes.data(), uint32_t(hostBytes.size()));
        telemetry.processCommands();
        telemetry.flush();
    }
    void hostRequest(const char* method, const std::function<void(TlmOutput&)>& param, const char* id);
    // The replies, read with the tables of the whole connection.
    std::vector<std::string> replies()
    {
        Bytes all = opening;
        all.insert(all.end(), transport.sent.begin(), transport.sent.end());
        std::vector<std::string> lines = recordLines(all);
        lines.erase(lines.begin(), lines.begin() + 3);
        return lines;
    }

    RecordingTransport transport;
    ClockedTelemetry telemetry { transport };
    TlmCodec host;
    Bytes hostBytes;
    Bytes opening;
};

void OpenStream::hostRequest(const char* method, const std::function<void(TlmOutput&)>& param, const char* id)
{
    TlmValueList* params = nullptr;
    if (param) {
        params = new TlmValueList(&host.context, true);
        params->retain();
        param(params->dense());
    }
    hostBytes = encodeHostRequest(host, method, params, id);
    if (params)
        params->release();
}

auto stringParam(const char* s)
{
    return [s](TlmOutput& out) { out.writeString(s); };
}

TEST(TlmCommands, TheFirstRequestAndAnUnknownMethodAreAnsweredByteForByte)
{
    OpenStream s;
    s.request(".metric.enable", stringParam(".rend"));
    EXPECT_EQ(s.hostBytes,
        hex("0A 33 11 2E 72 65 71 75 65 73 74 0D 6D 65 74 68 6F 64 0D 70 61 72 61 6D 73 05 69 64 06 1D 2E 6D "
            "65 74"
            " 72 69 63 2E 65 6E 61 62 6C 65 09 03 01 06 0B 2E 72 65 6E 64 04 01"));
    EXPECT_EQ(s.transport.sent,
        hex("0A 33 13 2E 72 65 73 70 6F 6E 73 65 0D 72 65 73 75 6C 74 0B 65 72 72 6F 72 05 69 64 03 01 04 "
            "01"));

    OpenStream fresh;
    fresh.request(".no.such", nullptr);
    EXPECT_EQ(fresh.transport.sent,
        hex("0A 33 13 2E 72 65 73 70 6F 6E 73 65 0D 72 65 73 75 6C 74 0B 65 72 72 6F 72 05 69 64 01 0A 33 0D "
            "2E 65"
            " 72 72 6F 72 09 63 6F 64 65 0F 6D 65 73 73 61 67 65 09 64 61 74 61 04 FF FF FF FE 06 1D 49 6E "
            "76 61 6C"
            " 69 64 20 6D 65 74 68 6F 64 01 04 01"));
}

TEST(TlmCommands, RequestsWithoutAnIdAreNeverAnswered)
{
    OpenStream s;
    s.request(".no.such", nullptr, nullptr);
    s.request(".metric.disable", stringParam(".rend"), nullptr);
    s.request(
        ".bufferLength.set", [](TlmOutput& o) { o.writeDouble(1.0); }, nullptr);
    EXPECT_TRUE(s.transport.sent.empty());
    // The disable without an id took effect all the same.
    EXPECT_FALSE(s.telemetry.isMetricEnabled(".rend.paintbits", true));
}

TEST(TlmCommands, ParametersAreCheckedByKind)
{
    struct Case {
        const char* method;
        std::function<void(TlmOutput&)> param;
        const char* reply;
    };
    const Case cases[] = {
        { ".bufferLength.set", [](TlmOutput& o) { o.writeInt(100); }, ".response true null 1" },
        { ".bufferLength.get", nullptr, ".response 256 null 1" },
        { ".bufferLength.set", [](TlmOutput& o) { o.writeDouble(4096.0); },
            ".response null {.error -3 Invalid parameters null} 1" },
        { ".bufferLength.get", nullptr, ".response 256 null 1" },
        { ".bufferLength.set", [](TlmOutput& o) { o.writeInt(-1); }, ".response true null 1" },
        { ".bufferLength.get", nullptr, ".response 1048576 null 1" },
        { ".spanThreshold.set", stringParam("9"), ".response null {.error -3 Invalid parameters null} 1" },
        { ".spanThreshold.set", nullptr, ".response null {.error -3 Invalid parameters null} 1" },
        { ".spanThreshold.set", [](TlmOutput& o) { o.writeInt(7); }, ".response true null 1" },
        { ".metric.enable", [](TlmOutput& o) { o.writeInt(7); },
            ".response null {.error -3 Invalid parameters null} 1" },
        { ".metric.isEnabled", [](TlmOutput& o) { o.writeString(nullptr); },
            ".response null {.error -3 Invalid parameters null} 1" },
        { ".metric.isEnabled", stringParam(".gc"), ".response true null 1" },
    };
    OpenStream t;
    for (const Case& c : cases)
        t.request(c.method, c.param);
    const std::vector<std::string> lines = t.replies();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], cases[i].reply) << cases[i].method;
    EXPECT_EQ(t.telemetry.spanThreshold(), 7u);
}

TEST(TlmCommands, APatternOfTooManySegmentsIsRefused)
{
    OpenStream s;
    std::string deep;
    // A metric name's first segment is the empty one before its ".".
    for (int i = 1; i < TlmMetricFilter::kMaxSegments; ++i)
        deep += ".s";
    s.request(".metric.disable", stringParam(deep.c_str()));
    std::string deeper = deep + deep;
    s.request(".metric.disable", stringParam(deeper.c_str()));
    const std::vector<std::string> lines = s.replies();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], ".response true null 1");
    EXPECT_EQ(lines[1], ".response null {.error -3 Invalid parameters null} 1");
}

TEST(TlmMetricFilter, PatternsMatchWholeSegments)
{
    TlmMetricFilter filter;
    EXPECT_TRUE(filter.set(".rend", false));
    struct Case {
        const char* name;
        bool enabled;
    };
    for (const Case& c : { Case { ".rend.paintbits", false }, Case { ".rend.update.surface", false },
             Case { ".player.gc", true }, Case { ".rend", false }, Case { ".render", true } })
        EXPECT_EQ(filter.lookup(c.name), c.enabled) << c.name;
    // Names differing only in letter case share a cached answer.
    EXPECT_FALSE(filter.lookupCached(".rend.paintbits"));
    EXPECT_FALSE(filter.lookupCached(".REND.PAINTBITS"));

    filter.set(".rend.paintbits", true);
    EXPECT_TRUE(filter.lookup(".rend.paintbits"));
    EXPECT_FALSE(filter.lookup(".rend.buildbits"));
    EXPECT_TRUE(filter.lookupCached(".rend.paintbits"));

    filter.set(".rend.text", false);
    filter.set(".rend", true);
    filter.set(".rend.text", false);
    EXPECT_FALSE(filter.lookup(".rend.text.set"));
    EXPECT_TRUE(filter.lookup(".rend.textual"));

    // A final ".*" or "." adds nothing; after ".*" inside, the rest is
    // ignored.
    TlmMetricFilter trailing;
    trailing.set(".gc.*", false);
    EXPECT_FALSE(trailing.lookup(".gc.mark"));
    EXPECT_TRUE(trailing.lookup(".gcx"));
    trailing.set(".a.*.b", false);
    EXPECT_FALSE(trailing.lookup(".a.c"));

    const int32_t counter = filter.changeCounter();
    filter.set(".rend.text", false);
    EXPECT_EQ(filter.changeCounter(), counter);
    filter.set("*", true);
    EXPECT_TRUE(filter.lookupCached(".rend.text.set"));
    filter.set("*", false);
    EXPECT_FALSE(filter.lookup(".player.gc"));
}

} // namespace
