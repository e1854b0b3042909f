// platform/api/files/SyncFileStream.cpp
#include "platform/api/files/SyncFileStream.h"

#include "net/access/NetworkASync.h"
#include "platform/ios/CTFile.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/VexaFileString.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cstring>

namespace tvmplus {

namespace {

// The buffer's bytes count as the collector's other native memory.
constexpr int kNativeBufferMemory = 1;
// What availableBytes offers at most in one piece.
constexpr uint64_t kMaxPeek = 64u << 20;

class FlushMessage final : public NetworkASync {
public:
    using NetworkASync::NetworkASync;
    void deliver(ASyncObject* target) override { static_cast<SyncFileStream*>(target)->deferredFlush(); }
};

} // namespace

SyncFileStream::SyncFileStream(CorePlayer* player, FileStreamObject* owner, int32_t mode)
    : FileStreamAsyncWorker(player, owner, mode)
{
    m_toplevel->core()->gc()->addExternalAllocation(kBufferSize, kNativeBufferMemory);
    m_externalReported = true;
}

SyncFileStream::~SyncFileStream()
{
    abandon();
}

bool SyncFileStream::openFile(CTFileManager* files, const std::string& path)
{
    if (m_mode & kWrite) {
        const size_t slash = path.find_last_of('/');
        if (slash != std::string::npos && slash > 0)
            files->createDirectory(VexaFileString(path.substr(0, slash).c_str()));
    }
    m_file = files->openFile(VexaFileString(path.c_str()), m_mode & ~kAppend);
    if (!m_file) {
        if (files->getLastError() == 0)
            files->setLastError(kFileIOError);
        return false;
    }
    fetchSize();
    if (m_mode & kAppend)
        m_position = m_size;
    return true;
}

void SyncFileStream::fetchSize()
{
    const int64_t size = m_file ? m_file->size() : -1;
    m_size = size < 0 ? 0 : uint64_t(size);
}

void SyncFileStream::throwFileError()
{
    const int id = m_file ? m_file->error() : 0;
    m_toplevel->throwIOError(id != 0 ? id : int32_t(kFileIOError));
}

void SyncFileStream::placeHandle(uint64_t position)
{
    // No file offset reaches past the signed 64-bit range: the seek fails.
    if (position > uint64_t(INT64_MAX))
        m_toplevel->throwIOError(kFileIOError);
    m_file->setPosition(int64_t(position));
}

uint32_t SyncFileStream::bytesAvailable()
{
    if (m_position >= m_size)
        fetchSize();
    uint64_t left = m_size > m_position ? m_size - m_position : 0;
    // An object reader sees no more than it was offered in one piece.
    if (m_peek)
        left = std::min<uint64_t>(left, m_peek->size() - 1);
    return uint32_t(std::min<uint64_t>(left, UINT32_MAX));
}

uint32_t SyncFileStream::readRaw(void* dst, uint32_t n)
{
    m_peek.reset();
    if (m_dirty)
        flush();
    if (m_cursor == m_limit) {
        if (n > kBufferSize) {
            placeHandle(m_position);
            size_t done = 0;
            if (!m_file->read(dst, n, &done))
                throwFileError();
            m_position += done;
            return uint32_t(done);
        }
        // A refill ends at the next boundary of the file's 4096-byte blocks.
        m_cursor = m_limit = 0;
        placeHandle(m_position);
        size_t done = 0;
        if (!m_file->read(m_buffer, kBufferSize - uint32_t(m_position % kBufferSize), &done))
            throwFileError();
        m_limit = uint32_t(done);
    }
    const uint32_t count = std::min(n, m_limit - m_cursor);
    std::memcpy(dst, m_buffer + m_cursor, count);
    m_cursor += count;
    m_position += count;
    return count;
}

uint32_t SyncFileStream::writeRaw(const void* src, uint32_t n)
{
    m_peek.reset();
    if (n > kBufferSize) {
        if (m_dirty)
            flush();
        else if (m_mode & kAppend)
            m_position = std::max<uint64_t>(m_file->size(), 0);
        // What the buffer held of the file may be what these bytes replace.
        m_cursor = m_limit = 0;
        placeHandle(m_position);
        if (!m_file->writeAll(src, n))
            throwFileError();
    } else {
        if (!m_dirty) {
            m_cursor = 0;
            m_limit = kBufferSize - uint32_t(m_position % kBufferSize);
        }
        n = std::min(n, m_limit - m_cursor);
        std::memcpy(m_buffer + m_cursor, src, n);
        m_cursor += n;
        m_dirty = true;
        if (m_cursor == m_limit) {
            m_position += n;
            flush();
            m_size = std::max(m_size, m_position);
            return n;
        }
        if (!m_flushPosted && m_player) {
            m_flushPosted = true;
            m_player->postNetworkMessage(new FlushMessage(id()));
        }
    }
    m_position += n;
    m_size = std::max(m_size, m_position);
    return n;
}

void SyncFileStream::flush()
{
    if (!m_dirty)
        return;
    const uint32_t count = m_cursor;
    m_dirty = false;
    m_cursor = m_limit = 0;
    // The run began count bytes before the position; an append run goes
    // to the file's end, where the position follows it.
    uint64_t start = m_position - count;
    if (m_mode & kAppend) {
        start = uint64_t(std::max<int64_t>(m_file->size(), 0));
        m_position = start + count;
    }
    placeHandle(start);
    if (!m_file->writeAll(m_buffer, count)) {
        m_position -= count;
        throwFileError();
    }
    m_size = std::max(m_size, start + count);
    m_file->sync();
}

void SyncFileStream::deferredFlush()
{
    m_flushPosted = false;
    if (!m_dirty || !m_file)
        return;
    uint64_t start = m_position - m_cursor;
    if (m_mode & kAppend)
        start = uint64_t(std::max<int64_t>(m_file->size(), 0));
    if (start > uint64_t(INT64_MAX))
        return;
    m_file->setPosition(int64_t(start));
    // Written, the run is done; not written, it stays for the next call.
    if (!m_file->writeAll(m_buffer, m_cursor))
        return;
    if (m_mode & kAppend)
        m_position = start + m_cursor;
    m_size = std::max(m_size, start + m_cursor);
    m_dirty = false;
    m_cursor = m_limit = 0;
    m_file->sync();
}

void SyncFileStream::setPosition(uint64_t position)
{
    if (m_mode & kAppend)
        m_toplevel->throwIllegalOperationError(streamerrors::kSequenceError);
    if (m_dirty)
        flush();
    m_peek.reset();
    // Inside the buffered window only the cursor moves.
    const uint64_t windowStart = m_position - m_cursor;
    if (position >= windowStart && position - windowStart < m_limit) {
        m_cursor = uint32_t(position - windowStart);
        m_position = position;
        return;
    }
    m_cursor = m_limit = 0;
    placeHandle(position);
    m_position = position;
    fetchSize();
}

void SyncFileStream::truncate()
{
    m_peek.reset();
    flush();
    m_cursor = m_limit = 0;
    placeHandle(m_position);
    if (!m_file->truncate())
        throwFileError();
    fetchSize();
}

void SyncFileStream::closeStream()
{
    if (m_closed)
        return;
    if (m_dirty)
        flush();
    m_peek.reset();
    abandon();
}

void SyncFileStream::abandon()
{
    // A run not yet written is written if it can be; nobody hears a
    // failure any more.
    deferredFlush();
    m_peek.reset();
    if (m_file)
        m_file->close();
    m_file.reset();
    m_mode = 0;
    m_closed = true;
    if (m_externalReported && coreAlive())
        m_toplevel->core()->gc()->removeExternalAllocation(kBufferSize, kNativeBufferMemory);
    m_externalReported = false;
}

const uint8_t* SyncFileStream::availableBytes()
{
    // The rest of the file, read once for an object reader that wants its
    // bytes in one piece; the stream position moves only as it reads.
    if (m_peek)
        return m_peek->data();
    if (m_dirty)
        flush();
    const uint64_t count = std::min<uint64_t>(bytesAvailable(), kMaxPeek);
    auto peek = std::make_unique<std::vector<uint8_t>>(size_t(count) + 1);
    placeHandle(m_position);
    size_t done = 0;
    if (!m_file->read(peek->data(), size_t(count), &done))
        throwFileError();
    peek->resize(done + 1);
    m_peek = std::move(peek);
    return m_peek->data();
}

} // namespace tvmplus
