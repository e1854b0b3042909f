// render/bitmap/codecs/tests/oracle/MemoryPngSink.h: a PNG encoder sink
// over a byte vector, seekable as the encoder's IDAT patch needs.
#pragma once

#include "render/bitmap/codecs/PngEncoder.h"

#include <cstring>
#include <vector>

// Collects the encoder's output in a vector, with a movable write position so that earlier bytes
// can be patched; begin empties it for reuse.
class MemoryPngSink : public PngSink {
public:
    bool begin(PixelSurface*) override
    {
        bytes.clear();
        m_position = 0;
        return true;
    }
    bool write(const uint8_t* data, uint32_t length) override
    {
        // Grows only when a write passes the end: 4 bytes at position 8 of 100 overwrite in place
        // and keep the rest.
        if (m_position + length > bytes.size())
            bytes.resize(m_position + length);
        std::memcpy(bytes.data() + m_position, data, length);
        m_position += length;
        return true;
    }
    uint32_t tell() override { return m_position; }
    void seek(uint32_t position) override { m_position = position; }
    bool finish() override { return true; }

    std::vector<uint8_t> bytes;

private:
    uint32_t m_position = 0;
};
