/*
 * Computes the digest with OpenSSL's one-shot EVP call into a local buffer, copying it to out only
 * after success and length are confirmed.
 */
#include "net/access/Sha256.h"

#include <openssl/evp.h>

bool sha256(const void* data, size_t length, uint8_t out[kSha256Bytes])
{
    unsigned int written = 0;
    uint8_t digest[EVP_MAX_MD_SIZE];
    if (EVP_Digest(data, length, digest, &written, EVP_sha256(), nullptr) != 1 || written != kSha256Bytes)
        return false;
    for (size_t i = 0; i < kSha256Bytes; ++i)
        out[i] = digest[i];
    return true;
}
