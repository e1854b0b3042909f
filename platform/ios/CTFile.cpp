#include "platform/ios/CTFile.h"

#include "platform/ios/CTFileManager.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CTFile::CTFile(int descriptor, std::string path, bool deleteOnClose)
    : m_descriptor(descriptor)
    , m_path(std::move(path))
    , m_deleteOnClose(deleteOnClose)
{
}

CTFile::~CTFile()
{
    close();
}

bool CTFile::close()
{
    if (m_descriptor < 0)
        return true;
    const bool closed = ::close(m_descriptor) == 0;
    m_descriptor = -1;
    if (m_deleteOnClose)
        unlink(m_path.c_str());
    return closed && !CTFileManager::faults().failClose;
}

bool CTFile::sync()
{
    if (m_descriptor < 0 || CTFileManager::faults().failSync)
        return false;
    int rc;
    do
        rc = fsync(m_descriptor);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

size_t CTFile::read(void* buffer, size_t count)
{
    size_t done = 0;
    while (m_descriptor >= 0 && done < count) {
        ssize_t n = ::read(m_descriptor, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return done;
}

size_t CTFile::allowedBytes(size_t count) const
{
    const int64_t limit = CTFileManager::faults().writeLimit;
    return limit >= 0 && uint64_t(limit) < count ? size_t(limit) : count;
}

size_t CTFile::write(const void* data, size_t count)
{
    count = allowedBytes(count);
    size_t done = 0;
    while (m_descriptor >= 0 && done < count) {
        ssize_t n = ::write(m_descriptor, static_cast<const char*>(data) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return done;
}

int64_t CTFile::size() const
{
    struct stat info;
    if (m_descriptor < 0 || fstat(m_descriptor, &info) != 0)
        return -1;
    return int64_t(info.st_size);
}

bool CTFile::hasSpaceFor() const
{
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    CTFileManager manager;
    VexaFileString path(m_path.c_str());
    return manager.freeSpace(path, &freeBytes, &totalBytes) && freeBytes > kMinimumFreeBytes;
}

size_t CTFile::writeIfSpaceAvailable(const void* data, size_t count)
{
    return hasSpaceFor() ? write(data, count) : 0;
}

size_t CTFile::appendIfSpaceAvailable(const void* data, size_t count)
{
    if (!hasSpaceFor() || m_descriptor < 0 || lseek(m_descriptor, 0, SEEK_END) < 0)
        return 0;
    return write(data, count);
}

bool CTFile::read(void* buffer, size_t count, size_t* done)
{
    *done = 0;
    m_error = 0;
    const int64_t end = size();
    if (m_descriptor < 0 || end < 0)
        return (m_error = kFileIOError), false;
    if (m_position >= end)
        return true;
    while (*done < count) {
        const ssize_t n = pread(m_descriptor, static_cast<char*>(buffer) + *done, count - *done,
            off_t(m_position + int64_t(*done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_error = errnoToFileError(errno);
            break;
        }
        if (n == 0)
            break;
        *done += size_t(n);
    }
    m_position += int64_t(*done);
    return m_error == 0;
}

bool CTFile::writeAll(const void* data, size_t count)
{
    m_error = 0;
    const int64_t end = size();
    if (m_descriptor < 0 || end < 0)
        return (m_error = kFileIOError), false;
    // A position past the end: the gap becomes zeros first.
    if (end < m_position && ftruncate(m_descriptor, off_t(m_position)) != 0) {
        m_error = errnoToFileError(errno);
        return false;
    }
    const size_t allowed = allowedBytes(count);
    size_t done = 0;
    while (done < count) {
        if (done == allowed) {
            m_error = kInsufficientFileSpace; // the injected full disk
            break;
        }
        const ssize_t n = pwrite(m_descriptor, static_cast<const char*>(data) + done, allowed - done,
            off_t(m_position + int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_error = n < 0 ? errnoToFileError(errno) : kInsufficientFileSpace;
            break;
        }
        done += size_t(n);
    }
    m_position += int64_t(done);
    return done == count;
}

bool CTFile::truncate()
{
    m_error = 0;
    if (m_descriptor < 0 || ftruncate(m_descriptor, off_t(m_position)) != 0)
        m_error = m_descriptor < 0 ? kFileIOError : errnoToFileError(errno);
    return m_error == 0;
}
