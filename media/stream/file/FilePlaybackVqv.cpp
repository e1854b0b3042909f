// media/stream/file/FilePlaybackVqv.cpp: the container step of the file
// playback thread: identification, reading one VQV tag per pass, the tag
// index, and seeks against it (scanning forward past its end).
#include "media/stream/file/FilePlayback.h"
#include "media/stream/file/MediaReader.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <cstring>

namespace {

uint32_t be24(const uint8_t* p)
{
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// A short read counts as failure. Callers rely on this because the download may still be adding
// bytes, so a read can succeed yet deliver fewer than it was asked for.
bool readExactly(MediaReader& reader, void* buffer, uint64_t count)
{
    uint64_t done = 0;
    return reader.read(buffer, count, &done) && done == count;
}

// The tag whose 11-byte header is at the reader's position, with its
// payload; none when the bytes are not all there.
std::shared_ptr<MediaMessageBuffer> readTagAt(MediaReader& reader, bool* error)
{
    uint8_t header[11];
    if (!readExactly(reader, header, sizeof header)) {
        *error = true;
        return nullptr;
    }
    // Bytes 1 to 3 hold the payload size, big-endian: 00 01 2C gives 300.
    const uint32_t size = be24(header + 1);
    int64_t position = 0;
    int64_t length = 0;
    // A payload that has not fully arrived yields null without touching *error, before any buffer
    // is allocated. A header that cannot be read does set *error.
    if (!reader.tell(&position) || !reader.length(&length) || length - position < int64_t(size))
        return nullptr;
    auto message = std::make_shared<MediaMessageBuffer>(size);
    message->setType(header[0]);
    // The timestamp's top byte is stored after its low three: 00 00 10 followed by 01 gives
    // 0x01000010.
    message->setTimestamp(be24(header + 4) | uint32_t(header[7]) << 24);
    message->setStreamId(be24(header + 8));
    if (size && !readExactly(reader, message->payload(), size)) {
        *error = true;
        return nullptr;
    }
    message->setSizeField(size);
    return message;
}

} // namespace

// Reads n bytes, most significant first, so 00 00 00 09 with n = 4 gives 9. *error is only ever
// set, never cleared, so the caller must start it at false; the 0 returned on failure is no
// different from a real zero. n above 4 would shift the leading bytes out.
uint32_t FilePlayback::readUIntBE(MediaReader& reader, int n, bool* error)
{
    uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
        uint8_t byte = 0;
        if (!readExactly(reader, &byte, 1)) {
            *error = true;
            return 0;
        }
        value = value << 8 | byte;
    }
    return value;
}

// Mode 1 counts from the start of the data and mode 0, used in scanForward, from the current
// position, which is the reverse of fseek's numbering. The landing position is dropped here, so
// callers find out about a bad seek from the read that follows.
void FilePlayback::seekReader(int64_t position)
{
    int64_t at = 0;
    m_reader->seek(position, 1, &at);
}

// Decides the container from the first eight bytes and raises the flag for the outcome. Paths that
// lack bytes release the reader without keeping its position and leave m_kind unknown, so the same
// check can be repeated from offset 0 when more has arrived.
void FilePlayback::sniffContainer()
{
    MediaReader& reader = *m_reader;
    reader.acquire(false);
    if (m_identificationFinished) {
        reader.release(false);
        return;
    }
    int64_t length = 0;
    uint8_t head[8] = {};
    int64_t at = 0;
    if (!reader.length(&length) || length <= 7 || !reader.seek(0, 1, &at) || !readExactly(reader, head, 8)) {
        // Fewer than eight bytes is an ordinary wait; a failure with enough bytes present is a
        // read error.
        if (length > 7)
            m_readError = true;
        reader.release(false);
        return;
    }
    if (std::memcmp(head, "VQV", 3) == 0) {
        bool error = false;
        uint8_t signature[4];
        reader.seek(0, 1, &at);
        // The byte after the signature is read only to step over it. The next four give the header
        // length: with 9, the previous-tag size occupies offsets 9 to 12 and the first tag starts
        // at 13.
        const bool ok = readExactly(reader, signature, 4) && (readUIntBE(reader, 1, &error), !error);
        const uint32_t headerLength = ok ? readUIntBE(reader, 4, &error) : 0;
        // A header length past the bytes so far lands the reader at their
        // end, where the previous-tag size cannot be read yet.
        int64_t landed = 0;
        const bool placed
            = ok && !error && reader.seek(headerLength, 1, &landed) && landed == int64_t(headerLength);
        if (placed && (readUIntBE(reader, 4, &error), !error)) {
            m_kind = kVqv;
            // Keeps the position at the first tag, where readVqvTag resumes. The reader is
            // released before the state lock is taken.
            reader.release(true);
            TMutex::Hold hold(m_stateLock);
            m_flags |= kPlayStartPending;
            return;
        }
        reader.release(false);
        return;
    }
    const bool isMp4 = std::memcmp(head + 4, "wide", 4) == 0 || std::memcmp(head + 4, "moov", 4) == 0
        || std::memcmp(head + 4, "ftyp", 4) == 0;
    const bool isHls = std::memcmp(head, "#EXTM3U", 7) == 0;
    if ((isMp4 && m_host->mp4PlaysOnPlatform()) || (isHls && m_host->hlsPlaysOnPlatform())) {
        reader.release(false);
        TMutex::Hold hold(m_stateLock);
        m_flags |= kHandOffPending;
        m_stop.store(true);
        return;
    }
    if (isMp4) {
        const Mp4ContainerFactory factory = mp4ContainerFactory();
        if (!m_mp4 && factory)
            m_mp4 = factory();
        // kMore matches none of the branches below, so no flag changes and m_mp4 stays, letting
        // the same container object be asked again with more bytes.
        const int outcome
            = m_mp4 ? m_mp4->identify(*this, reader, expectedLength()) : ContainerReader::kNoTracks;
        reader.release(true);
        TMutex::Hold hold(m_stateLock);
        if (outcome == ContainerReader::kComplete) {
            m_kind = kMp4;
            // A seek requested before the movie was identified is dropped here; the VQV branch
            // leaves such a request standing.
            m_flags &= ~uint32_t(kSeekRequested);
            m_flags |= kPlayStartPending;
        } else if (outcome == ContainerReader::kNoTracks) {
            m_flags |= kNoSupportedTrackPending;
            m_identificationFinished = true;
        } else if (outcome == ContainerReader::kMalformed) {
            m_flags |= kFileStructureInvalidPending;
            m_identificationFinished = true;
        }
        return;
    }
    if (isHls) {
        // A playlist plays only on the platform's path.
        reader.release(false);
        return;
    }
    reader.release(true);
    TMutex::Hold hold(m_stateLock);
    m_flags |= kStreamNotFoundPending;
    m_identificationFinished = true;
}

void FilePlayback::readNext()
{
    // Cleared for each item, since readVqvTag sets them only for matching tags and
    // appendIndexEntry would otherwise record the previous tag's values.
    m_itemKeyFrame = false;
    m_itemConfigKind = 0;
    if (m_kind == kVqv)
        readVqvTag(*m_reader);
    else if (m_kind == kMp4 && m_mp4)
        m_mp4->readNext(*this, *m_reader);
}

// Reads one whole tag, notes what the index needs and pushes it. The position is kept only on
// success, so an incomplete tag is read again from its header.
void FilePlayback::readVqvTag(MediaReader& reader)
{
    reader.acquire(true);
    const bool endAtStart = atEnd(reader);
    auto message = readTagAt(reader, &m_readError);
    if (message) {
        const uint8_t* p = message->payload();
        const uint32_t size = message->dataSize();
        if (size >= 2) {
            // Marks configuration tags for resendVqvConfig: audio starting AF 00 becomes kind 9,
            // video starting 17 00 becomes kind 6.
            if (message->type() == 8 && (p[0] >> 4) == 0xA && p[1] == 0)
                m_itemConfigKind = 9;
            if (message->type() == 9) {
                m_lastVideoCodec = p[0] & 0x0F;
                if (m_lastVideoCodec == 7 && p[1] == 0)
                    m_itemConfigKind = 6;
            }
        }
        // The four-byte previous-tag size must be present too. Otherwise the message is discarded,
        // because keeping the position now would leave the next read in the middle of that
        // trailer.
        bool error = false;
        readUIntBE(reader, 4, &error);
        if (error) {
            m_readError = true;
            message.reset();
        }
    }
    if (!message) {
        // A file cut inside a tag ends where its last whole tag does.
        if (!endAtStart)
            m_endReached = atEnd(reader) || allBytesIn() || m_endReached;
        reader.release(false);
        return;
    }
    if (atEnd(reader)) {
        m_endReached = true;
        if (m_lastVideoCodec == 7 && !m_avcEndDue)
            m_avcEndDue = true;
    }
    // Must come before the code below, as resendVqvConfig acquires the reader itself and
    // pushMessage takes the state lock.
    reader.release(true);
    const uint8_t* p = message->payload();
    const uint32_t size = message->dataSize();
    m_itemTime = int32_t(message->timestamp());
    if (message->type() == 9 && size >= 1) {
        m_hasVideo = true;
        m_itemKeyFrame = (p[0] >> 4) == 1;
        const bool avc = (p[0] & 0x0F) == 7 && size >= 2;
        if (avc) {
            // The file carries its own end-of-sequence tag, so none needs to be made up. Any other
            // AVC tag moves the time for a made-up one to 1 ms after itself: 4000 gives 4001.
            if (p[1] == 2)
                m_avcEndDue = false;
            else
                m_lastAvcTime = message->timestamp() + 1;
        }
        if (m_afterSeek && m_itemKeyFrame) {
            // The configuration goes into the ring ahead of the key frame that depends on it. Only
            // a coded frame (second byte 1) triggers this; a configuration tag flagged as key
            // frame just ends the after-seek state.
            if (avc && p[1] == 1)
                resendVqvConfig(m_itemTime);
            m_afterSeek = false;
        }
    }
    pushMessage(std::move(message));
}

void FilePlayback::appendIndexEntry()
{
    // Tags replayed after a backward seek are already indexed. With 500 entries and a seek to
    // entry 120, tags 120 to 499 add nothing and tag 500 is appended.
    if (m_currentIndex < m_vqvIndex.size())
        return;
    if (m_vqvIndex.capacity() == 0)
        m_vqvIndex.reserve(8192);
    m_vqvIndex.push_back({ m_itemTime, m_itemStart, int16_t(m_itemKeyFrame ? 1 : 0), m_itemConfigKind });
}

void FilePlayback::queueAvcEndOfSequence()
{
    if (!m_avcEndDue)
        return;
    if (m_version > 10) {
        // Key frame and codec 7, then packet type 2 (end of sequence) and a zero composition time.
        static const uint8_t kEnd[] = { 0x17, 0x02, 0x00, 0x00, 0x00 };
        auto message = std::make_shared<MediaMessageBuffer>(uint32_t(sizeof kEnd));
        message->setType(9);
        message->setTimestamp(m_lastAvcTime);
        message->append(kEnd, uint32_t(sizeof kEnd));
        pushMessage(std::move(message));
    }
    m_avcEndDue = false;
}

void FilePlayback::resendVqvConfig(int32_t t)
{
    // Entries are only ever appended, so each call looks just at those added since the last.
    // Inserting at the front keeps the newest first.
    for (size_t i = m_configBuilt; i < m_vqvIndex.size(); ++i)
        if (m_vqvIndex[i].configKind != 0)
            m_configList.insert(m_configList.begin(), i);
    m_configBuilt = m_vqvIndex.size();
    MediaReader& reader = *m_reader;
    for (int16_t kind : { int16_t(6), int16_t(9) }) {
        // The first match is the latest configuration not after t. With configurations at 0 and
        // 8000 and a key frame at 6000, the one at 8000 is passed over and the one at 0 is sent,
        // stamped 6000.
        for (size_t at : m_configList) {
            const VqvIndexEntry& e = m_vqvIndex[at];
            if (e.configKind != kind || e.time > t)
                continue;
            // The reader is not restored: the saved position stays where
            // the tag after the key frame starts.
            reader.acquire(false);
            seekReader(e.position);
            bool error = false;
            auto message = readTagAt(reader, &error);
            reader.release(false);
            if (message && !error) {
                message->setTimestamp(uint32_t(t));
                pushMessage(std::move(message));
            }
            break;
        }
    }
}

// Needs a non-empty index with ascending times. For times 0, 40, 80, 120 and t = 100 it returns
// entry 2. Among equal times it ends on the last one, except that a t at or before the first entry
// gives 0.
size_t FilePlayback::findIndexEntry(size_t high, int32_t t) const
{
    if (m_vqvIndex[0].time >= t)
        return 0;
    size_t low = 0;
    // Invariant: index[low].time <= t, and every entry at or past high is
    // later than t.
    while (high - low > 1) {
        const size_t mid = low + (high - low) / 2;
        if (m_vqvIndex[mid].time <= t)
            low = mid;
        else
            high = mid;
    }
    return low;
}

void FilePlayback::seekOnThread()
{
    m_avcEndDue = false;
    clearQueue();
    int32_t t;
    {
        // The seek time is copied so that the lock is free again before the container's seek
        // acquires the reader.
        TMutex::Hold hold(m_stateLock);
        t = m_seekTime;
    }
    if (m_kind == kVqv)
        seekVqv(t);
    else if (m_kind == kMp4 && m_mp4)
        m_mp4->seek(*this, *m_reader, t);
}

void FilePlayback::seekVqv(int32_t t)
{
    if (m_vqvIndex.empty() || m_vqvIndex.back().time < t) {
        scanForward();
        return;
    }
    // Steps back to the first entry with the same time, so that tags stored just before the chosen
    // one with an equal timestamp are read as well.
    auto firstOfItsTime = [this](size_t e) {
        if (m_version > 7)
            while (e > 0 && m_vqvIndex[e - 1].time == m_vqvIndex[e].time)
                --e;
        return e;
    };
    size_t e = firstOfItsTime(findIndexEntry(m_vqvIndex.size(), t));
    if (m_hasVideo) {
        // With video the seek lands on the first key frame at or after the found entry, not before
        // it: for t = 100 with key frames at 0 and 120, it lands on 120. If the index has none
        // left, scanning goes on past its end.
        size_t k = e;
        while (k < m_vqvIndex.size() && !m_vqvIndex[k].keyFrame)
            ++k;
        if (k == m_vqvIndex.size()) {
            scanForward();
            return;
        }
        e = firstOfItsTime(k);
    }
    m_currentIndex = e;
    MediaReader& reader = *m_reader;
    reader.acquire(true);
    int64_t at = 0;
    const bool ok = reader.seek(m_vqvIndex[e].position, 1, &at) && at == m_vqvIndex[e].position;
    reader.release(ok);
    clearSeekRequested();
    if (m_version >= 8)
        m_seekDone = true;
    m_afterSeek = true;
}

// Steps over one tag without pushing a message, leaving its time, key-frame and configuration
// marks in the item fields for the index. The seek request is not cleared here, so it stays
// pending while the index grows.
void FilePlayback::scanForward()
{
    MediaReader& reader = *m_reader;
    reader.acquire(true);
    const bool hadEnd = atEnd(reader);
    uint8_t header[11];
    bool failed = !readExactly(reader, header, sizeof header);
    if (failed) {
        m_readError = true;
    } else {
        const uint32_t d = be24(header + 1);
        m_itemTime = int32_t(be24(header + 4) | uint32_t(header[7]) << 24);
        m_itemConfigKind = 0;
        m_itemKeyFrame = false;
        uint32_t inspected = 0;
        uint8_t bytes[2] = {};
        if (d >= 1 && (header[0] == 8 || header[0] == 9)) {
            inspected = d >= 2 ? 2 : 1;
            failed = !readExactly(reader, bytes, inspected);
        }
        if (!failed) {
            if (header[0] == 8 && inspected == 2 && (bytes[0] >> 4) == 0xA && bytes[1] == 0)
                m_itemConfigKind = 9;
            if (header[0] == 9) {
                m_hasVideo = true;
                m_itemKeyFrame = inspected >= 1 && (bytes[0] >> 4) == 1;
                if (inspected == 2 && (bytes[0] & 0x0F) == 7 && bytes[1] == 0)
                    m_itemConfigKind = 6;
            }
            int64_t before = 0;
            reader.tell(&before);
            // The rest of the payload plus the four-byte trailer. With d = 500 and two bytes
            // inspected the skip is 502, ending 515 bytes after the tag's start.
            const int64_t skip = int64_t(d) + 4 - inspected;
            int64_t landed = 0;
            // A memory reader stops at its length: landing short is a
            // tag whose bytes have not all arrived.
            failed = !reader.seek(skip, 0, &landed) || landed != before + skip;
        }
        if (failed)
            m_itemTime = -1;
    }
    if (!failed) {
        if (atEnd(reader))
            m_endReached = true;
        reader.release(true);
        m_busy = false;
        if (m_version == 8)
            m_seekDone = true;
        return;
    }
    // Reacquiring returns to the kept position, the start of the tag, so the end test below is not
    // made from wherever the failed read or skip stopped.
    if (m_version > 7) {
        reader.release(false);
        reader.acquire(true);
    }
    if (!hadEnd)
        m_endReached = atEnd(reader) || m_endReached;
    reader.release(false);
    if (m_version <= 7)
        return;
    // The time reported as still reachable is the last indexed one or, with video, that of the
    // last key frame found: key frames at 4000 and 8000 with a final tag at 9960 give 8000.
    uint32_t valid = m_vqvIndex.empty() ? 0 : uint32_t(m_vqvIndex.back().time);
    if (m_hasVideo && m_vqvIndex.size() > 1)
        for (size_t i = m_vqvIndex.size() - 1; i >= 1; --i)
            if (m_vqvIndex[i].keyFrame) {
                valid = uint32_t(m_vqvIndex[i].time);
                break;
            }
    noteSeekInvalid(valid);
}
