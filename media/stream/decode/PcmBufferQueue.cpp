// media/stream/decode/PcmBufferQueue.cpp
#include "media/stream/decode/PcmBufferQueue.h"

#include "media/stream/decode/AudioFormatFlags.h"

#include <algorithm>
#include <cstring>

// Passes decoded sound from a writer to a reader through a fixed set of buffers that circulate
// between a free list, one checked-out slot and a ready list. The writer calls beginWrite, then
// commitWrite, writeGap or writeFormat, which queue the buffer; read consumes the ready list from
// the front and recycles what it has used up. m_readPosition is the progress inside the first
// ready buffer. The private toFree and appendReady take no lock and count on their caller holding
// m_lock.
PcmBufferQueue::PcmBufferQueue(DecoderClient* client, uint32_t bufferSize, uint32_t count)
    : m_client(client)
{
    m_free.reserve(std::max<uint32_t>(count, 8));
    m_ready.reserve(std::max<uint32_t>(count, 8));
    for (uint32_t i = 0; i < count; ++i) {
        auto* buffer = new Buffer;
        buffer->data = new uint8_t[bufferSize];
        buffer->capacity = bufferSize;
        m_free.push_back(buffer);
        m_freeRoom += bufferSize;
    }
    // One buffer never counts as room: four buffers of 1000 bytes give 3000, and after three
    // commits the room is 0 while one buffer is still free.
    m_freeRoom = count ? m_freeRoom - bufferSize : 0;
}

PcmBufferQueue::~PcmBufferQueue()
{
    for (auto* list : { &m_free, &m_ready })
        for (Buffer* buffer : *list) {
            delete[] buffer->data;
            delete buffer;
        }
    if (m_checkedOut) {
        delete[] m_checkedOut->data;
        delete m_checkedOut;
    }
}

void PcmBufferQueue::toFree(Buffer* buffer)
{
    buffer->used = 0;
    buffer->kind = kData;
    m_freeRoom += buffer->capacity;
    m_free.push_back(buffer);
}

void PcmBufferQueue::appendReady(Buffer* buffer, int32_t kind, int32_t timestamp)
{
    buffer->kind = kind;
    buffer->timestamp = timestamp;
    // Room is charged here and not at checkout, so a buffer still being filled counts as free.
    m_freeRoom -= std::min(m_freeRoom, buffer->capacity);
    m_ready.push_back(buffer);
    m_checkedOut = nullptr;
}

uint32_t PcmBufferQueue::beginWrite(uint8_t*& out)
{
    TMutex::Hold hold(m_lock);
    out = nullptr;
    if (m_writing)
        return 0;
    // A buffer left checked out by a refused commit is handed out again before another is taken.
    if (!m_checkedOut && m_free.size() > 1) {
        m_checkedOut = m_free.back();
        m_free.pop_back();
    }
    if (!m_checkedOut)
        return 0;
    out = m_checkedOut->data + m_checkedOut->used;
    m_writing = true;
    return m_checkedOut->capacity - m_checkedOut->used;
}

void PcmBufferQueue::commitWrite(int32_t timestamp, uint32_t bytes)
{
    TMutex::Hold hold(m_lock);
    if (!m_writing)
        return;
    m_writing = false;
    // A commit of 0 bytes, or of more than fits, ends the write but keeps the buffer checked out
    // for the next beginWrite.
    if (!m_checkedOut || bytes > m_checkedOut->capacity - m_checkedOut->used || bytes == 0)
        return;
    m_checkedOut->used = bytes;
    m_readable += bytes;
    appendReady(m_checkedOut, kData, timestamp);
}

void PcmBufferQueue::writeGap(int32_t timestamp)
{
    TMutex::Hold hold(m_lock);
    if (!m_writing || !m_checkedOut)
        return;
    m_writing = false;
    m_checkedOut->used = 0;
    appendReady(m_checkedOut, kGap, timestamp);
}

void PcmBufferQueue::writeFormat(int32_t timestamp, const AudioFormatRecord& format)
{
    TMutex::Hold hold(m_lock);
    if (!m_writing || !m_checkedOut || m_checkedOut->capacity < sizeof format)
        return;
    m_writing = false;
    std::memcpy(m_checkedOut->data, &format, sizeof format);
    m_checkedOut->used = 0;
    appendReady(m_checkedOut, kFormat, timestamp);
}

uint32_t PcmBufferQueue::read(uint8_t* destination, uint32_t length, int32_t& timestamp)
{
    TMutex::Hold hold(m_lock);
    uint32_t written = 0;
    while (destination && written < length && !m_ready.empty()) {
        Buffer* first = m_ready.front();
        if (first->kind == kFormat) {
            // Bytes already copied are in the old format, so they are returned first and the
            // marker waits for the next call.
            if (written)
                break;
            AudioFormatRecord format;
            std::memcpy(&format, first->data, sizeof format);
            timestamp = first->timestamp;
            m_ready.erase(m_ready.begin());
            toFree(first);
            // setByteRate takes m_lock while this method already holds it, so the lock has to be
            // re-entrant.
            setByteRate(byteRateOf(format), format.channels * bytesPerSampleOf(format));
            if (m_client)
                m_client->audioFormatChanged(timestamp, format);
            return 0;
        }
        if (first->kind == kGap) {
            Buffer* next = m_ready.size() > 1 ? m_ready[1] : nullptr;
            // With nothing queued behind it the gap has no end yet, and reads yield silence until
            // another buffer arrives.
            uint64_t gapBytes = UINT64_MAX;
            if (next) {
                int64_t span = int64_t(next->timestamp) - first->timestamp;
                // 5 ms at 176400 bytes per second is 882 bytes, cut to 880 for 4-byte frames. A
                // next time that is not later gives 0, and the gap is dropped.
                gapBytes = span > 0 ? uint64_t(span) * m_byteRate / 1000 / m_frameBytes * m_frameBytes : 0;
            }
            if (m_readPosition < gapBytes) {
                if (written)
                    break;
                uint32_t count = uint32_t(std::min<uint64_t>(gapBytes - m_readPosition, length));
                std::memset(destination, 0, count);
                timestamp = first->timestamp + int32_t(uint64_t(m_readPosition) * 1000 / m_byteRate);
                m_readPosition += count;
                // Whole seconds move from the position into the marker's time. The position stays
                // small in a long gap, and the span to the next buffer shrinks by the same amount.
                while (m_readPosition >= m_byteRate) {
                    m_readPosition -= m_byteRate;
                    first->timestamp += 1000;
                }
                return count;
            }
            m_ready.erase(m_ready.begin());
            m_readPosition = 0;
            toFree(first);
            continue;
        }
        uint32_t count = std::min(first->used - m_readPosition, length - written);
        std::memcpy(destination + written, first->data + m_readPosition, count);
        // The time reported belongs to the first byte copied: 88200 bytes into a buffer at 176400
        // bytes per second adds 500 ms.
        if (!written)
            timestamp = first->timestamp + int32_t(uint64_t(m_readPosition) * 1000 / m_byteRate);
        written += count;
        m_readable -= count;
        m_readPosition += count;
        if (m_readPosition >= first->used) {
            m_readPosition = 0;
            m_ready.erase(m_ready.begin());
            toFree(first);
        }
    }
    return written;
}

void PcmBufferQueue::reset()
{
    TMutex::Hold hold(m_lock);
    // Checking a buffer out takes nothing from the free room (the room
    // keeps one buffer back for it), so giving it back adds nothing.
    if (m_checkedOut) {
        m_checkedOut->used = 0;
        m_free.push_back(m_checkedOut);
        m_checkedOut = nullptr;
    }
    m_writing = false;
    m_readPosition = 0;
    Buffer* kept = nullptr;
    // Walking from the newest entry back, the first format marker met is the latest one. It stays
    // queued because the reader has not reached that change yet, and its buffer stays charged
    // against the room.
    for (auto at = m_ready.rbegin(); at != m_ready.rend(); ++at) {
        if (!kept && (*at)->kind == kFormat)
            kept = *at;
        else
            toFree(*at);
    }
    m_ready.clear();
    m_readable = 0;
    if (kept)
        m_ready.push_back(kept);
}

uint32_t PcmBufferQueue::freeRoom()
{
    TMutex::Hold hold(m_lock);
    return m_freeRoom;
}

uint32_t PcmBufferQueue::readableBytes()
{
    TMutex::Hold hold(m_lock);
    return m_readable;
}

uint32_t PcmBufferQueue::byteRate()
{
    TMutex::Hold hold(m_lock);
    return m_byteRate;
}

void PcmBufferQueue::setByteRate(uint32_t rate, uint32_t frameBytes)
{
    TMutex::Hold hold(m_lock);
    // Zero leaves the old value, since read divides by both numbers.
    if (rate)
        m_byteRate = rate;
    if (frameBytes)
        m_frameBytes = frameBytes;
}

uint32_t PcmBufferQueue::readyCount()
{
    TMutex::Hold hold(m_lock);
    return uint32_t(m_ready.size());
}
