// media/stream/file/mp4/XmpScanner.cpp: the top-level walk for the XMP box.
#include "media/stream/file/mp4/XmpScanner.h"

#include "media/stream/file/mp4/Mp4DataMessages.h"
#include "media/stream/file/mp4/Mp4Parser.h"
#include "player/core/base/NumericRoutines.h"

#include <cstring>

namespace {

constexpr uint8_t kXmpUuid[16]
    = { 0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8, 0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC };

// Reads n bytes as one big-endian number, so 00 00 00 18 gives 24. An n above 8 is refused before
// the read because the buffer holds eight bytes, and value is left as it was on failure.
bool readBigEndian(Mp4ByteSource& reader, uint32_t n, uint64_t& value)
{
    uint8_t bytes[8];
    uint32_t got = 0;
    if (n > 8 || !reader.read(bytes, n, got))
        return false;
    value = 0;
    for (uint32_t i = 0; i < n; ++i)
        value = (value << 8) | bytes[i];
    return true;
}

} // namespace

void XmpScanner::reset()
{
    // Clearing alone may keep the capacity, and the text can run to about 64 MiB, so the string is
    // also asked to give its memory back.
    m_text.clear();
    m_text.shrink_to_fit();
    m_finished = false;
    m_found = false;
}

// A top-level call starts again at offset 0 and takes the bytes available now as its range. False
// with m_finished unset means a later call may still find the box; once m_finished is set, every
// call returns false until reset().
bool XmpScanner::scan(
    Mp4ByteSource& reader, const volatile uint8_t* stop, int64_t fileLength, int64_t rangeEnd)
{
    if (m_finished)
        return false;
    bool top = rangeEnd == -1;
    if (top) {
        reset();
        if (!reader.seek(0) || !reader.length(rangeEnd))
            return false;
    }
    bool moovSeen = false;
    while (!(stop && *stop)) {
        if (m_found)
            return true;
        int64_t position = 0;
        // With a known length, a position at or past its last byte leaves no room for another box,
        // so the scan is over for good. A negative fileLength skips this test.
        if (!reader.tell(position) || (fileLength >= 0 && position >= fileLength - 1)) {
            m_finished = true;
            return top ? m_found : true;
        }
        // The bytes at hand are used up but the file may still grow, so m_finished stays unset.
        if (position >= rangeEnd)
            return false;
        uint64_t size = 0, type = 0;
        if (!readBigEndian(reader, 4, size) || !readBigEndian(reader, 4, type))
            return false;
        int64_t header = 8;
        // A size of 1 means the real size follows the type as 64 bits, which makes the header 16
        // bytes long instead of 8.
        if (size == 1) {
            if (!readBigEndian(reader, 8, size))
                return false;
            if (int64_t(size) < 0) {
                m_finished = true;
                return false;
            }
            header = 16;
        }
        // Size 0 means the box runs to the end of the range, so no box can follow it.
        if (size == 0) {
            bool sought = reader.seek(rangeEnd);
            return top ? m_found : sought;
        }
        // A box shorter than its own header gives no next box to go to.
        if (int64_t(size) < header) {
            m_finished = true;
            return false;
        }
        int64_t end = position + int64_t(size);
        if (type == mp4Code("moov")) {
            moovSeen = true;
        } else if (type == mp4Code("uuid")) {
            int64_t available = 0;
            // The box is read only once it is there to its last byte. If the known file length
            // ends before the box does, it can never be whole and waiting is pointless.
            if (!reader.length(available) || available < end) {
                if (fileLength >= 0 && fileLength < end)
                    m_finished = true;
                return false;
            }
            uint8_t uuid[16];
            uint32_t got = 0;
            if (!reader.read(uuid, 16, got))
                return false;
            int64_t payload = int64_t(size) - header;
            // The payload counts the 16 identifier bytes, so the text is payload - 16 long. A uuid
            // box that fails this test is skipped by the seek below and does not end the scan,
            // even after the movie box.
            if (std::memcmp(uuid, kXmpUuid, 16) == 0 && payload <= kMaxPayload) {
                uint32_t length = 0;
                if (clampToUint32(payload - 16, &length)) {
                    m_finished = true;
                    return false;
                }
                std::string text(length, '\0');
                if (!reader.read(reinterpret_cast<uint8_t*>(text.data()), length, got))
                    return false;
                text.append(4, '\0');
                m_text = std::move(text);
                m_found = true;
                // The next turn of the loop sees m_found and returns true, unless stop has been
                // set in the meantime.
                continue;
            }
        } else if (moovSeen) {
            m_finished = true;
            return false;
        }
        if (!reader.seek(end))
            return false;
    }
    return false;
}

std::vector<uint8_t> XmpScanner::buildXmpMessage(bool zmf3) const
{
    DataMessageWriter w(zmf3);
    w.begin("onXMPData");
    w.beginList(0);
    // The text is held with four zero bytes after it; they are not part of it.
    std::string_view text(m_text.data(), m_text.size() >= 4 ? m_text.size() - 4 : 0);
    w.writeStringProperty("data", text);
    w.endObject();
    return w.take();
}
