// platform/ios/CTFileManager.h
//
// CTFileManager: the host's file layer in its least form. Every directory it
// names lies under one host root (by default $VH_HOST_ROOT, else
// $HOME/.vh-host): "Documents" (the documents directory, where logs and
// saved data go), "Library/Application Support", "tmp/player" (the
// temporary player directory) and "Bundle" (the application bundle's root,
// where the configuration files lie). Tests point the root at a directory
// of their own and inject faults (CTFileFaults) to drive failure paths.
//
// Entry kinds of a directory scan: 0 file, 1 directory, 2 symbolic link,
// 3 anything else.
#pragma once

#include "platform/ios/CTFile.h"
#include "platform/ios/VexaFileString.h"

#include <cstdint>
#include <memory>
#include <string>

// Faults that the next operations of every file manager show; all off by
// default.
struct CTFileFaults {
    bool failOpenForReading = false;
    bool failOpenForWriting = false;
    bool failCreateDirectory = false;
    bool failDocumentsDirectory = false;
    bool failTemporaryDirectory = false;
    bool failDelete = false;
    bool failRename = false;
    bool failSync = false; // CTFile::sync
    bool failDirectorySync = false; // CTFileManager::syncDirectory
    bool failClose = false; // CTFile::close reports failure (the descriptor still closes)
    int64_t freeBytes = -1; // reported free space; -1: the file system's
    int64_t writeLimit = -1; // bytes a file accepts before writes come up short; -1: no limit
};

class CTFileManager {
public:
    enum EntryKind : int { kFile = 0, kDirectory = 1, kLink = 2, kOther = 3 };
    enum WriteMode : int { kAppend = 0, kTruncate = 1, kCreateNew = 2 };

    class DirectoryScan {
    public:
        ~DirectoryScan();
        // The next entry other than "." and ".."; false at the end.
        bool next(std::string& name, int& kind);

    private:
        friend class CTFileManager;
        DirectoryScan(void* handle, std::string path);
        void* m_handle;
        std::string m_path;
    };

    explicit CTFileManager(int brokerMode = 0);
    int brokerMode() const { return m_brokerMode; }

    // The process's host root (tests set their own; null or "" restores the
    // default).
    static void setHostRoot(const char* path);
    static std::string hostRoot();
    static CTFileFaults& faults();
    static void clearFaults();

    // Each fills out (cleared first) and creates the directory; false when
    // that fails.
    bool getDocumentsDirectory(VexaFileString& out);
    bool getApplicationSupportDirectory(VexaFileString& out);
    bool getTemporaryPlayerDirectory(VexaFileString& out);
    bool getBundleDirectory(VexaFileString& out);

    // With intermediate directories; true when the directory exists or was
    // made, false when the path names something else or creation fails.
    bool createDirectory(const VexaFileString& path);
    bool removeDirectory(const VexaFileString& path);
    bool exists(const VexaFileString& path);
    int64_t fileSize(const VexaFileString& path); // -1 when unknown
    bool deleteFile(const VexaFileString& path);
    // Replaces `to` in one step when both lie on one file system.
    bool rename(const VexaFileString& from, const VexaFileString& to);
    // Makes the directory's entries (a rename into it) durable.
    bool syncDirectory(const VexaFileString& path);
    // Fills out with count bytes from the system's random source.
    static bool randomBytes(uint8_t* out, size_t count);

    std::unique_ptr<CTFile> openForReading(const VexaFileString& path);
    // kTruncate: create or empty; kAppend: create or append at the end;
    // kCreateNew: create, failing when the path exists.
    std::unique_ptr<CTFile> openForWriting(const VexaFileString& path, int mode);
    std::unique_ptr<DirectoryScan> openDirectory(const VexaFileString& path);

    // The shared-object store's hook for the file at filePath: when the
    // file's folder does not exist, bears the last component of the
    // application's initial content (any name when the descriptor names
    // none) and a folder named after the executable with ".qmv" lies beside
    // it, the folder is made a link to that one, so saves kept under the
    // executable's name are the content's (CTFileManagerPathHook.cpp).
    void sharedObjectPathHook(const std::string& filePath);
    // The executable's name the hook looks for (by default the process's).
    static void setExecutableName(const char* name);

    // The absolute path with "." and ".." steps and repeated slashes gone and
    // links of its existing part followed; false for an empty path.
    bool canonicalPath(const VexaFileString& path, VexaFileString& out);
    // Each component that does not exist as written is replaced by an
    // entry of its directory that equals it ignoring ASCII case; components
    // with no such entry stay. False for an empty path.
    bool resolvePathCase(const VexaFileString& path, VexaFileString& out);
    // Free and total bytes of the file system that holds path.
    bool freeSpace(const VexaFileString& path, uint64_t* freeBytes, uint64_t* totalBytes);
    // Reopens the process's standard error onto path ("w" or "a").
    bool reopenStandardError(const VexaFileString& path, const char* mode);

private:
    bool namedDirectory(const char* relative, bool fault, VexaFileString& out);
    int m_brokerMode;
};
