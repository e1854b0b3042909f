// media/stream/file/mp4/Mp4FileReader.h: the file player's MP4 half: the
// parse into a sample index, one media message per sample in decode order,
// the configurations resent after a seek, and the seek itself.
//
// Messages carry the payload headers of the tag form the stream's
// decoders read, so an MP4 sample and a VQV tag look the same to them.
#pragma once

#include "media/stream/file/mp4/Mp4ByteSource.h"
#include "media/stream/file/mp4/Mp4Parser.h"
#include "media/stream/file/mp4/XmpScanner.h"

#include <cstdint>
#include <memory>
#include <vector>

struct Mp4IndexEntry {
    int32_t time = 0; // decode time, ms
    int64_t offset = 0;
    int64_t size = 0;
    int32_t compositionOffset = 0; // ms
    uint8_t kind = 0; // Mp4SampleKind
    uint8_t track = 0;
    uint8_t frameFlags = 0; // bits 2-3: the sync kind

    uint8_t syncKind() const { return uint8_t((frameFlags >> 2) & 3); }
};

struct Mp4Message {
    uint8_t type = 0; // 8 audio, 9 video, 15 ZMF3 data, 18 ZMF0 data
    uint32_t timestamp = 0;
    std::vector<uint8_t> payload;
};

class Mp4FileReader {
public:
    enum class Open { NotYet, Ready, FileStructureInvalid, NoSupportedTrackFound };
    enum class Seek { Done, Pending, InvalidTime };
    static constexpr size_t kMaxIndexEntries = 107374182;

    explicit Mp4FileReader(bool zmf3)
        : m_zmf3(zmf3)
    {
    }

    // Parses from the start of the file; Ready once the movie box is read
    // and the sample index built. expectedLength is negative when unknown.
    Open open(Mp4ByteSource& reader, const volatile uint8_t* stop, int64_t expectedLength);
    // One pass of the XMP scan; false once no more scanning is needed.
    bool scanXmp(Mp4ByteSource& reader, const volatile uint8_t* stop, int64_t expectedLength);
    // Appends the messages of the next sample (and what must precede it)
    // to out. False when nothing was read: the index is done or the bytes
    // have not arrived (the same sample is read again on the next call).
    bool readNext(Mp4ByteSource& reader, std::vector<Mp4Message>& out);
    Seek seek(Mp4ByteSource& reader, int32_t targetMs);
    // Queues the newest AVC and AAC configurations at or before time t,
    // stamped with t.
    void resendMp4Config(Mp4ByteSource& reader, int32_t t, std::vector<Mp4Message>& out);
    size_t findSampleEntry(int32_t t) const;

    bool endReached() const { return m_current >= m_index.size() && m_opened; }
    const std::vector<Mp4IndexEntry>& index() const { return m_index; }
    const Mp4Parser& parser() const { return m_parser; }
    const XmpScanner& xmp() const { return m_xmp; }
    size_t currentIndex() const { return m_current; }

private:
    bool readSample(Mp4ByteSource& reader, const Mp4IndexEntry& entry, std::vector<uint8_t>& bytes);
    bool buildMessage(Mp4ByteSource& reader, const Mp4IndexEntry& entry, Mp4Message& message);
    uint8_t dataType() const { return m_zmf3 ? 15 : 18; }

    bool m_zmf3;
    bool m_opened = false;
    Mp4Parser m_parser;
    XmpScanner m_xmp;
    bool m_xmpScanPending = true;
    bool m_xmpMessagePending = true;
    std::vector<Mp4IndexEntry> m_index;
    size_t m_current = 0;
    bool m_sentFirst = false;
    bool m_afterSeek = false;
    bool m_hasVideo = false;
    std::vector<size_t> m_pendingText;
};

// The status a file player posts for an open that ended the playback.
const char* mp4OpenStatus(Mp4FileReader::Open open);
