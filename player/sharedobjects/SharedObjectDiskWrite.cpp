// player/sharedobjects/SharedObjectDiskWrite.cpp: the durable
// replacement of a shared object's file, and setting unreadable files
// aside.
#include "player/sharedobjects/SharedObjectFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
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

} // namespace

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
        // An object without members keeps no file. A file that stays is
        // data the next run would load: that is a failed write.
        bool gone = deleteIfPresent(files, target);
        if (!firstRootPath.empty())
            gone = deleteIfPresent(files, firstRootPath) && gone;
        return gone;
    }

    const std::string temporary = temporaryPathFor(target);
    const VexaFileString temporaryFile = pathOf(temporary);
    reach(WriteStep::TemporaryFile);
    auto file = files.openForWriting(temporaryFile, CTFileManager::kCreateNew);
    if (!file)
        return false;
    bool written = file->write(bytes, length) == length;
    if (written) {
        reach(WriteStep::Sync);
        written = file->sync();
    }
    reach(WriteStep::Close);
    written = file->close() && written;
    file.reset();
    if (written) {
        reach(WriteStep::Rename);
        written = files.rename(temporaryFile, pathOf(target));
    }
    if (!written) {
        files.deleteFile(temporaryFile);
        return false;
    }
    // The new file is in place; without the directory's sync a power loss
    // may still bring the old one back, so the flush is not reported done.
    reach(WriteStep::DirectorySync);
    const bool durable = files.syncDirectory(directory);
    reach(WriteStep::Done);
    return durable;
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
