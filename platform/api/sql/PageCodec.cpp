// platform/api/sql/PageCodec.cpp
#include "platform/api/sql/PageCodec.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>

namespace sqlengine {

namespace {

// Page 1's header bytes that stay in clear.
constexpr int32_t kClearFirst = 16;
// One past the last clear byte, so 24 - 16 = 8 bytes are kept.
constexpr int32_t kClearEnd = 24;

// The caller owns the returned context. Null means that it could not be made or set up.
EVP_CIPHER_CTX* cipherContext(const EVP_CIPHER* cipher, const uint8_t key[16])
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!context)
        return nullptr;
    static const uint8_t kZeroIv[16] = {};
    // ECB takes no chaining value. The one given to CBC is only a start, as mac sets its own
    // before each use. With padding off, whole blocks come out at exactly their input length.
    if (EVP_EncryptInit_ex(context, cipher, nullptr, key, cipher == EVP_aes_128_cbc() ? kZeroIv : nullptr)
            != 1
        || EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
        EVP_CIPHER_CTX_free(context);
        return nullptr;
    }
    return context;
}

} // namespace

KeySlot::~KeySlot()
{
    release();
}

void KeySlot::release()
{
    EVP_CIPHER_CTX_free(m_ecb);
    EVP_CIPHER_CTX_free(m_cbc);
    // Clearing the pointers lets release run again, from schedule or the destructor, without
    // freeing a context twice.
    m_ecb = m_cbc = nullptr;
    OPENSSL_cleanse(m_key, sizeof m_key);
    m_length = 0;
    m_disabled = true;
}

// A 5-byte key abcde is stored as abcdeabcdeabcdea with length 5; a 20-byte key keeps its first 16
// bytes and length 16. The slot is wiped first, so key must not point into this slot's own bytes.
void KeySlot::schedule(const uint8_t* key, int32_t length)
{
    release();
    if (!key || length <= 0)
        return;
    m_length = uint8_t(length < 16 ? length : 16);
    for (int i = 0; i < 16; ++i)
        m_key[i] = key[i % m_length];
    m_ecb = cipherContext(EVP_aes_128_ecb(), m_key);
    m_cbc = cipherContext(EVP_aes_128_cbc(), m_key);
    // A slot whose cipher could not be made encrypts nothing; the codec
    // then fails every page of it rather than writing clear pages.
    m_disabled = false;
}

void KeySlot::copyFrom(const KeySlot& other)
{
    if (&other == this)
        return;
    uint8_t key[16];
    std::memcpy(key, other.m_key, sizeof key);
    schedule(other.m_disabled ? nullptr : key, other.m_disabled ? 0 : 16);
    // The copied bytes are already expanded to 16, so schedule recorded 16; the original key's
    // length is put back here.
    m_length = other.m_length;
    OPENSSL_cleanse(key, sizeof key);
}

bool KeySlot::encryptBlocks(const uint8_t* in, uint8_t* out, size_t count) const
{
    int written = 0;
    return m_ecb && EVP_EncryptUpdate(m_ecb, out, &written, in, int(count * 16)) == 1
        && size_t(written) == count * 16;
}

// length must be a multiple of 16: a partial block would stay inside the cipher and make the
// written count differ, which returns false. scratch needs length bytes, because CBC outputs every
// block though only the last is kept.
bool KeySlot::mac(
    const uint8_t* data, size_t length, const uint8_t nonce[16], uint8_t tag[16], uint8_t* scratch) const
{
    // CBC over the data with AES(nonce) as its chaining value: its last
    // block is the tag.
    uint8_t iv[16];
    if (!encryptBlocks(nonce, iv, 1))
        return false;
    if (length == 0) {
        std::memcpy(tag, iv, 16);
        return true;
    }
    int written = 0;
    // Null cipher and key arguments keep the key already set up and replace only the chaining
    // value.
    if (!m_cbc || EVP_EncryptInit_ex(m_cbc, nullptr, nullptr, nullptr, iv) != 1
        || EVP_EncryptUpdate(m_cbc, scratch, &written, data, int(length)) != 1 || size_t(written) != length)
        return false;
    std::memcpy(tag, scratch + length - 16, 16);
    return true;
}

PageCodec::PageCodec(const uint8_t* key, int32_t length)
{
    m_write.schedule(key, length);
    m_read.copyFrom(m_write);
}

void PageCodec::ensureBuffers(int32_t pageSize)
{
    if (m_bufferPageSize == pageSize)
        return;
    const size_t size = size_t(pageSize);
    m_counters.assign(size + 16, 0);
    m_keystream.assign(size + 16, 0);
    m_output.assign(size, 0);
    m_scratch.assign(size, 0);
    // Set last, so that an allocation that throws above leaves the old size and the next call
    // tries again.
    m_bufferPageSize = pageSize;
}

bool PageCodec::keystream(const KeySlot& slot, const uint8_t nonce[16], int32_t usable)
{
    // U/16 + 1 blocks: the data and the tag.
    const size_t blocks = size_t(usable) / 16 + 1;
    uint8_t counter[16];
    std::memcpy(counter, nonce, 16);
    for (size_t k = 0; k < blocks; ++k) {
        std::memcpy(&m_counters[k * 16], counter, 16);
        // The first block is the nonce itself. Bytes 4 and 5 then count up from whatever the nonce
        // holds there: FF 00 is followed by 00 01, and FF FF wraps to 00 00 with no carry into
        // byte 6.
        if (++counter[4] == 0)
            ++counter[5];
    }
    return slot.encryptBlocks(m_counters.data(), m_keystream.data(), blocks);
}

// With 4096-byte pages and a reserve of 32, data fills bytes 0 to 4063, the tag 4064 to 4079 and
// the nonce 4080 to 4095. The caller must have a format that carries() accepts, or these offsets
// do not hold.
bool PageCodec::decrypt(uint8_t* page, uint32_t pgno, int32_t pageSize, int32_t reserve)
{
    ensureBuffers(pageSize);
    const int32_t usable = pageSize - reserve;
    const uint8_t* nonce = page + usable + 16;
    uint8_t clear[kClearEnd - kClearFirst];
    if (pgno == 1)
        std::memcpy(clear, page + kClearFirst, sizeof clear);
    bool good = keystream(m_read, nonce, usable);
    if (good) {
        for (int32_t i = 0; i < usable + 16; ++i)
            page[i] ^= m_keystream[size_t(i)];
        // Restored before the tag is checked, since encrypt computed it over the plain page, these
        // bytes included.
        if (pgno == 1)
            std::memcpy(page + kClearFirst, clear, sizeof clear);
        uint8_t tag[16];
        good = m_read.mac(page, size_t(usable), nonce, tag, m_scratch.data())
            && CRYPTO_memcmp(tag, page + usable, 16) == 0;
    }
    if (!good)
        std::memset(page, 0, size_t(pageSize));
    return good;
}

const uint8_t* PageCodec::encrypt(
    const uint8_t* page, uint32_t pgno, int32_t pageSize, int32_t reserve, Op op)
{
    ensureBuffers(pageSize);
    const KeySlot& slot = op == kWriteFile ? m_write : m_read;
    const int32_t usable = pageSize - reserve;
    uint8_t* out = m_output.data();
    uint8_t nonce[16];
    if (RAND_bytes(nonce, sizeof nonce) != 1)
        return nullptr;
    std::memcpy(out, page, size_t(pageSize));
    std::memcpy(out + usable + 16, nonce, 16);
    // The tag is taken from the unencrypted page and placed behind the data in out, so that the
    // XOR below covers both. Null is also returned when either cipher step fails.
    if (!slot.mac(page, size_t(usable), nonce, out + usable, m_scratch.data())
        || !keystream(slot, nonce, usable))
        return nullptr;
    for (int32_t i = 0; i < usable + 16; ++i)
        out[i] ^= m_keystream[size_t(i)];
    if (pgno == 1)
        std::memcpy(out + kClearFirst, page + kClearFirst, kClearEnd - kClearFirst);
    return out;
}

} // namespace sqlengine
