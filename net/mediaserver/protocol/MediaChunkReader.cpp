// net/mediaserver/protocol/MediaChunkReader.cpp
#include "net/mediaserver/protocol/MediaChunkReader.h"

#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <cstdlib>

namespace {

// A big-endian field of a control message; bytes past the data size read
// as zero, so a short message cannot make the reader look past its buffer.
uint32_t payloadField(const MediaMessageBuffer& message, uint32_t offset, uint32_t width)
{
    // Missing bytes still shift the value: a payload of 00 01 read with width 4 gives 0x00010000,
    // not 1.
    uint32_t value = 0;
    for (uint32_t i = 0; i < width; ++i) {
        const uint32_t at = offset + i;
        value = value << 8 | (at < message.dataSize() ? message.payload()[at] : 0u);
    }
    return value;
}

// Indexed by the two-bit header format: the full header, then without the stream id, then the
// timestamp field alone, then nothing.
constexpr uint32_t kMessageHeaderBytes[4] = { 11, 7, 3, 0 };

} // namespace

// The handshake block is freed once the second server block has been reported, or by the
// destructor if that never happens.
MediaChunkReader::MediaChunkReader(MediaClockSource clock, void* clockData)
    : m_handshake(static_cast<uint8_t*>(std::calloc(kHandshakeBlockSize, 1)))
    , m_clock(clock)
    , m_clockData(clockData)
{
    if (!m_handshake)
        std::abort();
}

MediaChunkReader::~MediaChunkReader()
{
    // Deleting the records also frees the messages they have in progress.
    reset();
    std::free(m_handshake);
}

void MediaChunkReader::setReadCallback(ReadCallback read, void* userData)
{
    m_read = read;
    m_readData = userData;
}

void MediaChunkReader::setEventCallback(EventCallback onEvent, void* userData)
{
    m_onEvent = onEvent;
    m_eventData = userData;
}

// Reads what is left of an item of the needed size and returns true once it is whole. After a
// short read m_bytesDone keeps the progress, so with 4 of 11 bytes in, the next call asks for 7 at
// offset 4. Callers must zero m_bytesDone before a new item.
bool MediaChunkReader::readPart(uint8_t* destination, uint32_t needed, bool* moreAvailable)
{
    const uint32_t wanted = needed - m_bytesDone;
    // Empty items, such as a format 3 header, succeed without touching the callback.
    if (wanted == 0)
        return true;
    const uint32_t got = m_read ? m_read(m_readData, destination + m_bytesDone, wanted, moreAvailable) : 0;
    if (!m_read)
        *moreAvailable = false;
    // Handshake bytes count too; acknowledgements are worked out from this total.
    m_bytesReceived += got;
    if (got > wanted) {
        // The callback wrote past what it was asked for: nothing it hands
        // over can be trusted any more.
        m_failed = true;
        return false;
    }
    m_bytesDone += got;
    m_lastReadComplete = got == wanted;
    return m_lastReadComplete;
}

// Runs a state machine kept in members, so a short read can return null in mid-message and the
// next call resumes there. A returned message belongs to the caller. Control stream messages are
// handled inside and not returned; null means that more bytes are needed or that the reader has
// failed.
MediaMessageBuffer* MediaChunkReader::readMessage(bool* moreAvailable)
{
    *moreAvailable = true;
    // The last call may have ended on a short read, which would keep the loop from starting.
    m_lastReadComplete = true;
    while (!m_failed && m_lastReadComplete) {
        // 1. The server's version byte.
        if (m_version == 0) {
            uint8_t version = 0;
            m_bytesDone = 0;
            if (!readPart(&version, 1, moreAvailable))
                continue;
            m_version = int8_t(version);
            if (m_version == 0)
                continue;
            if (m_version >= 4) {
                m_failed = true;
                continue;
            }
            raise(ChunkReaderEvent::VersionReceived, nullptr, version);
            // Any other accepted version skips the handshake blocks below and sends no
            // acknowledgements.
            if (m_version != 3) {
                m_acknowledgements = false;
                raise(ChunkReaderEvent::VersionMismatch, nullptr, 0);
            }
            continue;
        }
        // 2. S1 and S2.
        if (m_version == 3 && m_handshakeRemaining > 0) {
            readHandshake(moreAvailable);
            continue;
        }
        switch (m_state) {
        case kBasicHeader: {
            // 3. The first basic header byte tells how many follow.
            m_bytesDone = 0;
            if (!readPart(m_basicHeader, 1, moreAvailable))
                break;
            // The low six bits are the chunk stream id itself, except that 0 announces one more
            // byte and 1 announces two.
            const uint32_t c = m_basicHeader[0] & 0x3F;
            m_bytesNeeded = c == 0 ? 1 : c == 1 ? 2 : 0;
            m_bytesDone = 0;
            m_state = kBasicHeaderExtension;
            break;
        }
        case kBasicHeaderExtension: {
            // 4. The chunk stream and the message header's length.
            if (!readPart(m_basicHeader + 1, m_bytesNeeded, moreAvailable))
                break;
            const uint32_t c = m_basicHeader[0] & 0x3F;
            // With c == 0 a byte of 10 gives id 74; with c == 1 the bytes 10 and 2 give 10 + 512 +
            // 64 = 586.
            const uint32_t id = c == 0 ? m_basicHeader[1] + 64u
                : c == 1               ? m_basicHeader[1] + 256u * m_basicHeader[2] + 64u
                                       : c;
            m_current = findOrCreate(id);
            const uint32_t fmt = m_basicHeader[0] >> 6;
            // Format 0 carries an absolute time. startMessage adds the field to the running
            // timestamp, so that must start from zero here.
            if (fmt == 0)
                m_current->timestamp = 0;
            // Shorter headers overwrite only the front of the image; the rest keeps what the last
            // header on this chunk stream left.
            m_bytesNeeded = kMessageHeaderBytes[fmt];
            m_bytesDone = 0;
            m_state = kMessageHeader;
            break;
        }
        case kMessageHeader:
            // 5. Straight into the header image.
            if (!readPart(m_current->header, m_bytesNeeded, moreAvailable))
                break;
            // A format 3 chunk has no field of its own, so the one left in the image decides, and
            // its four extended bytes are read again.
            m_bytesNeeded = m_current->hasExtendedTimestamp() ? 4 : 0;
            m_bytesDone = 0;
            m_state = kExtendedTimestamp;
            break;
        case kExtendedTimestamp: {
            // 6. The extended timestamp; the first chunk starts a message.
            if (!readPart(m_current->header + 11, m_bytesNeeded, moreAvailable))
                break;
            // A continuation chunk finds its message in place, so the timestamp is not advanced
            // twice.
            if (!m_current->message && !startMessage(m_current))
                break;
            // 7. The slice this chunk carries; the message's own length
            // holds even when a later header names another.
            const uint32_t remaining = m_current->message->dataSize() - m_current->bytesDone;
            const uint32_t chunk = uint32_t(m_chunkSize);
            // With a chunk size of 128, a 300-byte message arrives in slices of 128, 128 and 44.
            m_bytesNeeded = chunk < remaining ? chunk : remaining;
            m_bytesDone = 0;
            m_state = kPayload;
            break;
        }
        case kPayload: {
            // 8. The payload slice, straight into the message.
            ChunkStreamState* record = m_current;
            if (!readPart(record->message->payload() + record->bytesDone, m_bytesNeeded, moreAvailable))
                break;
            // Advanced only after the whole slice is in; until then m_bytesDone holds the offset
            // within it.
            record->bytesDone += m_bytesNeeded;
            m_state = kBasicHeader;
            m_current = nullptr;
            MediaMessageBuffer* message = record->message;
            // The next chunk may belong to another chunk stream; this message waits in its record.
            if (record->bytesDone < message->dataSize())
                break;
            // Detached before it is handed on, so that neither reset() nor an abort of this chunk
            // stream can free it a second time.
            record->message = nullptr;
            record->bytesDone = 0;
            m_partialBytes -= message->dataSize();
            if (record->chunkStreamId == kControlChunkStream) {
                handleControlMessage(message);
                break;
            }
            return message;
        }
        }
    }
    return nullptr;
}

// One countdown covers both blocks: above one block the first is being filled, from there down the
// second. m_bytesDone is rebuilt from it on each call, so with 100 bytes of the first block in, 2
// * block - 100 remain and reading resumes at 100.
bool MediaChunkReader::readHandshake(bool* moreAvailable)
{
    const uint32_t block = kHandshakeBlockSize;
    if (m_handshakeRemaining > block) {
        // Taken again on each attempt until the first bytes arrive, so the time reported with the
        // event runs from the attempt that got them.
        if (m_handshakeRemaining == 2 * block)
            m_handshakeClock = now();
        m_bytesDone = 2 * block - m_handshakeRemaining;
        readPart(m_handshake, block, moreAvailable);
        m_handshakeRemaining = 2 * block - m_bytesDone;
        if (m_handshakeRemaining == block)
            raise(ChunkReaderEvent::ServerBlock1Received, m_handshake, now() - m_handshakeClock);
        m_bytesDone = 0;
        return m_handshakeRemaining == block;
    }
    // The second block overwrites the first in the same buffer, so a handler must copy what it
    // needs during the first event.
    m_bytesDone = block - m_handshakeRemaining;
    readPart(m_handshake, block, moreAvailable);
    m_handshakeRemaining = block - m_bytesDone;
    m_bytesDone = 0;
    if (m_handshakeRemaining > 0)
        return false;
    // The block is valid only during this event, as it is freed right after.
    raise(ChunkReaderEvent::ServerBlock2Received, m_handshake, 0);
    std::free(m_handshake);
    m_handshake = nullptr;
    return true;
}

// New records go to the front of the list with a zeroed header image and stay until reset(), so
// headers can build on earlier ones.
ChunkStreamState* MediaChunkReader::findOrCreate(uint32_t id)
{
    for (ChunkStreamState* record = m_streams; record; record = record->next)
        if (record->chunkStreamId == id)
            return record;
    auto* record = new ChunkStreamState;
    record->chunkStreamId = id;
    record->next = m_streams;
    m_streams = record;
    return record;
}

bool MediaChunkReader::startMessage(ChunkStreamState* record)
{
    const uint32_t length = record->messageLength();
    // Checked before allocating, since the peer chooses the length: one limit for a single
    // message, one for the messages in progress on all chunk streams together.
    if (length > kMaxMessageLength || m_partialBytes + length > kMaxPartialBytes) {
        m_failed = true;
        return false;
    }
    auto* message = new MediaMessageBuffer(length);
    // A field of 1000 in format 0, then a delta of 40, gives 1040; a format 3 header starting
    // another message reuses the 40 and gives 1080.
    record->timestamp += record->timestampValue();
    message->setType(record->messageType());
    message->setTimestamp(record->timestamp);
    message->setStreamId(record->messageStreamId());
    message->setDataSize(length);
    record->message = message;
    record->bytesDone = 0;
    // The full length is charged now and given back on completion or by dropPartial().
    m_partialBytes += length;
    return true;
}

void MediaChunkReader::dropPartial(ChunkStreamState* record)
{
    if (!record->message)
        return;
    m_partialBytes -= record->message->dataSize();
    delete record->message;
    record->message = nullptr;
    record->bytesDone = 0;
}

// Owns the message and frees it at the end, so handlers of the events that pass it must not keep
// the pointer. An unknown type fails the reader.
void MediaChunkReader::handleControlMessage(MediaMessageBuffer* message)
{
    const uint32_t value = payloadField(*message, 0, 4);
    switch (message->type()) {
    case 1:
        // The protocol carries 31 bits; a chunk size of 0 would let chunks
        // carry nothing, and one with the top bit set would read as a
        // negative slice.
        if (value == 0 || value > 0x7FFFFFFF)
            m_failed = true;
        else
            m_chunkSize = int32_t(value);
        break;
    case 2:
        // The value names a chunk stream. An unknown id changes nothing, and a known record loses
        // its partial message but keeps its header and timestamp for later deltas.
        for (ChunkStreamState* record = m_streams; record; record = record->next)
            if (record->chunkStreamId == value) {
                if (m_current == record) {
                    m_current = nullptr;
                    m_state = kBasicHeader;
                }
                dropPartial(record);
            }
        break;
    case 3:
        raise(ChunkReaderEvent::PeerAcknowledgement, message, 0);
        break;
    case 4:
        raise(ChunkReaderEvent::UserControl, message, 0);
        break;
    case 5:
        // Stored before the check below, which already measures against the new window.
        m_window = value;
        raise(ChunkReaderEvent::WindowAcknowledgementSize, nullptr, value);
        checkAcknowledgement(1);
        break;
    case 6:
        raise(ChunkReaderEvent::PeerBandwidth, message, 0);
        break;
    default:
        m_failed = true;
        break;
    }
    delete message;
}

// Sends an acknowledgement once the unreported bytes exceed the window shifted right: a window of
// 2500000 with shift 1 triggers above 1250000.
void MediaChunkReader::checkAcknowledgement(int shift)
{
    if (!m_acknowledgements || m_bytesReceived - m_bytesAcknowledged <= m_window >> shift)
        return;
    // Near the top of 32 bits the counters restart from the unreported difference, so received
    // 0xF0000010 and acknowledged 0xEFF00010 both become 0x00100000.
    if (m_bytesReceived >= 0xF0000000u) {
        const uint32_t difference = m_bytesReceived - m_bytesAcknowledged;
        m_bytesReceived = difference;
        m_bytesAcknowledged = difference;
    }
    m_bytesAcknowledged = m_bytesReceived;
    auto* acknowledgement = new MediaMessageBuffer(4);
    const uint8_t count[4] = { uint8_t(m_bytesAcknowledged >> 24), uint8_t(m_bytesAcknowledged >> 16),
        uint8_t(m_bytesAcknowledged >> 8), uint8_t(m_bytesAcknowledged) };
    acknowledgement->append(count, 4);
    // Unlike the control messages above, this one passes to the handler, which must free it;
    // without a handler it is freed here.
    if (m_onEvent)
        m_onEvent(m_eventData, ChunkReaderEvent::SendAcknowledgement, acknowledgement, 0);
    else
        delete acknowledgement;
}

// Drops the chunk streams but leaves the version, handshake progress, chunk size, byte counters
// and failure flag alone. m_bytesDone needs no clearing, because the basic header state zeroes it.
void MediaChunkReader::reset()
{
    while (m_streams) {
        ChunkStreamState* next = m_streams->next;
        delete m_streams;
        m_streams = next;
    }
    m_current = nullptr;
    m_state = kBasicHeader;
    m_partialBytes = 0;
}

void MediaChunkReader::raise(ChunkReaderEvent event, void* argument, uint32_t value)
{
    // Without a handler the event is dropped and the reader carries on.
    if (m_onEvent)
        m_onEvent(m_eventData, event, argument, value);
}
