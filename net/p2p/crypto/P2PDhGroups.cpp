// net/p2p/crypto/P2PDhGroups.cpp
#include "net/p2p/crypto/P2PDhGroups.h"

#include "net/p2p/base/P2PDiffieHellman.h"

#include <array>
#include <cstddef>

namespace p2p {

namespace {

// The published primes as hexadecimal text, turned into bytes by the
// compiler so that the digits are kept once.
constexpr char kPrime2[] = "ffffffffffffffffc90fdaa22168c234c4c6628b80dc1cd129024e088a67cc74"
                           "020bbea63b139b22514a08798e3404ddef9519b3cd3a431b302b0a6df25f1437"
                           "4fe1356d6d51c245e485b576625e7ec6f44c42e9a637ed6b0bff5cb6f406b7ed"
                           "ee386bfb5a899fa5ae9f24117c4b1fe649286651ece65381ffffffffffffffff";
constexpr char kPrime5[] = "ffffffffffffffffc90fdaa22168c234c4c6628b80dc1cd129024e088a67cc74"
                           "020bbea63b139b22514a08798e3404ddef9519b3cd3a431b302b0a6df25f1437"
                           "4fe1356d6d51c245e485b576625e7ec6f44c42e9a637ed6b0bff5cb6f406b7ed"
                           "ee386bfb5a899fa5ae9f24117c4b1fe649286651ece45b3dc2007cb8a163bf05"
                           "98da48361c55d39a69163fa8fd24cf5f83655d23dca3ad961c62f356208552bb"
                           "9ed529077096966d670c354e4abc9804f1746c08ca237327ffffffffffffffff";
// Eight rows of 64 digits, 512 in all, make 256 bytes. The rows are joined into one literal, so a
// digit lost in one of them shifts all that follow.
constexpr char kPrime14[] = "ffffffffffffffffc90fdaa22168c234c4c6628b80dc1cd129024e088a67cc74"
                            "020bbea63b139b22514a08798e3404ddef9519b3cd3a431b302b0a6df25f1437"
                            "4fe1356d6d51c245e485b576625e7ec6f44c42e9a637ed6b0bff5cb6f406b7ed"
                            "ee386bfb5a899fa5ae9f24117c4b1fe649286651ece45b3dc2007cb8a163bf05"
                            "98da48361c55d39a69163fa8fd24cf5f83655d23dca3ad961c62f356208552bb"
                            "9ed529077096966d670c354e4abc9804f1746c08ca18217c32905e462e36ce3b"
                            "e39e772c180e86039b2783a2ec07a28fb5c55df06f4c52c9de2bcbf695581718"
                            "3995497cea956ae515d2261898fa051015728e5a8aacaa68ffffffffffffffff";

// Takes decimal digits and lower-case letters only: 'c' gives 99 - 97 + 10 = 12. Nothing rejects
// other characters; an upper-case letter would compile to a wrong value, so the primes must stay
// in lower case.
constexpr uint8_t hexValue(char c)
{
    return uint8_t(c <= '9' ? c - '0' : c - 'a' + 10);
}

// N counts the literal's closing NUL, hence N - 1: the 256 digits of kPrime2 arrive as N = 257 and
// give 128 bytes.
template <size_t N> constexpr std::array<uint8_t, (N - 1) / 2> bytesOfHex(const char (&text)[N])
{
    std::array<uint8_t, (N - 1) / 2> bytes {};
    // Two digits make one byte, the high half first, so the text's order becomes the big-endian
    // order of the table: "c9" gives 12 << 4 | 9 = 0xc9.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(hexValue(text[2 * i]) << 4 | hexValue(text[2 * i + 1]));
    return bytes;
}

// These arrays have static storage, so the pointers the table takes from them stay valid for the
// whole program.
constexpr auto kGroup2 = bytesOfHex(kPrime2);
constexpr auto kGroup5 = bytesOfHex(kPrime5);
constexpr auto kGroup14 = bytesOfHex(kPrime14);
// Stops the build when digits are missing or added. A mistyped digit keeps the size and passes.
static_assert(kGroup2.size() == 128 && kGroup5.size() == 192 && kGroup14.size() == 256);

} // namespace

const P2PDhGroup p2pDhGroupTable[] = {
    { 2, kGroup2.data(), uint32_t(kGroup2.size()), 2, 16 },
    { 5, kGroup5.data(), uint32_t(kGroup5.size()), 2, 32 },
    { 14, kGroup14.data(), uint32_t(kGroup14.size()), 2, 48 },
    { 0, nullptr, 0, 0, 0 },
};

// The loop ends on the generator and not on the ID, so asking for group 0 gives null and never the
// closing row.
const P2PDhGroup* p2pFindDhGroup(int32_t groupId)
{
    for (const P2PDhGroup* row = p2pDhGroupTable; row->generator >= 1; ++row)
        if (row->groupId == groupId)
            return row;
    return nullptr;
}

int p2pLoadDhGroup(P2PDiffieHellman* dh, int32_t groupId, uint32_t* privateKeyLength)
{
    const P2PDhGroup* row = p2pFindDhGroup(groupId);
    if (!dh || !row)
        return 0;
    if (!dh->setGenerator(row->generator) || !dh->setPrime(row->prime, row->primeLength))
        return 0;
    // Written only after both settings succeeded, so a failed call leaves the caller's variable as
    // it was. Null means the caller does not want the length.
    if (privateKeyLength)
        *privateKeyLength = row->privateKeyLength;
    return 1;
}

} // namespace p2p
