// platform/api/files/AsyncFileStream.h
//
// AsyncFileStream: the implementation of FileStream.openAsync. A thread of
// the stream's own, with a file system of its own, writes the queued
// writes in order and reads ahead into a buffer that script reads from;
// what happened reaches the player's thread as a notification message,
// where it becomes "ioError", "progress", "outputProgress", "complete" and
// "close" events in that order.
//
// The two threads share only the state under m_lock. The worker never
// runs more than three 8192-byte reads or 65536-byte write pieces ahead of
// an event that the player's thread has not taken (then it waits), and a
// read-ahead limit bounds the buffer to that limit plus one read.
//
// Owner reference: while events are still due to a script object that
// nothing else references (an open in progress, queued writes, a posted
// notification, data to come for its listeners), the stream keeps it
// alive.
#pragma once

#include "platform/api/files/FileStreamObject.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tvmplus {

class AsyncFileStream final : public FileStreamAsyncWorker {
public:
    static constexpr uint32_t kReadSize = 8192;
    static constexpr uint32_t kChunkLimit = 8192;
    static constexpr uint32_t kWritePiece = 65536;
    // Told to stop with less time than this, the queued writes are dropped.
    static constexpr int64_t kStopNowMs = 2000;

    AsyncFileStream(CorePlayer* player, FileStreamObject* owner, int32_t mode, std::string path);
    ~AsyncFileStream() override;

    // Starts the thread (an "ioError" 3005 when it cannot).
    void start(uint64_t readAhead);

    uint32_t bytesAvailable() override;
    uint32_t readRaw(void* dst, uint32_t n) override;
    uint32_t writeRaw(const void* src, uint32_t n) override;
    void setPosition(uint64_t position) override;
    uint64_t getPosition() override;
    void truncate() override;
    void listenersChanged() override;
    void closeStream() override;
    void abandon() override;
    void setReadAhead(uint64_t n) override;
    const uint8_t* availableBytes() override;
    void endPeek() override;

    // The player's thread: a notification message.
    void notify();
    // The player's teardown: queued writes dropped below kStopNowMs.
    void stop(int64_t remainingMs);

    bool isWorking() const override { return !m_threadFinished.load(); }
    void stopThread() override { stop(kShutdownBudget); }
    void waitForThread(int64_t timeLeft, int64_t) override;

    // The most bytes the read buffer has held.
    size_t bufferHighWater();

    // A headless host's frame: waits until the stream's thread can do no
    // more without the player's thread (idle, held back, or ended), by the
    // deadline; false when it was still busy then. A stream that once ran
    // out of time is only looked at until it settles again.
    bool settle(std::chrono::steady_clock::time_point deadline);
    // Every asynchronous stream of the player, one deadline for all.
    static bool settleAll(CorePlayer& player, std::chrono::milliseconds budget);

private:
    static constexpr int64_t kShutdownBudget = 60000;
    struct Chunk {
        uint64_t position = 0;
        std::vector<uint8_t> bytes;
        size_t taken = 0;
        bool truncateAfter = false;
        size_t size() const { return bytes.size() - taken; }
        uint64_t end() const { return position + size(); }
    };
    using Lock = std::unique_lock<std::recursive_mutex>;

    void threadMain();
    // Under the lock: whether the thread's loop would find work.
    bool hasWorkLocked() const;
    bool settledLocked() const;
    // Under the lock: a notification on its way unless one is.
    void postLocked();
    void wake() { m_wake.notify_all(); }
    size_t buffered() const { return m_readBuffer.size() - m_readHead; }
    void consume(size_t n);
    void emptyBuffer() { consume(buffered()); }
    Chunk* queueWrite(uint64_t position, const uint8_t* bytes, size_t n, bool append);
    Chunk* newChunk(uint64_t position);
    void throttle(Lock& hold, bool& pending);
    void updateOwner();
    // Out of the message registry, owner and events left behind.
    void leaveRegistry();

    std::string m_path;
    std::recursive_mutex m_lock;
    std::condition_variable_any m_wake;
    // Told whenever the thread goes idle, waits for the player or ends.
    std::condition_variable_any m_settledChange;
    std::thread m_thread;
    std::atomic<bool> m_threadFinished { false };
    uint64_t m_fileSize = 0;

    // --- Shared, under m_lock ----------------------------------------------------------
    std::vector<uint8_t> m_readBuffer;
    size_t m_readHead = 0;
    std::deque<std::unique_ptr<Chunk>> m_queue;
    std::unique_ptr<Chunk> m_spare;
    uint64_t m_totalWritten = 0;
    uint64_t m_pending = 0;
    uint64_t m_position = 0;
    uint64_t m_readAhead = UINT64_MAX;
    bool m_closeRequested = false;
    bool m_readingStopped = false;
    bool m_readEnabled = false;
    bool m_opening = false;
    bool m_notificationPosted = false;
    bool m_threadWaiting = false;
    bool m_threadIdle = false;
    bool m_aborted = false;
    bool m_stopNow = false;
    bool m_progressPending = false;
    bool m_outputProgressPending = false;
    bool m_endOfFile = false;
    bool m_finished = false;
    int32_t m_errorCode = 0;
    int32_t m_throttleCount = 0;
    size_t m_highWater = 0;

    // --- The player's thread only ------------------------------------------------------
    bool m_leaving = false;
    bool m_peekActive = false;
    bool m_settleFruitless = false;
    std::vector<uint8_t> m_peek;
};

} // namespace tvmplus
