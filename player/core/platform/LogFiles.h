// player/core/platform/LogFiles.h
//
// The diagnostic log files in the log directory (documents + "Logs"): the
// category logs that "EnableFileLogging" switches on bit by bit, and the
// leak report written when the platform globals are torn down. Logging never
// fails loudly: a file that cannot be written loses the message.
#pragma once

#include "platform/ios/CTFileManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum LogCategory : int {
    kLogPlayerStats = 0, // "playerstats.txt"
    kLogExternalVideo = 1, // "extvideo.txt"
    kLogPlayerLifeEvents = 2, // "playerlifeevents.txt"
    kLogPlayerInstances = 3, // "playerinstancemanagement.txt"
    kLogGpuStats = 4, // "gpustats.txt"
    kLogMemoryStats = 5, // "memorystats.txt"
    kLogReserved = 6, // 6 and 7: "reserved"
    kLogInstaback = 8, // "instaback.txt"
    kLogCategoryCount = 9
};

// The category log file of index, null outside 0..8.
const char* logCategoryFileName(int index);

// The process's category mask: bit i enables category i.
uint32_t logCategoryMask();
void setLogCategoryMask(uint32_t mask);
// The file manager logPrintf writes through (the globals' own), or null.
void setLogFileManager(CTFileManager* files);

// When category index is enabled and there is a file manager: inside a
// player entry, formats with printf's rules into 2048 bytes (longer text is
// cut to 2047 characters) and appends it to the category's file. Dropped
// when the entry is refused.
void logPrintf(int index, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes text to fileName in the log directory: mode 1 creates or empties
// the file, mode 0 appends; an empty text with mode 0 does nothing. True
// when the whole text was written.
bool writeTextToLogFile(CTFileManager& files, const char* fileName, const char* text, int mode);

// The leak report: "Leaked bytes: " and the decimal count, no line end;
// true when both writes were complete.
bool writeLeakReport(std::FILE* file, size_t leakedBytes);

// The open leak report file ("w+"), closed with this object.
class LeakFile {
public:
    explicit LeakFile(std::FILE* file)
        : m_file(file)
    {
    }
    virtual ~LeakFile();
    LeakFile(const LeakFile&) = delete;
    LeakFile& operator=(const LeakFile&) = delete;
    std::FILE* file() const { return m_file; }

private:
    std::FILE* m_file;
};
