// platform/api/files/SyncFileStream.h
//
// SyncFileStream: the implementation of FileStream.open. Reads and writes
// go through one 4096-byte buffer that never spans a 4096-byte boundary of
// the file: a read refills it from the stream position to the next
// boundary, a run of writes collects there until the buffer is full, the
// stream is used otherwise, or the player's message pass runs a deferred
// flush (once the running script returns). Requests above 4096 bytes go
// straight to the file.
//
// The file handle has a position of its own; every transfer places it
// first (a write run at the position where the run began), so bytes always
// land where the stream position said they would, whatever the handle did
// in between.
#pragma once

#include "platform/api/files/FileStreamObject.h"

#include <memory>
#include <string>

class CTFile;
class CTFileManager;

namespace tvmplus {

class SyncFileStream final : public FileStreamAsyncWorker {
public:
    static constexpr uint32_t kBufferSize = 4096;

    SyncFileStream(CorePlayer* player, FileStreamObject* owner, int32_t mode);
    ~SyncFileStream() override;

    // Opens path with the mode bits (parent directories first with the
    // write bit); false with the file system's last error recorded.
    bool openFile(CTFileManager* files, const std::string& path);

    uint32_t bytesAvailable() override;
    uint32_t readRaw(void* dst, uint32_t n) override;
    uint32_t writeRaw(const void* src, uint32_t n) override;
    void setPosition(uint64_t position) override;
    uint64_t getPosition() override { return m_position; }
    void truncate() override;
    void closeStream() override;
    void abandon() override;
    const uint8_t* availableBytes() override;
    void endPeek() override { m_peek.reset(); }

    // The player's message pass: the buffered run is written. A failure
    // keeps the run, so the next call on the stream reports it.
    void deferredFlush();

private:
    // Writes a dirty buffer at its run's start (IOError on failure).
    void flush();
    // Places the handle at position (IOError 2038 where no file offset
    // reaches).
    void placeHandle(uint64_t position);
    [[noreturn]] void throwFileError();
    void fetchSize();

    std::unique_ptr<CTFile> m_file;
    uint64_t m_position = 0;
    uint64_t m_size = 0;
    uint8_t m_buffer[kBufferSize];
    uint32_t m_cursor = 0;
    uint32_t m_limit = 0;
    bool m_dirty = false;
    bool m_flushPosted = false;
    bool m_externalReported = false;
    // What availableBytes offered: the rest of the file from the position.
    std::unique_ptr<std::vector<uint8_t>> m_peek;
};

} // namespace tvmplus
