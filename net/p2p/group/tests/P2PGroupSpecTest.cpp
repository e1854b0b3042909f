// net/p2p/group/tests/P2PGroupSpecTest.cpp: group specifier texts, the
// group identifier (checked against OpenSSL's SHA-256) and the
// authorisation test.
#include "net/p2p/group/P2PGroupSpec.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cctype>
#include <string>
#include <vector>

namespace p2p {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes two lower-case digits per byte, high half first, so 0x0a becomes "0a". Identifier texts
// are compared with this output as they stand, so the case of the digits matters.
std::string hex(const Bytes& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

// One option's digits: length, type, value.
std::string option(uint8_t type, const Bytes& value = {})
{
    // The length byte counts the type but not itself, so a six-byte address gives 07 0a and then
    // the value. It is one plain byte, which suits short values; the longest built here has 36
    // bytes and the length 0x25.
    Bytes bytes { uint8_t(value.size() + 1), type };
    bytes.insert(bytes.end(), value.begin(), value.end());
    return hex(bytes);
}

std::string upper(std::string s)
{
    // The cast through unsigned char is needed because toupper is undefined for negative values
    // other than EOF.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

Bytes sha256(const Bytes& bytes)
{
    Bytes out(32);
    unsigned int length = 0;
    // SHA-256 writes 32 bytes, so out must have its full size before the call. Taking the digest
    // straight from OpenSSL keeps the expected values independent of the code being tested.
    EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr);
    return out;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes ipv4(uint8_t a, uint16_t port)
{
    // The port follows the address with its high byte first: 1024 becomes 04 00 and 1023 becomes
    // 03 ff.
    return { 239, 1, 2, a, uint8_t(port >> 8), uint8_t(port) };
}

class P2PGroupSpecTest : public P2PFixture { };

TEST_F(P2PGroupSpecTest, TextsParseToTheirOptionsAndCanonicalPart)
{
    const Bytes salt = { 's', 'a', 'l', 't' };
    const Bytes digest(32, 0x44);
    Bytes password = salt;
    password.insert(password.end(), digest.begin(), digest.end());
    // Six bytes of group address and port (0x1000 is 4096), then the source 127.0.0.1. An option
    // of these ten bytes takes 12 bytes, or 24 digits.
    const Bytes withSource = { 239, 1, 2, 3, 0x10, 0x00, 127, 0, 0, 1 };
    // Sixteen address bytes and two of port. Setting byte 16 to 4 makes the port 1024, the lowest
    // one accepted. The option takes 20 bytes, hence the 40 digits expected below.
    Bytes v6(18, 0);
    v6[0] = 0xff;
    v6[1] = 0x05;
    v6[16] = 0x04;
    // The canonical length counts the characters of the prefix and of the options before the 00
    // marker. "G:0100000101" has 2 + 4 = 6, since the marker and the 0101 after it do not count.
    // Kind is 0 for a text that does not parse, 2 when option 0x0d stands before the marker and 1
    // otherwise.
    struct Case {
        const char* name;
        std::string text;
        bool valid;
        size_t canonical; // characters
        bool routing, multicast;
        size_t addresses;
        int kind;
    };
    const Case cases[] = {
        { "bare prefix", "G:", true, 2, false, false, 0, 1 },
        { "routing alone", "G:0100", true, 6, true, false, 0, 1 },
        { "multicast after the marker", "G:0100000101", true, 6, true, false, 0, 1 },
        { "multicast before the marker", "G:0101000100", true, 6, false, true, 0, 1 },
        { "later markers skipped", "G:00000101", true, 2, false, false, 0, 1 },
        { "peer-to-peer disabled", "G:010d", true, 6, false, false, 0, 2 },
        { "disabled only after the marker", "G:00010d", true, 2, false, false, 0, 1 },
        { "address after the marker", "G:0100" + std::string("00") + option(0x0a, ipv4(1, 1024)), true, 6,
            true, false, 1, 1 },
        { "source-specific address", "G:" + option(0x0a, withSource), true, 2 + 24, false, false, 1, 1 },
        { "IPv6 address", "G:" + option(0x0a, v6), true, 2 + 40, false, false, 1, 1 },
        { "upper-case digits", "G:" + upper(option(0x0a, { 0xef, 1, 2, 3, 0x10, 0x00 })), true, 18, false,
            false, 1, 1 },
        { "publish password of 32 bytes", "G:" + option(0x05, digest), true, 2 + 68, false, false, 0, 1 },
        { "version 2", "G:" + option(0x7f, { 2 }), true, 8, false, false, 0, 1 },
        { "unknown type ignored", "G:" + option(0x30, { 1, 2 }), true, 10, false, false, 0, 1 },
        { "lower-case prefix", "g:0100", false, 0, false, false, 0, 0 },
        { "no colon", "G0100", false, 0, false, false, 0, 0 },
        { "odd digit count", "G:010", false, 0, false, false, 0, 0 },
        { "non-hex digit", "G:01g0", false, 0, false, false, 0, 0 },
        { "length overruns", "G:0501", false, 0, false, false, 0, 0 },
        { "type varint runs past its option", "G:0181", false, 0, false, false, 0, 0 },
        { "port 1023", "G:" + option(0x0a, ipv4(1, 1023)), false, 0, false, false, 0, 0 },
        { "port 1023 after the marker", "G:00" + option(0x0a, ipv4(1, 1023)), false, 0, false, false, 0, 0 },
        { "address of 7 bytes", "G:" + option(0x0a, { 239, 1, 2, 3, 4, 0x10, 0 }), false, 0, false, false, 0,
            0 },
        { "address of 4 bytes", "G:" + option(0x0a, { 239, 1, 2, 3 }), false, 0, false, false, 0, 0 },
        { "password of 31 bytes", "G:" + option(0x07, Bytes(31, 1)), false, 0, false, false, 0, 0 },
        { "version 3", "G:" + option(0x7f, { 3 }), false, 0, false, false, 0, 0 },
        { "version varint unfinished", "G:" + option(0x7f, { 0x81 }), false, 0, false, false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P2PGroupSpec spec;
        // The assertion is fatal because the fields compared below mean nothing when the parse
        // result is not the expected one.
        ASSERT_EQ(p2pParseGroupSpec(c.text.c_str(), &spec), c.valid);
        EXPECT_EQ(p2pGroupSpecKind(c.text.c_str()), c.kind);
        if (!c.valid) {
            // A refused text leaves no addresses behind, wherever in the text the error lies.
            EXPECT_TRUE(spec.addresses.empty());
            continue;
        }
        EXPECT_EQ(spec.canonicalLength, c.canonical);
        EXPECT_EQ(spec.routing, c.routing);
        EXPECT_EQ(spec.multicast, c.multicast);
        EXPECT_EQ(spec.addresses.size(), c.addresses);
    }

    // The values of a full specifier.
    P2PGroupSpec spec;
    // The empty 00 between the options is the marker. What precedes it makes up the canonical
    // part; the addresses, bootstrap peers and authorisations behind it are still read, although
    // they do not count towards the canonical length.
    const std::string full = "G:" + option(0x05, password) + option(0x7f, { 2 }) + option(0x1b) + "00"
        + option(0x0a, ipv4(1, 4000)) + option(0x0a, withSource) + option(0x0b, { 9, 9 })
        + option(0x0b, { 9, 9 }) + option(0x15, { 1 }) + option(0x15, { 2, 3 }) + option(0x1b);
    ASSERT_TRUE(p2pParseGroupSpec(full.c_str(), &spec));
    EXPECT_TRUE(spec.publishPassword.present);
    EXPECT_EQ(spec.publishPassword.salt, salt);
    EXPECT_EQ(spec.publishPassword.digest, digest);
    EXPECT_EQ(spec.version, 2u);
    EXPECT_TRUE(spec.memberUpdates);
    ASSERT_EQ(spec.addresses.size(), 2u);
    EXPECT_EQ(spec.addresses[0]->groupAddress().port(), 4000);
    EXPECT_EQ(spec.addresses[0]->sourceAddress(), nullptr);
    ASSERT_NE(spec.addresses[1]->sourceAddress(), nullptr);
    EXPECT_EQ(spec.addresses[1]->sourceAddress()->addressBytes()[0], 127);
    EXPECT_EQ(spec.bootstrapPeers.size(), 1u) << "duplicates collapse";
    EXPECT_EQ(spec.publishAuthorisation, (Bytes { 2, 3 })) << "the later authorisation holds";
    // The prefix has 2 characters, the password option 76 (length, type and 36 bytes), the version
    // option 6 and the empty 0x1b option 4, which makes 88.
    EXPECT_EQ(spec.canonicalLength, 2 + option(0x05, password).size() + 6 + 4);
}

TEST_F(P2PGroupSpecTest, TheIdentifierIsTheDigestOfTheCanonicalTextAndVersionTwoDigestsItAgain)
{
    const std::string canonical = "G:0100" + option(0x7f, { 2 });
    struct Case {
        std::string text;
        uint64_t version;
    };
    const Case cases[] = {
        { "G:", 1 },
        { "G:0100", 1 },
        { canonical, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        P2PGroupSpec spec;
        ASSERT_TRUE(p2pParseGroupSpec(c.text.c_str(), &spec));
        P2PGroupDigests digests;
        ASSERT_TRUE(p2pGroupDigests(
            reinterpret_cast<const uint8_t*>(c.text.data()), spec.canonicalLength, spec.version, &digests));
        // The digest covers the characters of the text, prefix included, and not the bytes its
        // digits stand for. Each text in the table ends where its canonical part ends, so the
        // whole text can be digested here.
        const Bytes d1 = sha256(text(c.text));
        EXPECT_EQ(Bytes(digests.d1, digests.d1 + 32), d1);
        // For version 2 the second digest runs over the 32 raw bytes of the first, not over their
        // hexadecimal text.
        EXPECT_EQ(digests.identifierText, hex(c.version == 2 ? sha256(d1) : d1));
    }
    // Extras after the marker change nothing.
    P2PGroupSpec spec;
    const std::string extended = "G:0100000101";
    ASSERT_TRUE(p2pParseGroupSpec(extended.c_str(), &spec));
    P2PGroupDigests digests;
    ASSERT_TRUE(p2pGroupDigests(
        reinterpret_cast<const uint8_t*>(extended.data()), spec.canonicalLength, spec.version, &digests));
    EXPECT_EQ(digests.identifierText, hex(sha256(text("G:0100"))));
}

TEST_F(P2PGroupSpecTest, AuthorisationNeedsTheEnablementAndTheSaltedDigestOfThePassword)
{
    const Bytes salt = { 1, 2, 3 };
    const Bytes secret = { 's', 'e', 'c', 'r', 'e', 't' };
    // The salt goes in front of the password; the other order would give a different digest.
    Bytes salted = salt;
    salted.insert(salted.end(), secret.begin(), secret.end());
    P2PGroupPassword password;
    password.present = true;
    password.salt = salt;
    password.digest = sha256(salted);
    const Bytes wrong = { 'w', 'r', 'o', 'n', 'g' };
    // A null password means the group asks for none, and a null authorisation means the joiner
    // offered none. The enablement comes first: without it even the right authorisation is
    // refused.
    struct Case {
        const char* name;
        bool enabled;
        const P2PGroupPassword* password;
        const Bytes* authorisation;
        bool granted;
    };
    const Case cases[] = {
        { "not enabled", false, nullptr, &secret, false },
        { "enabled, no password", true, nullptr, nullptr, true },
        { "password, no authorisation", true, &password, nullptr, false },
        { "password, wrong authorisation", true, &password, &wrong, false },
        { "password, right authorisation", true, &password, &secret, true },
        { "right authorisation but not enabled", false, &password, &secret, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p2pCheckAuthorization(c.enabled, c.password, c.authorisation), c.granted);
    }
}

} // namespace
} // namespace p2p
