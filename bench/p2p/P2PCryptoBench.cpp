// bench/p2p/P2PCryptoBench.cpp
//
// The peer-to-peer library's own cryptography beside OpenSSL 3 doing the
// same job:
//  - SHA-256 of 1 MB beside EVP_Digest;
//  - AES-128 cipher-block chaining of 1,200-byte packets (a full datagram
//    of the protocol) beside EVP's CBC; both run on the processor's AES
//    instructions where there are any (the library's four-table rounds
//    otherwise: expect up to about three times EVP's time then);
//  - one modular exponentiation in the 2048-bit MODP group (a 2048-bit
//    exponent: the shared secret's work) beside BN_mod_exp.
// Read "ratio" (library time / peer time).
#include <benchmark/benchmark.h>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "bench/gc/BenchHeap.h"
#include "net/p2p/base/P2PAes.h"
#include "net/p2p/base/P2PBigNumber.h"
#include "net/p2p/base/P2PSha256.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The fixed seed makes the bytes the same on each run, so timings compare like with like. Each
// draw yields 32 bits, of which the cast keeps the low 8.
std::vector<uint8_t> randomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    return bytes;
}

void BM_Sha256OneMegabyte(benchmark::State& state)
{
    vhbench::ScopedBenchHeap heap;
    const std::vector<uint8_t> data = randomBytes(size_t(vhbench::smokeOr(1 << 20, 4096)), 1);
    uint8_t digest[32];
    uint8_t peerDigest[32];
    vhbench::compareWithPeer(
        state, 1, [&] { p2p::P2PSha256::digest(data.data(), uint32_t(data.size()), digest); },
        [&] {
            unsigned length = 0;
            EVP_Digest(data.data(), data.size(), peerDigest, &length, EVP_sha256(), nullptr);
        });
    // The digests are not read again, so this keeps the compiler from treating the hashing as dead
    // work.
    benchmark::DoNotOptimize(digest);
    benchmark::DoNotOptimize(peerDigest);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Sha256OneMegabyte)->Unit(benchmark::kMillisecond);

// Both sides encrypt each packet as a CBC message of its own, under one key and one starting
// vector, into separate buffers that are compared once the timing is over. With 100 packets each
// buffer holds 120,000 bytes, and packet 1 starts at offset 1,200.
void BM_AesCbcPackets(benchmark::State& state)
{
    vhbench::ScopedBenchHeap heap;
    constexpr size_t kPacket = 1200;
    const size_t packets = size_t(vhbench::smokeOr(100, 2));
    const std::vector<uint8_t> key = randomBytes(16, 2);
    const std::vector<uint8_t> iv = randomBytes(16, 3);
    const std::vector<uint8_t> plain = randomBytes(kPacket * packets, 4);
    std::vector<uint8_t> out(plain.size());
    std::vector<uint8_t> peerOut(plain.size());
    p2p::P2PAes aes;
    aes.setKey(key.data(), p2p::P2PAes::k128, false);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    vhbench::compareWithPeer(
        state, int64_t(packets),
        [&] {
            for (size_t i = 0; i < packets; ++i) {
                // Every packet starts from a fresh copy of the vector, as the peer's init call
                // does below. Chaining on from the packet before would make the ciphertexts differ
                // from packet 1 on.
                uint8_t chain[16];
                std::copy(iv.begin(), iv.end(), chain);
                // The length is given in 16-byte blocks: 1,200 / 16 = 75 with nothing left over. A
                // packet size that is not a multiple of 16 would lose its tail here.
                aes.encryptChained(chain, plain.data() + i * kPacket, kPacket / 16, out.data() + i * kPacket);
            }
        },
        [&] {
            for (size_t i = 0; i < packets; ++i) {
                int length = 0;
                EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key.data(), iv.data());
                // With padding off and 75 whole blocks, the update writes all 1,200 bytes, so no
                // final call is needed and the output fits its slot exactly.
                EVP_CIPHER_CTX_set_padding(context, 0);
                EVP_EncryptUpdate(
                    context, peerOut.data() + i * kPacket, &length, plain.data() + i * kPacket, int(kPacket));
            }
        });
    EVP_CIPHER_CTX_free(context);
    if (out != peerOut)
        state.SkipWithError("the ciphertexts differ");
}
BENCHMARK(BM_AesCbcPackets)->Unit(benchmark::kMicrosecond);

void BM_ModExpGroup14(benchmark::State& state)
{
    vhbench::ScopedBenchHeap heap;
    // Passing null makes OpenSSL allocate the number, which is freed at the end of this function.
    BIGNUM* prime = BN_get_rfc3526_prime_2048(nullptr);
    std::vector<uint8_t> primeBytes(size_t(BN_num_bytes(prime)));
    BN_bn2bin(prime, primeBytes.data());
    const std::vector<uint8_t> exponentBytes = randomBytes(256, 5);
    // One byte shorter than the 256-byte prime, so the base is below the modulus from the start.
    const std::vector<uint8_t> baseBytes = randomBytes(255, 6);

    p2p::P2PBigNumber modulus;
    p2p::P2PBigNumber exponent;
    p2p::P2PBigNumber base;
    p2p::P2PBigNumber result;
    modulus.readBytes(primeBytes.data(), uint32_t(primeBytes.size()));
    exponent.readBytes(exponentBytes.data(), uint32_t(exponentBytes.size()));
    base.readBytes(baseBytes.data(), uint32_t(baseBytes.size()));
    // The peer's numbers come from the same big-endian bytes as the library's, which lets the two
    // results be compared byte for byte.
    BIGNUM* peerExponent = BN_bin2bn(exponentBytes.data(), int(exponentBytes.size()), nullptr);
    BIGNUM* peerBase = BN_bin2bn(baseBytes.data(), int(baseBytes.size()), nullptr);
    BIGNUM* peerResult = BN_new();
    BN_CTX* context = BN_CTX_new();
    vhbench::compareWithPeer(
        state, 1, [&] { p2p::P2PBigNumber::exponentiateModulo(result, base, exponent, modulus); },
        [&] { BN_mod_exp(peerResult, peerBase, peerExponent, prime, context); });
    // BN_num_bytes leaves out leading zero bytes, so this can be under 256. The library's result
    // must come out at the same minimal length to match.
    std::vector<uint8_t> peerBytes(size_t(BN_num_bytes(peerResult)));
    BN_bn2bin(peerResult, peerBytes.data());
    uint32_t length = uint32_t(peerBytes.size());
    std::vector<uint8_t> ours(length);
    if (result.writeBytes(ours.data(), &length) != p2p::P2PBigNumber::kOk || ours != peerBytes)
        state.SkipWithError("the results differ");
    BN_CTX_free(context);
    BN_free(peerResult);
    BN_free(peerBase);
    BN_free(peerExponent);
    BN_free(prime);
}
BENCHMARK(BM_ModExpGroup14)->Unit(benchmark::kMillisecond);

} // namespace
