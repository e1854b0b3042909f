// media/stream/file/mp4/Mp4ByteSource.h: the bytes an MP4-family file is
// read from.
//
// The box parser, the XMP scanner and the sample reads see the file only
// through this interface, so the file player's reader (a local file or a
// progressive download that is still arriving) plugs in with a small
// adapter. length() is what is readable now; the file's total length,
// when known, is handed to the parser separately.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Mp4ByteSource {
public:
    virtual ~Mp4ByteSource() = default;
    // Moves to an absolute position; false when it is not readable yet.
    virtual bool seek(int64_t position) = 0;
    // Reads count bytes; got says how many arrived. False on a short read.
    virtual bool read(uint8_t* buffer, uint32_t count, uint32_t& got) = 0;
    virtual bool tell(int64_t& position) = 0;
    // Bytes readable so far; false when unknown.
    virtual bool length(int64_t& length) = 0;
};

// Bytes held in memory, of which only the first `available` are readable:
// a download that has not arrived yet, for the tests, the fuzz target and
// the benchmark.
class Mp4MemorySource final : public Mp4ByteSource {
public:
    explicit Mp4MemorySource(const std::vector<uint8_t>& bytes)
        : m_bytes(bytes)
        , m_available(int64_t(bytes.size()))
    {
    }
    Mp4MemorySource(const uint8_t* data, size_t size)
        : m_bytes(data, data + size)
        , m_available(int64_t(size))
    {
    }

    void setAvailable(int64_t available)
    {
        m_available = available < int64_t(m_bytes.size()) ? available : int64_t(m_bytes.size());
    }

    bool seek(int64_t position) override
    {
        if (position < 0 || position > m_available)
            return false;
        m_position = position;
        return true;
    }
    bool read(uint8_t* buffer, uint32_t count, uint32_t& got) override
    {
        int64_t left = m_available - m_position;
        got = uint32_t(left < int64_t(count) ? left : int64_t(count));
        for (uint32_t i = 0; i < got; ++i)
            buffer[i] = m_bytes[size_t(m_position) + i];
        m_position += got;
        return got == count;
    }
    bool tell(int64_t& position) override
    {
        position = m_position;
        return true;
    }
    bool length(int64_t& length) override
    {
        length = m_available;
        return true;
    }

private:
    std::vector<uint8_t> m_bytes;
    int64_t m_available;
    int64_t m_position = 0;
};
