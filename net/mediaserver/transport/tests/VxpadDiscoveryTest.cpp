// net/mediaserver/transport/tests/VxpadDiscoveryTest.cpp
//
// Proxy discovery: the request's bytes, the replies it keeps and drops, and
// the choice among the replies of the in-tree responder, a process of its
// own on 127.0.0.1 that the discovery's destination setting points at.
#include "net/mediaserver/transport/VxpadDiscovery.h"

#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using mediaserver_peer::PeerProcess;

// The clock handed to VxpadDiscovery. It is steady, so a change of the system time during a test
// does not stretch or shorten a discovery.
int64_t discoveryClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr uint32_t kXid = 0x01020304;

// A reply as a responder builds it: the fixed part with op and xid, then
// the options given as code and data, then the end option.
std::vector<uint8_t> reply(
    const std::vector<std::pair<uint8_t, std::string>>& options, uint8_t op = 2, uint32_t xid = kXid)
{
    // The fixed part of a DHCP message takes 236 bytes and the cookie four more, so the options
    // begin at offset 240. Fields that are not set below stay zero.
    std::vector<uint8_t> out(240, 0);
    out[0] = op;
    // Copied in the machine's own byte order, the same way the request test reads it back; the id
    // is compared and not interpreted.
    std::memcpy(out.data() + 4, &xid, 4);
    const uint8_t cookie[4] = { 99, 130, 83, 99 };
    std::memcpy(out.data() + 236, cookie, 4);
    for (const auto& [code, data] : options) {
        out.push_back(code);
        // The length is a single byte, so an option can hold at most 255 bytes of data.
        out.push_back(uint8_t(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    out.push_back(255);
    return out;
}

std::vector<uint8_t> ack(const std::string& vendor, const std::string& banner = VxpadDiscovery::kBanner)
{
    // Option 43 carries the vendor text, option 53 the message type, where 5 is an ACK, and option
    // 60 the banner.
    return reply({ { 43, vendor }, { 53, std::string(1, '\5') }, { 60, banner } });
}

TEST(VxpadDiscovery, RequestIsAnInformWithItsOptionsInCodeOrder)
{
    const std::vector<uint8_t> bytes = VxpadDiscovery::buildRequest(kXid, 1234, 7, "rtmp://host/app");
    // Guards the reads below, which take the id at offset 4 and everything from offset 240.
    ASSERT_GT(bytes.size(), 240u);
    EXPECT_EQ(bytes[0], 1);
    uint32_t xid;
    std::memcpy(&xid, bytes.data() + 4, 4);
    EXPECT_EQ(xid, kXid);
    const std::string vendor = "tag=vxpadreq;timestamp=1234;zone=7;uri=rtmp://host/app";
    // The expected vendor option starts with 43 and 54, the length of the text above.
    std::vector<uint8_t> options { 43, uint8_t(vendor.size()) };
    options.insert(options.end(), vendor.begin(), vendor.end());
    // Message type 8 is an Inform, and option 55 asks for one option, 43. The 33 is the banner's
    // length written out, so a banner of another length has to change this number too.
    options.insert(options.end(), { 53, 1, 8, 55, 1, 43, 60, 33 });
    const std::string banner = VxpadDiscovery::kBanner;
    options.insert(options.end(), banner.begin(), banner.end());
    options.push_back(255);
    // Compares up to the last byte, so padding after the end option would fail as well.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 240, bytes.end()), options);
}

TEST(VxpadDiscovery, RepliesKeptAndDropped)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* host; // none: dropped
        int32_t port;
    };
    const std::string good = "tag=vxpadresp;proxyinfo=10.0.0.5:1935";
    // Starts as a reply that would be kept. It is dropped because of the byte added after the end
    // option, so the parser's check of the options does not stop at that option.
    std::vector<uint8_t> trailing = ack(good);
    trailing.push_back(60); // an option without its length after the end
    // The dropped rows mostly change one thing in a good reply: the banner, the tag, the message
    // type, op or the transaction id. A host without a port is kept with port -1, while a colon
    // with no digit after it is dropped. Brackets stay part of an IPv6 host, and "/x" after the
    // port is ignored. The short row is one byte less than the 240 of the fixed part.
    std::vector<Case> cases {
        { "full banner", ack(good), "10.0.0.5", 1935 },
        { "banner's first word", ack(good, "Korvath"), "10.0.0.5", 1935 },
        { "other banner", ack(good, VxpadDiscovery::kOtherBanner), "10.0.0.5", 1935 },
        { "another banner", ack(good, "Someone Else"), nullptr, 0 },
        { "bracketed IPv6", ack("tag=vxpadresp;proxyinfo=[fe80::1]:443/x"), "[fe80::1]", 443 },
        { "no port", ack("tag=vxpadresp;proxyinfo=proxy.local"), "proxy.local", -1 },
        { "colon without digit", ack("tag=vxpadresp;proxyinfo=proxy.local:"), nullptr, 0 },
        { "unclosed bracket", ack("tag=vxpadresp;proxyinfo=[fe80::1:80"), nullptr, 0 },
        { "request's tag", ack("tag=vxpadreq;proxyinfo=10.0.0.5:1935"), nullptr, 0 },
        { "no semicolon", ack("tag=vxpadresp"), nullptr, 0 },
        { "not an ACK",
            reply({ { 43, good }, { 53, std::string(1, '\2') }, { 60, VxpadDiscovery::kBanner } }), nullptr,
            0 },
        { "a request",
            reply({ { 43, good }, { 53, std::string(1, '\5') }, { 60, VxpadDiscovery::kBanner } }, 1),
            nullptr, 0 },
        { "another transaction",
            reply(
                { { 43, good }, { 53, std::string(1, '\5') }, { 60, VxpadDiscovery::kBanner } }, 2, kXid + 1),
            nullptr, 0 },
        { "options past the end", trailing, nullptr, 0 },
        { "short", std::vector<uint8_t>(239, 0), nullptr, 0 },
    };
    for (const Case& c : cases) {
        ProxyRecord record;
        const bool kept = VxpadDiscovery::parseReply(c.bytes.data(), c.bytes.size(), kXid, record);
        EXPECT_EQ(kept, c.host != nullptr) << c.name;
        // Tests the expected host too, so that a reply kept by mistake is reported above and not
        // compared with a null text.
        if (kept && c.host) {
            EXPECT_EQ(record.host, c.host) << c.name;
            EXPECT_EQ(record.port, c.port) << c.name;
        }
    }
}

TEST(VxpadDiscovery, ReplyFieldsAndExtraPairsInOrder)
{
    // Known names fill their fields and do not appear among the extras. A piece without an equals
    // sign is skipped, the first equals sign splits a pair, so "b=x=y" gives "x=y", and "c=" is
    // kept with an empty value.
    const std::vector<uint8_t> bytes
        = ack("tag=vxpadresp;proxyinfo=10.0.0.5:80;a=1;timestamp=17;noequals;wait=30;b=x=y;affinity=-2;c=");
    ProxyRecord record;
    ASSERT_TRUE(VxpadDiscovery::parseReply(bytes.data(), bytes.size(), kXid, record));
    EXPECT_EQ(record.timestamp, 17);
    EXPECT_EQ(record.wait, 30);
    EXPECT_EQ(record.affinity, -2);
    const std::vector<std::pair<std::string, std::string>> extras { { "a", "1" }, { "b", "x=y" },
        { "c", "" } };
    EXPECT_EQ(record.extras, extras);
    // What the log shows of a proxy: never its extra pairs or a user part.
    record.host = "user:secret@10.0.0.5";
    // Everything up to the @ is cut off, and the port comes from the parsed record.
    EXPECT_EQ(record.displayText(), "10.0.0.5:80");
}

TEST(VxpadDiscovery, LowestAffinityIsChosenWhateverTheOrder)
{
    VxpadDiscovery::setDestinationOverride("127.0.0.1");
    // Runs both orders, so that picking the first or the last reply would fail in one of them.
    for (const bool lowFirst : { false, true }) {
        SCOPED_TRACE(lowFirst);
        const std::string five = "tag=vxpadresp;proxyinfo=10.0.0.5:5;affinity=5";
        const std::string three = "tag=vxpadresp;proxyinfo=10.0.0.3:3;affinity=3";
        PeerProcess responder("", { "--reply", lowFirst ? three : five, "--reply", lowFirst ? five : three },
            VXPAD_RESPONDER_PATH);
        ASSERT_NE(responder.port(), 0);
        VxpadDiscovery discovery(discoveryClockMs);
        discovery.discover(responder.port(), "rtmp://host/app", 2, 500);
        // Both replies have to be recorded: discovery goes on collecting after the first one.
        EXPECT_EQ(discovery.recordCount(), 2u);
        const std::optional<ProxyRecord> best = discovery.best();
        ASSERT_TRUE(best);
        EXPECT_EQ(best->host, "10.0.0.3");
        EXPECT_EQ(best->affinity, 3);
        EXPECT_TRUE(responder.waitForLine("request zone=2 uri=rtmp://host/app op=1 type=8"));
        // Each reply is acknowledged with its one byte.
        EXPECT_TRUE(mediaserver_peer::waitFor([&] {
            int count = 0;
            for (const std::string& line : responder.logLines())
                count += line == "acknowledged";
            return count == 2;
        }));
    }
    VxpadDiscovery::setDestinationOverride("");
}

TEST(VxpadDiscovery, ReplyOfAnotherTransactionIsIgnored)
{
    VxpadDiscovery::setDestinationOverride("127.0.0.1");
    // The offset makes the responder answer with an id one higher than the request's; apart from
    // that the reply is a usable one.
    PeerProcess responder(
        "", { "--reply", "tag=vxpadresp;proxyinfo=10.0.0.5:5", "--xid-offset", "1" }, VXPAD_RESPONDER_PATH);
    VxpadDiscovery discovery(discoveryClockMs);
    discovery.discover(responder.port(), "", 1, 300);
    // Proves that a reply was really sent, so the empty result below means that it was dropped and
    // not that none came.
    EXPECT_TRUE(responder.waitForLine("sent 1"));
    EXPECT_FALSE(discovery.best());
    VxpadDiscovery::setDestinationOverride("");
}

} // namespace
