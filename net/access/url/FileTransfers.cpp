// net/access/url/FileTransfers.cpp: load and save of a file reference. Each
// runs on a thread "FileReference" that moves the bytes through two buffers
// of at most 512 KiB; the main thread's pollTransfers takes or fills one
// buffer per frame and dispatches every event.
#include "net/access/url/FileReferenceEngine.h"
#include "platform/ios/CTFile.h"
#include "platform/ios/CTFileManager.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>

namespace {

constexpr auto kHandOffPause = std::chrono::milliseconds(10);

// Joins thread, giving it at most ms to see its stop flag; a thread that
// does not end by then is left to end on its own (it touches only its own
// file, buffers and the engine's hand-off fields, which outlive it only
// when joined, so it is joined regardless once it ends).
void joinWithin(std::thread& thread, const std::atomic<bool>& running, int ms)
{
    if (!thread.joinable())
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (running && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (running)
        thread.detach();
    else
        thread.join();
}

void nameThread()
{
    pthread_setname_np(pthread_self(), "FileReference");
}

} // namespace

// --- Load -------------------------------------------------------------------------

bool FileReferenceEngine::startLoad(std::unique_ptr<FileTransferBytes> bytes)
{
    if (m_loadRunning)
        return false;
    if (m_loadThread.joinable())
        m_loadThread.join();
    if (!m_path)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_loadMutex);
        m_loadPending = nullptr;
        m_loadTotal = 0;
        m_loadDelivered = 0;
        m_loadState = kRunning;
        m_loadPrepared = false;
        m_loadBytes = std::move(bytes);
    }
    if (!m_loadHeld && m_target) {
        m_loadHeld = true;
        m_target->holdTransfer();
    }
    m_loadStop = false;
    m_loadRunning = true;
    m_loadThread = std::thread(&FileReferenceEngine::loadThreadMain, this, *m_path);
    return true;
}

int32_t FileReferenceEngine::loadState()
{
    std::lock_guard<std::mutex> lock(m_loadMutex);
    return m_loadState;
}

FileTransferBytes* FileReferenceEngine::loadedBytes()
{
    std::lock_guard<std::mutex> lock(m_loadMutex);
    return m_loadState == kDone ? m_loadBytes.get() : nullptr;
}

void FileReferenceEngine::stopLoad()
{
    m_loadStop = true;
    joinWithin(m_loadThread, m_loadRunning, kStopWaitMs);
    std::lock_guard<std::mutex> lock(m_loadMutex);
    m_loadPending = nullptr;
    m_loadState = kIdle;
}

void FileReferenceEngine::loadThreadMain(std::string path)
{
    nameThread();
    CTFileManager files;
    std::unique_ptr<CTFile> file = files.openForRead(VexaFileString(path.c_str()));
    const int64_t size = file ? file->size() : -1;
    bool failed = size < 0 || size > int64_t(0xFFFFFFFFu);
    const uint32_t total = failed ? 0 : uint32_t(size);
    {
        std::lock_guard<std::mutex> lock(m_loadMutex);
        m_loadTotal = total;
    }
    // The first hand-over is the still empty buffer a.
    TransferBuffer a, b;
    TransferBuffer* current = &a;
    TransferBuffer* other = &b;
    uint64_t handed = 0;
    bool handedAll = false;
    for (;;) {
        if (m_loadStop)
            break;
        std::unique_lock<std::mutex> lock(m_loadMutex);
        if (m_loadPending) {
            lock.unlock();
            std::this_thread::sleep_for(kHandOffPause);
            continue;
        }
        if (handedAll)
            break;
        if (failed) {
            m_loadState = kFailed;
            m_loadPending = nullptr;
            break;
        }
        m_loadPending = current;
        lock.unlock();
        handed += current->length;
        if (handed == total) {
            file.reset();
            handedAll = true;
            continue;
        }
        const size_t piece = size_t(std::min<uint64_t>(total - handed, kChunkSize));
        other->data.resize(piece);
        size_t done = 0;
        if (!file->read(other->data.data(), piece, &done) || done == 0) {
            failed = true;
            continue;
        }
        other->length = done;
        std::swap(current, other);
    }
    if (file)
        file->close();
    m_loadRunning = false;
}

bool FileReferenceEngine::pollLoad()
{
    std::unique_lock<std::mutex> lock(m_loadMutex);
    if (m_loadState == kFailed) {
        m_loadPending = nullptr;
        m_loadState = kIdle;
        lock.unlock();
        m_loadStop = true;
        joinWithin(m_loadThread, m_loadRunning, kStopWaitMs);
        m_busy = kNoOperation;
        dispatchEvent(kTransferError, 0);
        return true;
    }
    if (!m_loadThread.joinable() || !m_loadPending)
        return true;
    TransferBuffer* chunk = m_loadPending;
    const bool first = m_loadDelivered == 0;
    if (first && !m_loadPrepared) {
        if (!m_loadBytes || !m_loadBytes->prepare(m_loadTotal)) {
            // No room for the file: "ioError" on the next poll.
            m_loadState = kFailed;
            return false;
        }
        m_loadPrepared = true;
    }
    if (m_loadBytes && chunk->length)
        m_loadBytes->append(chunk->data.data(), chunk->length);
    m_loadDelivered += uint32_t(chunk->length);
    m_loadPending = nullptr;
    const uint32_t delivered = m_loadDelivered;
    const uint32_t total = m_loadTotal;
    lock.unlock();
    // Nothing delivered yet: each such chunk (the first is empty) opens.
    if (first)
        dispatchEvent(kOpen, 0);
    if (total != 0)
        dispatchProgress(delivered, total);
    if (delivered == total) {
        if (m_loadBytes)
            m_loadBytes->rewind();
        {
            std::lock_guard<std::mutex> done(m_loadMutex);
            m_loadState = kDone;
        }
        m_busy = kNoOperation;
        dispatchEvent(kComplete, 0);
    }
    return true;
}

// --- Save -------------------------------------------------------------------------

void FileReferenceEngine::startSave(std::unique_ptr<FileTransferBytes> bytes)
{
    {
        std::lock_guard<std::mutex> gate(m_gateMutex);
        m_saveGateClosed = true;
        m_saveAllowed = false;
    }
    stopSave();
    {
        std::lock_guard<std::mutex> lock(m_saveMutex);
        m_saveRequest = nullptr;
        m_saveBytes = std::move(bytes);
        // A ByteArray whose position is not 0 is saved from there on; the
        // total counts those bytes, so the save can complete.
        m_saveTotal = m_saveBytes ? m_saveBytes->length() : 0;
        m_saveWritten = 0;
        m_saveState = kIdle;
    }
    if (!m_saveHeld && m_target) {
        m_saveHeld = true;
        m_target->holdTransfer();
    }
    m_saveStop = false;
    m_saveRunning = true;
    m_saveThread = std::thread(&FileReferenceEngine::saveThreadMain, this);
}

void FileReferenceEngine::closeSaveGate()
{
    std::lock_guard<std::mutex> gate(m_gateMutex);
    m_saveGateClosed = true;
    m_saveAllowed = false;
}

void FileReferenceEngine::openSaveGate(bool allowed)
{
    std::lock_guard<std::mutex> gate(m_gateMutex);
    m_saveAllowed = allowed;
    m_saveGateClosed = false;
    m_gateChanged.notify_all();
}

void FileReferenceEngine::stopSave()
{
    m_saveStop = true;
    // A thread still at the gate leaves through it without saving.
    {
        std::lock_guard<std::mutex> gate(m_gateMutex);
        m_gateChanged.notify_all();
    }
    joinWithin(m_saveThread, m_saveRunning, kStopWaitMs);
    std::lock_guard<std::mutex> lock(m_saveMutex);
    m_saveRequest = nullptr;
    m_saveState = kIdle;
}

void FileReferenceEngine::saveThreadMain()
{
    nameThread();
    bool allowed;
    {
        std::unique_lock<std::mutex> gate(m_gateMutex);
        m_gateChanged.wait(gate, [this] { return !m_saveGateClosed || m_saveStop; });
        allowed = m_saveAllowed && !m_saveStop;
    }
    {
        std::lock_guard<std::mutex> lock(m_saveMutex);
        m_saveState = allowed ? kRunning : kIdle;
    }
    if (!allowed || !m_path) {
        m_saveRunning = false;
        return;
    }
    CTFileManager files;
    std::unique_ptr<CTFile> file
        = files.openForWriting(VexaFileString(m_path->c_str()), CTFileManager::kTruncate);
    bool failed = !file;
    TransferBuffer a, b;
    TransferBuffer* current = &a;
    TransferBuffer* other = &b;
    bool complete = false;
    bool stopped = false;
    while (!complete) {
        if (m_saveStop) {
            std::lock_guard<std::mutex> lock(m_saveMutex);
            m_saveState = kIdle;
            m_saveRequest = nullptr;
            stopped = true;
            break;
        }
        std::unique_lock<std::mutex> lock(m_saveMutex);
        if (failed) {
            m_saveState = kFailed;
            break;
        }
        if (m_saveWritten == m_saveTotal) {
            complete = true;
        } else if (m_saveRequest) {
            lock.unlock();
            std::this_thread::sleep_for(kHandOffPause);
            continue;
        } else {
            current->data.resize(kChunkSize);
            current->length = 0;
            m_saveRequest = current;
        }
        lock.unlock();
        if (other->length) {
            if (!file->writeAll(other->data.data(), other->length))
                failed = true;
            other->length = 0;
        }
        if (failed) {
            complete = false;
            continue;
        }
        std::swap(current, other);
    }
    if (file && !file->close())
        failed = true;
    if (complete && !stopped) {
        std::lock_guard<std::mutex> lock(m_saveMutex);
        m_saveState = failed ? kFailed : kDone;
    }
    m_saveRunning = false;
}

void FileReferenceEngine::pollSave()
{
    std::unique_lock<std::mutex> lock(m_saveMutex);
    if (m_saveState == kDone) {
        m_saveState = kIdle;
        lock.unlock();
        joinWithin(m_saveThread, m_saveRunning, kStopWaitMs);
        m_busy = kNoOperation;
        dispatchEvent(kComplete, 0);
        return;
    }
    if (m_saveState == kFailed) {
        m_saveRequest = nullptr;
        m_saveState = kIdle;
        lock.unlock();
        stopSave();
        m_busy = kNoOperation;
        dispatchEvent(kTransferError, 0);
        return;
    }
    if (!m_saveThread.joinable() || !m_saveRequest)
        return;
    TransferBuffer* request = m_saveRequest;
    const size_t want = std::min<size_t>(m_saveTotal - m_saveWritten, kChunkSize);
    const size_t n = m_saveBytes ? m_saveBytes->read(request->data.data(), want) : 0;
    request->length = n;
    m_saveRequest = nullptr;
    const bool first = m_saveWritten == 0;
    if (n == 0 && want != 0) {
        // The ByteArray shrank under the save: it can never complete.
        m_saveState = kFailed;
        return;
    }
    m_saveWritten += uint32_t(n);
    const uint32_t written = m_saveWritten;
    const uint32_t total = m_saveTotal;
    lock.unlock();
    if (first && n != 0)
        dispatchEvent(kOpen, 0);
    dispatchProgress(written, total);
}

bool FileReferenceEngine::transfersSettled()
{
    {
        std::lock_guard<std::mutex> lock(m_loadMutex);
        if (m_loadRunning && !m_loadPending && m_loadState == kRunning)
            return false;
    }
    std::lock_guard<std::mutex> gate(m_gateMutex);
    if (m_saveGateClosed)
        return true;
    std::lock_guard<std::mutex> lock(m_saveMutex);
    return !m_saveRunning || m_saveRequest || m_saveState == kDone || m_saveState == kFailed;
}

void FileReferenceEngine::pollTransfers()
{
    // Load and save exist for content of version 10 and later only (their
    // natives refuse older content); a transfer reports to its caller.
    if (!m_caller)
        return;
    if (!pollLoad())
        return;
    pollSave();
    // A thread that ended without a pending report (a refused save, a
    // delivered load) is joined; the object is let go once neither runs.
    if (!m_saveRunning && m_saveThread.joinable() && m_saveState == kIdle)
        m_saveThread.join();
    if (!m_loadRunning && m_loadThread.joinable() && loadState() != kFailed)
        m_loadThread.join();
    if (!m_loadRunning && !m_saveRunning && (m_loadHeld || m_saveHeld)) {
        if (m_target) {
            if (m_loadHeld)
                m_target->releaseTransfer();
            if (m_saveHeld)
                m_target->releaseTransfer();
        }
        m_loadHeld = m_saveHeld = false;
    }
}
