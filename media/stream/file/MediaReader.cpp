// media/stream/file/MediaReader.cpp
#include "media/stream/file/MediaReader.h"

#include "platform/ios/CTFileManager.h"
#include "player/core/base/CriticalSectionLocker.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Keeps byte streams in memory chunks or in files behind one seek, read and write interface, and
// builds a byte queue on top of a scratch file. Each reader has a single position shared by reads
// and writes, so a thread brackets its work with acquire and release to hold the lock and, when
// asked, get its own place back. The queue takes no lock; it keeps separate read and write
// positions and seeks to the right one before touching the file. Data goes in through write or
// append and comes out through read, which reports how many bytes arrived.
void MediaReader::acquire(bool restore)
{
    // The section stays entered on every return path, also when restoring the position fails, so
    // the matching release is needed in each case.
    m_lock.section().enter();
    if (!restore)
        return;
    // -1 means nothing is saved yet, so the current position is recorded instead of moved. Later,
    // if release(true) saved 500 and an append then moved the position to 9000, the next
    // acquire(true) seeks back to 500.
    if (m_savedPosition == -1) {
        int64_t position = 0;
        if (tell(&position))
            m_savedPosition = position;
    } else {
        int64_t position = 0;
        seek(m_savedPosition, 1, &position);
    }
}

void MediaReader::release(bool save)
{
    if (save) {
        // When tell fails on a reader without a file this stays -1, and the next acquire(true)
        // starts again from the current position.
        int64_t position = -1;
        tell(&position);
        m_savedPosition = position;
    }
    // The position was taken above and the release is noted here while the section is still held;
    // rawUnlock has to come last.
    m_lock.section().noteReleased();
    m_lock.section().rawUnlock();
}

// --- Memory --------------------------------------------------------------------------

MemoryMediaReader::MemoryMediaReader()
    : m_chunks(std::make_unique<std::array<uint8_t*, kChunkCount>>())
{
    // A null entry marks a chunk not yet allocated; the destructor, chunkCount and write all rely
    // on it.
    m_chunks->fill(nullptr);
}

MemoryMediaReader::~MemoryMediaReader()
{
    for (uint8_t* chunk : *m_chunks) {
        if (!chunk)
            break;
        delete[] chunk;
    }
}

bool MemoryMediaReader::open()
{
    m_open = true;
    return true;
}

size_t MemoryMediaReader::chunkCount() const
{
    size_t n = 0;
    while (n < kChunkCount && (*m_chunks)[n])
        ++n;
    return n;
}

bool MemoryMediaReader::seek(int64_t offset, int whence, int64_t* position)
{
    int64_t next = m_position;
    if (whence == 0)
        next = m_position + offset;
    else if (whence == 1)
        next = offset;
    else if (whence == 2)
        next = m_length + offset;
    // Returns true even when the position was lowered, so a caller that needs the exact place
    // compares it: with 1000 bytes held, a seek to 1500 reports 1000.
    m_position = std::min(next, m_length);
    if (position)
        *position = m_position;
    return true;
}

bool MemoryMediaReader::read(void* buffer, uint64_t count, uint64_t* done)
{
    *done = 0;
    if (count == 0 || m_position < 0)
        return true;
    const uint64_t start = uint64_t(m_position);
    const uint64_t end = std::min(start + count, uint64_t(m_length));
    if (end <= start)
        return true;
    uint64_t at = start;
    auto* out = static_cast<uint8_t*>(buffer);
    // Copies piece by piece up to each chunk border. Ten bytes from 262140 take 4 from the end of
    // chunk 0 and 6 from the start of chunk 1.
    while (at < end) {
        const uint64_t offset = at & (kChunkSize - 1);
        const uint64_t n = std::min(kChunkSize - offset, end - at);
        std::memcpy(out, (*m_chunks)[at >> kChunkShift] + offset, size_t(n));
        out += n;
        at += n;
    }
    const uint64_t n = end - start;
    m_position = int64_t(end);
    *done = std::min<uint64_t>(n, std::numeric_limits<uint32_t>::max());
    return n <= std::numeric_limits<uint32_t>::max();
}

bool MemoryMediaReader::write(const void* bytes, uint64_t count)
{
    if (count == 0 || m_position < 0)
        return true;
    const uint64_t start = uint64_t(m_position);
    const uint64_t end = start + count;
    // The first test catches a sum that wrapped. The second uses the last byte, not the end, so a
    // write that ends exactly at 4 GiB still fits in chunk 16383.
    if (end < start || ((end - 1) >> kChunkShift) >= kChunkCount)
        return false;
    for (uint64_t c = start >> kChunkShift; c <= (end - 1) >> kChunkShift; ++c) {
        // Chunks are filled in order, so every earlier one exists: the
        // destructor's walk stops at the first gap.
        for (uint64_t k = 0; k <= c; ++k)
            if (!(*m_chunks)[k])
                (*m_chunks)[k] = new uint8_t[kChunkSize];
    }
    uint64_t at = start;
    const auto* in = static_cast<const uint8_t*>(bytes);
    while (at < end) {
        const uint64_t offset = at & (kChunkSize - 1);
        const uint64_t n = std::min(kChunkSize - offset, end - at);
        std::memcpy((*m_chunks)[at >> kChunkShift] + offset, in, size_t(n));
        in += n;
        at += n;
    }
    m_position = int64_t(end);
    // Set, not raised: with 1000 bytes held, writing 10 at position 100 leaves a length of 110.
    // Chunks past the new end stay allocated and are used again by later writes.
    m_length = int64_t(end);
    return true;
}

bool MemoryMediaReader::tell(int64_t* position)
{
    *position = m_position;
    return m_position >= 0;
}

bool MemoryMediaReader::length(int64_t* length)
{
    *length = m_length;
    return m_length >= 0;
}

// --- Files ---------------------------------------------------------------------------

FileBackedMediaReader::~FileBackedMediaReader() = default;

void FileBackedMediaReader::dropFile()
{
    CriticalSectionLocker hold(&lock().section());
    m_file.reset();
}

// Unlike the memory reader, this does not lower a position beyond the size, and position must not
// be null because every path stores through it.
bool FileBackedMediaReader::seek(int64_t offset, int whence, int64_t* position)
{
    if (!m_file) {
        *position = -1;
        return false;
    }
    int64_t next = m_file->position();
    if (whence == 0)
        next += offset;
    else if (whence == 1)
        next = offset;
    else if (whence == 2) {
        const int64_t size = m_file->size();
        if (size < 0)
            return (*position = -1), false;
        next = size + offset;
    }
    // A negative target leaves the file where it was and reports that place.
    if (next < 0)
        return (*position = m_file->position()), false;
    m_file->setPosition(next);
    *position = next;
    return true;
}

bool FileBackedMediaReader::read(void* buffer, uint64_t count, uint64_t* done)
{
    *done = 0;
    if (!m_file)
        return false;
    size_t n = 0;
    const bool ok = m_file->read(buffer, size_t(count), &n);
    *done = n;
    return ok;
}

bool FileBackedMediaReader::tell(int64_t* position)
{
    if (!m_file)
        return (*position = -1), false;
    *position = m_file->position();
    return true;
}

bool FileBackedMediaReader::length(int64_t* length)
{
    if (!m_file)
        return (*length = 0), false;
    *length = m_file->size();
    return *length >= 0;
}

FileMediaReader::FileMediaReader(const VexaFileString& path, CTFileManager* files)
    : m_path(path)
    , m_files(files)
{
}

bool FileMediaReader::open()
{
    CriticalSectionLocker hold(&lock().section());
    if (!m_files)
        return false;
    m_file = m_files->openForReading(m_path);
    return m_file != nullptr;
}

ScratchFileMediaReader::ScratchFileMediaReader(CTFileManager* files)
    : m_files(files)
{
}

bool ScratchFileMediaReader::open()
{
    CriticalSectionLocker hold(&lock().section());
    if (!m_files)
        return false;
    m_file = m_files->openScratchFile();
    return m_file != nullptr;
}

bool ScratchFileMediaReader::write(const void* bytes, uint64_t count)
{
    if (!m_file)
        return false;
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    // m_files needs no null test here: a file is held only after open succeeded, and open fails
    // without a manager.
    const VexaFileString path(m_file->path().c_str());
    if (!m_files->freeSpace(path, &freeBytes, &totalBytes) || freeBytes <= CTFile::kMinimumFreeBytes)
        return false;
    return m_file->writeAll(bytes, size_t(count));
}

bool ScratchFileMediaReader::reopen()
{
    if (!m_file)
        return true;
    dropFile();
    return open();
}

// --- Data provider -------------------------------------------------------------------

MediaDataProvider::MediaDataProvider(CTFileManager* files)
    : m_reader(std::make_unique<ScratchFileMediaReader>(files))
{
    // A failed open is not reported here; it shows later, when seek finds no file and append and
    // read return false.
    m_reader->open();
}

bool MediaDataProvider::append(const uint8_t* bytes, uint32_t count)
{
    if (count == 0)
        return true;
    // The reader has one position for both directions, so each append goes back to the write end
    // first. After 100 bytes appended and 40 read, the next append lands at 100.
    int64_t position = 0;
    if (!m_reader->seek(int64_t(m_writePosition), 1, &position))
        return false;
    const bool ok = m_reader->write(bytes, count);
    m_writePosition += count;
    return ok;
}

bool MediaDataProvider::skip(uint32_t count)
{
    m_readPosition = std::min(m_readPosition + count, m_writePosition);
    return true;
}

bool MediaDataProvider::read(uint8_t* buffer, uint32_t count, bool peek)
{
    if (count == 0)
        return true;
    int64_t position = 0;
    if (!m_reader->seek(int64_t(m_readPosition), 1, &position))
        return false;
    uint64_t done = 0;
    const bool ok = m_reader->read(buffer, count, &done);
    // Moves by the bytes that arrived, not by the count asked for, so a short read loses no place.
    if (!peek)
        m_readPosition += done;
    return ok;
}

bool MediaDataProvider::reset()
{
    // Both positions are cleared before the file is replaced, so the queue counts as empty even
    // when the new file cannot be opened.
    m_readPosition = 0;
    m_writePosition = 0;
    return m_reader->reopen();
}

void MediaDataProvider::setReadPosition(uint64_t p)
{
    if (p <= m_writePosition)
        m_readPosition = p;
}
