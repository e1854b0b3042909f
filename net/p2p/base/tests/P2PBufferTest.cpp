// net/p2p/base/tests/P2PBufferTest.cpp: views, owned and adopted storage,
// growth and bounds, hexadecimal text both ways, the hash and the order.
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace p2p {
namespace {

// The flags given at construction decide what a buffer may do with its bytes: borrow them, copy
// them, take them over, or keep within a fixed size. Tests about ownership allocate through the
// library's hooks so that the fixture can count the memory.
class P2PBufferTest : public P2PFixture { };

std::vector<uint8_t> bytesOf(const P2PBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.length());
}

// Passes the length explicitly, so it does not depend on a terminating zero after the bytes.
std::string textOf(const P2PBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.length());
}

TEST_F(P2PBufferTest, ViewSharesTheCallersBytesAndFreesNothing)
{
    uint8_t* bytes = static_cast<uint8_t*>(VHgc::libraryMallocHook(4));
    std::memcpy(bytes, "abcd", 4);
    // The baseline is taken with the four bytes already allocated. The inner scope destroys the
    // view before the count is read again, so a view that freed the caller's block would show.
    const size_t held = heldBytes();
    {
        P2PBuffer view(bytes, 4, P2PBuffer::kView);
        EXPECT_EQ(view.data(), bytes);
        EXPECT_FALSE(view.owns());
        bytes[1] = 'X';
        EXPECT_EQ(textOf(view), "aXcd");
        // Never more than it was given.
        EXPECT_EQ(view.setLength(5), 0);
        EXPECT_EQ(view.setLength(2), 1);
        // The limit is the size first given, not the current length, so going from 2 back to 4 is
        // allowed. The check after the scope shows that the regrown bytes of a view keep their
        // contents, where an owned buffer would zero them.
        EXPECT_EQ(view.setLength(4), 1);
    }
    EXPECT_EQ(heldBytes(), held);
    EXPECT_EQ(std::memcmp(bytes, "aXcd", 4), 0);
    VHgc::libraryFreeHook(bytes);
}

TEST_F(P2PBufferTest, InitCopiesOrAdoptsAndRefusesASecondInit)
{
    const uint8_t source[] = { 1, 2, 3 };
    P2PBuffer copy(source, 3, 0);
    // Without the view flag the bytes are copied, so the buffer has an address of its own.
    EXPECT_NE(copy.data(), source);
    EXPECT_TRUE(copy.owns() && copy.growable());
    EXPECT_EQ(bytesOf(copy), std::vector<uint8_t>({ 1, 2, 3 }));
    EXPECT_EQ(copy.init(source, 3, 0), 0);

    P2PBuffer empty;
    EXPECT_EQ(empty.init(nullptr, 4, P2PBuffer::kView), 0) << "a view needs bytes";
    EXPECT_EQ(empty.data(), nullptr);

    // Adopted host memory is freed with the buffer (the fixture sees it go).
    void* host = VHgc::libraryMallocHook(8);
    // The view flag makes the buffer take the pointer as it is, and the owning flag makes it
    // responsible for freeing it. The growable flag then allows the append to go past the original
    // 8 bytes.
    P2PBuffer adopted(host, 8, P2PBuffer::kView | P2PBuffer::kOwns | P2PBuffer::kGrowable);
    EXPECT_TRUE(adopted.owns() && adopted.growable());
    EXPECT_EQ(adopted.append("xy", 2), 1);
    EXPECT_EQ(adopted.length(), 10u);
}

TEST_F(P2PBufferTest, SetLengthAllocatesZeroesGrowsAndShrinksInPlace)
{
    P2PBuffer buffer;
    // Setting a length on an empty buffer allocates the storage and makes the buffer its owner.
    EXPECT_EQ(buffer.setLength(3), 1);
    EXPECT_TRUE(buffer.owns() && buffer.growable());
    EXPECT_EQ(bytesOf(buffer), std::vector<uint8_t>(3, 0));
    // Marks the bytes so that stale contents can be told from zeroed ones after the lengths
    // change.
    std::memset(buffer.data(), 0xee, 3);
    EXPECT_EQ(buffer.setLength(10), 1);
    EXPECT_EQ(bytesOf(buffer), std::vector<uint8_t>({ 0xee, 0xee, 0xee, 0, 0, 0, 0, 0, 0, 0 }));
    uint8_t* data = buffer.data();
    EXPECT_EQ(buffer.setLength(2), 1);
    EXPECT_EQ(buffer.data(), data) << "shrinking keeps the allocation";
    // The third and fourth byte still held 0xee in the kept allocation, so growing has to clear
    // them even though nothing is reallocated.
    EXPECT_EQ(buffer.setLength(4), 1);
    EXPECT_EQ(bytesOf(buffer), std::vector<uint8_t>({ 0xee, 0xee, 0, 0 })) << "regrown bytes are zero";
}

TEST_F(P2PBufferTest, BoundedBufferAndWrappingLengthsAreRefused)
{
    P2PBuffer bounded(nullptr, 4, P2PBuffer::kBounded);
    EXPECT_EQ(bounded.setLength(5), 0);
    EXPECT_EQ(bounded.append("a", 1), 0);
    EXPECT_EQ(bounded.length(), 4u);
    // Shortening makes room again: 1 + 3 = 4 just fits the bound.
    EXPECT_EQ(bounded.setLength(1), 1);
    EXPECT_EQ(bounded.append("abc", 3), 1);

    // Every lengthening checks the 32-bit sum before it touches anything.
    P2PBuffer buffer(nullptr, 2, 0);
    // Unchecked, these lengths would wrap to small ones: 2 + 0xffffffff gives 1, and 2 +
    // 0xfffffffe gives 0. Hex text takes two characters a byte, so 0x80000000 already wraps to 0
    // when doubled, before the old length is added.
    EXPECT_EQ(buffer.growBy(UINT32_MAX), 0);
    EXPECT_EQ(buffer.append(nullptr, UINT32_MAX - 1), 0);
    EXPECT_EQ(buffer.appendHex(nullptr, 0x80000000u), 0);
    EXPECT_EQ(buffer.length(), 2u);
    EXPECT_EQ(buffer.append(nullptr, 3), 1) << "a null pointer only lengthens";
    EXPECT_EQ(bytesOf(buffer), std::vector<uint8_t>(5, 0));
    // The cast selects the overload that takes a buffer. There a null is refused, while a null
    // byte pointer with a count appends zeros.
    EXPECT_EQ(buffer.append(static_cast<const P2PBuffer*>(nullptr)), 0);
}

TEST_F(P2PBufferTest, AppendingABuffersOwnBytesSurvivesItsGrowth)
{
    P2PBuffer buffer("abcdefgh", 8, 0);
    // The source lies inside the buffer being grown, so a reallocation may move it before it is
    // copied. Each pass appends all but the first four bytes, taking the length from 8 to 12, 20,
    // 36, 68, 132 and 260.
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(buffer.append(buffer.data() + 4, buffer.length() - 4), 1);
    EXPECT_EQ(textOf(buffer).substr(0, 16), "abcdefghefghefgh");
    // The same holds for hex: 'a' and 'b' are read from the buffer itself and appended as "6162".
    EXPECT_EQ(buffer.appendHex(buffer.data(), 2), 1);
    EXPECT_EQ(textOf(buffer).substr(buffer.length() - 4), "6162");
}

TEST_F(P2PBufferTest, HexDecodingTakesPairsOfEitherCaseOrNothing)
{
    struct Case {
        const char* text;
        int result;
        std::vector<uint8_t> appended;
    };
    // The text "00g0" begins with a good pair, so it shows that a failure further on does not
    // leave the first byte behind. An odd number of digits is refused as a whole.
    const Case cases[] = {
        { "0aFf", 1, { 0x0a, 0xff } },
        { "", 1, {} },
        { "0a1", 0, {} },
        { "zz", 0, {} },
        { "00g0", 0, {} },
        { "AbCd09", 1, { 0xab, 0xcd, 0x09 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting with one byte shows that decoding appends, and that a failure keeps what was
        // there.
        P2PBuffer buffer("\x01", 1, 0);
        EXPECT_EQ(buffer.appendHexDecoded(c.text), c.result);
        std::vector<uint8_t> expected = { 0x01 };
        expected.insert(expected.end(), c.appended.begin(), c.appended.end());
        EXPECT_EQ(bytesOf(buffer), expected) << "a failure leaves the length unchanged";
    }
    P2PBuffer buffer;
    // Null text counts as empty, so it succeeds.
    EXPECT_EQ(buffer.appendHexDecoded(nullptr), 1);
}

TEST_F(P2PBufferTest, HexEncodingIsLowerCaseHighDigitFirst)
{
    P2PBuffer buffer;
    const uint8_t bytes[] = { 0x00, 0xab, 0x5f };
    EXPECT_EQ(buffer.appendHex(bytes, 2), 1);
    EXPECT_EQ(textOf(buffer), "00ab");
    // With a null pointer the count still applies, and each missing byte is written as "00".
    EXPECT_EQ(buffer.appendHex(nullptr, 2), 1);
    EXPECT_EQ(textOf(buffer), "00ab0000");
    P2PBuffer other(bytes + 2, 1, 0);
    EXPECT_EQ(buffer.appendHex(&other), 1);
    EXPECT_EQ(textOf(buffer), "00ab00005f");
    EXPECT_EQ(buffer.appendHex(static_cast<const P2PBuffer*>(nullptr)), 0);
}

TEST_F(P2PBufferTest, HashTakesBytesAsSigned)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t hash;
    };
    // The values follow from multiplying the hash by 65587 and adding the next byte as a signed
    // number, modulo 2^32. Bytes 1 and 2 give 1 * 65587 + 2 = 65589, and 0x80 is -128, which wraps
    // to 4294967168.
    const Case cases[] = {
        { {}, 0 }, { { 0x80 }, 4294967168u }, { { 0x01, 0x02 }, 65589u },
        { { 0xff, 0x00 }, 4294901709u }, // -1 x 65587, wrapped
    };
    for (const Case& c : cases)
        EXPECT_EQ(P2PBuffer::hashOf(c.bytes.data(), uint32_t(c.bytes.size())), c.hash);
    EXPECT_EQ(P2PBuffer::hashOf(nullptr, 3), 0u);
    P2PBuffer buffer("\x01\x02", 2, 0);
    EXPECT_EQ(buffer.hash(), 65589u);
}

TEST_F(P2PBufferTest, CompareOrdersBytesUnsignedThenShorterFirst)
{
    struct Case {
        const char* held;
        const char* other;
        int order;
    };
    // The pair 0x7f and 0x80 pins the unsigned order: as signed bytes they would compare the other
    // way round. When one side is a prefix of the other, the length decides.
    const Case cases[] = {
        { "xy", "xyz", -1 },
        { "xyq", "xyp", 1 },
        { "xy", "xy", 0 },
        { "xyz", "xy", 1 },
        { "\x7f", "\x80", -1 },
        { "", "", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " against " + c.other);
        P2PBuffer held(c.held, uint32_t(std::strlen(c.held)), 0);
        EXPECT_EQ(held.compare(c.other, uint32_t(std::strlen(c.other))), c.order);
        P2PBuffer other(c.other, uint32_t(std::strlen(c.other)), 0);
        // Both forms of compare and equals have to agree on each pair.
        EXPECT_EQ(held.compare(&other), c.order);
        EXPECT_EQ(held.equals(&other), c.order == 0);
    }
    P2PBuffer held("a", 1, 0);
    // A null byte pointer compares as 1 and a null buffer as -1, so neither is taken for equal.
    EXPECT_EQ(held.compare(nullptr, 1), 1);
    EXPECT_EQ(held.compare(static_cast<const P2PBuffer*>(nullptr)), -1);
    EXPECT_FALSE(held.equals(static_cast<const P2PBuffer*>(nullptr)));
}

} // namespace
} // namespace p2p
