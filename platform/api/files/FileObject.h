// platform/api/files/FileObject.h
//
// FileObject: the native half of vexa.filesystem.File. Each File has a
// record: a path (none until one is set), its flags and its redline, the
// length of the path prefix relative resolution may not climb above. A
// File of the application's directory carries kAppResource, one of its
// storage directory kLocalStore; their URLs are "app:" and "app-storage:"
// URLs relative to that directory, any other File's a "file:" URL.
//
// Rights: every record carries kUpload, so reading passes for any File
// with a path; writing asks the calling code's privileges, and a File of
// the application's directory needs "fileWriteResource", which
// application content lacks (SecurityError with that name). Operations
// work on the player's file system at once (FileOperations.cpp) or on the
// player's shared task runner (AsyncFileOperation), one at a time per
// File.
//
// Paths are always absolute and normalised: no empty, "." or ".." steps,
// "/" for the root. Every change of the record is one setFileInfo at the
// end of a successful step, so a refused path leaves the File as it was.
#pragma once

#include "net/access/url/natives/FileReferenceObject.h"
#include "platform/ios/VexaFileString.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CTFileManager;

namespace tvmplus {

class AsyncFileOperation;
class ArrayObject;

class FileObject : public FileReferenceObject {
public:
    // The record's flags. Every record carries kUpload and kProgrammatic.
    static constexpr int32_t kUpload = 1;
    static constexpr int32_t kProgrammatic = 8;
    static constexpr int32_t kLocalStore = 16;
    static constexpr int32_t kTemp = 32;
    static constexpr int32_t kAppResource = 64;
    // A copy or move onto its own source or one of its ancestors.
    static constexpr int32_t kOverwritesContainer = 3014;

    FileObject(VTable* vtable, ScriptObject* delegate)
        : FileReferenceObject(vtable, delegate)
    {
    }
    ~FileObject() override;

    const std::optional<std::string>& path() const { return m_path; }
    int32_t flags() const { return m_flags; }
    int32_t redline() const { return m_redline; }
    // Resets the record for path (flags with 0x0F added), and the file
    // reference's record with it.
    void setFileInfo(const std::string& path, int32_t flags, int32_t redline);
    void fillEngine(FileReferenceEngine& engine) override;
    // The chosen path with the engine's flags, without redline.
    void adoptChosenFile(FileReferenceEngine& engine) override;
    // A new File of toplevel for path (none: a File without path).
    static FileObject* make(Toplevel* toplevel, const std::optional<std::string>& path);
    // A new File of the application's directory (kAppResource) or its
    // storage directory (kLocalStore); null where the binding has none.
    static FileObject* applicationDirectory(Toplevel* toplevel);
    static FileObject* applicationStorageDirectory(Toplevel* toplevel);
    // A new File of toplevel with this record.
    static FileObject* withRecord(
        Toplevel* toplevel, const std::string& path, int32_t flags, int32_t redline);

    // --- Checks (each throws) -----------------------------------------------------
    // IllegalOperationError 2037 without a path.
    void checkHasPath();
    // The read, write and path checks of FileReference look at this
    // record: every File with a path reads (kUpload); writing asks the
    // temporary, storage or write privilege, a File of the application's
    // directory "fileWriteResource" first.
    bool recordHasFile() override { return m_path.has_value(); }
    int32_t recordFlags() override { return m_flags; }
    // A File argument: TypeError 2007 naming it when null, 2037 without a path.
    static FileObject* checkArgumentHasPath(Toplevel* toplevel, FileObject* file, const char* name);
    // The calling code's privilege (SecurityError with its name).
    static void demand(Toplevel* toplevel, FileReferenceClass::Privilege which)
    {
        FileReferenceClass::demand(toplevel, which);
    }
    // The player's file system (null in a binding without a player).
    CTFileManager* fileSystem();
    // IOError with the file system's last error id.
    [[noreturn]] void throwLastError(CTFileManager* files);

    // The operation in progress for this File (AsyncFileOperation).
    AsyncFileOperation* pendingOperation() const { return m_pending; }
    void setPendingOperation(AsyncFileOperation* operation) { m_pending = operation; }

    // --- Natives (declaration order) ----------------------------------------------
    // IllegalOperationError 2037 for a File without path.
    String* getNativePath();
    // ArgumentError 2007 for null, 2004 for an empty or relative path; the
    // directory flags and the redline are dropped.
    void setNativePath(String* value);
    String* getUrl();
    // ArgumentError 2004 for a URL without a scheme, with an authority
    // other than "localhost", without a path from "/" or of another scheme
    // than "file", "app" and "app-storage".
    void setUrl(String* value);
    String* getName();
    // The parent directory, within the redline; null for the root.
    FileObject* getParent();
    // ArgumentError 2007 for null; a relative path resolves below this
    // File and never above its redline, an absolute one makes a new File.
    FileObject* resolvePath(String* path);
    FileObject* clone();
    void _setFileInfo(String* path, int32_t flags, int32_t redline);

    // Queries and synchronous operations (FileOperations.cpp).
    bool getExists();
    bool getIsDirectory();
    bool getIsHidden();
    bool getIsPackage();
    bool getIsSymbolicLink();
    double getSpaceAvailable();
    bool getPreventBackup();
    void setPreventBackup(bool value);
    void createDirectory();
    void deleteFile();
    void deleteDirectory(bool deleteDirectoryContents);
    void copyTo(FileObject* newLocation, bool overwrite);
    void moveTo(FileObject* newLocation, bool overwrite);
    void moveToTrash();
    ArrayObject* getDirectoryListing();
    void canonicalize();
    void _openWithDefaultApplication();
    bool _isBlackListed() { return false; }
    bool _getDownloadedStatus() { return false; }
    void _setDownloadedStatus(bool) { }
    // A dialog of the player's one session (only in the primary player):
    // "ioError" 3230 where the platform has no dialogs; else the read
    // privilege (the write privilege to save), TypeError 2007 for a null
    // title, ArgumentError 2097 for a malformed filter list and
    // IllegalOperationError 2041 while another session runs. The answer
    // comes in a later frame: "select" (the File names the choice),
    // "selectMultiple" with new Files, or "cancel".
    void browseForOpen(String* title, ArrayObject* typeFilter);
    void browseForOpenMultiple(String* title, ArrayObject* typeFilter);
    void browseForSave(String* title);
    void browseForDirectory(String* title);

    // Asynchronous operations (AsyncFileOperation.cpp).
    void deleteFileAsync();
    void deleteDirectoryAsync(bool deleteDirectoryContents);
    void copyToAsync(FileObject* newLocation, bool overwrite);
    void moveToAsync(FileObject* newLocation, bool overwrite);
    void moveToTrashAsync();
    void getDirectoryListingAsync();
    // The FileReference cancel first, then the pending operation's.
    void cancel();

private:
    // Resolves components below this File as the redline allows, into a
    // new File.
    FileObject* resolveComponents(const std::vector<std::string>& components);
    // The checks and the same-or-ancestor refusal of a copy or move.
    void checkTransfer(FileObject* newLocation, bool move);
    void browse(int32_t kind, String* title, ArrayObject* typeFilter);

    std::optional<std::string> m_path;
    int32_t m_flags = 0;
    int32_t m_redline = 0;
    bool m_preventBackup = false;
    AsyncFileOperation* m_pending = nullptr;
};

class FileClass final : public FileReferenceClass {
public:
    explicit FileClass(VTable* cvtable)
        : FileReferenceClass(cvtable)
    {
    }
    using InstanceType = FileObject;

    // --- Natives (declaration order) ----------------------------------------------
    String* getSeparator();
    // "fileRead"; one File for "/".
    ArrayObject* getRootDirectories();
    // "fileWrite"; a new "VexaTmp.XXXXXX" item of the temporary directory.
    FileObject* createTempFile();
    FileObject* createTempDirectory();
    FileObject* getUserDirectory();
    FileObject* getDocumentsDirectory();
    FileObject* getDesktopDirectory();
    FileObject* getCacheDirectory();
    int32_t _getFlagsFor(FileObject* file);
    int32_t _getRedlineFor(FileObject* file);
    String* _getNativePathFor(FileObject* file);
    String* _getNativePath(FileObject* file);
    void _checkAccessFor(FileObject* file);
    void _checkPathAccessFor(FileObject* file);
    void _checkUpdateFor(FileObject* file);
    // The system's code page by the character-set table's name for it
    // (10000 when the table lacks it); IllegalOperationError 2014 without.
    String* initSystemCharset();
    String* _getAppId();
    String* _getPubId();

private:
    FileObject* platformDirectory(bool (CTFileManager::*which)(VexaFileString&));
};

namespace filepaths {

// base's steps, then components', as absolute path: "" and "." skipped,
// ".." taking the last step back; with keepBase components never take a
// step of base back.
std::string normalizePath(
    const std::string& base, const std::vector<std::string>& components = {}, bool keepBase = false);
// Whether text starts with prefix (written in lower case) in any case.
bool startsWithIgnoringCase(const std::string& text, const char* prefix);
// Whether text starts with "file:", "app:" or "app-storage:" (any case).
bool isUrl(const std::string& text);
// Whether path is prefix or lies below it.
bool hasPrefix(const std::string& path, const std::string& prefix);
// Whether destination is source or one of its ancestors, each path in the
// file system's canonical form.
bool isSameOrAncestorPath(CTFileManager* files, const std::string& destination, const std::string& source);
// A String's UTF-8 text (empty for null).
std::string pathText(String* value);
// path split at "/" (an empty path: one empty part).
std::vector<std::string> split(const std::string& text);
// The steps from from to to joined by "/" ("" for the same path); null
// across a storage or application directory's boundary, when to is not
// below from (without useDotDot), or with ".." steps when nothing or only
// a mounted volume's root is shared.
std::optional<std::string> relativePath(
    const std::string& from, int32_t fromFlags, const std::string& to, int32_t toFlags, bool useDotDot);
// Percent-escapes what a URL component may not hold as it stands (its
// UTF-8 bytes); decodes such escapes back, none for a broken escape.
std::string encodeComponent(const std::string& text);
std::optional<std::string> decodeComponent(const std::string& text);

} // namespace filepaths

} // namespace tvmplus
