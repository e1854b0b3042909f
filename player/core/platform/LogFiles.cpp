/*
 * Routes formatted messages to one text file per category and writes the leak report. Two
 * process-wide atomics, the category mask and the file manager pointer, gate logPrintf, so it
 * writes nothing until both have been set. A message that passes is formatted on the stack and
 * handed to writeTextToLogFile, which finds the directory and opens the file afresh on each call.
 * The leak report takes neither gate and goes to a plain stdio handle.
 */
#include "player/core/platform/LogFiles.h"

#include "player/core/PlayerEntry.h"
#include "player/core/platform/PlayerFileRoutines.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

namespace {

// Indexed by LogCategory, so the order must follow the enum.
constexpr const char* kCategoryFiles[kLogCategoryCount]
    = { "playerstats.txt", "extvideo.txt", "playerlifeevents.txt", "playerinstancemanagement.txt",
          "gpustats.txt", "memorystats.txt", "reserved", "reserved", "instaback.txt" };

std::atomic<uint32_t> g_categoryMask { 0 };
std::atomic<CTFileManager*> g_logFiles { nullptr };

} // namespace

const char* logCategoryFileName(int index)
{
    return index >= 0 && index < kLogCategoryCount ? kCategoryFiles[index] : nullptr;
}

uint32_t logCategoryMask()
{
    return g_categoryMask.load(std::memory_order_relaxed);
}

void setLogCategoryMask(uint32_t mask)
{
    g_categoryMask.store(mask, std::memory_order_relaxed);
}

void setLogFileManager(CTFileManager* files)
{
    // Pairs with the acquire load in logPrintf: a thread that sees the pointer also sees what was
    // written to the manager before this store.
    g_logFiles.store(files, std::memory_order_release);
}

void logPrintf(int index, const char* format, ...)
{
    const char* fileName = logCategoryFileName(index);
    CTFileManager* files = g_logFiles.load(std::memory_order_acquire);
    // The name test comes first, so the shift only runs for 0..8; index 4, for example, tests mask
    // bit 0x10.
    if (!fileName || !(logCategoryMask() & (1u << index)) || !files)
        return;
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    enterPlayer(nullptr, [&] { writeTextToLogFile(*files, fileName, text, 0); });
}

bool writeTextToLogFile(CTFileManager& files, const char* fileName, const char* text, int mode)
{
    size_t length = text ? std::strlen(text) : 0;
    // Mode 1 goes on with empty text because opening the file is what empties it; writing 0 of 0
    // bytes then counts as success.
    if (mode != 1 && length == 0)
        return false;
    VexaFileString path;
    if (!getLogDirectory(files, path))
        return false;
    path.appendComponent(fileName);
    std::unique_ptr<CTFile> file
        = files.openForWriting(path, mode == 1 ? CTFileManager::kTruncate : CTFileManager::kAppend);
    return file && file->write(text, length) == length;
}

bool writeLeakReport(std::FILE* file, size_t leakedBytes)
{
    static const char kPrefix[] = "Leaked bytes: ";
    char digits[24];
    int n = std::snprintf(digits, sizeof digits, "%zu", leakedBytes);
    // 14 is the prefix length without its terminating NUL.
    bool prefixDone = std::fwrite(kPrefix, 1, 14, file) == 14;
    return prefixDone && std::fwrite(digits, 1, size_t(n), file) == size_t(n);
}

LeakFile::~LeakFile()
{
    if (m_file)
        std::fclose(m_file);
}
