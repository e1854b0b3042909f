// platform/ios/IOSDirectoryEnumerator.h
//
// IOSDirectoryEnumerator: the file API's walk over one directory
// (CTFileManager::findFirst, findNext and findClose). Only the directory's
// direct children are listed, "." and ".." left out, each marked as a
// directory when it is one (a link to a directory counts as one, as the
// path it names is). The root query's enumerator lists nothing beyond the
// entry findFirst fills in.
#pragma once

#include "platform/ios/VexaFileString.h"

#include <cstdint>
#include <string>

struct DirectoryEntry {
    int32_t isDirectory = 0;
    VexaFileString name;
};

class IOSDirectoryEnumerator {
public:
    // Opens the directory; valid() tells whether it could.
    explicit IOSDirectoryEnumerator(const std::string& directory);
    // The root query's enumerator, which has nothing to list.
    IOSDirectoryEnumerator();
    ~IOSDirectoryEnumerator();
    IOSDirectoryEnumerator(const IOSDirectoryEnumerator&) = delete;
    IOSDirectoryEnumerator& operator=(const IOSDirectoryEnumerator&) = delete;

    bool valid() const { return m_handle != nullptr; }
    // The system error of a failed open (0 once open).
    int openError() const { return m_openError; }
    // Fills entry with the next child; false at the end.
    bool next(DirectoryEntry& entry);

private:
    void* m_handle = nullptr;
    std::string m_directory;
    int m_openError = 0;
};
