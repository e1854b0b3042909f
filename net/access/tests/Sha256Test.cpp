// net/access/tests/Sha256Test.cpp: the digest against published test
// vectors.
#include "net/access/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Hashes four inputs with sha256 and compares the digests as lower-case hex text, which hex builds
// byte by byte, high half first: 0xe3 gives "e3".
std::string hex(const uint8_t* bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

TEST(Sha256, KnownDigests)
{
    // The 56-byte input leaves no room in its 64-byte block for the padding and the 8-byte length,
    // so a second block is needed; a million bytes fill exactly 15625 blocks, and the padding gets
    // one of its own.
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };
    for (const auto& c : cases) {
        uint8_t out[kSha256Bytes];
        // A failure has to end the test here, since out is not initialised and hex would read it.
        ASSERT_TRUE(sha256(c.input.data(), c.input.size(), out));
        EXPECT_EQ(hex(out, kSha256Bytes), c.digest) << c.input.size();
    }
}

} // namespace
