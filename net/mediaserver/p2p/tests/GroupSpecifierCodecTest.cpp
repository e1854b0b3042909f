// net/mediaserver/p2p/tests/GroupSpecifierCodecTest.cpp: the group
// specifier text, option by option, and the address encodings with their
// failures.
#include "net/mediaserver/p2p/GroupSpecifierCodec.h"
#include "net/mediaserver/p2p/RtmfpRandomSource.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <gtest/gtest.h>

namespace {

// Tests the group specifier encoder directly in C++, without a script toplevel. GroupSpecifierText
// objects are changed step by step and their whole text is compared, while the free functions in
// groupspec are checked with tables of addresses and expected options or errors. In the texts the
// name and flag options come first, a closing 00 follows, and authorizations, multicast addresses
// and bootstrap peers stand after it. This digest of "abc" is shared by the password expectations.
const std::string kShaAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

class GroupSpecifierCodec : public p2p::P2PFixture { };

TEST_F(GroupSpecifierCodec, NameFlagsAndVersion)
{
    GroupSpecifierText spec;
    // A refused name doesn't spoil the object: the next line constructs the same one with success.
    EXPECT_EQ(spec.construct("", 10).message, "Name can not be empty");
    ASSERT_TRUE(spec.construct("a", 10).ok());
    EXPECT_EQ(spec.toString(), "G:020e6100");
    spec.setPostingEnabled(true);
    EXPECT_TRUE(spec.postingEnabled());
    EXPECT_EQ(spec.toString(), "G:0103020e6100");
    spec.setPostingEnabled(false);

    GroupSpecifierText current;
    // The second argument decides the starting version: 18 yields the option 027f02, while 10
    // above yields none.
    current.construct("a", 18);
    EXPECT_EQ(current.toString(), "G:027f02020e6100");
    // Zero is raised to 1, and at 1 the version option vanishes from the text again.
    current.setMinGroupspecVersion(0);
    EXPECT_EQ(current.minGroupspecVersion(), 1);
    EXPECT_EQ(current.toString(), "G:020e6100");
    current.setMinGroupspecVersion(3);
    EXPECT_EQ(current.toString(), "G:027f03020e6100");

    // Every flag in its place, in the order of the text.
    spec.setRoutingEnabled(true);
    // The setters are called in another order than the options appear in, so the text can't simply
    // follow the calls. The option 011b lands behind the name, before the closing 00.
    spec.setMulticastEnabled(true);
    spec.setObjectReplicationEnabled(true);
    spec.setPostingEnabled(true);
    spec.setServerChannelEnabled(true);
    spec.setPeerToPeerDisabled(true);
    spec.setIpMulticastMemberUpdatesEnabled(true);
    EXPECT_EQ(spec.toString(), "G:0100010101020103010c010d020e61011b00");
    // 300 is 2 * 128 + 44: the first byte carries 2 plus the continuation bit, 82, and the second
    // is 44, 2c. A value below 128 needs one byte.
    EXPECT_EQ(groupspec::vlu(300), "822c");
    EXPECT_EQ(groupspec::vlu(1), "01");
    // 255 is the largest value that two hex digits can hold.
    EXPECT_FALSE(groupspec::hexByte(256).ok());
}

TEST_F(GroupSpecifierCodec, PasswordsAndDigests)
{
    EXPECT_EQ(groupspec::sha256Hex("abc"), kShaAbc);
    GroupSpecifierText spec;
    spec.construct("a", 10);
    spec.setPostingPassword("abc", "");
    // 21 is 33 in hex: one code byte and the 32 bytes of the digest.
    EXPECT_EQ(spec.postingAuthHash(), "2107" + kShaAbc);
    EXPECT_EQ(spec.authorizations(), "0417616263");
    // The text without authorizations still holds the digest, but not the password. The next text
    // adds the password itself after the closing 00.
    EXPECT_EQ(spec.groupspecWithoutAuthorizations(), "G:2107" + kShaAbc + "020e6100");
    EXPECT_EQ(spec.groupspecWithAuthorizations(), "G:2107" + kShaAbc + "020e6100" + "0417616263");
    // A salt travels in front of the digest of salt and password.
    spec.setPublishPassword("abc", "s");
    // 22 is 34 in hex: the code 05, the one salt byte 73 and 32 digest bytes. The salt is hashed
    // in front of the password, hence "sabc".
    EXPECT_EQ(spec.publishAuthHash(), "220573" + groupspec::sha256Hex("sabc"));
    spec.setPostingPassword("", "");
    // An empty password removes the option even when a salt is given.
    spec.setPublishPassword("", "x");
    EXPECT_EQ(spec.toString(), "G:020e6100");
}

TEST_F(GroupSpecifierCodec, MulticastAddresses)
{
    // Without a port argument the port has to be in the address text. The leading byte counts what
    // follows it: 07 is code, four address bytes and two port bytes; a source address adds four
    // more and makes it 0b. Port 5000 is 1388 in hex.
    struct Case {
        const char* address;
        groupspec::PortArgument port;
        const char* source;
        const char* option;
    } cases[] = {
        { "224.0.0.255:30000", std::nullopt, "", "070ae00000ff7530" },
        { "224.0.0.255", 30000.0, "", "070ae00000ff7530" },
        { "[224.0.0.255]:30000", std::nullopt, "", "070ae00000ff7530" },
        { "[FF0E::1]:30000", std::nullopt, "",
            "130aff0e"
            "000000000000000000000000"
            "0001"
            "7530" },
        { "ff0e::1", 30000.0, "",
            "130aff0e"
            "000000000000000000000000"
            "0001"
            "7530" },
        { "233.1.2.3:5000", std::nullopt, "10.0.0.1",
            "0b0ae90102031388"
            "0a000001" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const GroupspecResult result = groupspec::encodeIPMulticastAddress(c.address, c.port, c.source);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.text, c.option);
    }
    const GroupspecResult mixed = groupspec::inetPtoHex6("1:2:3:4:5:6:1.2.3.4", 0.0);
    ASSERT_TRUE(mixed.ok());
    EXPECT_EQ(mixed.text, "000100020003000400050006010203040000");

    struct Failure {
        const char* address;
        groupspec::PortArgument port;
        GroupspecError error;
    } failures[] = {
        { "1::2::3", 1.0, GroupspecError::kRange },
        { "1:2::3", std::nullopt, GroupspecError::kArgument },
        { "12345::1", 1.0, GroupspecError::kRange },
        { "ff0e::1", 70000.0, GroupspecError::kRange },
        { "::1.2.3.4", 1.0, GroupspecError::kNone },
        { "1:2:1.2.3.4", 1.0, GroupspecError::kArgument },
    };
    for (const Failure& f : failures)
        EXPECT_EQ(groupspec::inetPtoHex6(f.address, f.port).status.error, f.error) << f.address;
    EXPECT_EQ(groupspec::inetPtoHex4("nothing", std::nullopt).status.message, "Invalid address");
    EXPECT_EQ(groupspec::inetPtoHex4("256.0.0.1:1", std::nullopt).status.error, GroupspecError::kRange);
    // 65536 is one more than two port bytes can hold.
    EXPECT_EQ(groupspec::inetPtoHex4("1.0.0.1:65536", std::nullopt).status.error, GroupspecError::kRange);

    // A failed address leaves the list as it was.
    GroupSpecifierText spec;
    spec.construct("a", 10);
    ASSERT_TRUE(spec.addIPMulticastAddress("224.0.0.255:30000", std::nullopt, "").ok());
    EXPECT_FALSE(spec.addIPMulticastAddress("nowhere", std::nullopt, "").ok());
    spec.addBootstrapPeer("ab");
    // The address added before the failure and the peer added after it stand side by side, with
    // nothing from the failed call between them.
    EXPECT_EQ(spec.groupspecExtras(),
        "070ae00000ff7530"
        "020bab");
    EXPECT_EQ(spec.toString(), "G:020e6100070ae00000ff7530020bab");
}

TEST_F(GroupSpecifierCodec, RandomStringsAndUniqueSuffix)
{
    RtmfpRandomSource* random = new RtmfpRandomSource;
    // 33 bytes is one too many and yields an empty optional; 32 is still accepted.
    EXPECT_FALSE(groupspec::cryptoRandomString(33, random));
    const std::optional<std::string> text = groupspec::cryptoRandomString(32, random);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 64u);
    EXPECT_EQ(text->find_first_not_of("0123456789abcdef"), std::string::npos);
    GroupSpecifierText spec;
    spec.construct("a", 10);
    ASSERT_TRUE(spec.makeUnique(random));
    const std::string first = spec.unique();
    EXPECT_EQ(first.substr(0, 4), "210e");
    ASSERT_TRUE(spec.makeUnique(random));
    EXPECT_NE(spec.unique(), first);
    // A second makeUnique replaces the first suffix, so the text holds just the current one,
    // between the name and the closing 00.
    EXPECT_EQ(spec.toString(), "G:020e61" + spec.unique() + "00");
    random->release();
}

} // namespace
