// net/mediaserver/protocol/MediaChunkWriter.cpp
#include "net/mediaserver/protocol/MediaChunkWriter.h"

#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Indexed by fmt. Each shorter format is a prefix of the 11-byte header image: timestamp (3),
// length (3) and type (1), then stream id (4). Sending the first n bytes of record->header is
// therefore enough for any format.
constexpr uint32_t kHeaderBytesByFormat[4] = { 11, 7, 3, 0 };

// Each byte is widened before its shift: a plain uint8_t promotes to int, and a first byte of 0x80
// or more shifted by 24 would run into the sign bit.
uint32_t readBig32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

void writeBig32(uint8_t* bytes, uint32_t value)
{
    bytes[0] = uint8_t(value >> 24);
    bytes[1] = uint8_t(value >> 16);
    bytes[2] = uint8_t(value >> 8);
    bytes[3] = uint8_t(value);
}

// The top eight bits are dropped, so a timestamp has to pass setImageTimestamp first.
void write24(uint8_t* bytes, uint32_t value)
{
    bytes[0] = uint8_t(value >> 16);
    bytes[1] = uint8_t(value >> 8);
    bytes[2] = uint8_t(value);
}

// The image's timestamp or delta: values that do not fit three bytes go to
// the extended field, smaller ones clear it.
void setImageTimestamp(ChunkStreamState* record, uint32_t value)
{
    // 0xFFFFFF itself is the marker for the extended field, so the largest value sent in three
    // bytes is 0xFFFFFE.
    if (value >= 0xFFFFFF) {
        write24(record->header, 0xFFFFFF);
        writeBig32(record->header + 11, value);
    } else {
        write24(record->header, value);
        std::memset(record->header + 11, 0, 4);
    }
}

// Builds a control message whose whole body is one big-endian 32-bit value. The timestamp is left
// to the caller, and the queue the message goes into takes ownership.
MediaMessageBuffer* makeControl(uint8_t type, uint32_t value)
{
    auto* message = new MediaMessageBuffer(4);
    uint8_t bytes[4];
    writeBig32(bytes, value);
    message->append(bytes, 4);
    message->setType(type);
    return message;
}

} // namespace

MediaChunkWriter::MediaChunkWriter(MediaClockSource clock, void* clockData)
    : m_streams(new ChunkStreamState)
    , m_clock(clock)
    , m_clockData(clockData)
{
    // Read in the body, not in the initializer list: m_clock is declared after
    // m_clockAtLastAcknowledgement, so an initializer would call now() before the clock is set.
    m_clockAtLastAcknowledgement = now();
    m_streams->chunkStreamId = kControlChunkStream;
    m_streams->weight = kControlWeight;
    m_streams->sourceTag = 0;
    m_streams->setSource(controlSource, this);
    m_totalWeight = kControlWeight;
    updateShares();
}

MediaChunkWriter::~MediaChunkWriter()
{
    // Comes before clearQueues because removing a record with an unfinished message queues one
    // more control message, which clearQueues then frees.
    removeClosing();
    clearQueues();
    // The control record heads the list; the rest belong to their owners,
    // who closed them (and so gave them to the writer) or outlive it.
    delete m_streams;
    m_streams = nullptr;
    std::free(m_c2);
}

void MediaChunkWriter::setWriteCallback(WriteCallback write, void* userData)
{
    // The function and its user data change together under the lock, so no step can pair a new
    // function with old data.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_write = write;
    m_writeData = userData;
}

// The base is subtracted when schedule takes a message from its source: with a base of 5000, a
// message stamped 5040 goes out as 40. Messages already picked keep the value they got.
void MediaChunkWriter::setTimestampBase(uint32_t base)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_timestampBase = base;
}

void MediaChunkWriter::registerChunkStream(ChunkStreamState* record, uint32_t weight, uint32_t sourceTag)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    record->weight = weight;
    record->sourceTag = sourceTag;
    // The list is in id order after the control record: the first gap is
    // the smallest free id.
    uint32_t id = 3;
    // With ids 2, 3 and 5 in the list, the walk passes 3 and stops in front of 5 with id 4, and
    // the record is linked in there, which keeps the id order the next search relies on.
    ChunkStreamState** link = &m_streams->next;
    while (*link && (*link)->chunkStreamId == id) {
        link = &(*link)->next;
        ++id;
    }
    record->chunkStreamId = id;
    record->next = *link;
    *link = record;
    // A new weight changes every record's share: beside the control record's 1000, a first record
    // of weight 1000 brings both shares to 0.5.
    m_totalWeight += weight;
    updateShares();
    for (ChunkStreamState* each = m_streams; each; each = each->next)
        each->pickCount = 0;
    // Counts and pick history are cleared together, since schedule takes a pick leaving the
    // history off its record's count. Zero marks an empty slot, as no record has id 0.
    std::fill(std::begin(m_recentPicks), std::end(m_recentPicks), 0u);
    m_nextPick = 0;
}

// Only marks the record. From here on the caller must not touch it, because removeClosing deletes
// it during a later scheduling pass. The pending flag spares schedule the list walk when nothing
// is closing.
void MediaChunkWriter::closeChunkStream(ChunkStreamState* record)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    record->setClosing();
    m_closingPending = true;
}

// Takes no lock itself. The drained mark has to be cleared, because schedule passes over a drained
// record without a message and the new entry would stay in the queue.
void MediaChunkWriter::queueProtocolControl(MediaMessageBuffer* message)
{
    m_protocolControl.push_back(message);
    m_streams->setDrained(false);
}

// The total can't be zero, as the control record's 1000 never leaves it. Weights of 1000, 1000 and
// 2000 give shares of 0.25, 0.25 and 0.5. A weight of 0 gives share 0, which schedule skips before
// it divides by the share.
void MediaChunkWriter::updateShares()
{
    for (ChunkStreamState* record = m_streams; record; record = record->next)
        record->share = float(record->weight) / float(m_totalWeight);
}

void MediaChunkWriter::clearDrainedMarks()
{
    // Under the lock every pick holds, so no source's mark of a pass under
    // way lands after this.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (ChunkStreamState* record = m_streams; record; record = record->next)
        record->setDrained(false);
}

// Takes ownership of the message. It is stamped under the lock, so the stamps follow the order of
// the queue.
void MediaChunkWriter::queueControl(MediaMessageBuffer* message)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    message->setTimestamp(now());
    queueProtocolControl(message);
}

void MediaChunkWriter::queueUserControl(const uint8_t* bytes, uint32_t length)
{
    // Built before the lock is taken, so the allocation doesn't hold up a step that is writing;
    // only stamping and queueing need the lock.
    auto* message = new MediaMessageBuffer(length);
    message->append(bytes, length);
    message->setType(4);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    message->setTimestamp(now());
    m_userControl.push_back(message);
    m_streams->setDrained(false);
}

MediaMessageBuffer* MediaChunkWriter::controlSource(
    void* writer, ChunkStreamState* record, uint32_t* streamId, uint32_t* timestamp)
{
    auto* self = static_cast<MediaChunkWriter*>(writer);
    // The queue is chosen anew at each call, so user control messages wait until no protocol
    // control message is left, including those queued in the meantime.
    std::deque<MediaMessageBuffer*>& queue
        = self->m_protocolControl.empty() ? self->m_userControl : self->m_protocolControl;
    if (queue.empty()) {
        // Both queues fill only under the writer's lock, which clears this.
        record->setDrained(true);
        return nullptr;
    }
    // Popping hands the message over: schedule stores it in the control record, and the queue no
    // longer owns it.
    MediaMessageBuffer* message = queue.front();
    queue.pop_front();
    *streamId = message->streamId();
    *timestamp = message->timestamp();
    return message;
}

uint32_t MediaChunkWriter::write(const uint8_t* bytes, uint32_t length)
{
    if (!m_write || length == 0)
        return 0;
    // The callback's answer is capped at what was offered; a larger count would carry m_partDone
    // past the end of the part, and writePart would never see it complete.
    const uint32_t taken = std::min(m_write(m_writeData, bytes, length), length);
    // Counts handshake bytes as well as chunks. The counter is 32 bits wide and wraps, so
    // differences are taken in unsigned arithmetic.
    m_bytesSent += taken;
    return taken;
}

// Resumes where the last call stopped: if the output takes 4 bytes of an 11-byte header, the next
// call offers the other 7. A part of length 0 is complete at once without calling the output,
// which is how absent header fields are passed over.
bool MediaChunkWriter::writePart(const uint8_t* bytes, uint32_t length)
{
    if (m_partDone < length)
        m_partDone += write(bytes + m_partDone, length - m_partDone);
    return m_partDone == length;
}

// State 1 sends C0 and C1, state 2 waits for the C2 block that handleReaderEvent prepares from S1
// and then sends it, and state 3 lets writeStepLocked go on to chunks.
bool MediaChunkWriter::writeHandshake(bool* wroteSomething)
{
    constexpr uint32_t block = MediaChunkReader::kHandshakeBlockSize;
    if (m_handshakeState == 1) {
        // C0 and C1 go out together: the output is empty at this point.
        const bool versionOut = write(&m_version, 1) == 1;
        bool blockOut = true;
        if (m_version > 2) {
            // Zeroed as a whole because only the clock and the even filler offsets are set below;
            // bytes 4 to 7 go out as zero.
            uint8_t c1[block] = {};
            const uint32_t clock = now();
            writeBig32(c1, clock);
            // The filler: a sequence at the even offsets; the odd ones stay
            // zero, so no memory contents leave the process.
            uint8_t x = uint8_t(clock);
            // Each value follows from the one before, modulo 256: a clock whose low byte is 2
            // gives 235 at offset 8 and 104 at offset 10.
            for (uint32_t offset = 8; offset < block; offset += 2) {
                x = uint8_t(x * 117u + 1u);
                c1[offset] = x;
            }
            blockOut = write(c1, block) == block;
        }
        *wroteSomething = versionOut && blockOut;
        m_handshakeState = 2;
        return *wroteSomething;
    }
    // Until S1 has arrived there is nothing to send back; the false answer also ends a run of
    // writeSteps.
    if (!m_c2)
        return false;
    // The offset follows from what is left: with 1000 of the 1536 bytes remaining, sending resumes
    // at byte 536.
    const uint32_t taken = write(m_c2 + (block - m_c2Remaining), m_c2Remaining);
    m_c2Remaining -= taken;
    *wroteSomething = taken > 0;
    if (m_c2Remaining == 0) {
        std::free(m_c2);
        m_c2 = nullptr;
        m_handshakeState = 3;
    }
    return *wroteSomething;
}

MediaMessageBuffer* MediaChunkWriter::writeStep(bool* wroteSomething)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // No finishedOn is passed, so a finished message goes to the caller even if its record has a
    // spentReturn.
    return writeStepLocked(wroteSomething);
}

// Both goOn and spentReturn run with the writer's lock held; since it is recursive, they may call
// back into the writer from the same thread.
MediaMessageBuffer* MediaChunkWriter::writeSteps(StepCheck goOn, void* userData)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    MediaMessageBuffer* head = nullptr;
    // Points at the link to fill next, so messages are appended in finishing order without walking
    // the list.
    MediaMessageBuffer** tail = &head;
    for (;;) {
        bool wrote = false;
        ChunkStreamState* record = nullptr;
        if (MediaMessageBuffer* finished = writeStepLocked(&wrote, &record)) {
            // A record not closing still has its owner: closing it takes
            // this lock.
            const bool returned = record->spentReturn && !record->isClosing()
                && record->spentReturn(record->sourceData, finished);
            if (!returned) {
                // Cleared so that the answered list ends here, whatever the message was linked to
                // before.
                finished->next = nullptr;
                *tail = finished;
                tail = &finished->next;
            }
        }
        // Checked after the finished message is dealt with, so the last step's message isn't lost.
        // goOn is not asked when the step wrote nothing.
        if (!wrote || !goOn(userData))
            return head;
    }
}

// The send gate below applies to chunks, not to the handshake. With the initial limit and window
// of 250000 it shuts once more than 2750000 bytes are counted as sent. A queued acknowledgement
// holds it open until applyControl sees that message written; otherwise the acknowledgement itself
// could be held back.
MediaMessageBuffer* MediaChunkWriter::writeStepLocked(bool* wroteSomething, ChunkStreamState** finishedOn)
{
    *wroteSomething = false;
    if (m_handshakeState != 3) {
        writeHandshake(wroteSomething);
        return nullptr;
    }
    // The send gate: too far ahead of the peer's acknowledgements.
    if (!m_acknowledgementQueued && m_bytesSent > m_sendLimit + 10u * m_sendWindow)
        return nullptr;
    const uint32_t sentBefore = m_bytesSent;
    // A chunk the output took only in part keeps m_current set, and the next step resumes it
    // without scheduling: bytes of another chunk in its middle would break the framing for the
    // peer.
    if (!m_current) {
        ChunkStreamState* record = schedule(false);
        if (!record)
            return nullptr;
        m_current = record;
        uint32_t fmt = 3;
        if (record->messageIsNew) {
            beginMessageHeader(record);
            // beginMessageHeader leaves the chosen format in the top two bits of the basic header;
            // it has to be read before that byte is rebuilt with the id.
            fmt = m_basicHeader[0] >> 6;
            record->messageIsNew = false;
        }
        const uint32_t id = record->chunkStreamId;
        // The low six bits hold the id itself, or 0 or 1 to announce one or two further bytes. Id
        // 300 is sent as 0 and then 236; id 1000 as 1, then 168 and 3, low byte first, since 936 =
        // 3 * 256 + 168.
        if (id <= 63) {
            m_basicHeader[0] = uint8_t(fmt << 6 | id);
            m_basicHeaderLength = 1;
        } else if (id <= 319) {
            m_basicHeader[0] = uint8_t(fmt << 6);
            m_basicHeader[1] = uint8_t(id - 64);
            m_basicHeaderLength = 2;
        } else {
            m_basicHeader[0] = uint8_t(fmt << 6 | 1);
            m_basicHeader[1] = uint8_t((id - 64) % 256);
            m_basicHeader[2] = uint8_t((id - 64) / 256);
            m_basicHeaderLength = 3;
        }
        m_messageHeaderLength = kHeaderBytesByFormat[fmt];
        const uint32_t remaining = record->message->dataSize() - record->bytesDone;
        // The length is fixed when the chunk starts. A 300-byte message at chunk size 128 goes out
        // in slices of 128, 128 and 44; an empty message gets one chunk with an empty slice.
        m_sliceLength = std::min(uint32_t(m_chunkSize), remaining);
        m_chunkState = kBasicHeader;
        m_partDone = 0;
    }
    ChunkStreamState* record = m_current;
    MediaMessageBuffer* finished = nullptr;
    bool chunkDone = false;
    while (!chunkDone) {
        bool partDone = false;
        switch (m_chunkState) {
        case kBasicHeader:
            partDone = writePart(m_basicHeader, m_basicHeaderLength);
            break;
        case kMessageHeader:
            partDone = writePart(record->header, m_messageHeaderLength);
            break;
        case kExtendedTimestamp:
            // Depends on the image and not on the format, so fmt 3 continuation chunks repeat the
            // extended timestamp too.
            partDone = writePart(record->header + 11, record->hasExtendedTimestamp() ? 4 : 0);
            break;
        case kPayload:
            partDone = writePart(record->message->payload() + record->bytesDone, m_sliceLength);
            chunkDone = partDone;
            break;
        }
        // Leaves the loop with m_chunkState and m_partDone as they are, which is all the next step
        // needs to resume inside this part.
        if (!partDone)
            break;
        m_partDone = 0;
        // The states are numbered in sending order, so adding one gives the next part.
        if (m_chunkState != kPayload)
            m_chunkState = ChunkState(m_chunkState + 1);
    }
    *wroteSomething = m_bytesSent != sentBefore;
    if (!chunkDone)
        return nullptr;
    // 7. After the slice.
    MediaMessageBuffer* message = record->message;
    // Moved on only after the whole slice is out: while the chunk is under way, the position is
    // bytesDone plus m_partDone, and advancing earlier would skip payload.
    record->bytesDone += m_sliceLength;
    m_current = nullptr;
    m_chunkState = kBasicHeader;
    if (record->bytesDone >= message->dataSize()) {
        // The finished message's time becomes the base for the next message's delta; until then
        // beginMessageHeader must still see the previous one.
        record->timestamp = record->messageTimestampOut;
        record->message = nullptr;
        record->bytesDone = 0;
        if (record->chunkStreamId == kControlChunkStream) {
            // Control messages end here: they take effect now that the peer has their last byte on
            // the way, and the caller never gets them.
            applyControl(*message);
            delete message;
        } else {
            finished = message;
            if (finishedOn)
                *finishedOn = record;
        }
    } else if (message->mediaClass() == MediaMessageBuffer::kAudio) {
        // Audio chunks go out whole up to 1024 bytes; the new size holds
        // from the moment its message is written.
        const uint32_t wanted = std::min(message->dataSize(), 1024u);
        if (uint32_t(m_chunkSize) < wanted)
            queueProtocolControl(makeControl(1, wanted));
    }
    return finished;
}

// Picks the shortest header the peer can complete from the last one on this chunk stream, updates
// the record's image to match, and hands the format back in the top bits of m_basicHeader[0].
void MediaChunkWriter::beginMessageHeader(ChunkStreamState* record)
{
    const MediaMessageBuffer& message = *record->message;
    const uint32_t streamId = record->messageStreamIdOut & 0xFFFFFF;
    const uint32_t timestamp = record->messageTimestampOut;
    // Unsigned, so it holds across the wrap: from 0xFFFFFFF0 to 0x10 the delta is 0x20. A step
    // backwards shows as negative in the signed test below and forces fmt 0.
    const uint32_t delta = timestamp - record->timestamp;
    uint32_t fmt = 0;
    // A delta needs a base: another message stream, an earlier time or a last timestamp of 0 gets
    // the full header.
    if (streamId == record->messageStreamId() && int32_t(delta) >= 0 && record->timestamp != 0) {
        if (message.dataSize() == record->messageLength() && message.type() == record->messageType()) {
            // With length, type and delta all repeated nothing needs sending: messages of equal
            // size at 1000, 1020 and 1040 can reach fmt 3 once the image holds the delta 20.
            fmt = delta == record->timestampValue() ? 3 : 2;
        } else {
            fmt = 1;
        }
    }
    if (fmt == 0) {
        setImageTimestamp(record, timestamp);
        // The stream id goes low byte first, unlike the other header fields; its fourth byte is 0
        // because the id was masked to 24 bits.
        record->header[7] = uint8_t(streamId);
        record->header[8] = uint8_t(streamId >> 8);
        record->header[9] = uint8_t(streamId >> 16);
        record->header[10] = 0;
    } else if (fmt != 3) {
        setImageTimestamp(record, delta);
    }
    if (fmt <= 1) {
        write24(record->header + 3, message.dataSize());
        record->header[6] = message.type();
    }
    m_basicHeader[0] = uint8_t(fmt << 6);
}

// Picks a record and makes sure it has a message, asking its source if needed. With wholeMessages
// set, a pick whose message has already begun gives none, as such a message can't be detached
// whole.
ChunkStreamState* MediaChunkWriter::schedule(bool wholeMessages)
{
    // 1. Records marked closing leave now.
    if (m_closingPending)
        removeClosing();
    // 2.-3. The record furthest below its share that has something to send.
    // A drained source has nothing until its producer says otherwise, so it
    // counts as tried from the start: asking it would cost its locks for
    // every chunk and give nothing.
    for (ChunkStreamState* record = m_streams; record; record = record->next)
        record->tried = !record->message && record->isDrained();
    // Picks among the recent ones, measured against the share: 30 picks at share 0.5 score 60, 20
    // picks at share 0.25 score 80, so the first record goes next.
    auto score = [](const ChunkStreamState* record) { return float(record->pickCount) / record->share; };
    for (;;) {
        // Scores are worked out only once there are two to compare: most
        // picks have a single candidate left, and the division is the
        // dearest step of the pick.
        ChunkStreamState* best = nullptr;
        float bestScore = 0;
        bool bestScored = false;
        for (ChunkStreamState* record = m_streams; record; record = record->next) {
            if (record->tried || record->weight == 0)
                continue;
            if (!best) {
                best = record;
                continue;
            }
            if (!bestScored) {
                bestScore = score(best);
                bestScored = true;
            }
            const float candidate = score(record);
            // Strictly less, so on a tie the record nearer the head wins, which favours the
            // control record.
            if (candidate < bestScore) {
                best = record;
                bestScore = candidate;
            }
        }
        if (!best)
            return nullptr;
        if (best->message) {
            if (wholeMessages)
                return nullptr;
        } else {
            MediaMessageBuffer* message = nullptr;
            uint32_t streamId = 0;
            uint32_t timestamp = 0;
            if (!best->isClosing() && best->source)
                message = best->source(best->sourceData, best, &streamId, &timestamp);
            if (!message) {
                // Each source that gives nothing is asked once per call; this mark is what makes
                // the outer loop end.
                best->tried = true;
                continue;
            }
            best->message = message;
            best->messageIsNew = true;
            best->messageStreamIdOut = streamId;
            best->messageTimestampOut = timestamp - m_timestampBase;
            best->bytesDone = 0;
        }
        // 4. The pick's bookkeeping over the last hundred picks.
        ++best->pickCount;
        // The slot about to be overwritten holds the oldest pick, which now leaves its record's
        // count. The test for a count above 0 matters because clearQueues zeroes the counts but
        // keeps this history.
        const uint32_t old = m_recentPicks[m_nextPick];
        if (old)
            for (ChunkStreamState* record = m_streams; record; record = record->next)
                if (record->chunkStreamId == old && record->pickCount > 0) {
                    --record->pickCount;
                    break;
                }
        m_recentPicks[m_nextPick] = best->chunkStreamId;
        m_nextPick = (m_nextPick + 1) % kPickWindow;
        return best;
    }
}

void MediaChunkWriter::removeClosing()
{
    m_closingPending = false;
    bool removed = false;
    // Walking by the address of the link lets a record be cut out without keeping track of the one
    // before it. The control record stays even if marked.
    for (ChunkStreamState** link = &m_streams; *link;) {
        ChunkStreamState* record = *link;
        if (record->chunkStreamId == kControlChunkStream || !record->isClosing()) {
            link = &record->next;
            continue;
        }
        // The peer drops what it assembled of the message.
        if (record->message)
            queueProtocolControl(makeControl(2, record->chunkStreamId));
        m_totalWeight -= record->weight;
        *link = record->next;
        if (m_current == record)
            m_current = nullptr;
        delete record;
        removed = true;
    }
    if (!removed)
        return;
    updateShares();
    // Counting starts over, as in registerChunkStream: a freed id can be given to a new record,
    // which must not inherit the old one's picks.
    for (ChunkStreamState* record = m_streams; record; record = record->next)
        record->pickCount = 0;
    std::fill(std::begin(m_recentPicks), std::end(m_recentPicks), 0u);
    m_nextPick = 0;
}

MediaMessageBuffer* MediaChunkWriter::takeNextMessage(void** producer, uint32_t* sourceTag)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    ChunkStreamState* record = schedule(true);
    if (!record)
        return nullptr;
    MediaMessageBuffer* message = record->message;
    // Detached, so the next pick of this record asks its source again instead of finding a message
    // already begun.
    record->message = nullptr;
    record->messageIsNew = false;
    // No chunk header is built on this path, so the stream id and the rebased timestamp are
    // written into the message itself.
    message->setStreamId(record->messageStreamIdOut);
    message->setTimestamp(record->messageTimestampOut);
    record->timestamp = record->messageTimestampOut;
    *producer = record->chunkStreamId == kControlChunkStream ? nullptr : record->sourceData;
    *sourceTag = record->sourceTag;
    return message;
}

// Called once a control message is fully written. Type 3 puts the send gate back in force; type 1
// sets the size for the chunks that follow, with the top bit masked off so the signed field can't
// turn negative.
void MediaChunkWriter::applyControl(const MediaMessageBuffer& message)
{
    if (message.type() == 3)
        m_acknowledgementQueued = false;
    else if (message.type() == 1 && message.dataSize() >= 4)
        m_chunkSize = int32_t(readBig32(message.payload()) & 0x7FFFFFFF);
}

bool MediaChunkWriter::handleReaderEvent(ChunkReaderEvent event, void* argument, uint32_t value)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Valid only for the message events; for S1 and S2 the argument is a raw block, and those
    // cases don't use this pointer.
    auto* message = static_cast<MediaMessageBuffer*>(argument);
    switch (event) {
    case ChunkReaderEvent::SendAcknowledgement:
        message->setType(3);
        message->setTimestamp(now());
        // This event passes ownership of its message, so it can be queued directly; the other
        // messages are only lent and are read in place.
        queueProtocolControl(message);
        m_acknowledgementQueued = true;
        return true;
    case ChunkReaderEvent::PeerAcknowledgement:
        peerAcknowledged(message->dataSize() >= 4 ? readBig32(message->payload()) : 0);
        return true;
    case ChunkReaderEvent::VersionMismatch:
        return false;
    case ChunkReaderEvent::VersionReceived:
        return uint8_t(value) > 2;
    case ChunkReaderEvent::ServerBlock1Received: {
        constexpr uint32_t block = MediaChunkReader::kHandshakeBlockSize;
        // Frees an earlier block first, so a repeated event doesn't leak it.
        std::free(m_c2);
        m_c2 = static_cast<uint8_t*>(std::malloc(block));
        if (!m_c2)
            return false;
        // Copied because the block is only lent, while C2 may take several steps to send.
        std::memcpy(m_c2, argument, block);
        writeBig32(m_c2 + 4, value);
        m_c2Remaining = block;
        return true;
    }
    case ChunkReaderEvent::ServerBlock2Received:
    case ChunkReaderEvent::WindowAcknowledgementSize:
        return true;
    case ChunkReaderEvent::PeerBandwidth:
        // A value with its top bit set turns negative here and setPeerBandwidth ignores it, as it
        // does the 0 that stands in for a short payload. A missing type byte counts as 0.
        setPeerBandwidth(int32_t(message->dataSize() >= 4 ? readBig32(message->payload()) : 0),
            message->dataSize() >= 5 ? message->payload()[4] : 0);
        return true;
    case ChunkReaderEvent::UserControl:
        break;
    }
    return false;
}

// Example: window 250000, 500 ms since the last acknowledgement, 200000 bytes sent in that time,
// 300000 sent in all, 200000 acknowledged. The allowance is 125000 and the excess 75000, so c1 is
// 175000; c2 is 150000 - 125000 + 1 = 25001. The new limit is 300000 + 175000 = 475000.
void MediaChunkWriter::peerAcknowledged(uint32_t acknowledged)
{
    const uint32_t window = m_sendWindow;
    const uint32_t t = now();
    // The bytes sent since the last acknowledgement.
    const uint32_t sentSince = m_bytesSent - m_sentAtLastAcknowledgement;
    m_sentAtLastAcknowledgement = m_bytesSent;
    // The peer's counter restarted.
    if (acknowledged < m_lastPeerAcknowledgement) {
        // The sent count is moved down by the same amount, so that it can be compared with the
        // restarted counter.
        m_bytesSent -= m_lastPeerAcknowledgement;
        m_sendLimit = 0;
    }
    m_lastPeerAcknowledgement = acknowledged;
    // What the window allowed since the last acknowledgement.
    const uint64_t allowance = uint64_t(window) * uint32_t(t - m_clockAtLastAcknowledgement) / 1000u;
    const uint64_t excess = allowance < sentSince ? sentSince - allowance : 0;
    // The new limit: the window less what went over the time's allowance,
    // or half a window past what the peer took, whichever is more.
    const int64_t c1 = int64_t(window) - int64_t(excess);
    const int64_t c2 = int64_t(uint32_t(window + acknowledged - m_bytesSent)) - int64_t(window / 2) + 1;
    m_sendLimit = uint32_t(uint64_t(int64_t(m_bytesSent) + std::max(c1, c2)));
    m_clockAtLastAcknowledgement = t;
}

// Type 0 sets the window outright, type 1 can only lower it, and any other type is followed only
// if the last type 0 or 1 request was of type 0. From 250000, a type 1 request for 300000 changes
// nothing, while one for 100000 is taken.
void MediaChunkWriter::setPeerBandwidth(int32_t bandwidth, uint8_t limitType)
{
    if (bandwidth <= 0)
        return;
    const uint32_t requested = uint32_t(std::max(bandwidth, 1000));
    const uint32_t before = m_sendWindow;
    if (limitType <= 1) {
        // Recorded even when the window stays the same, as it decides how a later request of
        // another type is treated.
        m_lastRequestHard = limitType == 0;
        if (limitType == 0 || requested < m_sendWindow)
            m_sendWindow = requested;
    } else if (requested != m_sendWindow && m_lastRequestHard) {
        m_sendWindow = requested;
    }
    // The peer is told only of a real change; repeated requests for the same window queue nothing.
    if (m_sendWindow != before)
        queueWindowSize(m_sendWindow);
}

void MediaChunkWriter::queueWindowSize(uint32_t window)
{
    // The limit grows at once, before the message is written: 250000 plus a new window of 100000
    // allows 350000 until the next acknowledgement works it out afresh.
    m_sendLimit += window;
    MediaMessageBuffer* message = makeControl(5, window);
    message->setTimestamp(now());
    queueProtocolControl(message);
}

// Frees only what still waits in the two queues; a message already picked stays with its record
// and goes on being sent.
void MediaChunkWriter::clearQueues()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (MediaMessageBuffer* message : m_protocolControl)
        delete message;
    for (MediaMessageBuffer* message : m_userControl)
        delete message;
    m_protocolControl.clear();
    m_userControl.clear();
    for (ChunkStreamState* record = m_streams; record; record = record->next)
        record->pickCount = 0;
}

// Like the getters below, answers a snapshot: the value may change as soon as the lock is
// released.
uint32_t MediaChunkWriter::sendWindow() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_sendWindow;
}

uint32_t MediaChunkWriter::sendLimit() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_sendLimit;
}

uint32_t MediaChunkWriter::bytesSent() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_bytesSent;
}

uint32_t MediaChunkWriter::chunkSize() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return uint32_t(m_chunkSize);
}

// 1 before C0 and C1 were sent, 2 until C2 is fully out, 3 once chunks may flow.
int MediaChunkWriter::handshakeState() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_handshakeState;
}
