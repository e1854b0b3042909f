// platform/ios/CTFileItems.cpp: the file API's side of the host's file
// layer: opening with flags, access, removing, copying and moving items,
// temporary items, canonical paths and the error ids.
#include "platform/ios/CTFileManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool lstatPath(const std::string& path, struct stat& info)
{
    return lstat(path.c_str(), &info) == 0;
}

// What a copy and a move do first: 0 when from may go to to, whose folder
// is then made (destination and exists tell what is there), else the error
// to fail with. An item onto itself is refused: the transfer would remove
// it first.
int transferRefusal(CTFileManager& files, const VexaFileString& from, const VexaFileString& to,
    bool overwrite, struct stat& destination, bool& exists)
{
    struct stat source;
    if (from.isEmpty() || to.isEmpty())
        return kIllegalPathName;
    if (!lstatPath(from.utf8(), source))
        return kFileDoesNotExist;
    exists = lstatPath(to.utf8(), destination);
    if (exists && !overwrite)
        return kCannotDelete;
    if (exists && source.st_dev == destination.st_dev && source.st_ino == destination.st_ino)
        return kDestinationExists;
    if (!files.createDirectory(to.parentPath().isEmpty() ? VexaFileString(".") : to.parentPath()))
        return kFileIOError;
    return 0;
}

bool statPath(const std::string& path, struct stat& info)
{
    return stat(path.c_str(), &info) == 0;
}

// The system's answer to an open, with the injected refusals on top.
int openDescriptor(const std::string& path, int flags)
{
    const CTFileFaults& faults = CTFileManager::faults();
    const int access = flags & O_ACCMODE;
    if ((faults.refuseReading && access != O_WRONLY) || (faults.refuseWriting && access != O_RDONLY)) {
        errno = EACCES;
        return -1;
    }
    return open(path.c_str(), flags | O_CLOEXEC, 0644);
}

// "Vol:dir:file" as the path it names, "/Vol/dir/file".
std::string legacyPath(const std::string& path)
{
    std::string converted = path;
    std::replace(converted.begin(), converted.end(), ':', '/');
    return "/" + converted;
}

bool validFlags(int flags)
{
    const bool readOrWrite = flags & (CTFileManager::kOpenRead | CTFileManager::kOpenWrite);
    const bool needsWrite = flags & 0xF0;
    return readOrWrite && (!needsWrite || (flags & CTFileManager::kOpenWrite)) && (flags & ~0xF3) == 0;
}

std::string directoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside path that nothing uses yet, for a copy being made.
std::string unusedNameBeside(const std::string& path)
{
    std::string pattern = path + ".VexaTmp.XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        return "";
    ::close(descriptor);
    unlink(pattern.c_str());
    return pattern;
}

int errorOf(const std::error_code& code)
{
    return code.category() == std::generic_category() || code.category() == std::system_category()
        ? errnoToFileError(code.value())
        : kFileIOError;
}

} // namespace

int errnoToFileError(int error)
{
    switch (error) {
    case EPERM:
        return kNotAFile;
    case ENOENT:
        return kFileDoesNotExist;
    case EACCES:
        return kFileAccessDenied;
    case EBUSY:
        return kFileInUse;
    case EEXIST:
        return kDestinationExists;
    case ENOTDIR:
        return kNotADirectory;
    case EINVAL:
    case ELOOP:
    case ENAMETOOLONG:
        return kIllegalPathName;
    case ENOSPC:
    case EDQUOT:
        return kInsufficientFileSpace;
    case EROFS:
        return kReadOnlyMedia;
    case ENOTEMPTY:
        return kDirectoryNotEmpty;
    default:
        return kFileIOError;
    }
}

std::unique_ptr<CTFile> CTFileManager::openFile(const VexaFileString& given, int flags)
{
    if (!validFlags(flags))
        return nullptr;
    VexaFileString scratch;
    if ((flags & kOpenScratch) && !makeScratchFilePath(scratch))
        return nullptr;
    std::string path = (flags & kOpenScratch) ? scratch.utf8() : given.utf8();
    if (path.empty())
        return fail(kFileDoesNotExist), nullptr;
    struct stat info;
    bool exists = statPath(path, info);
    if (!exists && flags == kOpenRead && path.find(':') != std::string::npos) {
        const std::string legacy = legacyPath(path);
        if (statPath(legacy, info)) {
            path = legacy;
            exists = true;
        }
    }
    if (exists && S_ISDIR(info.st_mode))
        return fail(kNotAFile), nullptr;
    int open = (flags & kOpenRead) && (flags & kOpenWrite) ? O_RDWR
        : (flags & kOpenWrite)                             ? O_WRONLY
                                                           : O_RDONLY;
    if (exists && (flags & kOpenTruncate))
        open |= O_TRUNC;
    if (!exists) {
        if (!(flags & kOpenCreate))
            return fail(kFileDoesNotExist), nullptr;
        open |= O_CREAT;
    }
    const int descriptor = openDescriptor(path, open);
    if (descriptor < 0)
        return fail(exists || errno == EACCES ? errnoToFileError(errno) : kFileIOError), nullptr;
    std::unique_ptr<CTFile> file(new CTFile(descriptor, path));
    if (flags & kOpenAtEnd)
        file->setPosition(file->size());
    return file;
}

std::unique_ptr<CTFile> CTFileManager::openForAppend(const VexaFileString& path, int mode)
{
    return openFile(path, kOpenWrite | kOpenCreate | kOpenAtEnd | (mode == 1 ? kOpenTruncate : 0));
}

std::unique_ptr<CTFile> CTFileManager::openTempFile()
{
    std::unique_ptr<CTFile> file
        = openFile(VexaFileString(), kOpenRead | kOpenWrite | kOpenCreate | kOpenScratch);
    if (file)
        file->m_deleteOnClose = true;
    return file;
}

int CTFileManager::getAccess(const VexaFileString& path)
{
    struct stat info;
    if (path.isEmpty() || !statPath(path.utf8(), info))
        return 0;
    const bool readable = !faults().refuseReading && access(path.getUtf8(), R_OK) == 0;
    const bool writable = !faults().refuseWriting && access(path.getUtf8(), W_OK) == 0;
    return readable && writable ? 3 : readable ? 2 : 1;
}

bool CTFileManager::isDirectory(const VexaFileString& path)
{
    struct stat info;
    return !path.isEmpty() && statPath(path.utf8(), info) && S_ISDIR(info.st_mode);
}

bool CTFileManager::removeFile(const VexaFileString& path)
{
    if (path.isEmpty())
        return fail(kFileDoesNotExist);
    if (faults().failDelete)
        return fail(kCannotDelete);
    // A directory is not a file, whichever number the system gives.
    return unlink(path.getUtf8()) == 0 || fail(errno == EISDIR ? kNotAFile : errnoToFileError(errno));
}

bool CTFileManager::deleteDirectory(const VexaFileString& path)
{
    struct stat info;
    if (path.isEmpty())
        return fail(kFileDoesNotExist);
    if (!lstatPath(path.utf8(), info))
        return fail(errnoToFileError(errno));
    const int rc = S_ISLNK(info.st_mode) ? unlink(path.getUtf8()) : rmdir(path.getUtf8());
    // Some systems say EEXIST for a directory with entries.
    return rc == 0 || fail(errno == EEXIST ? kDirectoryNotEmpty : errnoToFileError(errno));
}

bool CTFileManager::deleteDirectoryRecursively(const VexaFileString& path)
{
    struct stat info;
    if (path.isEmpty() || !lstatPath(path.utf8(), info))
        return fail(kFileDoesNotExist);
    if (faults().failDelete)
        return fail(kCannotDelete);
    std::error_code failure;
    fs::remove_all(path.utf8(), failure);
    return !failure || fail(errorOf(failure));
}

bool CTFileManager::deleteItem(const VexaFileString& path)
{
    struct stat info;
    if (path.isEmpty() || !lstatPath(path.utf8(), info))
        return fail(kFileDoesNotExist);
    if (S_ISDIR(info.st_mode))
        deleteDirectoryRecursively(path);
    else if (!deleteFile(path))
        setLastError(errnoToFileError(errno));
    return !lstatPath(path.utf8(), info);
}

bool CTFileManager::copy(const VexaFileString& from, const VexaFileString& to, bool overwrite)
{
    struct stat destination;
    bool destinationExists = false;
    if (const int refusal = transferRefusal(*this, from, to, overwrite, destination, destinationExists))
        return fail(refusal);
    const std::string staging = unusedNameBeside(to.utf8());
    if (staging.empty())
        return fail(errnoToFileError(errno));
    std::error_code failure;
    if (faults().failCopy)
        failure = std::make_error_code(std::errc::no_space_on_device);
    else
        fs::copy(
            from.utf8(), staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks, failure);
    // The destination goes only once its copy is whole; a file is
    // replaced in one step.
    if (!failure && destinationExists && S_ISDIR(destination.st_mode))
        fs::remove_all(to.utf8(), failure);
    if (!failure)
        fs::rename(staging, to.utf8(), failure);
    if (failure) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return fail(errorOf(failure));
    }
    return true;
}

bool CTFileManager::move(const VexaFileString& from, const VexaFileString& to, bool overwrite)
{
    struct stat destination;
    bool destinationExists = false;
    if (const int refusal = transferRefusal(*this, from, to, overwrite, destination, destinationExists))
        return fail(refusal);
    if (faults().failRename)
        return fail(kFileIOError);
    // A destination directory steps aside until the move has succeeded.
    std::string aside;
    if (destinationExists && S_ISDIR(destination.st_mode)) {
        aside = unusedNameBeside(to.utf8());
        if (aside.empty() || ::rename(to.getUtf8(), aside.c_str()) != 0)
            return fail(errnoToFileError(errno));
    }
    bool moved = ::rename(from.getUtf8(), to.getUtf8()) == 0;
    int error = moved ? 0 : errno;
    if (!moved && error == EXDEV && copy(from, to, true)) {
        // Another file system: a copy, then the original goes.
        std::error_code ignored;
        fs::remove_all(from.utf8(), ignored);
        moved = true;
    }
    std::error_code ignored;
    if (!aside.empty()) {
        if (moved)
            fs::remove_all(aside, ignored);
        else
            ::rename(aside.c_str(), to.getUtf8());
    }
    return moved || fail(errnoToFileError(error));
}

bool CTFileManager::getTemporaryDirectory(VexaFileString& out)
{
    return namedDirectory("tmp", faults().failTemporaryDirectory, out);
}

bool CTFileManager::openTempItem(const VexaFileString& directory, bool file, VexaFileString& out)
{
    out.clear();
    VexaFileString path = directory;
    path.appendComponent("VexaTmp.XXXXXX");
    std::string pattern = path.utf8();
    bool made = false;
    if (file) {
        // mkstemp makes the file 0600: only its owner reads a scratch file.
        const int descriptor = mkstemp(pattern.data());
        made = descriptor >= 0;
        if (made)
            ::close(descriptor);
    } else {
        made = mkdtemp(pattern.data()) != nullptr; // 0700
    }
    if (!made)
        return fail(kFileIOError);
    out.set(pattern.c_str());
    return true;
}

bool CTFileManager::createTempFile(VexaFileString& out)
{
    VexaFileString directory;
    return getTemporaryDirectory(directory) ? openTempItem(directory, true, out) : fail(kFileIOError);
}

bool CTFileManager::createTempDirectory(VexaFileString& out)
{
    VexaFileString directory;
    return getTemporaryDirectory(directory) ? openTempItem(directory, false, out) : fail(kFileIOError);
}

bool CTFileManager::createTempFileIn(const VexaFileString& directory, VexaFileString& out)
{
    return createDirectory(directory) ? openTempItem(directory, true, out) : fail(kFileIOError);
}

bool CTFileManager::createTempDirectoryIn(const VexaFileString& directory, VexaFileString& out)
{
    return openTempItem(directory, false, out);
}

bool CTFileManager::makeScratchFilePath(VexaFileString& out)
{
    // In the container's own temporary directory, never the shared /tmp.
    return createTempFile(out);
}

bool CTFileManager::canonicalize(VexaFileString& path)
{
    if (path.isEmpty())
        return fail(kIllegalPathName);
    std::string text = path.utf8();
    struct stat info;
    if (lstatPath(text, info) && S_ISLNK(info.st_mode)) {
        std::error_code failure;
        fs::path target = fs::read_symlink(text, failure);
        if (failure)
            return fail(errorOf(failure));
        if (target.is_relative())
            target = fs::path(directoryOf(text)) / target;
        path.set(target.lexically_normal().string().c_str());
        return true;
    }
    const fs::path standard = fs::path(text).lexically_normal();
    std::string resolved = standard.is_absolute() ? "/" : "";
    for (const fs::path& part : standard.relative_path()) {
        const std::string name = part.string();
        if (name.empty())
            continue;
        std::string candidate
            = resolved.empty() || resolved.back() == '/' ? resolved + name : resolved + "/" + name;
        if (!lstatPath(candidate, info)) {
            // The entry of the folder that equals it ignoring case, as it
            // is stored.
            std::string stored;
            if (DIR* folder = opendir(resolved.empty() ? "." : resolved.c_str())) {
                while (dirent* entry = readdir(folder)) {
                    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
                        stored = entry->d_name;
                        break;
                    }
                }
                closedir(folder);
            }
            if (stored.empty())
                return fail(kFileDoesNotExist);
            candidate
                = resolved.empty() || resolved.back() == '/' ? resolved + stored : resolved + "/" + stored;
        }
        resolved = candidate;
    }
    path.set(resolved.c_str());
    return true;
}
