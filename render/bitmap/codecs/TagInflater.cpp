// render/bitmap/codecs/TagInflater.cpp
#include "render/bitmap/codecs/TagInflater.h"

#include <cstring>

// Inflates one zlib stream piece by piece. The constructor points the stream at the caller's bytes
// without copying them, so they must outlive the object; each read resumes where the last one
// stopped. After the end of the stream or its input, m_ended keeps later reads away from inflate.
TagInflater::TagInflater(const uint8_t* data, uint32_t length)
{
    m_stream.next_in = const_cast<Bytef*>(data);
    m_stream.avail_in = data ? length : 0;
    m_ok = inflateInit2_(&m_stream, 15, "1.2.11", int(sizeof(z_stream))) == Z_OK;
}

TagInflater::~TagInflater()
{
    if (m_ok)
        inflateEnd(&m_stream);
}

TagInflater::Result TagInflater::read(uint8_t* dest, uint64_t length)
{
    if (!m_ok)
        return Result::Error;
    uint64_t done = 0;
    while (done < length && !m_ended) {
        // zlib counts in 32 bits: large pieces go in slices.
        const uint64_t slice = length - done < 0x40000000u ? length - done : 0x40000000u;
        m_stream.next_out = dest + done;
        m_stream.avail_out = uInt(slice);
        const int status = inflate(&m_stream, Z_NO_FLUSH);
        // Counted before the status is looked at, because the call that ends the stream can still
        // deliver bytes.
        done += slice - m_stream.avail_out;
        if (status == Z_STREAM_END) {
            m_ended = true;
        } else if (status == Z_BUF_ERROR && m_stream.avail_in == 0) {
            // The record ends inside the stream: as good as its end.
            m_ended = true;
        } else if (status != Z_OK) {
            return Result::Error;
        }
    }
    if (done < length) {
        std::memset(dest + done, 0, size_t(length - done));
        return Result::EndedEarly;
    }
    // A zero length also lands here, even after the stream has ended.
    return Result::Full;
}
