// player/movie/StreamReader.h
//
// StreamReader: the byte reader over a SharedDataBuffer that also knows the
// movie's tag structure (the current tag's header, end and code).
//
// A tag header is a 16-bit little-endian word: code in bits 15..6, length
// in bits 5..0; a length of 63 means a 32-bit little-endian length follows.
//
// Readers never throw and never read outside their block: a read that the
// block does not cover sets the sticky error flag and yields 0 (null for
// strings), leaving the position where it was; every later read fails until
// the owner resets the reader. Callers read a whole record and test the flag
// once. Byte reads are bounded by the block; readBytes also by end.
#pragma once

#include "player/movie/SharedDataBuffer.h"

#include <cstdint>

struct ColorChannels;

class StreamReader {
public:
    // The end a reader gets when its set-up names none.
    static constexpr int32_t kNoEnd = 0x20000000;
    // readTagHeader's results besides a tag code.
    static constexpr int32_t kTagIncomplete = -1;
    static constexpr int32_t kTagCorrupt = -2;

    StreamReader() = default;
    ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // --- Set-up ------------------------------------------------------------------------
    // Borrows length bytes at data (owned by the caller, who keeps them alive
    // while the block lives) in a new holder. A negative length gives an
    // empty block: a reader never reads bytes whose extent it does not know.
    // end = length, or kNoEnd when length is negative.
    void init(const uint8_t* data, int32_t start, int32_t length);
    // Shares buffer (one more reference); end is the given end (kNoEnd when
    // negative), lowered to the block's length.
    void attach(SharedDataBuffer* buffer, int32_t start, int32_t end);
    // A new owning holder of length bytes at data (VHgc::systemAlloc
    // memory), linked to the previous holder's collector, which is told of
    // the bytes. A negative length changes nothing. Position and end stay.
    void setBuffer(uint8_t* data, int32_t length);
    // Clears the error flag; the position stays.
    void clearError() { m_error = false; }
    // Marks a record that ran past its tag.
    void setError() { m_error = true; }

    SharedDataBuffer* buffer() const { return m_buffer; }
    int32_t position() const { return m_position; }
    void setPosition(int32_t position) { m_position = position; }
    int32_t tagStart() const { return m_tagStart; }
    int32_t end() const { return m_end; }
    void setEnd(int32_t end) { m_end = end; }
    uint16_t tagCode() const { return m_tagCode; }
    bool error() const { return m_error; }
    // The block's length (0 without a block).
    int32_t blockLength() const { return m_buffer ? m_buffer->length() : 0; }

    // --- Tags --------------------------------------------------------------------------
    // Reads the tag header at the position; limit is the number of bytes
    // that have arrived. Returns the code (0..1023) with the position at the
    // tag's first byte and end at its end; kTagIncomplete with the position
    // back at the header when the tag is not wholly there yet; kTagCorrupt
    // for a reader in error, a position outside the block or a negative long
    // length (the last leaves the error flag as it was).
    int32_t readTagHeader(int32_t limit, int32_t* length = nullptr);

    // --- Bytes (little-endian) -----------------------------------------------------------
    uint8_t readU8();
    uint16_t readU16();
    uint32_t readU32();
    // Copies up to n bytes, never past end; returns the count (0 on failure).
    int32_t readBytes(void* dst, int32_t n);
    // Moves the position by n within the block; permissive also allows a
    // move from a negative position.
    void skip(int32_t n, bool permissive = false);
    // The NUL-terminated text at the position, as a pointer into the block
    // (valid while the block lives); the position moves past the NUL. Null,
    // with the error flag set, when no NUL lies within the block. permissive
    // is kept for callers that skip the negative-position test; a negative
    // position still never reads.
    const char* readString(bool permissive = false);
    // readString's text copied into VHgc::systemAlloc memory that the caller
    // frees (VHgc::systemFree); null when the read failed.
    char* readStringCopy(bool permissive = false);
    void skipString(bool permissive = false);
    // Red, green, blue and (withAlpha) alpha bytes as 0xAARRGGBB; alpha 255
    // when not read. Missing bytes read as 0.
    uint32_t readColorARGB(bool withAlpha);
    void readColorChannels(ColorChannels* out, bool withAlpha);

protected:
    // Whether n bytes at the position may be read: no error, inside the block.
    bool canRead(int64_t n) const
    {
        return !m_error && m_buffer && m_buffer->covers(m_position, m_position + n);
    }
    const uint8_t* data() const { return m_buffer->data(); }

    SharedDataBuffer* m_buffer = nullptr; // counted
    int32_t m_position = 0;
    int32_t m_tagStart = 0;
    int32_t m_end = kNoEnd;
    uint16_t m_tagCode = 0;
    bool m_error = false;
};
