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
#include "platform/ios/IOSDirectoryEnumerator.h"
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
    int64_t writeLimit = -1; // bytes a file accepts before the disk is full; -1: no limit
    // Access the system refuses (EACCES) to opens and access queries.
    bool refuseReading = false;
    bool refuseWriting = false;
    bool failCopy = false; // copy fails half-way (after the first bytes)
    int64_t reportedSize = -1; // fileSize of an existing file; -1: its own
};

// The runtime's file error ids (their texts are the player's).
enum CTFileError : int {
    kFileIOError = 2038,
    kIllegalPathName = 3000,
    kFileAccessDenied = 3001,
    kFileDoesNotExist = 3003,
    kInsufficientFileSpace = 3004,
    kNotAFile = 3006,
    kNotADirectory = 3007,
    kReadOnlyMedia = 3008,
    kDirectoryNotEmpty = 3010,
    kDestinationExists = 3011,
    kCannotDelete = 3012,
    kFileInUse = 3013,
};

// The error id of a system error number (named, so the ids stay those of
// the phone's numbers on any host).
int errnoToFileError(int error);

class CTFileManager {
public:
    enum EntryKind : int { kFile = 0, kDirectory = 1, kLink = 2, kOther = 3 };
    enum WriteMode : int { kAppend = 0, kTruncate = 1, kCreateNew = 2 };
    // The flags of openFile.
    enum OpenFlags : int {
        kOpenRead = 0x01,
        kOpenWrite = 0x02,
        kOpenCreate = 0x10,
        kOpenTruncate = 0x20,
        kOpenAtEnd = 0x40,
        kOpenScratch = 0x80, // a fresh scratch file in place of the path
    };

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
    void linkInitialContentDirectory(const std::string& filePath);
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

    // The folder the application's bundle is (the movie's folder on this
    // host); null or "" restores <root>/Bundle.
    static void setBundlePath(const char* path);
    // A new directory of its own (0700) under the default host root, for a
    // session's root; empty when none could be made.
    static std::string makeSessionRoot();

    // The operations of the file API. Each failure sets lastError to a
    // file error id (CTFileError) unless said otherwise.
    int getLastError() const { return m_lastError; }
    void setLastError(int error) { m_lastError = error; }
    // Valid flags ask for read or write, come with write for any of 0x10 to
    // 0x80 and have no other bit; invalid ones answer null without an error.
    // A missing path opened for reading only is tried once more as a
    // legacy path ("Vol:dir:file" is /Vol/dir/file).
    std::unique_ptr<CTFile> openFile(const VexaFileString& path, int flags);
    std::unique_ptr<CTFile> openForRead(const VexaFileString& path) { return openFile(path, kOpenRead); }
    // mode 1 empties the file first.
    std::unique_ptr<CTFile> openForAppend(const VexaFileString& path, int mode);
    // A new scratch file, removed when it is closed.
    std::unique_ptr<CTFile> openTempFile();
    // The scratch file a media reader spools a download into: a new
    // temporary file, readable and writable, deleted when it is closed.
    std::unique_ptr<CTFile> openScratchFile() { return openTempFile(); }
    // 0 missing, 3 readable and writable, 2 readable, 1 exists otherwise.
    int getAccess(const VexaFileString& path);
    bool isDirectory(const VexaFileString& path);
    // Removes the file (a link as a link); 3006 for a directory.
    bool removeFile(const VexaFileString& path);
    // Removes an empty directory (a link to one is unlinked); 3010 for one
    // with entries.
    bool deleteDirectory(const VexaFileString& path);
    bool deleteDirectoryRecursively(const VexaFileString& path);
    // Removes the file or directory tree and answers whether it is gone.
    bool deleteItem(const VexaFileString& path);
    // The item (a tree for a directory) at to: 3003 when from is missing,
    // 3012 when to exists and overwrite is off, 3011 when both name one
    // item. The copy is made under a temporary name beside to and renamed
    // into place, so a failed copy leaves to as it was.
    bool copy(const VexaFileString& from, const VexaFileString& to, bool overwrite);
    bool move(const VexaFileString& from, const VexaFileString& to, bool overwrite);
    // New items named "VexaTmp.XXXXXX" in the temporary directory (or in
    // directory, which createTempFileIn makes first), only the owner's
    // (0600 and 0700).
    bool createTempFile(VexaFileString& out);
    bool createTempDirectory(VexaFileString& out);
    bool createTempFileIn(const VexaFileString& directory, VexaFileString& out);
    bool createTempDirectoryIn(const VexaFileString& directory, VexaFileString& out);
    // A fresh scratch file's path (the file exists, empty, 0600) in the
    // container's temporary directory.
    bool makeScratchFilePath(VexaFileString& out);
    // <root>/tmp, the container's temporary directory.
    bool getTemporaryDirectory(VexaFileString& out);
    // Milliseconds since 1970: when the item was made (its last change
    // where the file system keeps no birth time) and last changed; 3003
    // when the item cannot be queried.
    bool getTimes(const VexaFileString& path, double* created, double* modified);
    // The directory's first child in entry and the enumerator of the rest
    // (findNext until false, then findClose); null when the directory is
    // missing or cannot be listed (the error set) or is empty (no error).
    std::unique_ptr<IOSDirectoryEnumerator> findFirst(const VexaFileString& directory, DirectoryEntry& entry);
    bool findNext(IOSDirectoryEnumerator& enumerator, DirectoryEntry& entry);
    bool findClose(std::unique_ptr<IOSDirectoryEnumerator> enumerator);
    // "/" as a directory in entry; the enumerator has nothing more.
    std::unique_ptr<IOSDirectoryEnumerator> getRootDirectories(DirectoryEntry& entry);
    // 3003 when missing; else whether the last component starts with '.'.
    bool isHidden(const VexaFileString& path);
    // The item itself is a link (links are not followed).
    bool isSymbolicLink(const VexaFileString& path);
    bool createSymbolicLink(const VexaFileString& target, const VexaFileString& link);
    // The link's target, cut at 1,024 bytes.
    bool readSymbolicLink(const VexaFileString& path, VexaFileString& out);
    // The container's directories: its home (also the user's directory),
    // desktop and caches (named, not made), the user data (the documents
    // directory), the log directory ("Logs" in it, made) and the current
    // directory (the home when the process's is "/").
    bool getHomeDirectory(VexaFileString& out);
    bool getUserDirectory(VexaFileString& out) { return getHomeDirectory(out); }
    bool getDesktopDirectory(VexaFileString& out);
    bool getCachesDirectory(VexaFileString& out);
    bool getUserDataDirectory(VexaFileString& out) { return getDocumentsDirectory(out); }
    bool getLogDirectory(VexaFileString& out);
    bool getCurrentDirectory(VexaFileString& out);
    // The application's storage paths are the device's own.
    bool mapAppStoragePath(const VexaFileString& in, VexaFileString& out);
    // "file://" and the path ('~' the home) with the URL's reserved and
    // unsafe characters escaped; pathToFileUrl makes a relative path
    // absolute first and drops a trailing '/' (not the root's).
    bool pathToUrl(const VexaFileString& path, std::string& out);
    bool pathToFileUrl(const VexaFileString& path, std::string& out);
    // The path part of a URL, its escapes undone once; a query or fragment
    // stays part of the path, as a file name may hold '?' and '#'.
    bool urlToPath(const std::string& url, VexaFileString& out);
    bool urlToPathKeepingQuery(const std::string& url, VexaFileString& out);
    // Whether the device's backup leaves the item out, kept as an extended
    // attribute of the item; 3003 for a missing item.
    bool setExcludedFromBackup(const VexaFileString& path, bool excluded);
    bool isExcludedFromBackup(const VexaFileString& path);

    // A link resolved (a relative target from the link's folder); any other
    // path with "." and ".." steps gone and each component that does not
    // exist as written replaced by the entry of its folder that equals it
    // ignoring case. False when a component has no such entry.
    bool canonicalize(VexaFileString& path);

private:
    bool namedDirectory(const char* relative, bool fault, VexaFileString& out);
    bool openTempItem(const VexaFileString& directory, bool file, VexaFileString& out);
    bool fail(int error)
    {
        m_lastError = error;
        return false;
    }

    int m_brokerMode;
    int m_lastError = 0;
};
