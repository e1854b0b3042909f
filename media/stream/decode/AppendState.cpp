// media/stream/decode/AppendState.cpp
#include "media/stream/decode/AppendState.h"

#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

uint32_t be24(const uint8_t* p)
{
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

} // namespace

void AppendByteQueue::copy(uint8_t* out, size_t n) const
{
    const size_t fromOwned = std::min(n, owned.size() - ownedPosition);
    if (fromOwned)
        std::memcpy(out, owned.data() + ownedPosition, fromOwned);
    if (n > fromOwned)
        std::memcpy(out + fromOwned, appended + appendedPosition, n - fromOwned);
}

void AppendByteQueue::take(uint8_t* out, size_t n)
{
    if (out)
        copy(out, n);
    const size_t fromOwned = std::min(n, owned.size() - ownedPosition);
    ownedPosition += fromOwned;
    if (ownedPosition == owned.size()) {
        owned.clear();
        ownedPosition = 0;
    }
    appendedPosition += n - fromOwned;
    consumed += n;
}

// --- Tag reader ----------------------------------------------------------------------

VqvTagReader::VqvTagReader(AppendState* state, AppendTarget* target)
    : m_state(state)
    , m_target(target)
{
}

void VqvTagReader::readHeader(bool& complete, bool& isHeader)
{
    AppendByteQueue& q = m_state->queue();
    complete = false;
    isHeader = false;
    if (q.available() < 9)
        return;
    complete = true;
    uint8_t head[9];
    q.copy(head, 9);
    if (std::memcmp(head, "VQV", 3) != 0)
        return;
    m_hasVideo = head[4] & 1;
    q.take(nullptr, 9);
    const uint32_t offset = uint32_t(head[5]) << 24 | be24(head + 6);
    // The extra header bytes and the first previous-tag size; a header
    // shorter than its own 9 bytes skips just that size.
    m_skip = offset >= 5 ? offset - 5 : 4;
    isHeader = true;
}

std::shared_ptr<MediaMessageBuffer> VqvTagReader::readTag()
{
    AppendByteQueue& q = m_state->queue();
    if (m_skip) {
        if (q.available() < m_skip)
            return nullptr;
        q.take(nullptr, m_skip);
        m_skip = 0;
    }
    if (!m_message) {
        m_tagPosition = q.consumed;
        if (q.available() < 11)
            return nullptr;
        uint8_t h[11];
        q.take(h, 11);
        const uint32_t size = be24(h + 1);
        m_message = std::make_shared<MediaMessageBuffer>(size);
        m_message->setType(h[0]);
        m_message->setTimestamp(be24(h + 4) | uint32_t(h[7]) << 24);
        m_message->setStreamId(be24(h + 8));
        m_bodyRead = 0;
    }
    const uint32_t size = m_message->capacity();
    const size_t n = std::min<size_t>(size - m_bodyRead, q.available());
    q.take(m_message->payload() + m_bodyRead, n);
    m_bodyRead += uint32_t(n);
    if (m_bodyRead < size)
        return nullptr;
    m_message->setSizeField(size);
    auto message = std::move(m_message);
    bool point;
    if (message->type() == 9 && !m_videoSeen) {
        m_videoSeen = true;
        point = size >= 1 && (message->payload()[0] >> 4) == 1;
    } else if (m_videoSeen) {
        point = message->type() == 9 && size >= 1 && (message->payload()[0] >> 4) == 1;
    } else {
        point = true;
    }
    if (point)
        m_target->seekPoint(message->timestamp() / 1000.0, double(m_tagPosition));
    m_skip = 4;
    return message;
}

void VqvTagReader::reset()
{
    m_skip = 0;
    m_message.reset();
    m_bodyRead = 0;
    m_videoSeen = false;
}

// --- State ---------------------------------------------------------------------------

AppendState::AppendState(AppendTarget* target)
    : m_target(target)
    , m_reader(this, target)
{
}

void AppendState::parse(const uint8_t* bytes, size_t length)
{
    if (m_busy || m_unrecognised)
        return;
    m_busy = true;
    if (length) {
        m_queue.appended = bytes;
        m_queue.appendedLength = length;
        m_queue.appendedPosition = 0;
    }
    while (parseOne()) { }
    // What is left is kept; the caller's bytes are no longer referenced.
    std::vector<uint8_t> rest(m_queue.available());
    m_queue.copy(rest.data(), rest.size());
    m_queue.owned = std::move(rest);
    m_queue.ownedPosition = 0;
    m_queue.appended = nullptr;
    m_queue.appendedLength = 0;
    m_queue.appendedPosition = 0;
    m_busy = false;
}

bool AppendState::parseOne()
{
    if (m_needHeader) {
        bool complete = false;
        bool isHeader = false;
        m_reader.readHeader(complete, isHeader);
        if (!complete)
            return false;
        if (!isHeader) {
            m_unrecognised = true;
            return false;
        }
        m_current = &m_reader;
        m_needHeader = false;
    }
    if (!m_current)
        return false;
    auto message = m_current->readTag();
    if (!message)
        return false;
    // Timestamps are the data's own: the differences are taken wide and
    // kept within what a timestamp holds.
    const int64_t ts = int32_t(message->timestamp());
    if (m_firstTag) {
        m_timeOffset = int32_t(std::clamp<int64_t>(ts - m_baseTime, INT32_MIN, INT32_MAX));
        m_firstTag = false;
    }
    const int32_t retimed = int32_t(std::clamp<int64_t>(ts - m_timeOffset, 0, INT32_MAX));
    m_lastTime = uint32_t(retimed);
    if (m_timeOffset != 0)
        message->setTimestamp(uint32_t(retimed));
    if (message->type() == 9) {
        if (message->dataSize() >= 1)
            m_lastVideoCodec = message->payload()[0] & 0x0F;
        m_videoStreamId = message->streamId();
    }
    m_parsed = true;
    m_target->pushAppended(std::move(message));
    return true;
}

void AppendState::pushEmptyAudio()
{
    auto empty = std::make_shared<MediaMessageBuffer>(0);
    empty->setType(8);
    empty->setTimestamp(m_lastTime);
    empty->setStreamId(m_target->appendStreamId());
    empty->flags |= kResetMarker;
    m_target->pushAppended(std::move(empty));
}

bool AppendState::endSequence()
{
    if (m_unrecognised)
        return false;
    if (m_lastVideoCodec == 7) {
        static const uint8_t kEnd[6] = { 0x17, 0x02, 0, 0, 0, 0 };
        auto end = std::make_shared<MediaMessageBuffer>(6);
        end->append(kEnd, 6);
        end->setType(9);
        end->setTimestamp(m_lastTime);
        end->setStreamId(m_videoStreamId);
        m_target->pushAppended(std::move(end));
    }
    pushEmptyAudio();
    if (m_current)
        m_current->reset();
    return true;
}

void AppendState::reset(bool needHeader)
{
    if (m_parsed) {
        m_firstTag = true;
        m_baseTime = int32_t(m_lastTime);
    }
    m_reader.reset();
    // The script appends again from a tag (or file) boundary: bytes left
    // of the abandoned tag would misalign the next one.
    m_queue = AppendByteQueue();
    m_parsed = false;
    if (needHeader)
        m_needHeader = true;
    pushEmptyAudio();
}

void AppendState::restart()
{
    m_reader.reset();
    m_current = nullptr;
    m_queue = AppendByteQueue();
    m_needHeader = true;
    m_timeOffset = 0;
    m_baseTime = 0;
    m_firstTag = true;
    m_lastTime = 0;
    m_unrecognised = false;
    m_parsed = false;
    m_seeking = false;
    m_lastVideoCodec = 0;
}
