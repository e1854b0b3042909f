// bench/p2p/P2PPacketBench.cpp
//
// Packet protection of negotiated session keys with a 10-byte HMAC: a
// 1,200-byte payload protected by one end and checked and opened by the
// other, beside OpenSSL 3 doing the same job (AES-128-CBC of the padded
// plaintext, then HMAC-SHA256 over the ciphertext cut to 10 bytes; the
// receiver checks the tag, then decrypts). OpenSSL's cipher runs on the
// processor's AES instructions and its digest on its SHA instructions where
// there are any. Read "ratio" (library time / peer time).
#include <benchmark/benchmark.h>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "bench/gc/BenchHeap.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "runtime/gc/FixedMalloc.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr size_t kPayload = 1200;
constexpr size_t kTag = 10;

void BM_ProtectAndCheckPackets(benchmark::State& state)
{
    vhbench::ScopedBenchHeap heap;
    const size_t packets = size_t(vhbench::smokeOr(100, 2));
    std::mt19937 random(9);
    std::vector<uint8_t> payload(kPayload + 16);
    for (uint8_t& byte : payload)
        byte = uint8_t(random());

    // Two ends that both send and require the HMAC.
    p2p::P2PCryptoAdapter::Settings settings;
    settings.hmacSendMode = 1;
    settings.hmacReceiveMode = 2;
    p2p::P2PCryptoAdapter a(1, nullptr, nullptr, settings);
    p2p::P2PCryptoAdapter b(1, nullptr, nullptr, settings);
    p2p::P2PSessionCrypto* sending = nullptr;
    p2p::P2PSessionCrypto* receiving = nullptr;
    uint8_t* offer = nullptr;
    uint8_t* answer = nullptr;
    uint32_t offerLength = 0;
    uint32_t answerLength = 0;
    if (!a.createInitiatorKeying(b.ownCertificate(), &sending, &offer, &offerLength)
        || !b.respondToKeying(a.ownCertificate(), offer, offerLength, &receiving, &answer, &answerLength)
        || !a.finishInitiatorKeying(b.ownCertificate(), answer, answerLength, sending)) {
        state.SkipWithError("the handshake failed");
        return;
    }
    VHgc::libraryFreeHook(offer);
    VHgc::libraryFreeHook(answer);
    std::vector<uint8_t> wire(kPayload + 64);
    std::vector<uint8_t> opened(kPayload + 64);

    // The peer's keys: any 16-byte cipher key and 32-byte HMAC key.
    std::vector<uint8_t> key(16);
    std::vector<uint8_t> macKey(32);
    for (uint8_t& byte : key)
        byte = uint8_t(random());
    for (uint8_t& byte : macKey)
        byte = uint8_t(random());
    const uint8_t iv[16] = {};
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* macContext = EVP_MAC_CTX_new(mac);
    char digestName[] = "SHA256";
    const OSSL_PARAM params[] = { OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end() };
    EVP_MAC_init(macContext, macKey.data(), macKey.size(), params);
    // The same plaintext size: 1,200 bytes and a checksum-free header pad
    // to 1,216.
    std::vector<uint8_t> plain(payload.begin(), payload.begin() + 1216);
    std::vector<uint8_t> peerWire(1216 + 32);
    std::vector<uint8_t> peerOpened(1216 + 16);
    bool ok = true;
    bool peerOk = true;

    vhbench::compareWithPeer(
        state, int64_t(packets),
        [&] {
            for (size_t i = 0; i < packets; ++i) {
                uint32_t wireLength = 0;
                uint32_t openedLength = 0;
                a.encryptPacket(sending, payload.data(), kPayload, wire.data(), &wireLength);
                ok &= b.decryptPacket(receiving, wire.data(), wireLength, opened.data(), &openedLength) == 1;
            }
        },
        [&] {
            for (size_t i = 0; i < packets; ++i) {
                int length = 0;
                size_t tagLength = 0;
                uint8_t tag[32];
                uint8_t check[32];
                EVP_EncryptInit_ex(cipher, EVP_aes_128_cbc(), nullptr, key.data(), iv);
                EVP_CIPHER_CTX_set_padding(cipher, 0);
                EVP_EncryptUpdate(cipher, peerWire.data(), &length, plain.data(), int(plain.size()));
                EVP_MAC_init(macContext, nullptr, 0, nullptr);
                EVP_MAC_update(macContext, peerWire.data(), size_t(length));
                EVP_MAC_final(macContext, tag, &tagLength, sizeof tag);
                std::memcpy(peerWire.data() + length, tag, kTag);
                EVP_MAC_init(macContext, nullptr, 0, nullptr);
                EVP_MAC_update(macContext, peerWire.data(), size_t(length));
                EVP_MAC_final(macContext, check, &tagLength, sizeof check);
                peerOk &= CRYPTO_memcmp(check, peerWire.data() + length, kTag) == 0;
                EVP_DecryptInit_ex(cipher, EVP_aes_128_cbc(), nullptr, key.data(), iv);
                EVP_CIPHER_CTX_set_padding(cipher, 0);
                EVP_DecryptUpdate(cipher, peerOpened.data(), &length, peerWire.data(), length);
            }
        });
    EVP_MAC_CTX_free(macContext);
    EVP_MAC_free(mac);
    EVP_CIPHER_CTX_free(cipher);
    a.releaseSessionCrypto(sending);
    b.releaseSessionCrypto(receiving);
    if (!ok || !peerOk || std::memcmp(opened.data(), payload.data(), kPayload) != 0)
        state.SkipWithError("a packet did not come through");
}
BENCHMARK(BM_ProtectAndCheckPackets)->Unit(benchmark::kMicrosecond);

} // namespace
