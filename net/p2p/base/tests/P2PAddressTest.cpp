// net/p2p/base/tests/P2PAddressTest.cpp: the text form of IPv4 and IPv6
// addresses with their zero-run and dotted-tail rules, the wire form both
// ways, family conversion, and equality that ignores the scope.
#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PKeyFunctions.h"
#include "net/p2p/base/P2PList.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

namespace p2p {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks P2PAddress through its public calls against literal texts and bytes. Tests build their
// addresses with make, which lets inet_pton parse the text and passes on a socket address, so the
// input side does not depend on the class reading text. The helper text prints an address back and
// checks the returned length on the way.
class P2PAddressTest : public P2PFixture {
protected:
    // An address from its usual text and a port.
    static void make(P2PAddress& address, const char* text, uint16_t port, uint32_t scope = 0)
    {
        sockaddr_in6 v6 {};
        sockaddr_in v4 {};
        // IPv4 is tried first; a text with colons fails here and falls through to the IPv6 parse.
        if (inet_pton(AF_INET, text, &v4.sin_addr) == 1) {
            v4.sin_family = AF_INET;
            v4.sin_port = htons(port);
            // A failed ASSERT returns from make only, so the calling test goes on with the address
            // as it then stands.
            ASSERT_EQ(address.setFromSocketAddress(reinterpret_cast<sockaddr*>(&v4)), 1);
            return;
        }
        ASSERT_EQ(inet_pton(AF_INET6, text, &v6.sin6_addr), 1) << text;
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        v6.sin6_scope_id = scope;
        ASSERT_EQ(address.setFromSocketAddress(reinterpret_cast<sockaddr*>(&v6)), 1);
    }
    static std::string text(const P2PAddress& address, bool addressOnly = false)
    {
        char out[P2PAddress::kTextCapacity];
        // The filler keeps a stray zero byte on the stack from passing for the terminator toText
        // has to write.
        memset(out, 'x', sizeof out);
        const uint32_t length = address.toText(out, addressOnly);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_EQ(strlen(out), length);
        return out;
    }
};

TEST_F(P2PAddressTest, PrintsAsText)
{
    struct Case {
        const char* address;
        uint16_t port;
        const char* full;
        const char* addressOnly;
    };
    const Case cases[] = {
        { "192.0.2.1", 443, "192.0.2.1:443", "192.0.2.1" },
        { "0.0.0.0", 0, "0.0.0.0:0", "0.0.0.0" },
        { "::1", 80, "[::1]:80", "::1" },
        { "::", 0, "[::]:0", "::" },
        { "2001:db8:0:0:1:0:0:1", 7, "[2001:db8::1:0:0:1]:7", "2001:db8::1:0:0:1" },
        { "2001:db8:0:1:1:1:1:1", 1, "[2001:db8:0:1:1:1:1:1]:1", "2001:db8:0:1:1:1:1:1" },
        { "2001:db8:1::", 9, "[2001:db8:1::]:9", "2001:db8:1::" },
        { "1:0:0:2:0:0:0:3", 2, "[1:0:0:2::3]:2", "1:0:0:2::3" },
        { "::ffff:192.0.2.1", 5000, "[::ffff:192.0.2.1]:5000", "::ffff:192.0.2.1" },
        { "::192.0.2.1", 6, "[::192.0.2.1]:6", "::192.0.2.1" },
        { "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 65535, "[ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff]:65535",
            "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        P2PAddress address;
        make(address, c.address, c.port);
        EXPECT_EQ(text(address), c.full);
        EXPECT_EQ(text(address, true), c.addressOnly);
    }
    // An address that was never set prints as the empty string, still terminated.
    const P2PAddress none;
    EXPECT_EQ(text(none), "");
}

TEST_F(P2PAddressTest, WireFormBothWays)
{
    P2PAddress v4;
    make(v4, "192.0.2.1", 443);
    uint8_t out[P2PAddress::kIPv6WireBytes];
    ASSERT_EQ(v4.writeWireForm(out), 7u);
    // One flag byte, four address bytes, then the port with its high byte first: 443 is 0x01 0xbb.
    EXPECT_EQ(Bytes(out, out + 7), (Bytes { 0x00, 0xc0, 0x00, 0x02, 0x01, 0x01, 0xbb }));

    P2PAddress v6;
    make(v6, "2001:db8::1", 0x1234);
    v6.setOrigin(2);
    ASSERT_EQ(v6.writeWireForm(out), 19u);
    // Bit 7 marks IPv6 and the two low bits hold the origin, so origin 2 gives 0x80 | 0x02. The
    // port follows the 16 address bytes, at offsets 17 and 18.
    EXPECT_EQ(out[0], 0x82);
    EXPECT_EQ(out[17], 0x12);
    EXPECT_EQ(out[18], 0x34);
    P2PAddress read;
    // Flag bits other than 7 and 0-1 are not looked at.
    out[0] |= 0x3c;
    ASSERT_EQ(read.readWireForm(out, out + 19), 19u);
    EXPECT_TRUE(read.equals(&v6));
    EXPECT_EQ(read.origin(), 2u);
    // Without an end the flag byte alone decides the length.
    ASSERT_EQ(read.readWireForm(out, nullptr), 19u);
    // Bit 7 asks for 19 bytes: 7 are too few, and nothing changes.
    EXPECT_EQ(read.readWireForm(out, out + 7), 0u);
    EXPECT_EQ(read.readWireForm(out, out), 0u);
    EXPECT_EQ(read.readWireForm(nullptr, nullptr), 0u);
    EXPECT_TRUE(read.equals(&v6));
    // Bit 7 is clear, so this is the 7-byte IPv4 form, with origin 1 and port 0x0050, which is 80.
    const uint8_t v4Wire[] = { 0x01, 10, 0, 0, 1, 0x00, 0x50 };
    ASSERT_EQ(read.readWireForm(v4Wire, v4Wire + sizeof v4Wire), 7u);
    EXPECT_EQ(text(read), "10.0.0.1:80");
    EXPECT_EQ(read.origin(), 1u);

    const P2PAddress none;
    // Filled with a non-zero byte so that the seven zeros below must come from writeWireForm
    // itself.
    memset(out, 0xee, sizeof out);
    EXPECT_EQ(none.writeWireForm(out), 7u);
    EXPECT_EQ(Bytes(out, out + 7), Bytes(7, 0));
}

TEST_F(P2PAddressTest, ConvertsOnlyMappedAddressesToIPv4)
{
    P2PAddress mapped;
    make(mapped, "::ffff:192.0.2.1", 8080);
    EXPECT_TRUE(mapped.canConvert(AF_INET));
    ASSERT_EQ(mapped.setFamily(AF_INET, true), 1);
    EXPECT_EQ(text(mapped), "192.0.2.1:8080");
    // The length follows the family: 16 bytes is a sockaddr_in, no longer the 28 of a
    // sockaddr_in6.
    EXPECT_EQ(mapped.socketAddressLength(), 16u);
    ASSERT_EQ(mapped.setFamily(AF_INET6, true), 1);
    EXPECT_EQ(text(mapped), "[::ffff:192.0.2.1]:8080");

    P2PAddress plain;
    make(plain, "2001:db8::1", 53);
    EXPECT_FALSE(plain.canConvert(AF_INET));
    // A refused conversion must leave the address and port untouched, which the next check
    // confirms.
    EXPECT_EQ(plain.setFamily(AF_INET, true), 0);
    EXPECT_EQ(text(plain), "[2001:db8::1]:53");
    // Without conversion the address is cleared and the port kept.
    ASSERT_EQ(plain.setFamily(AF_INET, false), 1);
    EXPECT_EQ(text(plain), "0.0.0.0:53");
    // A family other than the two IP ones is refused even without conversion, and the address
    // stays IPv4.
    EXPECT_EQ(plain.setFamily(AF_UNIX, false), 0);
    EXPECT_EQ(plain.family(), AF_INET);
}

TEST_F(P2PAddressTest, EqualityAndHashIgnoreScopeAndFlowLabel)
{
    P2PAddress a;
    P2PAddress b;
    // The two differ in scope alone, 1 against 4.
    make(a, "fe80::1", 9, 1);
    make(b, "fe80::1", 9, 4);
    EXPECT_TRUE(a.equals(&b));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_TRUE(p2pEqualBySocketAddress(&a, &b));
    // Order has to agree with equality: a sorted set using both functions could otherwise place
    // equal addresses apart and miss one in a search.
    EXPECT_FALSE(p2pLessBySocketAddress(&a, &b));
    P2PAddress otherPort;
    make(otherPort, "fe80::1", 10);
    EXPECT_FALSE(a.equals(&otherPort));
    EXPECT_FALSE(a.equals(nullptr));
    // Both are all zeros with port 9, so only the family can tell them apart.
    P2PAddress v4;
    make(v4, "0.0.0.0", 9);
    P2PAddress v6zero;
    make(v6zero, "::", 9);
    EXPECT_FALSE(v4.equals(&v6zero));
}

TEST_F(P2PAddressTest, SocketAddressAccessors)
{
    // With no family set, the accessors answer zero or null, and setPort has no port field to
    // write and fails.
    P2PAddress none;
    EXPECT_EQ(none.socketAddressLength(), 0u);
    EXPECT_EQ(none.addressBytes(), nullptr);
    EXPECT_EQ(none.port(), 0);
    EXPECT_EQ(none.setPort(1), 0);
    uint32_t length = 64;
    EXPECT_EQ(none.copySocketAddress(nullptr, &length), 0);
    P2PAddress copy;
    // A source without a family is refused just as a null one is.
    EXPECT_EQ(copy.assign(&none), 0);
    EXPECT_EQ(copy.assign(nullptr), 0);
    EXPECT_EQ(copy.setFromSocketAddress(nullptr), 0);
    sockaddr unix {};
    unix.sa_family = AF_UNIX;
    EXPECT_EQ(copy.setFromSocketAddress(&unix), 0);

    P2PAddress v6;
    make(v6, "::1", 80);
    EXPECT_EQ(v6.addressLength(), 16u);
    ASSERT_EQ(v6.setPort(81), 1);
    EXPECT_EQ(v6.port(), 81);
    sockaddr_in6 out {};
    // The length goes in as the room available and comes back as the size written: 16 is too small
    // for an IPv6 socket address, 28 is enough.
    length = 16;
    EXPECT_EQ(v6.copySocketAddress(&out, &length), 0);
    length = sizeof out;
    ASSERT_EQ(v6.copySocketAddress(&out, &length), 1);
    EXPECT_EQ(length, 28u);
    EXPECT_EQ(ntohs(out.sin6_port), 81);
    ASSERT_EQ(copy.assign(&v6), 1);
    EXPECT_TRUE(copy.equals(&v6));
}

TEST_F(P2PAddressTest, ListKeepsSupportedEntriesInOrder)
{
    // A null array gives no list at all, even with a non-zero count.
    EXPECT_EQ(P2PAddress::listFromSocketAddresses(nullptr, 2), nullptr);
    sockaddr_in first {};
    first.sin_family = AF_INET;
    first.sin_port = htons(1);
    sockaddr bad {};
    bad.sa_family = AF_UNIX;
    sockaddr_in6 second {};
    second.sin6_family = AF_INET6;
    second.sin6_port = htons(2);
    const sockaddr* entries[]
        = { reinterpret_cast<sockaddr*>(&first), nullptr, &bad, reinterpret_cast<sockaddr*>(&second) };
    // The null entry and the AF_UNIX one are skipped without failing the call; ports 1 and 2 then
    // show which entries stayed and in what order.
    P2PList* list = P2PAddress::listFromSocketAddresses(entries, 4);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2u);
    EXPECT_EQ(static_cast<P2PAddress*>(list->firstItem())->port(), 1);
    EXPECT_EQ(static_cast<P2PAddress*>(list->lastItem())->port(), 2);
    // The list holds the only reference, so releasing it below frees the addresses as well.
    EXPECT_EQ(static_cast<P2PAddress*>(list->lastItem())->referenceCount(), 1);
    p2pRelease(list);
}

} // namespace
} // namespace p2p
