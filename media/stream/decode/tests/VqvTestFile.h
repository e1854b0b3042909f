// media/stream/decode/tests/VqvTestFile.h: VQV files of the stream tests,
// written by the movie tool's VQV writer tag by tag; Sorenson video frames
// and MP3 sound blocks stand for the media.
#pragma once

#include "tools/movie/VqvWriter.h"

#include <cstdint>
#include <vector>

namespace streamtests {

class VqvFile {
public:
    explicit VqvFile(uint8_t flags = 5, uint32_t headerLength = 9)
        : m_writer(flags, headerLength)
    {
        sync();
    }
    VqvFile& tag(uint8_t type, uint32_t time, std::vector<uint8_t> payload, uint32_t streamId = 0)
    {
        m_writer.tag(type, time, payload, streamId);
        return sync();
    }
    VqvFile& video(uint32_t time, bool key)
    {
        static const uint8_t kFrame[] = { 0, 0, 0 };
        m_writer.video(time, key, 2, kFrame);
        return sync();
    }
    VqvFile& audio(uint32_t time)
    {
        static const uint8_t kBlock[] = { 0xFF, 0xFB };
        m_writer.audio(time, 0x2F, kBlock);
        return sync();
    }

    std::vector<uint8_t> bytes;
    std::vector<size_t> tagStarts;

private:
    VqvFile& sync()
    {
        bytes = m_writer.bytes();
        tagStarts = m_writer.tagStarts();
        return *this;
    }
    qmvwriter::VqvWriter m_writer;
};

} // namespace streamtests
