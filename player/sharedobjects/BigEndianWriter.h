// player/sharedobjects/BigEndianWriter.h
//
// BigEndianWriter: the growable big-endian buffer that shared-object files
// and media-server messages are built in, and its reading form over
// borrowed bytes. Integers and doubles are big endian (a double as two u32
// words, high word first). Tagged records: a u16 header tag * 64 + length,
// or tag * 64 + 63 and a u32 length (the long form) for 63 bytes or more;
// the length counts the bytes after the header.
//
// Failure is a flag, never an exception: a read past the end sets it,
// answers 0 (an empty string, -1 for a record header) and still moves the
// position by the size asked for, so a caller that reads a whole record
// and then checks the flag never reads outside the bytes; a write that
// cannot grow the buffer (or would pass 2^31 - 1 bytes) writes nothing,
// sets the flag and answers false. The position is kept in 64 bits, so
// moving past the end never wraps.
//
// A reading form may follow a source instead of holding a pointer: every
// read asks the source for its bytes as they are then, so a buffer the
// source replaces between two reads (a byte array grown by a constructor
// the reader runs) is never read after it is freed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tvmplus {

// Bytes that may move between two reads; valid until the next call.
class BigEndianSource {
public:
    virtual const uint8_t* bytes(int32_t& length) = 0;

protected:
    ~BigEndianSource() = default;
};

class BigEndianWriter {
public:
    static constexpr int32_t kMaxCapacity = 0x7FFFFFFF;
    // String forms of writeString and readString.
    static constexpr int32_t kShortString = 2; // u16 length
    static constexpr int32_t kLongString = 12; // u32 length

    // Writing form: an empty buffer of its own.
    BigEndianWriter() = default;
    // Reading form: borrowed bytes.
    BigEndianWriter(const uint8_t* bytes, int32_t length);
    // Reading form over the source's bytes, from position on.
    BigEndianWriter(BigEndianSource& source, int64_t position);
    ~BigEndianWriter();
    BigEndianWriter(const BigEndianWriter&) = delete;
    BigEndianWriter& operator=(const BigEndianWriter&) = delete;

    bool error() const { return m_error; }
    void setError() { m_error = true; }
    bool owns() const { return m_owns; }
    // The source's bytes as they are now for a reading form that follows one.
    const uint8_t* data() const { return m_source ? followed().data : m_data; }
    int64_t position() const { return m_position; }
    void setPosition(int64_t position) { m_position = position; }
    // Capacity (writing form) or the number of valid bytes (reading form).
    int32_t limit() const { return m_source ? followed().limit : m_limit; }
    // Bytes written (writing form): the position's high-water mark.
    int32_t size() const { return m_size; }
    // Bytes left to read (reading form); 0 past the end.
    int64_t remaining() const
    {
        const int32_t end = limit();
        return m_position < end ? end - m_position : 0;
    }

    // --- Writing ----------------------------------------------------------------------

    // Room for n more bytes at the position.
    bool reserve(int64_t n);
    bool writeU8(uint32_t value);
    bool writeU16(uint32_t value);
    bool writeU32(uint32_t value);
    bool writeDouble(double value);
    bool writeBytes(const void* bytes, int64_t count);
    // The text with a u16 (kShortString) or u32 (kLongString) length; other
    // forms write nothing. A text too long for a u16 length writes nothing
    // and sets the flag.
    bool writeString(std::string_view text, int32_t form);
    void beginRecord(int32_t tag, bool longForm);
    // Patches the open record's header; a short record of 63 bytes or
    // more sets the flag.
    bool endRecord();

    // --- Reading ----------------------------------------------------------------------

    uint32_t readU8();
    uint32_t readU16();
    uint32_t readU32();
    double readDouble();
    // A u16 (kShortString) or u32 (any other form) length and that many
    // bytes; empty on error, the position moved by the length all the same.
    std::string readString(int32_t form);
    // The record's tag, and its length in `length`; -1 on error (and for
    // every header once the flag is set).
    int32_t readRecordHeader(int64_t& length);

private:
    struct Followed {
        const uint8_t* data;
        int32_t limit;
    };
    Followed followed() const;
    // The bytes at the position when count are there (reading form), else
    // null with the flag set; the position moves by count either way.
    const uint8_t* take(int64_t count);
    uint8_t* room(int64_t count);

    BigEndianSource* m_source = nullptr;
    bool m_error = false;
    bool m_owns = true;
    uint8_t* m_data = nullptr;
    int64_t m_position = 0;
    int32_t m_limit = 0;
    int32_t m_size = 0;
    int32_t m_recordTag = 0;
    int64_t m_recordStart = 0;
    bool m_longForm = false;
};

} // namespace tvmplus
