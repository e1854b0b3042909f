// media/stream/file/FilePlayback.cpp: the playback object, its download
// intake, its thread loop and its network tick. The container step is in
// FilePlaybackVqv.cpp.
#include "media/stream/file/FilePlayback.h"

#include "media/stream/decode/NetStreamBuffer.h"
#include "media/stream/file/MediaReader.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "platform/ios/CTFileManager.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Null until a factory has been set, so users of mp4ContainerFactory have to allow for null.
Mp4ContainerFactory g_mp4Factory = nullptr;

// The two data message types. feedBuffer passes them on together with types 8 and 9, while
// deliverPreloadData sends them to the host and drops the rest.
bool isData(uint8_t type)
{
    return type == 15 || type == 18;
}

// The state lock held for a scope, let go and taken again around the work
// that must not run under it.
class StateHold {
public:
    explicit StateHold(TMutex& mutex)
        : m_section(mutex.section())
    {
        enter();
    }
    ~StateHold()
    {
        // Skipped after a release, so a function may let go early and return without unlocking
        // twice.
        if (m_held)
            release();
    }
    StateHold(const StateHold&) = delete;
    StateHold& operator=(const StateHold&) = delete;
    void enter()
    {
        m_section.enter();
        m_held = true;
    }
    void release()
    {
        // The section's own record is updated while the lock is still held, and only then is it
        // unlocked. This undoes a single enter: a caller that already held the lock would keep it,
        // so functions using release must be entered without it.
        m_held = false;
        m_section.noteReleased();
        m_section.rawUnlock();
    }

private:
    PlatformCriticalSection& m_section;
    bool m_held = false;
};

} // namespace

void setMp4ContainerFactory(Mp4ContainerFactory factory)
{
    g_mp4Factory = factory;
}
Mp4ContainerFactory mp4ContainerFactory()
{
    return g_mp4Factory;
}

FilePlayback::FilePlayback(FilePlaybackHost* host, int32_t version, bool scriptStream)
    : m_host(host)
    , m_version(version)
    , m_scriptStream(scriptStream)
    , m_wakeEvent(this)
{
    // Started in the body, once the members are initialised, because run begins to use them at
    // once on the other thread.
    m_thread.start(&FilePlayback::threadEntry, this, "FilePlayback");
}

FilePlayback::~FilePlayback()
{
    // The stop marks are set before the signal: the thread may be in a wait without a time limit
    // and must find them when it wakes. Queue and chunks are cleared only after the wait for the
    // thread, which uses both.
    m_stop.store(true);
    m_thread.requestStop();
    m_wakeEvent.signal();
    m_thread.waitForStop(10000);
    clearQueue();
    m_chunks.clear();
}

void FilePlayback::releaseRef()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The destructor waits for the playback thread, so the last reference must not be dropped on
    // that thread.
    if (m_refs.fetch_sub(1) == 1)
        delete this;
}

void FilePlayback::threadEntry(void* self)
{
    static_cast<FilePlayback*>(self)->run();
}

void FilePlayback::clearQueue()
{
    // open calls this with the state lock already held, so the lock has to allow the same thread
    // in again.
    TMutex::Hold hold(m_stateLock);
    for (auto& m : m_ring)
        m.reset();
    m_writeIndex = 0;
    m_readIndex = 0;
}

// Rouses both sides: the playback thread through its event and the stream through the host. The
// callers here let go of the state lock first.
void FilePlayback::wake()
{
    m_idle.store(false);
    m_wakeEvent.signal();
    m_host->wakeStream();
}

bool FilePlayback::open(const FilePlaybackSource& source)
{
    {
        TMutex::Hold hold(m_stateLock);
        clearQueue();
        m_preferScratch = true;
        m_source = source;
        const std::string mapped = m_host->mapURL(source.url);
        if (!mapped.empty())
            m_source.url = mapped;
        // -1 means the length is not known yet; atEnd never reports an end from the length until
        // it is at least 1.
        m_expectedLength = -1;
        m_currentLength = 0;
        m_allBytesIn = false;
        // Assigned, not added: flags left from the previous source, such as a pending seek or end
        // of data, are dropped.
        m_flags = kOpenRequested;
    }
    wake();
    return true;
}

void FilePlayback::requestSeek(int32_t ms)
{
    TMutex::Hold hold(m_stateLock);
    // A later request overwrites an earlier one that has not been served. The thread is not woken
    // here; tick does that while the flag is up.
    m_seekTime = ms;
    m_flags |= kSeekRequested;
}

void FilePlayback::clearSeekRequested()
{
    TMutex::Hold hold(m_stateLock);
    m_flags &= ~uint32_t(kSeekRequested);
}

uint32_t FilePlayback::flags()
{
    TMutex::Hold hold(m_stateLock);
    return m_flags;
}

int64_t FilePlayback::expectedLength()
{
    TMutex::Hold hold(m_stateLock);
    return m_expectedLength;
}

int64_t FilePlayback::currentLength()
{
    TMutex::Hold hold(m_stateLock);
    return m_currentLength;
}

size_t FilePlayback::queuedMessages()
{
    TMutex::Hold hold(m_stateLock);
    // Adding kRingSize keeps the unsigned difference from going below zero once the writer has
    // wrapped: with the writer at 2 and the reader 3 slots before the end, the result is 5.
    return (m_writeIndex + kRingSize - m_readIndex) % kRingSize;
}

uint64_t FilePlayback::pendingBytes()
{
    TMutex::Hold hold(m_stateLock);
    return m_chunkBytes;
}

// There is no check for a full ring, and one filled to the last slot would look empty as both
// indexes would meet. run therefore calls readNext only with more than one slot free. Clearing
// m_busy tells run that this pass produced something and that it should not sleep.
void FilePlayback::pushMessage(std::shared_ptr<MediaMessageBuffer> message)
{
    TMutex::Hold hold(m_stateLock);
    m_ring[m_writeIndex] = std::move(message);
    m_writeIndex = (m_writeIndex + 1) % kRingSize;
    m_busy = false;
}

std::shared_ptr<MediaMessageBuffer> FilePlayback::takeMessage()
{
    TMutex::Hold hold(m_stateLock);
    if (m_readIndex == m_writeIndex)
        return nullptr;
    auto message = std::move(m_ring[m_readIndex]);
    m_readIndex = (m_readIndex + 1) % kRingSize;
    return message;
}

bool FilePlayback::atEnd(MediaReader& reader)
{
    int64_t position = 0;
    // A reader that cannot tell its position counts as ended, so reading stops instead of being
    // tried over and over.
    if (!reader.tell(&position))
        return true;
    TMutex::Hold hold(m_stateLock);
    return m_expectedLength >= 1 && position >= m_expectedLength;
}

bool FilePlayback::allBytesIn()
{
    TMutex::Hold hold(m_stateLock);
    return m_allBytesIn;
}

// --- Download intake -----------------------------------------------------------------

void FilePlayback::onData(const uint8_t* bytes, uint64_t count, int64_t announcedLength)
{
    // A call with bytes delivers data; a null pointer or a count of 0 falls through to the end of
    // the download below.
    if (bytes && count) {
        StateHold hold(m_stateLock);
        if (announcedLength > 0)
            m_expectedLength = announcedLength;
        if (!m_reader) {
            // The cast turns a negative length into a huge one, so a download of unknown size goes
            // to a scratch file too. If that file cannot be opened, the memory reader below takes
            // over.
            if (m_preferScratch || uint64_t(announcedLength) > kScratchThreshold) {
                auto scratch = std::make_unique<ScratchFileMediaReader>(m_host->playerFileManager());
                if (scratch->open()) {
                    m_reader = std::move(scratch);
                    m_spool = true;
                }
            }
            if (!m_reader) {
                m_reader = std::make_unique<MemoryMediaReader>();
                m_reader->open();
                m_spool = false;
            }
        }
        if (!m_reader->isOpen()) {
            hold.release();
            wake();
            return;
        }
        // Spooled bytes are left for the playback thread to write. Both tests are made before
        // adding, so the queue can grow to just under twice kChunkQueueLimit; a larger chunk, or a
        // queue already at the limit, is written on the calling thread, which slows the download
        // down.
        if (m_spool && count < kChunkQueueLimit && m_chunkBytes < kChunkQueueLimit) {
            DownloadChunk chunk;
            // Copied because the playback thread writes the bytes after this call has returned.
            chunk.bytes = std::make_unique<uint8_t[]>(size_t(count));
            std::copy(bytes, bytes + count, chunk.bytes.get());
            chunk.count = count;
            m_chunkBytes += count;
            m_chunks.push_back(std::move(chunk));
            hold.release();
            wake();
            return;
        }
        // The bytes go in synchronously, after what is queued, so the
        // reader's bytes stay in download order.
        MediaReader* reader = m_reader.get();
        hold.release();
        drainChunks(true);
        reader->acquire(false);
        int64_t position = 0;
        bool ok = reader->seek(0, 2, &position) && reader->write(bytes, count);
        int64_t length = 0;
        // length comes first in the condition so that it runs even after a failed write, and
        // m_currentLength still gets the real size.
        ok = reader->length(&length) && ok;
        reader->release(false);
        {
            TMutex::Hold state(m_stateLock);
            m_currentLength = length;
        }
        wake();
        if (!ok)
            m_host->closeForFailedWrite();
        return;
    }

    // The end of the download.
    StateHold hold(m_stateLock);
    // No reader at the end means that not a single byte arrived, which is reported as a missing
    // stream. postStatus may destroy this object, so nothing follows it but the return.
    if (!m_reader) {
        hold.release();
        postStatus("NetStream.Play.StreamNotFound", "error");
        return;
    }
    if (m_spool) {
        // The end is queued behind the data, so it takes effect only after the chunks before it
        // have been written and the length is final.
        DownloadChunk marker;
        marker.end = true;
        m_chunks.push_back(std::move(marker));
        hold.release();
        wake();
        return;
    }
    MediaReader* reader = m_reader.get();
    const int64_t previous = m_expectedLength;
    hold.release();
    reader->acquire(false);
    int64_t length = 0;
    const bool lengthOk = reader->length(&length);
    int64_t position = 0;
    const bool positionOk = reader->tell(&position);
    reader->release(false);
    // The thread's saved position is where it reads next.
    const int64_t readAt = reader->savedPosition();
    {
        TMutex::Hold state(m_stateLock);
        m_expectedLength = length;
        m_allBytesIn = true;
        // Covers a download that ended at another length than expected. Announced as 1000 and
        // ended at 800, it leaves a thread that has read up to 800 waiting for bytes that will not
        // come, so the end is flagged here. With a correct length that is left to the thread's own
        // end check.
        if (length != previous && (!positionOk || (length > 0 && readAt >= length)))
            m_flags |= kEndOfData;
    }
    wake();
    if (!lengthOk)
        m_host->closeForFailedWrite();
}

// Runs on the playback thread and, through drainChunks(true), on the thread that delivers the
// download. It must be entered without the state lock, which it takes only after letting go of the
// reader.
void FilePlayback::appendChunk(DownloadChunk& chunk)
{
    MediaReader* reader = m_reader.get();
    reader->acquire(false);
    if (chunk.end) {
        int64_t length = 0;
        reader->length(&length);
        reader->release(false);
        TMutex::Hold state(m_stateLock);
        m_expectedLength = length;
        m_allBytesIn = true;
        // The thread has already read everything there is, so no further read would discover the
        // end.
        if (reader->savedPosition() >= length)
            m_flags |= kEndOfData;
        return;
    }
    int64_t position = 0;
    bool ok = reader->seek(0, 2, &position) && reader->write(chunk.bytes.get(), chunk.count);
    int64_t length = 0;
    reader->length(&length);
    reader->release(false);
    TMutex::Hold state(m_stateLock);
    m_currentLength = length;
    if (!ok)
        m_host->closeForFailedWrite();
}

// Writes queued chunks to the reader and returns whether some are left. Without an open reader it
// leaves them queued and returns false.
bool FilePlayback::drainChunks(bool all)
{
    StateHold hold(m_stateLock);
    if (!m_reader || !m_reader->isOpen())
        return false;
    const size_t used = (m_writeIndex + kRingSize - m_readIndex) % kRingSize;
    // A normal pass writes about as many chunks as the ring has free slots, but at least one, so a
    // full ring does not hold up the download. With all set, the number is fixed at entry, and
    // chunks added while the lock is open are left for a later call.
    size_t budget = all ? m_chunks.size() : std::max<size_t>(1, kRingSize - 1 - used);
    while (budget-- && !m_chunks.empty() && (all || !m_stop.load())) {
        // Chunk and byte count leave the queue together before the lock opens, so onData measures
        // its limit against what is still queued.
        DownloadChunk chunk = std::move(m_chunks.front());
        m_chunks.erase(m_chunks.begin());
        m_chunkBytes -= chunk.count;
        // The reader is never acquired under the state lock: the thread
        // pushes messages (taking the state lock) while it holds the reader.
        hold.release();
        appendChunk(chunk);
        hold.enter();
    }
    return !m_chunks.empty();
}

// --- Thread --------------------------------------------------------------------------

void FilePlayback::resetContainer()
{
    m_kind = kUnknown;
    m_identificationFinished = false;
    m_vqvIndex.clear();
    m_configList.clear();
    m_configBuilt = 0;
    m_currentIndex = 0;
    m_hasVideo = false;
    m_afterSeek = false;
    m_avcEndDue = false;
    m_mp4.reset();
}

void FilePlayback::run()
{
    m_threadFiles = std::make_unique<CTFileManager>();
    resetContainer();
    for (;;) {
        m_thread.checkSuspend();
        StateHold hold(m_stateLock);
        // Works as a "nothing done yet" mark: set at the start of a pass, cleared by pushMessage
        // or a finished open. If it is still set at the end and no chunks wait, the thread goes to
        // sleep.
        m_busy = true;
        hold.release();
        drainChunks(false);
        hold.enter();
        if (m_stop.load())
            break;
        if (m_flags & kEndOfData) {
            hold.release();
            queueAvcEndOfSequence();
            hold.enter();
        }
        if (m_flags & kOpenRequested) {
            hold.release();
            // True sends the loop round again without the sleep at its end, either to retry a
            // download with no bytes yet or to go on after a source that was not found.
            if (openStep())
                continue;
            hold.enter();
            // An opened file is identified on the next pass at once, not
            // at the next wake.
            m_busy = false;
        } else if (m_reader && m_reader->isOpen()) {
            // These hold the outcome of this pass only. The steps below run without the state
            // lock, and their results are turned into flags once it is held again.
            m_readError = false;
            m_endReached = m_seekDone = m_seekInvalid = false;
            hold.release();
            if (m_kind == kUnknown)
                sniffContainer();
            // Noted before anything is read, as reading moves the position on. A time of -1 means
            // that no item was read, and then no index entry is made.
            m_itemStart = m_reader->savedPosition();
            m_itemTime = -1;
            hold.enter();
            if (m_flags & kSeekRequested) {
                hold.release();
                seekOnThread();
                hold.enter();
            }
            const size_t used = (m_writeIndex + kRingSize - m_readIndex) % kRingSize;
            // Nothing is read while a seek is still pending, so data from the old position does
            // not follow the request, nor before the container is known or when the ring is nearly
            // full.
            if (!(m_flags & kSeekRequested) && m_kind != kUnknown && kRingSize - 1 - used > 1) {
                hold.release();
                readNext();
                hold.enter();
            }
            if (m_endReached)
                m_flags |= kEndOfData;
            if (m_seekInvalid) {
                m_flags |= kInvalidSeekPending;
                // A seek that failed gives up its request, otherwise the test above would keep
                // reading blocked for good.
                m_flags &= ~uint32_t(kSeekRequested);
            }
            if (m_seekDone)
                m_flags |= kSeekNotifyPending;
            if (m_itemTime != -1 && m_kind == kVqv) {
                appendIndexEntry();
                ++m_currentIndex;
            }
        }
        const bool idle = m_chunks.empty() && m_busy;
        hold.release();
        if (idle) {
            // Asked once more before a wait that has no time limit.
            if (m_thread.isStopRequested())
                break;
            m_idle.store(true);
            m_wakeEvent.wait(-1);
            m_idle.store(false);
        }
    }
    TMutex::Hold hold(m_stateLock);
    // The reader goes before m_threadFiles, because a FileMediaReader was given that file manager.
    // The lock is held since onData looks at m_reader from another thread.
    m_reader.reset();
    m_vqvIndex.clear();
    m_mp4.reset();
    m_threadFiles.reset();
}

// Returns true when run should start its loop over and false when there is a source to identify
// and read.
bool FilePlayback::openStep()
{
    FilePlaybackSource source;
    {
        TMutex::Hold hold(m_stateLock);
        // Taken down first, and raised again below only while a download has not yet delivered its
        // first bytes.
        m_flags &= ~uint32_t(kOpenRequested);
        source = m_source;
    }
    resetContainer();
    // These two kinds are read from a local path: the length is known at once and the bytes count
    // as complete without any call to onData.
    if (source.schemeKind == 2 || source.schemeKind == 4) {
        const VexaFileString path(source.localPath.c_str());
        MediaReader* reader = nullptr;
        {
            TMutex::Hold hold(m_stateLock);
            if (!m_reader)
                m_reader = std::make_unique<FileMediaReader>(path, m_threadFiles.get());
            reader = m_reader.get();
        }
        int64_t length = 0;
        if ((reader->isOpen() || reader->open()) && reader->length(&length)) {
            TMutex::Hold hold(m_stateLock);
            m_expectedLength = length;
            m_currentLength = length;
            m_allBytesIn = true;
            return false;
        }
        {
            TMutex::Hold hold(m_stateLock);
            m_flags |= kStreamNotFoundPending;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return true;
    }
    if (source.schemeKind != 0 && source.schemeKind != 1) {
        // No reader serves this source (an application URL nobody mapped,
        // another scheme): it is not found, rather than waited for.
        TMutex::Hold hold(m_stateLock);
        m_flags |= kStreamNotFoundPending;
        return true;
    }
    if (source.schemeKind == 0 || source.schemeKind == 1) {
        bool waiting;
        {
            TMutex::Hold hold(m_stateLock);
            waiting = !m_reader || !m_reader->isOpen();
            if (waiting)
                m_flags |= kOpenRequested;
        }
        if (waiting) {
            // The first downloaded bytes make the reader.
            m_wakeEvent.wait(50);
            return true;
        }
    }
    return false;
}

// --- Network tick --------------------------------------------------------------------

bool FilePlayback::postStatus(const char* code, const char* level, const char* details)
{
    // The host's handler may drop its reference to this object, so one is held across the call.
    // False means it was the last and the object is gone: the caller must return at once without
    // touching a member.
    addRef();
    m_host->playbackStatus(code, level, details);
    if (m_refs.fetch_sub(1) == 1) {
        delete this;
        return false;
    }
    return true;
}

void FilePlayback::feedBuffer()
{
    NetStreamBuffer& buffer = m_host->playbackBuffer();
    const uint32_t bt = buffer.bufferTime();
    if (bt == 0)
        return;
    bool pushed = false;
    int n = 0;
    // At most 256 messages a call, so one tick cannot hold up its thread for long.
    for (; n < 256; ++n) {
        const bool filled = m_host->hasNoAudioCodec() || m_host->audioBufferedFor(bt);
        std::shared_ptr<MediaMessageBuffer> message;
        {
            // The buffer's lock is taken before the state lock, which takeMessage enters. tick
            // uses the same order, and reversing it in one place could deadlock the two.
            std::lock_guard<std::recursive_mutex> queue(buffer.lock());
            const uint32_t length = buffer.bufferLength(false);
            // Filling stops only when sound and queue both have enough. With times of 100 and 5000
            // it goes on until the length passes 5000, and it continues regardless while the
            // buffer is still buffering or reports 0xFFFFFFFF.
            if (filled && length > std::max(bt, m_host->secondBufferTime()) && length != 0xFFFFFFFFu
                && !buffer.isBuffering())
                break;
            message = takeMessage();
            if (!message)
                break;
            const uint8_t type = message->type();
            // Messages of other types have already left the ring and are dropped here.
            if (type == 8 || type == 9 || isData(type)) {
                buffer.push(std::move(message), false);
                pushed = true;
            }
        }
    }
    // Slots have become free, so the playback thread, which may be asleep over a full ring, can
    // read on.
    if (n == 256 || pushed)
        m_wakeEvent.signal();
}

void FilePlayback::tick()
{
    uint32_t taken = 0;
    bool seekPending = false;
    {
        TMutex::Hold hold(m_stateLock);
        if (m_readIndex == m_writeIndex && m_flags == 0)
            return;
        // A hand-off overrides the rest: the other flags, a seek request included, are dropped, so
        // none of the statuses below is posted.
        if (m_flags & kHandOffPending) {
            taken = kHandOffPending;
            m_flags = kHandOffPending;
        } else {
            constexpr uint32_t kTaken = kPlayStartPending | kStreamNotFoundPending | kInvalidSeekPending
                | kSeekNotifyPending | kFileStructureInvalidPending | kNoSupportedTrackPending;
            // Taken and cleared under the lock, then posted without it, so a flag raised meanwhile
            // waits for the next tick. End of data and a seek request are not among them and stay
            // up.
            taken = m_flags & kTaken;
            m_flags &= ~kTaken;
        }
        seekPending = (m_flags & kSeekRequested) != 0;
    }
    char details[64] = {};
    // The time goes out in seconds: 2500 ms becomes "2.5".
    if (taken & kInvalidSeekPending)
        std::snprintf(details, sizeof details, "%.15g", m_validSeekTime / 1000.0);
    // During a seek the buffer is not fed, so messages read before it stay out of it. The signal
    // at the end gets the thread to carry out the seek.
    if (seekPending) {
        if ((taken & kPlayStartPending) && !postStatus("NetStream.Play.Start", "status"))
            return;
        if ((taken & kStreamNotFoundPending) && !postStatus("NetStream.Play.StreamNotFound", "error"))
            return;
        if ((taken & kInvalidSeekPending) && !postStatus("NetStream.Seek.InvalidTime", "error", details))
            return;
        if ((taken & kSeekNotifyPending) && !postStatus("NetStream.Seek.Notify", "status"))
            return;
        m_wakeEvent.signal();
        return;
    }
    bool finished = false;
    NetStreamBuffer& buffer = m_host->playbackBuffer();
    if (buffer.bufferTime() != 0) {
        feedBuffer();
        bool startBuffer = false;
        {
            std::lock_guard<std::recursive_mutex> queue(buffer.lock());
            TMutex::Hold hold(m_stateLock);
            if (m_flags & kEndOfData) {
                const uint32_t length = buffer.bufferLength(true);
                // Finished means that both ring and buffer are empty. The flag is then cleared, so
                // that the stop is posted once and not again at the next tick.
                if (m_readIndex == m_writeIndex) {
                    buffer.noteEndOfStream();
                    if (length == 0) {
                        m_flags &= ~uint32_t(kEndOfData);
                        finished = true;
                    } else {
                        // Nothing more comes to fill the buffer: a file
                        // shorter than the buffer time plays what it has.
                        startBuffer = true;
                    }
                } else {
                    startBuffer = true;
                }
            }
        }
        // Called after both locks have been let go.
        if (startBuffer)
            buffer.startIfReady();
    }
    if (taken & kHandOffPending) {
        m_host->handOff(m_source.url);
        return;
    }
    if ((taken & kPlayStartPending) && !postStatus("NetStream.Play.Start", "status"))
        return;
    if ((taken & kStreamNotFoundPending) && !postStatus("NetStream.Play.StreamNotFound", "error"))
        return;
    if ((taken & kInvalidSeekPending) && !postStatus("NetStream.Seek.InvalidTime", "error", details))
        return;
    if ((taken & kSeekNotifyPending) && !postStatus("NetStream.Seek.Notify", "status"))
        return;
    if (finished) {
        // Versions up to 10 get the flush status just before the stop.
        if (m_version <= 10 && !postStatus("NetStream.Buffer.Flush", "status"))
            return;
        if (!postStatus("NetStream.Play.Stop", "status"))
            return;
    }
    if ((taken & kFileStructureInvalidPending)
        && !postStatus("NetStream.Play.FileStructureInvalid", "status"))
        return;
    // The result is not needed, as nothing after it touches the object.
    if (taken & kNoSupportedTrackPending)
        postStatus("NetStream.Play.NoSupportedTrackFound", "status");
}

// Empties the ring without playing: data messages go to the host, and media messages are dropped
// after at most a placeholder. For data, media at 0, media at 40 and media at 80, the host gets
// the data and then one empty message, at 40.
void FilePlayback::deliverPreloadData()
{
    if (queuedMessages() == 0 || m_host->playbackBuffer().bufferTime() == 0)
        return;
    for (int n = 0; n < 256; ++n) {
        auto message = takeMessage();
        if (!message)
            break;
        if (isData(message->type())) {
            m_host->queueDataMessage(std::move(message));
            // Data re-arms the placeholder, so media that follows it is announced again.
            m_placeholderSent = false;
        } else if (message->timestamp() != 0 && !m_placeholderSent) {
            // The stream learns that the media has begun past its data.
            auto empty = std::make_shared<MediaMessageBuffer>(0);
            empty->setType(18);
            m_host->queueDataMessage(std::move(empty));
            m_placeholderSent = true;
        }
        m_host->wakeStream();
    }
}
