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

    // Write at the current position, or append at the end of the file, only
    // when the file system has more than kMinimumFreeBytes free; otherwise
    // nothing is written and the answer is 0.
    size_t writeIfSpaceAvailable(const void* data, size_t count);
    size_t appendIfSpaceAvailable(const void* data, size_t count);

private:
    friend class CTFileManager;
    CTFile(int descriptor, std::string path);
    bool hasSpaceFor() const;

    int m_descriptor;
    std::string m_path;
};
