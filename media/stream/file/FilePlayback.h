// media/stream/file/FilePlayback.h
//
// FilePlayback: what plays one URL that is no media-server stream (a local
// file or a progressive download) into a stream. It keeps the downloaded
// bytes in a media reader, runs a thread of its own that identifies the
// container and turns it into media messages, one item per pass, and on
// the player's network tick moves those messages into the stream's play
// buffer and reports the playback status codes. Seeks are carried out on
// its thread against a time index.
//
// Containers: VQV is read here. An MP4-family file goes to the container
// reader that setMp4ContainerFactory installs (ContainerReader); without
// one, or when the stream plays MP4 on the platform path, it is handed back
// to the stream. An HLS playlist is recognised and, unless the stream hands
// it off, plays nothing.
//
// Threads: the playback thread (run), the main thread (tick,
// deliverPreloadData, open, the stream's seek) and the download's (onData).
// The state lock guards the flags, the seek time, the ring, the chunk queue,
// the lengths and the reader pointer; the reader's own lock its position.
// Lock order: the play buffer's lock before the state lock. The state lock
// is never held while the reader is acquired: the thread pushes messages
// (taking the state lock) while it holds the reader.
//
// Lifetime: reference counted. The stream holds one reference; each status
// dispatch holds another, so a handler that closes the stream leaves the
// object alive until the dispatch returns, and no further status of that
// tick is posted.
#pragma once

#include "platform/ios/TSafeThread.h"
#include "platform/ios/ThreadEvent.h"
#include "player/core/base/TMutex.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTFileManager;
class MediaMessageBuffer;
class MediaReader;
class NetStreamBuffer;
class FilePlayback;

// What the playback object asks of its stream.
class FilePlaybackHost {
public:
    // A status to the stream's owner (details may be null).
    virtual void playbackStatus(const char* code, const char* level, const char* details) = 0;
    virtual NetStreamBuffer& playbackBuffer() = 0;
    // The stream's second buffer-time value: a full buffer stops the feed
    // only above the larger of it and the buffer time.
    virtual uint32_t secondBufferTime() = 0;
    // The stream knows it has no audio track (its audio codec is none).
    virtual bool hasNoAudioCodec() = 0;
    // The buffered audio spans ms and an audio message is queued.
    virtual bool audioBufferedFor(uint32_t ms) = 0;
    // The stream's decode event, with no message.
    virtual void wakeStream() = 0;
    // A data message for the stream's data queue (metadata preload).
    virtual void queueDataMessage(std::shared_ptr<MediaMessageBuffer> message) = 0;
    // The URL is restarted on the platform's playback path.
    virtual void handOff(const std::string& url) = 0;
    virtual bool mp4PlaysOnPlatform() = 0;
    virtual bool hlsPlaysOnPlatform() = 0;
    // A failed write of the download: the stream closes.
    virtual void closeForFailedWrite() = 0;
    // The player's file manager (scratch files) and its URL adapter.
    virtual CTFileManager* playerFileManager() = 0;
    virtual std::string mapURL(const std::string& url) { return url; }

protected:
    ~FilePlaybackHost() = default;
};

// An MP4-family container on the playback thread. identify answers
// kComplete once the movie is parsed (indexCount() samples), kMore while it
// needs more bytes, kMalformed or kNoTracks for good. readNext pushes the
// next sample's messages through the playback object; seek carries a seek
// out. All run with the reader held as their comments in FilePlayback say.
class ContainerReader {
public:
    enum Outcome : int { kMore = 0, kComplete = 1, kMalformed = 2, kNoTracks = 3 };
    virtual ~ContainerReader() = default;
    virtual int identify(FilePlayback& playback, MediaReader& reader, int64_t expectedLength) = 0;
    virtual void readNext(FilePlayback& playback, MediaReader& reader) = 0;
    virtual void seek(FilePlayback& playback, MediaReader& reader, int32_t ms) = 0;
};
using Mp4ContainerFactory = std::unique_ptr<ContainerReader> (*)();
void setMp4ContainerFactory(Mp4ContainerFactory factory);
Mp4ContainerFactory mp4ContainerFactory();

// The source a play names: the URL text, its scheme kind (0 http and https,
// 1 ftp, 2 file, 4 network file path, others open nothing) and, for a local
// one, the path it names.
struct FilePlaybackSource {
    std::string url;
    int32_t schemeKind = 0;
    std::string localPath;
};

class FilePlayback {
public:
    enum Flag : uint32_t {
        kOpenRequested = 0x1,
        kSeekRequested = 0x4,
        kPlayStartPending = 0x8,
        kEndOfData = 0x10,
        kStreamNotFoundPending = 0x20,
        kInvalidSeekPending = 0x40,
        kSeekNotifyPending = 0x80,
        kFileStructureInvalidPending = 0x100,
        kNoSupportedTrackPending = 0x200,
        kHandOffPending = 0x400,
    };
    enum Kind : int32_t { kUnknown = 0, kVqv = 1, kMp4 = 2 };
    static constexpr size_t kRingSize = 256;
    static constexpr uint64_t kScratchThreshold = 1073741824;
    static constexpr uint64_t kChunkQueueLimit = 67108864;
    static constexpr int kThreadKind = 102;

    struct VqvIndexEntry {
        int32_t time;
        int64_t position;
        int16_t keyFrame;
        int16_t configKind;
    };

    // Starts the thread, which idles until open. version: the content's
    // QMV version; scriptStream: the stream has a script-side object (data
    // messages built here are then of type 15, else 18).
    FilePlayback(FilePlaybackHost* host, int32_t version, bool scriptStream);
    FilePlayback(const FilePlayback&) = delete;
    FilePlayback& operator=(const FilePlayback&) = delete;

    void addRef() { m_refs.fetch_add(1); }
    // The last reference destroys the object.
    void releaseRef();

    bool open(const FilePlaybackSource& source);
    // Downloaded bytes (count 0 and no bytes: the end of the download).
    void onData(const uint8_t* bytes, uint64_t count, int64_t announcedLength);
    void tick();
    void deliverPreloadData();
    void clearQueue();
    void wake();
    // Under the state lock, after the ring was cleared: the seek the
    // thread carries out.
    void requestSeek(int32_t ms);
    void setShowFirstFrame(bool on) { m_showFirstFrame = on; }
    bool showFirstFrame() const { return m_showFirstFrame; }
    TMutex& stateLock() { return m_stateLock; }
    uint64_t pendingBytes();

    // For the container readers, on the playback thread.
    // Stores message at the ring's write index (under the state lock).
    void pushMessage(std::shared_ptr<MediaMessageBuffer> message);
    int32_t version() const { return m_version; }
    uint8_t dataMessageType() const { return m_scriptStream ? 15 : 18; }
    const std::atomic<bool>& stopFlag() const { return m_stop; }
    void noteItem(int32_t time) { m_itemTime = time; }
    void noteEndReached() { m_endReached = true; }
    void noteSeekDone() { m_seekDone = true; }
    void noteSeekInvalid(uint32_t validMs)
    {
        m_seekInvalid = true;
        m_validSeekTime = validMs;
    }
    void setHasVideo() { m_hasVideo = true; }
    // A position that cannot be read or lies at or past a known expected
    // length.
    bool atEnd(MediaReader& reader);
    bool allBytesIn();
    void clearSeekRequested();

    // Read by tests.
    uint32_t flags();
    int32_t kind() const { return m_kind; }
    size_t queuedMessages();
    const std::vector<VqvIndexEntry>& vqvIndex() const { return m_vqvIndex; }
    int64_t expectedLength();
    // The bytes the reader holds so far.
    int64_t currentLength();
    bool threadIdle() const { return m_idle.load(); }
    // The oldest message of the ring, taken; none when it is empty.
    std::shared_ptr<MediaMessageBuffer> takeMessage();

    static uint32_t readUIntBE(MediaReader& reader, int n, bool* error);

private:
    ~FilePlayback();
    struct DownloadChunk {
        std::unique_ptr<uint8_t[]> bytes;
        uint64_t count = 0;
        bool end = false;
    };

    static void threadEntry(void* self);
    void run();
    // true when the open step asks the loop to poll.
    bool openStep();
    // Queued chunks into the reader (all, or as many as the ring has free
    // entries); true when chunks remain. Takes the state lock itself.
    bool drainChunks(bool all);
    void appendChunk(DownloadChunk& chunk);
    void feedBuffer();
    bool postStatus(const char* code, const char* level, const char* details = nullptr);
    void resetContainer();

    // VQV and the container step (FilePlaybackVqv.cpp).
    void sniffContainer();
    void readNext();
    void readVqvTag(MediaReader& reader);
    void seekOnThread();
    void seekVqv(int32_t t);
    void scanForward();
    void queueAvcEndOfSequence();
    void resendVqvConfig(int32_t t);
    size_t findIndexEntry(size_t high, int32_t t) const;
    void appendIndexEntry();
    void seekReader(int64_t position);

    FilePlaybackHost* m_host;
    std::atomic<int32_t> m_refs { 1 };
    int32_t m_version;
    bool m_scriptStream;
    TSafeThread m_thread { kThreadKind };
    ThreadEvent m_wakeEvent;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_idle { false };
    TMutex m_stateLock;
    std::array<std::shared_ptr<MediaMessageBuffer>, kRingSize> m_ring;
    size_t m_writeIndex = 0;
    size_t m_readIndex = 0;
    std::vector<DownloadChunk> m_chunks;
    uint64_t m_chunkBytes = 0;
    bool m_spool = false;
    bool m_preferScratch = true;
    FilePlaybackSource m_source;
    std::unique_ptr<MediaReader> m_reader;
    uint32_t m_flags = 0;
    int32_t m_seekTime = 0;
    int64_t m_expectedLength = -1;
    int64_t m_currentLength = 0;
    // The reader holds every byte there will be (a local file, or a
    // download whose end arrived): a tag it cannot read is never completed.
    bool m_allBytesIn = false;
    uint32_t m_validSeekTime = 0;
    bool m_busy = false;
    bool m_showFirstFrame = false;
    bool m_placeholderSent = false;
    std::unique_ptr<CTFileManager> m_threadFiles;

    // Container reading state.
    int32_t m_kind = kUnknown;
    bool m_identificationFinished = false;
    bool m_readError = false;
    bool m_hasVideo = false;
    bool m_afterSeek = false;
    size_t m_currentIndex = 0;
    std::vector<VqvIndexEntry> m_vqvIndex;
    // Index positions of configuration entries, newest first, and how far
    // the list has been built.
    std::vector<size_t> m_configList;
    size_t m_configBuilt = 0;
    int64_t m_itemStart = 0;
    int32_t m_itemTime = -1;
    bool m_itemKeyFrame = false;
    int16_t m_itemConfigKind = 0;
    bool m_endReached = false;
    bool m_seekDone = false;
    bool m_seekInvalid = false;
    bool m_avcEndDue = false;
    uint32_t m_lastAvcTime = 0;
    uint32_t m_lastVideoCodec = 0;
    std::unique_ptr<ContainerReader> m_mp4;
};
