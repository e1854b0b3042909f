// platform/api/files/AsyncFileStream.cpp
#include "platform/api/files/AsyncFileStream.h"

#include "gen/platform/OutputProgressEvent.h"
#include "net/access/ASyncManager.h"
#include "net/access/NetworkASync.h"
#include "platform/ios/CTFile.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/VexaFileString.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace tvmplus {

namespace {

// Carries the worker thread's news to the player's thread. It is made with the stream's id rather
// than a pointer to it, and delivery simply runs notify(), which reads what happened from the
// stream's own fields.
class NotifyMessage final : public NetworkASync {
public:
    using NetworkASync::NetworkASync;
    void deliver(ASyncObject* target) override { static_cast<AsyncFileStream*>(target)->notify(); }
};

} // namespace

AsyncFileStream::AsyncFileStream(CorePlayer* player, FileStreamObject* owner, int32_t mode, std::string path)
    : FileStreamAsyncWorker(player, owner, mode)
    , m_path(std::move(path))
{
}

AsyncFileStream::~AsyncFileStream()
{
    // Reaped once closed or abandoned: what script queued is still written
    // (the player's teardown drops it only when its time runs short).
    {
        Lock hold(m_lock);
        m_aborted = true;
        m_closeRequested = true;
    }
    // The flags must be set before the wake, and both before the join: a thread still idle or held
    // in throttle() would otherwise never end. The thread is not joinable when start() failed to
    // launch it or waitForThread() has already joined it.
    wake();
    if (m_thread.joinable())
        m_thread.join();
}

void AsyncFileStream::start(uint64_t readAhead)
{
    Lock hold(m_lock);
    m_readAhead = readAhead;
    // Set before updateOwner(), which takes it as a reason to hold the owner until the open has
    // succeeded or failed.
    m_opening = true;
    if (m_mode == 0x13)
        postLocked();
    updateOwner();
    // std::thread throws system_error when no thread can be launched. The failure is then told
    // like any other, as an ioError from notify(), and m_threadFinished keeps settle() from
    // waiting for a thread that does not exist.
    try {
        m_thread = std::thread([this] { threadMain(); });
    } catch (const std::system_error&) {
        m_opening = false;
        m_errorCode = streamerrors::kInsufficientResources;
        m_threadFinished = true;
        postLocked();
        updateOwner();
    }
}

// Called with the lock held. One message at a time is enough, because notify() reports all that
// has gathered since the last one; it clears m_notificationPosted before it looks, so later news
// posts a new message.
void AsyncFileStream::postLocked()
{
    if (m_notificationPosted || !m_player)
        return;
    m_notificationPosted = true;
    m_player->postNetworkMessage(new NotifyMessage(id()));
}

// Drops n bytes from the front of the read buffer by moving m_readHead; n must not exceed
// buffered(). The bytes are erased once the head is past kReadSize and past half the buffer, so
// small reads do not shift the rest each time. With 100000 bytes, a head at 40000 stays; at 60000
// the front goes, if that exceeds kReadSize. Callers move m_position themselves.
void AsyncFileStream::consume(size_t n)
{
    m_readHead += n;
    if (m_readHead == m_readBuffer.size()) {
        m_readBuffer.clear();
        m_readHead = 0;
    } else if (m_readHead > kReadSize && m_readHead * 2 > m_readBuffer.size()) {
        m_readBuffer.erase(m_readBuffer.begin(), m_readBuffer.begin() + ptrdiff_t(m_readHead));
        m_readHead = 0;
    }
}

// --- The player's thread ----------------------------------------------------------------

uint32_t AsyncFileStream::bytesAvailable()
{
    Lock hold(m_lock);
    size_t n = buffered();
    // An object reader sees no more than it was offered in one piece.
    if (m_peekActive)
        n = std::min(n, m_peek.size() - 1);
    // The count is capped, as more than 4 GB may be buffered. The 1 taken off above is the zero
    // byte that availableBytes() puts after its copy.
    return uint32_t(std::min<size_t>(n, UINT32_MAX));
}

// All or nothing: with fewer than n bytes buffered it returns 0 and takes nothing. The thread is
// woken when the read crosses the read-ahead mark: with a mark of 1000, going from 1200 to 900
// wakes it, while going from 900 to 600 does not, as it already had reason to read.
uint32_t AsyncFileStream::readRaw(void* dst, uint32_t n)
{
    Lock hold(m_lock);
    m_peekActive = false;
    const size_t before = buffered();
    if (before < n)
        return 0;
    std::memcpy(dst, m_readBuffer.data() + m_readHead, n);
    consume(n);
    m_position += n;
    if (before >= m_readAhead && buffered() < m_readAhead)
        wake();
    return n;
}

// Takes the spare chunk the worker left, if there is one, so its allocated storage is used again.
// Every field is set anew because a spare still carries its last use.
AsyncFileStream::Chunk* AsyncFileStream::newChunk(uint64_t position)
{
    std::unique_ptr<Chunk> chunk = m_spare ? std::move(m_spare) : std::make_unique<Chunk>();
    chunk->position = position;
    chunk->bytes.clear();
    chunk->taken = 0;
    chunk->truncateAfter = false;
    m_queue.push_back(std::move(chunk));
    return m_queue.back().get();
}

// Joins a write to the last chunk when it continues it: after a chunk ending at 150, a write at
// 150 joins and one at 200 starts another. A chunk marked for truncation takes no more, since
// later bytes must follow the cut. The limit is tested before adding, so one write can carry a
// chunk past kChunkLimit.
AsyncFileStream::Chunk* AsyncFileStream::queueWrite(
    uint64_t position, const uint8_t* bytes, size_t n, bool append)
{
    Chunk* last = m_queue.empty() ? nullptr : m_queue.back().get();
    if (!last || last->truncateAfter || (!append && last->end() != position) || last->size() > kChunkLimit)
        last = newChunk(position);
    last->bytes.insert(last->bytes.end(), bytes, bytes + n);
    m_totalWritten += n;
    m_pending += n;
    return last;
}

uint32_t AsyncFileStream::writeRaw(const void* src, uint32_t n)
{
    if (n == 0)
        return 0;
    Lock hold(m_lock);
    m_peekActive = false;
    const bool wasEmpty = m_queue.empty();
    const auto* bytes = static_cast<const uint8_t*>(src);
    // Appended bytes have no position of their own: the worker seeks to the file's end before
    // writing the chunk, and m_position stays put.
    if (m_mode & kAppend) {
        queueWrite(0, bytes, n, true);
    } else {
        // The bytes read ahead over this range are what the write replaces.
        consume(std::min<size_t>(n, buffered()));
        queueWrite(m_position, bytes, n, false);
        // The read buffer begins at m_position, so both must move together. At position 10 with 8
        // bytes buffered, writing 3 leaves position 13 and 5 bytes; writing 12 leaves position 22
        // and none.
        m_position += n;
    }
    if (wasEmpty)
        wake();
    updateOwner();
    return n;
}

// Bytes already read ahead are kept for a short move forward. From 100 with 50 buffered, going to
// 120 drops 20 and keeps 30; going to 150, or to 100 or less, empties the buffer and the worker
// reads afresh.
void AsyncFileStream::setPosition(uint64_t position)
{
    if (m_mode & kAppend)
        m_toplevel->throwIllegalOperationError(streamerrors::kSequenceError);
    Lock hold(m_lock);
    m_peekActive = false;
    if (position <= m_position) {
        emptyBuffer();
    } else if (position - m_position < buffered()) {
        consume(size_t(position - m_position));
        // The bytes kept are already there to be read, so progress is due without waiting for the
        // worker.
        m_progressPending = true;
        postLocked();
    } else {
        emptyBuffer();
    }
    // Reading stops at the end of the file; the new position may have data after it, so both marks
    // are cleared before the thread is woken.
    m_readingStopped = false;
    m_endOfFile = false;
    m_position = position;
    wake();
    if (m_mode == 0x13)
        postLocked();
    updateOwner();
}

uint64_t AsyncFileStream::getPosition()
{
    Lock hold(m_lock);
    return m_position;
}

// The cut is queued in order with the writes. If the last chunk ends at the current position it
// takes the mark; otherwise an empty chunk carries the position and the mark alone.
void AsyncFileStream::truncate()
{
    Lock hold(m_lock);
    const bool wasEmpty = m_queue.empty();
    Chunk* last = m_queue.empty() ? nullptr : m_queue.back().get();
    if (last && !last->truncateAfter && last->end() == m_position)
        last->truncateAfter = true;
    else
        newChunk(m_position)->truncateAfter = true;
    if (wasEmpty)
        wake();
    updateOwner();
}

void AsyncFileStream::setReadAhead(uint64_t n)
{
    Lock hold(m_lock);
    m_readAhead = n;
    // A larger amount may give work to a thread that went idle at the old mark.
    wake();
}

void AsyncFileStream::listenersChanged()
{
    Lock hold(m_lock);
    updateOwner();
}

void AsyncFileStream::closeStream()
{
    Lock hold(m_lock);
    if (m_closed)
        return;
    m_closeRequested = true;
    wake();
    updateOwner();
    m_closed = true;
    // Nobody waits for what follows: the events stay untold.
    if (!holdsOwner() && !isClosed())
        leaveRegistry();
}

void AsyncFileStream::leaveRegistry()
{
    // Makes abandon() return at once if the steps below lead back to it.
    m_leaving = true;
    // No notification reaches anyone now: the thread waits for none.
    {
        Lock hold(m_lock);
        m_aborted = true;
    }
    wake();
    detach();
    close();
    setFinished(true);
}

void AsyncFileStream::abandon()
{
    if (m_leaving)
        return;
    // Abandoned (its owner gone, another open, the player's objects
    // closing): the thread ends after the queued writes, telling nothing.
    {
        Lock hold(m_lock);
        m_closeRequested = true;
        m_closed = true;
        m_aborted = true;
    }
    wake();
}

// With time left the queued writes still go out and only the waiting for notifications ends. Below
// kStopNowMs the thread leaves at its next check, and what is still queued is lost.
void AsyncFileStream::stop(int64_t remainingMs)
{
    {
        Lock hold(m_lock);
        m_aborted = true;
        if (remainingMs < kStopNowMs)
            m_stopNow = true;
    }
    wake();
}

void AsyncFileStream::waitForThread(int64_t timeLeft, int64_t)
{
    stop(timeLeft);
    // Joins only a thread that has marked itself finished, its last step but for waking waiters,
    // so the join does not hold up the player's thread.
    if (m_threadFinished && m_thread.joinable())
        m_thread.join();
}

// Mirrors the tests by which threadMain() chooses its next step; a change to either must be made
// in both, or settledLocked() misjudges an idle thread.
bool AsyncFileStream::hasWorkLocked() const
{
    return m_stopNow || !m_queue.empty() || m_closeRequested
        || (m_readEnabled && !m_readingStopped && buffered() < m_readAhead);
}

bool AsyncFileStream::settledLocked() const
{
    // Idle counts only while nothing has been asked of the thread since it
    // went idle: a write queued meanwhile has woken it, not yet run.
    return m_threadFinished.load() || m_threadWaiting || (m_threadIdle && !hasWorkLocked());
}

bool AsyncFileStream::settle(std::chrono::steady_clock::time_point deadline)
{
    // After one wait that timed out, later calls only look at the present state, so a stuck stream
    // does not cost its time again and again. A call that finds it settled restores the waiting.
    if (m_settleFruitless)
        deadline = std::chrono::steady_clock::now();
    Lock hold(m_lock);
    const bool settled = m_settledChange.wait_until(hold, deadline, [this] { return settledLocked(); });
    m_settleFruitless = !settled;
    return settled;
}

bool AsyncFileStream::settleAll(CorePlayer& player, std::chrono::milliseconds budget)
{
    // One deadline serves all streams: a budget of 30 ms is 30 ms in total, not for each. settle()
    // stands first in the && below so that it runs for every stream, even after one has failed.
    const auto deadline = std::chrono::steady_clock::now() + budget;
    bool settled = true;
    // The player's thread deletes its objects, so none goes meanwhile.
    for (ASyncObject* object : player.networkObjects()->objectsOf(&player))
        if (auto* stream = dynamic_cast<AsyncFileStream*>(object))
            settled = stream->settle(deadline) && settled;
    return settled;
}

size_t AsyncFileStream::bufferHighWater()
{
    Lock hold(m_lock);
    return m_highWater;
}

const uint8_t* AsyncFileStream::availableBytes()
{
    // A copy: the worker appends to the buffer meanwhile, which may move it.
    Lock hold(m_lock);
    if (!m_peekActive) {
        m_peek.assign(m_readBuffer.begin() + ptrdiff_t(m_readHead), m_readBuffer.end());
        // The extra zero keeps the copy from being empty, so the pointer is usable even with
        // nothing buffered. The same copy is handed out until endPeek(), a read, a write or a move
        // of the position ends it.
        m_peek.push_back(0);
        m_peekActive = true;
    }
    return m_peek.data();
}

void AsyncFileStream::endPeek()
{
    Lock hold(m_lock);
    m_peekActive = false;
}

// Works out afresh whether the File stream's owner must be kept alive, so it is called after
// changes to what it tests. A posted message, queued writes or an unfinished open are enough;
// expected data counts only if a listener would hear of it, and a close only with a close
// listener.
void AsyncFileStream::updateOwner()
{
    FileStreamObject* owner = this->owner();
    bool want = false;
    if (owner && coreAlive() && !isClosed()) {
        if (m_notificationPosted || !m_queue.empty() || m_opening) {
            want = true;
        } else {
            const bool dataComing = (m_mode & kRead) && !m_readingStopped && buffered() < m_readAhead;
            want = dataComing
                && (owner->hasIOErrorListener() || owner->hasCompleteListener()
                    || owner->hasProgressListener());
            if (owner->hasCloseListener() && (m_closeRequested || m_finished))
                want = true;
        }
    }
    holdOwner(want);
}

// Turns what the worker recorded into events. The state is copied and cleared under the lock, the
// events go out unlocked, and the lock is taken again to release a waiting worker or end the
// stream. An error suppresses the other events of the same round.
void AsyncFileStream::notify()
{
    Lock hold(m_lock);
    m_notificationPosted = false;
    FileStreamObject* owner = this->owner();
    if (!owner || !coreAlive())
        return;
    // Reading ahead stops with each write, and starts again here once the queue is empty, so that
    // what is read includes what was written.
    if (m_mode == 0x13 && !m_readEnabled && m_queue.empty()) {
        m_readEnabled = true;
        wake();
    }
    const int32_t error = m_errorCode;
    bool progress = false;
    bool outputProgress = false;
    bool endOfFile = false;
    const bool finished = m_finished && !error;
    uint64_t loaded = 0;
    uint64_t pending = 0;
    uint64_t total = 0;
    if (error) {
        m_progressPending = m_outputProgressPending = m_endOfFile = false;
    } else {
        if ((m_progressPending && (buffered() > 0 || m_endOfFile)) || (m_endOfFile && buffered() > 0)) {
            progress = true;
            // Counts to the end of the buffer, not to where the script has read: position 100 with
            // 50 buffered reports 150.
            loaded = m_position + buffered();
            m_progressPending = false;
        }
        outputProgress = m_outputProgressPending;
        pending = m_pending;
        total = m_totalWritten;
        endOfFile = m_endOfFile;
        m_outputProgressPending = m_endOfFile = false;
    }
    m_errorCode = 0;
    m_finished = false;
    // Kept alive while its events run, whatever they drop.
    holdOwner(true);
    if (error || finished) {
        if (m_link && m_link->stream == this)
            m_link->stream = nullptr;
    }
    // Listeners may call back into the stream, and the worker should not be blocked while they
    // run. That is why everything the events need was copied to locals.
    hold.unlock();

    TvmCore* core = owner->core();
    if (error)
        owner->dispatchFileIOErrorEvent(core->internStringLatin1("ioError"), false, false, error,
            core->newStringUTF8OrEmpty(m_path.c_str()));
    if (progress)
        owner->dispatchProgressEvent(core->internStringLatin1("progress"), false, false, loaded, m_fileSize);
    if (outputProgress) {
        Toplevel* toplevel = owner->toplevel();
        Atom argv[6] = { kNullObjectAtom, core->internStringLatin1("outputProgress")->toAtom(), kFalseAtom,
            kFalseAtom, core->doubleToAtom(double(pending)), core->doubleToAtom(double(total)) };
        auto* event = atomPointer<EventObject>(platformlib::OutputProgressEvent_new(toplevel, 5, argv));
        owner->dispatchEventFunction(event);
    }
    if (endOfFile)
        owner->dispatchEventOfType(core->internStringLatin1("complete"), false, false);
    if (finished)
        owner->dispatchEventOfType(core->internStringLatin1("close"), false, false);

    hold.lock();
    if (m_threadWaiting) {
        // Released after the events, so the listeners have had their chance to take data before
        // more is read.
        m_threadWaiting = false;
        wake();
    }
    if (error || finished) {
        m_closed = true;
        hold.unlock();
        leaveRegistry();
        return;
    }
    updateOwner();
}

// --- The worker thread ------------------------------------------------------------------

void AsyncFileStream::throttle(Lock& hold, bool& pending)
{
    if (!pending) {
        pending = true;
        postLocked();
        m_throttleCount = 0;
        return;
    }
    if (++m_throttleCount <= 2)
        return;
    // Far enough ahead of what the player's thread has taken: wait for it.
    m_threadWaiting = true;
    postLocked();
    m_settledChange.notify_all();
    while (m_threadWaiting && !m_aborted && !m_stopNow)
        m_wake.wait(hold);
    m_threadWaiting = false;
    m_throttleCount = 0;
}

void AsyncFileStream::threadMain()
{
    auto files = std::make_unique<CTFileManager>();
    if (m_mode & kWrite) {
        // Makes the parent folder before opening for writing: "/docs/a/b.txt" gives "/docs/a",
        // while "/b.txt" has its slash at 0 and needs none.
        const size_t slash = m_path.find_last_of('/');
        if (slash != std::string::npos && slash > 0)
            files->createDirectory(VexaFileString(m_path.substr(0, slash).c_str()));
    }
    std::unique_ptr<CTFile> file = files->openFile(VexaFileString(m_path.c_str()), m_mode & ~kAppend);
    Lock hold(m_lock);
    m_opening = false;
    if (!file) {
        m_errorCode = files->getLastError() ? files->getLastError() : int32_t(kFileIOError);
        postLocked();
        m_threadFinished = true;
        m_settledChange.notify_all();
        return;
    }
    // A stream that also writes starts with reading off; notify() may turn it on.
    m_readEnabled = (m_mode & (kRead | kWrite)) == kRead;
    if (m_mode & kRead)
        m_fileSize = uint64_t(std::max<int64_t>(file->size(), 0));
    postLocked();

    int32_t error = 0;
    std::vector<uint8_t> piece;
    // The order of the tests sets the priorities: an immediate stop, then queued writes, then a
    // requested close, then reading ahead. Writes before close is what lets a closed stream finish
    // its queue.
    for (;;) {
        Chunk* chunk = nullptr;
        bool reading = false;
        for (;;) {
            if (m_stopNow)
                break;
            if (!m_queue.empty()) {
                chunk = m_queue.front().get();
                break;
            }
            if (m_closeRequested)
                break;
            if (m_readEnabled && !m_readingStopped && buffered() < m_readAhead) {
                reading = true;
                break;
            }
            if ((m_mode & kWrite) && !m_readEnabled)
                postLocked();
            m_threadIdle = true;
            m_settledChange.notify_all();
            m_wake.wait(hold);
            m_threadIdle = false;
        }
        if (!chunk && !reading)
            break;
        if (chunk) {
            // Where the chunk's bytes go; a chunk's position moves with what
            // is taken from it.
            if (m_mode & kAppend)
                file->setPosition(file->size());
            else if (uint64_t(file->position()) != chunk->position)
                file->setPosition(int64_t(std::min<uint64_t>(chunk->position, INT64_MAX)));
            bool failed = false;
            while (chunk->size() > 0) {
                const size_t n = std::min<size_t>(chunk->size(), kWritePiece);
                // The piece is copied because the lock is released for the write, and a script may
                // meanwhile add to this same chunk and move its bytes. The chunk itself stays in
                // place, as the queue holds a pointer to it.
                piece.assign(chunk->bytes.begin() + ptrdiff_t(chunk->taken),
                    chunk->bytes.begin() + ptrdiff_t(chunk->taken + n));
                // Both advance together, so the chunk's end stays the same and a write that
                // continues it can still join.
                chunk->taken += n;
                chunk->position += n;
                hold.unlock();
                const bool written = file->writeAll(piece.data(), n);
                hold.lock();
                if (!written) {
                    error = file->error() ? file->error() : int32_t(kFileIOError);
                    failed = true;
                    break;
                }
                m_readEnabled = false;
                m_pending -= n;
                throttle(hold, m_outputProgressPending);
                if (m_stopNow)
                    break;
            }
            if (failed)
                break;
            if (m_stopNow)
                break;
            if (chunk->truncateAfter) {
                // All the chunk's bytes are written by now, so its position is its end, where the
                // file is cut.
                file->setPosition(int64_t(std::min<uint64_t>(chunk->position, INT64_MAX)));
                if (!file->truncate()) {
                    error = file->error() ? file->error() : int32_t(kFileIOError);
                    break;
                }
            }
            std::unique_ptr<Chunk> done = std::move(m_queue.front());
            m_queue.pop_front();
            if (!m_spare)
                m_spare = std::move(done);
            continue;
        }
        // Reading ahead from where the buffer ends.
        const uint64_t offset = m_position + buffered();
        // File positions are signed 64-bit, so a position beyond them is treated as the end of the
        // file.
        if (offset > uint64_t(INT64_MAX)) {
            m_readingStopped = m_endOfFile = true;
            postLocked();
            continue;
        }
        hold.unlock();
        piece.resize(kReadSize);
        file->setPosition(int64_t(offset));
        size_t got = 0;
        const bool ok = file->read(piece.data(), kReadSize, &got);
        hold.lock();
        if (!ok) {
            error = file->error() ? file->error() : int32_t(kFileIOError);
            break;
        }
        if (got == 0) {
            m_readingStopped = m_endOfFile = true;
            postLocked();
            continue;
        }
        // The position may have moved meanwhile: only what the buffer does
        // not yet hold, from where it ends, joins it.
        const uint64_t end = m_position + buffered();
        // Say 500 bytes were read at 1000. Reads by the script leave the buffer's end at 1000, and
        // all join. A move to 1300 skips 300 and adds 200; a move to 2000 or to 500 adds none, and
        // the next round reads from the new place.
        if (end >= offset && end < offset + got) {
            const size_t skip = size_t(end - offset);
            m_readBuffer.insert(
                m_readBuffer.end(), piece.begin() + ptrdiff_t(skip), piece.begin() + ptrdiff_t(got));
            m_highWater = std::max(m_highWater, buffered());
        }
        throttle(hold, m_progressPending);
    }
    hold.unlock();
    file->close();
    hold.lock();
    // After an abort nobody is left to tell, so neither the error nor the close is recorded.
    if (!m_aborted) {
        if (error)
            m_errorCode = error;
        else
            m_finished = true;
        postLocked();
    }
    m_threadFinished = true;
    m_settledChange.notify_all();
}

} // namespace tvmplus
