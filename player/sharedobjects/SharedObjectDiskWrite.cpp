// player/sharedobjects/SharedObjectDiskWrite.cpp: the durable
// replacement of a shared object's file, and setting unreadable files
// aside.
#include "player/sharedobjects/SharedObjectFile.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <set>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/ios/CTFileManager.h"

namespace tvmplus::SharedObjectFile {

namespace {

std::atomic<WriteStepHook> g_hook { nullptr };
std::atomic<uint32_t> g_temporaryCounter { 0 };

void reach(WriteStep step)
{
    if (WriteStepHook hook = g_hook.load(std::memory_order_acquire))
        hook(step);
}

VexaFileString pathOf(const std::string& path)
{
    return VexaFileString(path.c_str());
}

// The target with its last two characters replaced by "xx" (.sol gives
// .sxx), then this process and a count, so two writers never share one.
std::string temporaryPathFor(const std::string& target)
{
    std::string path = target.size() >= 2 ? target.substr(0, target.size() - 2) : std::string();
    char unique[48];
    std::snprintf(unique, sizeof unique, "xx.%ld.%u", long(getpid()),
        g_temporaryCounter.fetch_add(1, std::memory_order_relaxed));
    return path + unique;
}

bool deleteIfPresent(CTFileManager& files, const std::string& path)
{
    const VexaFileString file = pathOf(path);
    return !files.exists(file) || (files.deleteFile(file) && !files.exists(file));
}

// A write whose temporary file holds the whole image, still open.
struct DurableSteps {
    std::unique_ptr<CTFile> file;
    std::string temporary;
    std::string target;
    std::string directory;
};

// Sync, close, rename over the target, sync the folder. Any failure before
// the rename removes the temporary file: the old file stays.
bool finishDurably(CTFileManager& files, DurableSteps& write)
{
    reach(WriteStep::Sync);
    bool written = write.file->sync();
    reach(WriteStep::Close);
    written = write.file->close() && written;
    write.file.reset();
    const VexaFileString temporaryFile = pathOf(write.temporary);
    if (written) {
        reach(WriteStep::Rename);
        written = files.rename(temporaryFile, pathOf(write.target));
    }
    if (!written) {
        files.deleteFile(temporaryFile);
        return false;
    }
    // The new file is in place; without the directory's sync a power loss
    // may still bring the old one back, so the write is not done.
    reach(WriteStep::DirectorySync);
    const bool durable = files.syncDirectory(pathOf(write.directory));
    reach(WriteStep::Done);
    return durable;
}

std::atomic<bool> g_background { false };

// The process's save writer: one thread, the writes in the order they were
// handed over, and per target the newest image not yet landed.
class SaveWriter {
public:
    static SaveWriter& shared()
    {
        static SaveWriter writer;
        return writer;
    }

    SaveWriter()
    {
        pthread_atfork(
            [] { shared().m_lock.lock(); }, [] { shared().m_lock.unlock(); }, [] { shared().forkedChild(); });
    }

    ~SaveWriter()
    {
        // At exit every save handed over lands first.
        std::unique_lock<std::mutex> lock(m_lock);
        m_stopping = true;
        m_work.notify_all();
        lock.unlock();
        if (m_thread) {
            m_thread->join();
            m_thread->~thread();
        }
        for (const std::string& target : m_failed)
            std::fprintf(stderr, "SharedObject: the save %s could not be made durable\n", target.c_str());
    }

    void add(DurableSteps write, std::vector<uint8_t> image)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Pending& pending = m_pending[write.target];
        ++pending.count;
        pending.newest = std::move(image);
        m_queue.push_back(std::move(write));
        if (!m_thread)
            m_thread = new (m_threadStorage) std::thread([this] { run(); });
        m_work.notify_one();
    }

    bool pendingImage(const std::string& target, std::vector<uint8_t>& out)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_pending.find(target);
        if (it == m_pending.end())
            return false;
        out = it->second.newest;
        return true;
    }

    bool finish(const std::string& target)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_idle.wait(lock, [&] { return target.empty() ? m_pending.empty() : !m_pending.count(target); });
        return target.empty() ? m_failed.empty() : !m_failed.count(target);
    }

    bool takeFailure(const std::string& target)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_failed.erase(target) > 0;
    }

    std::vector<std::string> takeFailures()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<std::string> targets(m_failed.begin(), m_failed.end());
        m_failed.clear();
        return targets;
    }

private:
    struct Pending {
        int count = 0;
        std::vector<uint8_t> newest;
    };

    // A forked child has no writer thread: the writes queued are the
    // parent's, which finishes them; the child's own start a thread anew.
    void forkedChild()
    {
        m_thread = nullptr;
        m_queue.clear();
        m_pending.clear();
        m_stopping = false;
        // The parent's thread may have been waiting on them: in the child
        // they would wait for a thread that is not there.
        new (&m_work) std::condition_variable();
        new (&m_idle) std::condition_variable();
        m_lock.unlock();
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_work.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            DurableSteps write = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            const bool durable = finishDurably(m_files, write);
            lock.lock();
            // A later write that lands holds the newer state of the whole
            // object: an earlier one's failure costs nothing then.
            if (durable)
                m_failed.erase(write.target);
            else
                m_failed.insert(write.target);
            const auto it = m_pending.find(write.target);
            if (it != m_pending.end() && --it->second.count == 0)
                m_pending.erase(it);
            m_idle.notify_all();
        }
    }

    // The writer's own: no state of a caller's file manager is shared.
    CTFileManager m_files;
    std::mutex m_lock;
    std::condition_variable m_work;
    std::condition_variable m_idle;
    std::deque<DurableSteps> m_queue;
    std::map<std::string, Pending> m_pending; // writes queued or running, by target
    std::set<std::string> m_failed; // targets whose last finished write failed
    bool m_stopping = false;
    // In storage of its own: a forked child forgets the parent's thread,
    // which it can neither join nor destroy (a joinable thread's destructor
    // ends the process), and leaks nothing.
    alignas(std::thread) unsigned char m_threadStorage[sizeof(std::thread)];
    std::thread* m_thread = nullptr;
};

} // namespace

void setBackgroundWrites(bool on)
{
    g_background.store(on, std::memory_order_release);
}

bool pendingImage(const std::string& target, std::vector<uint8_t>& out)
{
    return !target.empty() && SaveWriter::shared().pendingImage(target, out);
}

bool finishWrites(const std::string& target)
{
    return SaveWriter::shared().finish(target);
}

bool takeLateFailure(const std::string& target)
{
    return !target.empty() && SaveWriter::shared().takeFailure(target);
}

std::vector<std::string> takeLateFailures()
{
    return SaveWriter::shared().takeFailures();
}

void setWriteStepHook(WriteStepHook hook)
{
    g_hook.store(hook, std::memory_order_release);
}

bool replaceOnDisk(CTFileManager& files, const std::string& target, const uint8_t* bytes, size_t length,
    bool empty, const std::string& firstRootPath)
{
    if (target.empty())
        return false;
    const VexaFileString directory = pathOf(target).parentPath();
    if (directory.isEmpty() || !files.createDirectory(directory))
        return false;
    if (empty) {
        // A write still pending would bring the file back after the
        // delete; the delete supersedes whatever such a write lost.
        finishWrites(target);
        takeLateFailure(target);
        // An object without members keeps no file. A file that stays is
        // data the next run would load: that is a failed write.
        bool gone = deleteIfPresent(files, target);
        if (!firstRootPath.empty())
            gone = deleteIfPresent(files, firstRootPath) && gone;
        return gone;
    }

    DurableSteps write { nullptr, temporaryPathFor(target), target, directory.utf8() };
    reach(WriteStep::TemporaryFile);
    write.file = files.openForWriting(pathOf(write.temporary), CTFileManager::kCreateNew);
    if (!write.file)
        return false;
    if (write.file->write(bytes, length) != length) {
        reach(WriteStep::Close);
        write.file->close();
        write.file.reset();
        files.deleteFile(pathOf(write.temporary));
        return false;
    }
    if (!g_background.load(std::memory_order_acquire)) {
        // Writes handed over before background writes went off land first.
        finishWrites(target);
        return finishDurably(files, write);
    }
    SaveWriter::shared().add(std::move(write), std::vector<uint8_t>(bytes, bytes + length));
    return true;
}

// The pid of a temporary file of target's ("<target less 2>xx.PID.N"); 0
// when name is no such file.
long temporaryWriter(const std::string& target, const std::string& name)
{
    const size_t slash = target.rfind('/');
    const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1);
    if (base.size() < 2)
        return 0;
    const std::string stem = base.substr(0, base.size() - 2) + "xx.";
    if (name.compare(0, stem.size(), stem) != 0)
        return 0;
    const char* at = name.c_str() + stem.size();
    char* end = nullptr;
    const long pid = std::strtol(at, &end, 10);
    if (end == at || *end != '.' || pid <= 0)
        return 0;
    const char* count = end + 1;
    std::strtoul(count, &end, 10);
    return end != count && *end == '\0' ? pid : 0;
}

size_t removeLeftoverTemporaries(CTFileManager& files, const std::string& target)
{
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos)
        return 0;
    const std::string directory = target.substr(0, slash);
    std::vector<std::string> leftovers;
    if (auto entries = files.openDirectory(pathOf(directory))) {
        std::string name;
        int kind = 0;
        while (entries->next(name, kind)) {
            const long pid = kind == CTFileManager::kFile ? temporaryWriter(target, name) : 0;
            // A live writer, this process among them, is still writing its
            // own: only a process that has gone left its file behind.
            if (pid > 0 && pid != long(getpid()) && kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                leftovers.push_back(directory + "/" + name);
        }
    }
    size_t removed = 0;
    for (const std::string& path : leftovers)
        removed += files.deleteFile(pathOf(path)) ? 1 : 0;
    return removed;
}

std::string setAside(CTFileManager& files, const std::string& path)
{
    // ".unreadable" ends in no extension a store path is made with, so no
    // flush, clear or lookup reaches the file.
    for (int attempt = 1; attempt < 1000; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%d.unreadable", attempt);
        const std::string aside = path + suffix;
        if (files.exists(pathOf(aside)))
            continue;
        return files.rename(pathOf(path), pathOf(aside)) ? aside : std::string();
    }
    return std::string();
}

} // namespace tvmplus::SharedObjectFile
