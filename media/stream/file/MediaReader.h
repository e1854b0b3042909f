// media/stream/file/MediaReader.h
//
// MediaReader: the seekable byte source the stream's file demultiplexers
// read through, with a recursive lock and one saved read position, so that
// a parsing thread keeps its place while a download appends behind it.
//
// The playback thread reads between acquire(true) and release(true): its
// position survives whatever others did in between. The download intake
// appends between acquire(false) and release(false) and never disturbs the
// saved position. The memory reader takes no lock of its own: callers hold
// it through acquire.
//
// Whence of seek: 0 relative to the position, 1 from the start, 2 relative
// to the length (the numbering every reader and the file behind it use).
//
// Three readers: MemoryMediaReader grows in 256 KiB chunks and never moves
// what it holds; FileMediaReader reads a named local file; the scratch-file
// reader spools downloaded bytes into a temporary file its file manager
// makes and removes when it is closed. MediaDataProvider is a read/write
// byte queue over a scratch file for downloads too large for memory.
#pragma once

#include "platform/ios/CTFile.h"
#include "platform/ios/VexaFileString.h"
#include "player/core/base/TMutex.h"

#include <array>
#include <cstdint>
#include <memory>

class CTFileManager;

class MediaReader {
public:
    virtual ~MediaReader() = default;
    MediaReader(const MediaReader&) = delete;
    MediaReader& operator=(const MediaReader&) = delete;

    // Takes the lock; restore puts the position back where the last
    // release(true) left it (the first one records the current position).
    void acquire(bool restore);
    // save records the position for the next acquire(true); then leaves
    // the lock. Each acquire needs one release.
    void release(bool save);

    virtual bool open() = 0;
    virtual bool seek(int64_t offset, int whence, int64_t* position) = 0;
    virtual bool read(void* buffer, uint64_t count, uint64_t* done) = 0;
    virtual bool write(const void* bytes, uint64_t count) = 0;
    virtual bool tell(int64_t* position) = 0;
    virtual bool length(int64_t* length) = 0;
    virtual bool isOpen() = 0;
    int64_t savedPosition() const { return m_savedPosition; }
    // The box window of the MP4 parser answers true.
    virtual bool isWindow() const { return false; }

protected:
    MediaReader() = default;
    TMutex& lock() { return m_lock; }

private:
    TMutex m_lock;
    int64_t m_savedPosition = -1;
};

class MemoryMediaReader final : public MediaReader {
public:
    static constexpr uint32_t kChunkShift = 18;
    static constexpr uint64_t kChunkSize = uint64_t(1) << kChunkShift;
    static constexpr size_t kChunkCount = 16384;

    MemoryMediaReader();
    ~MemoryMediaReader() override;
    bool open() override;
    // The new position is lowered to the length; a negative one stays, and
    // reads then return nothing and tell fails.
    bool seek(int64_t offset, int whence, int64_t* position) override;
    bool read(void* buffer, uint64_t count, uint64_t* done) override;
    // A write ends the data at its own end. One that would need a chunk
    // past the 4 GiB table fails and stores nothing.
    bool write(const void* bytes, uint64_t count) override;
    bool tell(int64_t* position) override;
    bool length(int64_t* length) override;
    bool isOpen() override { return m_open; }
    // Chunks allocated so far.
    size_t chunkCount() const;

private:
    std::unique_ptr<std::array<uint8_t*, kChunkCount>> m_chunks;
    int64_t m_length = 0;
    int64_t m_position = 0;
    bool m_open = false;
};

// The reads shared by both file readers, over the file they hold.
class FileBackedMediaReader : public MediaReader {
public:
    ~FileBackedMediaReader() override;
    bool seek(int64_t offset, int whence, int64_t* position) override;
    bool read(void* buffer, uint64_t count, uint64_t* done) override;
    bool tell(int64_t* position) override;
    bool length(int64_t* length) override;
    bool isOpen() override { return m_file != nullptr; }

protected:
    FileBackedMediaReader() = default;
    // Closes and drops the file under the lock.
    void dropFile();
    std::unique_ptr<CTFile> m_file;
};

class FileMediaReader final : public FileBackedMediaReader {
public:
    // files is not owned.
    FileMediaReader(const VexaFileString& path, CTFileManager* files);
    bool open() override;
    bool write(const void*, uint64_t) override { return false; }

private:
    VexaFileString m_path;
    CTFileManager* m_files;
};

class ScratchFileMediaReader final : public FileBackedMediaReader {
public:
    // files (the player's file manager) is not owned.
    explicit ScratchFileMediaReader(CTFileManager* files);
    bool open() override;
    // Fails while the volume has no more than CTFile::kMinimumFreeBytes
    // free, so a spooled download never fills the device.
    bool write(const void* bytes, uint64_t count) override;
    // A new scratch file in place of the one held (which goes with its
    // bytes); true at once when none is held.
    bool reopen();

private:
    CTFileManager* m_files;
};

// A byte queue with read and write positions over a scratch file. Used by
// one thread at a time: it takes no lock.
class MediaDataProvider {
public:
    explicit MediaDataProvider(CTFileManager* files);
    virtual ~MediaDataProvider() = default;
    virtual bool append(const uint8_t* bytes, uint32_t count);
    // The read position moves on, never past the write position.
    virtual bool skip(uint32_t count);
    virtual bool isOverread() const { return m_readPosition > m_writePosition; }
    virtual uint32_t available() const { return uint32_t(m_writePosition - m_readPosition); }
    // 0 is none (-1); the provider does not bound itself by it.
    virtual void setLimit(int64_t n) { m_limit = n == 0 ? -1 : n; }
    int64_t limit() const { return m_limit; }
    virtual uint64_t writePosition() const { return m_writePosition; }
    // peek leaves the read position where it is.
    virtual bool read(uint8_t* buffer, uint32_t count, bool peek);
    // Empty again, on a new scratch file.
    virtual bool reset();
    // Ignored beyond the write position.
    virtual void setReadPosition(uint64_t p);
    virtual uint64_t readPosition() const { return m_readPosition; }
    ScratchFileMediaReader& reader() { return *m_reader; }

private:
    uint64_t m_readPosition = 0;
    uint64_t m_writePosition = 0;
    int64_t m_limit = -1;
    std::unique_ptr<ScratchFileMediaReader> m_reader;
};
