// net/access/tests/IPAddressTest.cpp: address texts that parse or not in
// each bracket mode, the printed form, and the classifications.
#include "net/access/IPAddress.h"

#include <netinet/in.h>

#include <gtest/gtest.h>

namespace {

// Parses address texts and socket records into an IPAddress and checks its printed form, bytes and
// classifications. Mode 1 wants an IPv6 address in brackets, and mode 0 refuses the brackets.
// toText prints IPv6 with brackets, so the second test must parse that text again in mode 1. A
// failed parse or a record of another address family leaves the kind at kNone.
TEST(IPAddress, ParsesAndPrintsInOneForm)
{
    struct Case {
        const char* text;
        int32_t mode;
        const char* printed; // null: does not parse
    };
    const Case cases[] = {
        { "192.168.001.010", 0, "192.168.1.10" },
        { "1.2.3", 0, nullptr },
        { "1.2.3.4.5", 0, nullptr },
        { "256.1.1.1", 0, nullptr },
        { "1..2.3", 0, nullptr },
        { "1.2.3.4 ", 0, nullptr },
        { "0000000000000000001.2.3.4", 0, "1.2.3.4" },
        { "4294967297.1.1.1", 0, nullptr },
        { "[::1]", 1, "[::1]" },
        { "::1", 0, "[::1]" },
        { "[::1]", 0, nullptr },
        { "::1", 1, nullptr },
        { "[::1", 1, nullptr },
        { "1::2::3", 0, nullptr },
        { "1:2:3:4:5:6:7", 0, nullptr },
        { "1:2:3:4:5:6:7:8", 0, "[1:2:3:4:5:6:7:8]" },
        { "1:2:3:4:5:6:7:8:", 0, nullptr },
        { ":1:2:3:4:5:6:7", 0, nullptr },
        { "1:2:3:4:5:6:7::", 0, "[1:2:3:4:5:6:7:0]" },
        { "12345::1", 0, nullptr },
        { "::", 0, "[::]" },
        { "::ffff:1.2.3.4", 0, "[::ffff:1.2.3.4]" },
        { "::1.2.3.4", 0, "[::1.2.3.4]" },
        { "1.2.3.4::", 0, nullptr },
        { "1:2:3:4:5:6:1.2.3.4", 0, "[1:2:3:4:5:6:102:304]" },
        { "1:2:3:4:5:6:7:1.2.3.4", 0, nullptr },
        { "2001:db8:0:0:0:0:0:1", 0, "[2001:db8:0:0:0:0:0:1]" },
        { "2001:DB8::1", 0, "[2001:db8:0:0:0:0:0:1]" },
        { "", 0, nullptr },
        { "[]", 1, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " mode " + std::to_string(c.mode));
        IPAddress address;
        EXPECT_EQ(address.parse(c.text, c.mode), c.printed != nullptr);
        EXPECT_EQ(address.toText(), c.printed ? c.printed : "");
        if (!c.printed) {
            EXPECT_EQ(address.kind(), IPAddress::kNone);
        }
    }
    EXPECT_FALSE(IPAddress().parse(nullptr, 0));
}

TEST(IPAddress, PrintedFormParsesBackToTheSameBytes)
{
    for (const char* text : { "10.0.0.1", "fe80::1", "::ffff:10.1.2.3", "::9.8.7.6", "1:0:0:0:0:0:0:0" }) {
        IPAddress first;
        ASSERT_TRUE(first.parse(text, 0)) << text;
        IPAddress again;
        ASSERT_TRUE(again.parse(first.toText().c_str(), first.kind() == IPAddress::kIPv6 ? 1 : 0)) << text;
        // All 16 bytes are compared for IPv4 too, so those past the first four must come out alike
        // in both objects. The length is passed because the bytes may hold zeros.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.bytes()), 16),
            std::string(reinterpret_cast<const char*>(again.bytes()), 16))
            << text;
    }
}

TEST(IPAddress, Classifications)
{
    struct Case {
        const char* text;
        bool loopback, any, linkLocal, isPrivate, mapped, compatible;
    };
    const Case cases[] = {
        { "127.0.0.1", true, false, false, false, false, false },
        { "127.0.0.2", false, false, false, false, false, false },
        { "::1", true, false, false, false, false, false },
        { "0.0.0.0", false, true, false, false, false, false },
        { "::", false, true, false, false, false, false },
        { "169.254.3.4", false, false, true, true, false, false },
        { "fe80::1", false, false, true, true, false, false },
        { "febf::1", false, false, true, true, false, false },
        { "fec0::1", false, false, false, true, false, false },
        { "10.9.8.7", false, false, false, true, false, false },
        { "172.16.0.1", false, false, false, true, false, false },
        { "172.31.255.255", false, false, false, true, false, false },
        { "172.32.0.1", false, false, false, false, false, false },
        { "192.168.0.1", false, false, false, true, false, false },
        { "::ffff:1.2.3.4", false, false, false, false, true, false },
        { "::1.2.3.4", false, false, false, false, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IPAddress address;
        // A failed assertion leaves the whole test, not just this row.
        ASSERT_TRUE(address.parse(c.text, 0));
        EXPECT_EQ(address.isLoopback(), c.loopback);
        EXPECT_EQ(address.isAny(), c.any);
        EXPECT_EQ(address.isLinkLocal(), c.linkLocal);
        EXPECT_EQ(address.isPrivate(), c.isPrivate);
        EXPECT_EQ(address.isV4Mapped(), c.mapped);
        EXPECT_EQ(address.isV4Compatible(), c.compatible);
    }
}

TEST(IPAddress, FromSocketAddressRecords)
{
    sockaddr_in v4 {};
    v4.sin_family = AF_INET;
    // The record holds the address in network byte order; htonl stores 0x0A000102 as the bytes 10,
    // 0, 1, 2.
    v4.sin_addr.s_addr = htonl(0x0A000102);
    IPAddress address;
    ASSERT_TRUE(address.fromSocketAddress(reinterpret_cast<sockaddr*>(&v4)));
    EXPECT_EQ(address.toText(), "10.0.1.2");
    sockaddr_in6 v6 {};
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    ASSERT_TRUE(address.fromSocketAddress(reinterpret_cast<sockaddr*>(&v6)));
    EXPECT_EQ(address.toText(), "[::1]");
    sockaddr other {};
    other.sa_family = AF_UNIX;
    // The object still holds ::1 from the call before; a refused family must wipe it.
    EXPECT_FALSE(address.fromSocketAddress(&other));
    EXPECT_EQ(address.kind(), IPAddress::kNone);
    EXPECT_FALSE(address.fromSocketAddress(nullptr));
}

} // namespace
