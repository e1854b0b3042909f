// media/stream/file/mp4/Mp4FileReader.cpp: sample index, messages and seek
// of a played MP4 file.
#include "media/stream/file/mp4/Mp4FileReader.h"

#include "media/stream/file/mp4/Mp4DataMessages.h"

#include <algorithm>

// Turns a parsed movie into a flat list of entries ordered as the parser hands out its samples,
// then plays that list through one cursor, m_current. The list is filled once by open, and both
// readNext and seek have nothing to work on until that has succeeded. readNext builds the message
// at the cursor and moves on; seek only places the cursor and leaves notes, m_afterSeek and
// m_pendingText, which the following readNext calls turn into extra messages. The XMP scan runs
// separately, and its result is picked up by whichever readNext first sees it.
const char* mp4OpenStatus(Mp4FileReader::Open open)
{
    switch (open) {
    case Mp4FileReader::Open::FileStructureInvalid:
        return "NetStream.Play.FileStructureInvalid";
    case Mp4FileReader::Open::NoSupportedTrackFound:
        return "NetStream.Play.NoSupportedTrackFound";
    default:
        return nullptr;
    }
}

Mp4FileReader::Open Mp4FileReader::open(
    Mp4ByteSource& reader, const volatile uint8_t* stop, int64_t expectedLength)
{
    // A repeated call answers from the finished index and does not parse again, so the index is
    // never filled twice.
    if (m_opened)
        return m_index.empty() ? Open::NoSupportedTrackFound : Open::Ready;
    // A failed parse that is not malformed leaves m_opened false, so the caller can call again
    // when more of the file is there.
    if (!m_parser.parse(reader, stop, expectedLength, -1))
        return m_parser.malformed() ? Open::FileStructureInvalid : Open::NotYet;
    m_opened = true;
    int64_t count = m_parser.totalSampleCount();
    if (count <= 0)
        return Open::NoSupportedTrackFound;
    // Checked before the reserve, so a huge count from the file cannot ask for that much memory.
    if (size_t(count) > kMaxIndexEntries)
        return Open::FileStructureInvalid;
    m_index.reserve(size_t(count));
    Mp4Sample sample;
    // The count is only an upper bound: the parser may run out of samples earlier, and the index
    // is then shorter.
    for (int64_t i = 0; i < count && m_parser.nextSample(sample); ++i) {
        Mp4IndexEntry entry;
        entry.time = sample.decodeTime;
        entry.offset = sample.offset;
        entry.size = sample.size;
        entry.compositionOffset = sample.compositionOffset;
        entry.kind = uint8_t(sample.kind);
        entry.track = sample.track;
        // Moves the frame type into bits 2-3, where syncKind() reads it: a frame type of 1 is
        // stored as 4 and comes back as 1.
        entry.frameFlags = uint8_t(sample.frameType << 2);
        m_index.push_back(entry);
    }
    if (m_index.empty())
        return Open::NoSupportedTrackFound;
    return Open::Ready;
}

bool Mp4FileReader::scanXmp(Mp4ByteSource& reader, const volatile uint8_t* stop, int64_t expectedLength)
{
    if (!m_xmpScanPending)
        return false;
    // The scan ends on a hit or when the scanner has finished without one; after either, later
    // calls return at once.
    if (m_xmp.scan(reader, stop, expectedLength, -1) || m_xmp.finished())
        m_xmpScanPending = false;
    return m_xmpScanPending;
}

bool Mp4FileReader::readSample(Mp4ByteSource& reader, const Mp4IndexEntry& entry, std::vector<uint8_t>& bytes)
{
    bytes.resize(size_t(entry.size));
    uint32_t got = 0;
    // An empty sample needs no read, but its offset must still be reachable.
    return reader.seek(entry.offset)
        && (entry.size == 0 || reader.read(bytes.data(), uint32_t(entry.size), got));
}

// False means only that the sample bytes could not be read. A kind the switch does not handle
// gives true with an empty payload, so callers test the payload before queuing.
bool Mp4FileReader::buildMessage(Mp4ByteSource& reader, const Mp4IndexEntry& entry, Mp4Message& message)
{
    message.timestamp = uint32_t(entry.time);
    std::vector<uint8_t> bytes;
    // An end of sequence has no sample bytes to fetch; its message is the five header bytes alone.
    if (entry.kind != uint8_t(Mp4SampleKind::AvcEndOfSequence) && !readSample(reader, entry, bytes))
        return false;
    // The high half is 1 for a key frame and 2 for other frames, the low half 7 for AVC. Any
    // nonzero sync kind counts as key here, whereas seek accepts only 1.
    uint8_t key = entry.syncKind() != 0 ? 0x17 : 0x27;
    std::vector<uint8_t> header;
    switch (Mp4SampleKind(entry.kind)) {
    case Mp4SampleKind::Zmf0Data:
        message.type = 18;
        break;
    case Mp4SampleKind::Zmf3Data:
        message.type = 15;
        break;
    case Mp4SampleKind::Vp6:
    case Mp4SampleKind::Vp6Alpha: {
        message.type = 9;
        uint8_t codec = entry.kind == uint8_t(Mp4SampleKind::Vp6) ? 4 : 5;
        int32_t video = m_parser.videoTrack();
        const Mp4Track* track = video >= 0 ? &m_parser.tracks()[size_t(video)] : nullptr;
        uint32_t first = track ? uint32_t(track->displayWidth) : 0;
        uint32_t second = track ? uint32_t(track->displayHeight) : 0;
        header = { uint8_t(codec | (entry.syncKind() != 0 ? 0x10 : 0x20)),
            uint8_t(~((first << 4) | (second & 15))) };
        break;
    }
    case Mp4SampleKind::Avc: {
        message.type = 9;
        uint32_t composition = uint32_t(entry.compositionOffset);
        // The composition offset goes out as 24 bits, high byte first, in two's complement: 80 ms
        // gives 00 00 50 and -40 ms gives FF FF D8.
        header = { key, 0x01, uint8_t(composition >> 16), uint8_t(composition >> 8), uint8_t(composition) };
        break;
    }
    case Mp4SampleKind::AvcConfig:
        message.type = 9;
        header = { key, 0, 0, 0, 0 };
        break;
    case Mp4SampleKind::AvcEndOfSequence:
        message.type = 9;
        header = { key, 2, 0, 0, 0 };
        break;
    case Mp4SampleKind::Mp3:
        message.type = 8;
        header = { 0x2F };
        break;
    case Mp4SampleKind::AacConfig:
        message.type = 8;
        header = { 0xAF, 0x00 };
        break;
    case Mp4SampleKind::Aac:
        message.type = 8;
        header = { 0xAF, 0x01 };
        break;
    case Mp4SampleKind::TimedText:
    case Mp4SampleKind::Image:
        message.type = dataType();
        message.payload = entry.kind == uint8_t(Mp4SampleKind::TimedText)
            ? DataMessageWriter::buildTextData(
                m_parser, entry.track, bytes.data(), uint32_t(bytes.size()), m_zmf3)
            : DataMessageWriter::buildImageData(
                m_parser, entry.track, bytes.data(), uint32_t(bytes.size()), m_zmf3);
        // The builder has already made the whole payload, so the step below that puts a header
        // before the raw bytes must be passed over.
        return true;
    default:
        return true;
    }
    message.payload = std::move(header);
    message.payload.insert(message.payload.end(), bytes.begin(), bytes.end());
    return true;
}

bool Mp4FileReader::readNext(Mp4ByteSource& reader, std::vector<Mp4Message>& out)
{
    if (m_index.empty() || m_current >= m_index.size())
        return false;
    // Metadata goes ahead of the first sample. XMP follows it if already found; otherwise the
    // branch below sends it once, before a later sample.
    if (!m_sentFirst) {
        out.push_back({ dataType(), 0, DataMessageWriter::buildMetaData(m_parser, m_zmf3) });
        m_sentFirst = true;
        if (m_xmp.found()) {
            m_xmpMessagePending = false;
            out.push_back({ dataType(), 0, m_xmp.buildXmpMessage(m_zmf3) });
        }
    } else if (m_xmp.found() && m_xmpMessagePending) {
        m_xmpMessagePending = false;
        out.push_back({ dataType(), 0, m_xmp.buildXmpMessage(m_zmf3) });
    }
    const Mp4IndexEntry& entry = m_index[m_current];
    // The subtitle and image in force at the seek target come first, at
    // the time of the sample the playback resumes with.
    for (size_t pending : m_pendingText) {
        Mp4Message text;
        if (buildMessage(reader, m_index[pending], text) && !text.payload.empty()) {
            text.timestamp = uint32_t(entry.time);
            out.push_back(std::move(text));
        }
    }
    // Emptied before the current sample is read, so a retry after a failed read does not queue
    // these messages twice.
    m_pendingText.clear();
    Mp4SampleKind kind = Mp4SampleKind(entry.kind);
    if ((kind == Mp4SampleKind::Avc || kind == Mp4SampleKind::AvcConfig
            || kind == Mp4SampleKind::AvcEndOfSequence)
        && m_afterSeek && entry.syncKind() != 0) {
        // The decoder needs its configuration before the first key picture after a seek. If the
        // entry reached is itself a configuration or an end of sequence, the flag is just cleared.
        if (kind == Mp4SampleKind::Avc)
            resendMp4Config(reader, entry.time, out);
        m_afterSeek = false;
    }
    if (entry.kind < 1 || entry.kind > 12) {
        // An entry of another kind is stepped over with true and no message, so true does not
        // promise that out has grown.
        ++m_current;
        return true;
    }
    Mp4Message message;
    // The cursor has not moved yet, which is what makes the next call try this same sample.
    if (!buildMessage(reader, entry, message))
        return false;
    // Remembered for seek, which then goes back to a sync sample.
    if (message.type == 9)
        m_hasVideo = true;
    ++m_current;
    if (!message.payload.empty())
        out.push_back(std::move(message));
    return true;
}

void Mp4FileReader::resendMp4Config(Mp4ByteSource& reader, int32_t t, std::vector<Mp4Message>& out)
{
    for (Mp4SampleKind kind : { Mp4SampleKind::AvcConfig, Mp4SampleKind::AacConfig }) {
        // The newest configuration of this kind at or before t.
        for (size_t i = m_index.size(); i-- > 0;) {
            const Mp4IndexEntry& entry = m_index[i];
            // Entries are passed over until both kind and time fit: with configurations at 0 and
            // 5000 ms and t at 4000, the one at 0 is taken.
            if (entry.kind != uint8_t(kind) || entry.time > t)
                continue;
            Mp4Message message;
            if (buildMessage(reader, entry, message)) {
                message.timestamp = uint32_t(t);
                out.push_back(std::move(message));
            }
            break;
        }
    }
}

// Needs index times that never decrease. With several entries at the found time it returns the
// last: for times 0, 40, 40, 80 and t = 40 the result is 2, which seek then moves back to 1.
size_t Mp4FileReader::findSampleEntry(int32_t t) const
{
    if (m_index.empty() || m_index[0].time >= t)
        return 0;
    // The last entry whose time is at or before t.
    size_t low = 0, high = m_index.size();
    // Entry low stays at or before t, and high stays after t or at the end of the index; the early
    // return above makes this true for low = 0.
    while (high - low > 1) {
        size_t middle = low + (high - low) / 2;
        if (m_index[middle].time <= t)
            low = middle;
        else
            high = middle;
    }
    return low;
}

Mp4FileReader::Seek Mp4FileReader::seek(Mp4ByteSource& reader, int32_t targetMs)
{
    if (m_index.empty())
        return Seek::Pending;
    if (m_index.back().time < targetMs) {
        // Past the last entry the cursor goes to the end, so endReached() holds and readNext
        // returns false. A target equal to the last time is still valid.
        m_current = m_index.size();
        return Seek::InvalidTime;
    }
    auto backOverSameTime = [this](size_t d) {
        while (d > 0 && m_index[d - 1].time == m_index[d].time)
            --d;
        return d;
    };
    size_t d = backOverSameTime(findSampleEntry(targetMs));
    // A picture can only resume at a sync sample. The parser's video flag
    // counts too, so a seek before any picture was read still lands on one.
    if (m_hasVideo || m_parser.hasVideo()) {
        while (d > 0 && m_index[d].syncKind() != 1)
            --d;
        if (m_index[d].syncKind() != 1)
            d = 0;
        // Steps back again so that entries sharing the sync sample's time, such as a configuration
        // stored just before it, are read too.
        d = d < 1 ? 0 : backOverSameTime(d);
    }
    // Set before the byte source is asked, so the cursor has moved even when the result is
    // InvalidTime.
    m_current = d;
    Seek result = reader.seek(m_index[d].offset) ? Seek::Done : Seek::InvalidTime;
    m_afterSeek = true;
    m_pendingText.clear();
    if (m_parser.hasTextTrack() || m_parser.hasImageTrack()) {
        for (size_t track = 0; track < m_parser.tracks().size() && m_pendingText.size() < 64; ++track) {
            // Walks back from the resume point and stops at the track's newest text or image: with
            // entries at 3 and 7 and d = 10, only 7 is queued.
            for (size_t i = d + 1; i-- > 0;) {
                const Mp4IndexEntry& entry = m_index[i];
                if (entry.track == track
                    && (entry.kind == uint8_t(Mp4SampleKind::TimedText)
                        || entry.kind == uint8_t(Mp4SampleKind::Image))) {
                    // Entry d is the next one readNext delivers anyway; queuing it here would send
                    // it twice.
                    if (i != d)
                        m_pendingText.push_back(i);
                    break;
                }
            }
        }
    }
    return result;
}
