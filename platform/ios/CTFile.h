// platform/ios/CTFile.h
//
// CTFile: an open file of the host's file layer (CTFileManager opens it).
// Reads and writes are whole-buffer loops over the descriptor; a short count
// means the rest failed. The file is closed by close() or the destructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CTFile {
public:
    // Writes that keep the device usable ask for more than this many free
    // bytes first.
    static constexpr uint64_t kMinimumFreeBytes = 104857600;

    ~CTFile();
    CTFile(const CTFile&) = delete;
    CTFile& operator=(const CTFile&) = delete;

    // Bytes read (fewer at the end of the file or on an error).
    size_t read(void* buffer, size_t count);
    // Bytes written (fewer on an error or an injected short write).
    size_t write(const void* data, size_t count);
    // The file's size in bytes, -1 when it cannot be read.
    int64_t size() const;
    // Pushes what was written to the device; false when it could not.
    bool sync();
    // False when the close reported an error (a write may have been lost).
    bool close();

    // The stream operations of the file API, at position() (which may lie
    // past the end). read: 0 bytes and true at the end; false with error()
    // set when the system fails. writeAll: every byte or false (3004 when
    // the disk is full); a position past the end is filled with zeros up to
    // it first.
    bool read(void* buffer, size_t count, size_t* done);
    bool writeAll(const void* data, size_t count);
    int64_t position() const { return m_position; }
    void setPosition(int64_t position) { m_position = position < 0 ? 0 : position; }
    // Cuts (or extends with zeros) the file to end at position().
    bool truncate();
    // The last error id of this stream, 0 for none.
    int error() const { return m_error; }
    const std::string& path() const { return m_path; }

    // Write at the current position, or append at the end of the file, only
    // when the file system has more than kMinimumFreeBytes free; otherwise
    // nothing is written and the answer is 0.
    size_t writeIfSpaceAvailable(const void* data, size_t count);
    size_t appendIfSpaceAvailable(const void* data, size_t count);

private:
    friend class CTFileManager;
    CTFile(int descriptor, std::string path, bool deleteOnClose = false);
    bool hasSpaceFor() const;
    // The bytes a write may still add before the injected disk-full limit.
    size_t allowedBytes(size_t count) const;

    int m_descriptor;
    std::string m_path;
    bool m_deleteOnClose;
    int64_t m_position = 0;
    int m_error = 0;
};
