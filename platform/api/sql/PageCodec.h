// platform/api/sql/PageCodec.h
//
// PageCodec: the encryption of one database's pages. Every page carries 32
// bytes reserved at its end: a 16-byte tag (CBC-MAC over the page's data,
// encrypted with it) and the 16-byte nonce the page was last written with,
// in clear. Data and tag are AES-128 in counter mode, the counter block
// being the nonce with a little-endian 16-bit counter in bytes 4 and 5.
// Page 1 keeps bytes 16 to 23 (page size, format versions, reserved bytes,
// payload fractions) in clear, so that the engine can read the page format
// before anything is decrypted.
//
// Two key slots: pages read (from the file or the journal) and pages
// written to the journal use the read slot, pages written to the file the
// write slot. They differ only while a re-key rewrites the pages.
//
// A page whose tag does not verify reads as all zeros: the engine then sees
// an invalid page (a damaged page 1 makes the file "not a database").
// Work buffers are made once per page size; no page allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace sqlengine {

// One key: its bytes (a shorter key repeated to 16, a longer one cut) and
// the cipher contexts made from them; disabled when there is no key.
class KeySlot {
public:
    KeySlot() = default;
    ~KeySlot();
    KeySlot(const KeySlot&) = delete;
    KeySlot& operator=(const KeySlot&) = delete;

    // No key (null or length 0 or less): disabled.
    void schedule(const uint8_t* key, int32_t length);
    void copyFrom(const KeySlot& other);
    bool disabled() const { return m_disabled; }
    uint8_t length() const { return m_length; }
    const uint8_t* bytes() const { return m_key; }

    // AES-128 of blocks (count 16-byte blocks) into out.
    bool encryptBlocks(const uint8_t* in, uint8_t* out, size_t count) const;
    // T := AES(nonce), then T := AES(T xor B) for each 16-byte block B of
    // data, in order; the tag is T.
    bool mac(
        const uint8_t* data, size_t length, const uint8_t nonce[16], uint8_t tag[16], uint8_t* scratch) const;

private:
    void release();

    uint8_t m_length = 0;
    bool m_disabled = true;
    uint8_t m_key[16] = {};
    EVP_CIPHER_CTX* m_ecb = nullptr;
    EVP_CIPHER_CTX* m_cbc = nullptr;
};

class PageCodec {
public:
    // The engine's operations on a page.
    enum Op : int { kRead = 3, kWriteFile = 6, kWriteJournal = 7 };
    static constexpr int32_t kReserve = 32;

    PageCodec(const uint8_t* key, int32_t length);
    PageCodec(const PageCodec&) = delete;
    PageCodec& operator=(const PageCodec&) = delete;

    KeySlot& readSlot() { return m_read; }
    KeySlot& writeSlot() { return m_write; }
    // Whether pages of the given operation pass unchanged (its slot has no key).
    bool passes(Op op) const { return op == kWriteFile ? m_write.disabled() : m_read.disabled(); }

    // The page format: P bytes a page, R reserved at its end. A format
    // that cannot carry the codec's data (R < 32, P - R not a multiple of
    // 16) leaves pages unchanged.
    static bool carries(int32_t pageSize, int32_t reserve)
    {
        return reserve >= kReserve && pageSize > reserve && (pageSize - reserve) % 16 == 0;
    }

    // Page pgno of pageSize bytes decrypted in place: false when its tag
    // did not verify (the page is then all zeros).
    bool decrypt(uint8_t* page, uint32_t pgno, int32_t pageSize, int32_t reserve);
    // The file image of page pgno for op (kWriteFile or kWriteJournal):
    // a pointer into the codec's output buffer, valid until the next call;
    // null when no random nonce could be had.
    const uint8_t* encrypt(const uint8_t* page, uint32_t pgno, int32_t pageSize, int32_t reserve, Op op);

    // Callers on several files of one database (its file and journal)
    // share the codec; they hold this around a transform.
    std::mutex& lock() { return m_lock; }

private:
    void ensureBuffers(int32_t pageSize);
    bool keystream(const KeySlot& slot, const uint8_t nonce[16], int32_t usable);

    KeySlot m_write;
    KeySlot m_read;
    int32_t m_bufferPageSize = 0;
    std::vector<uint8_t> m_counters;
    std::vector<uint8_t> m_keystream;
    std::vector<uint8_t> m_output;
    std::vector<uint8_t> m_scratch;
    std::mutex m_lock;
};

} // namespace sqlengine
