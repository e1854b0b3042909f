// media/stream/file/mp4/XmpScanner.h: finds the XMP "uuid" box among the
// top-level boxes of an MP4-family file as it arrives, and builds the
// onXMPData message from its text.
//
// The box counts only before the movie box or among the "uuid" boxes that
// directly follow it; the first other box after the movie box ends the
// scan, so the scan never reads through the media data.
#pragma once

#include "media/stream/file/mp4/Mp4ByteSource.h"

#include <cstdint>
#include <string>
#include <vector>

class XmpScanner {
public:
    static constexpr int64_t kMaxPayload = 0x400000F;

    XmpScanner() = default;
    virtual ~XmpScanner() = default;

    void reset();
    // The calling form of the box parser's parse; true once the text is held.
    virtual bool scan(
        Mp4ByteSource& reader, const volatile uint8_t* stop, int64_t fileLength, int64_t rangeEnd);
    std::vector<uint8_t> buildXmpMessage(bool zmf3) const;

    bool finished() const { return m_finished; }
    bool found() const { return m_found; }
    const std::string& text() const { return m_text; }

private:
    bool m_finished = false;
    bool m_found = false;
    std::string m_text;
};
