// platform/api/files/FileOperations.cpp: File's queries and operations on
// the player's file system, at once on the player's thread or, for the
// Async forms, on the player's shared task runner. Each checks the rights
// the operation needs first; a failure of the file system is an IOError
// with its error id, the File's record unchanged.
#include "platform/api/files/AsyncFileOperation.h"
#include "platform/api/files/FileObject.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using namespace filepaths;

namespace {

constexpr int32_t kBrowseUnsupported = 3230;

VexaFileString fileString(const std::string& path)
{
    return VexaFileString(path.c_str());
}

} // namespace

bool FileObject::getExists()
{
    checkReadAccess();
    CTFileManager* files = fileSystem();
    return files && files->exists(fileString(*m_path));
}

bool FileObject::getIsDirectory()
{
    checkReadAccess();
    CTFileManager* files = fileSystem();
    return files && files->isDirectory(fileString(*m_path));
}

bool FileObject::getIsHidden()
{
    checkReadAccess();
    CTFileManager* files = fileSystem();
    return files && files->isHidden(fileString(*m_path));
}

bool FileObject::getIsPackage()
{
    checkReadAccess();
    return false;
}

bool FileObject::getIsSymbolicLink()
{
    checkReadAccess();
    CTFileManager* files = fileSystem();
    return files && files->isSymbolicLink(fileString(*m_path));
}

double FileObject::getSpaceAvailable()
{
    checkReadAccess();
    CTFileManager* files = fileSystem();
    uint64_t free = 0, total = 0;
    return files && files->freeSpace(fileString(*m_path), &free, &total) ? double(free) : 0;
}

bool FileObject::getPreventBackup()
{
    CTFileManager* files = fileSystem();
    if (m_path && files && files->exists(fileString(*m_path)))
        return files->isExcludedFromBackup(fileString(*m_path));
    return m_preventBackup;
}

void FileObject::setPreventBackup(bool value)
{
    m_preventBackup = value;
    CTFileManager* files = fileSystem();
    // A refused change is no error; the remembered value still holds.
    if (m_path && files && files->exists(fileString(*m_path)))
        files->setExcludedFromBackup(fileString(*m_path), value);
}

void FileObject::createDirectory()
{
    checkWriteAccess();
    CTFileManager* files = fileSystem();
    if (!files || !files->createDirectory(fileString(*m_path)))
        throwLastError(files);
    // A value set before the directory existed applies now.
    if (m_preventBackup != getPreventBackup())
        files->setExcludedFromBackup(fileString(*m_path), m_preventBackup);
}

void FileObject::deleteFile()
{
    checkWriteAccess();
    CTFileManager* files = fileSystem();
    if (!files || !files->removeFile(fileString(*m_path)))
        throwLastError(files);
}

void FileObject::deleteDirectory(bool deleteDirectoryContents)
{
    checkWriteAccess();
    CTFileManager* files = fileSystem();
    const VexaFileString path = fileString(*m_path);
    if (!files
        || !(
            deleteDirectoryContents ? files->deleteDirectoryRecursively(path) : files->deleteDirectory(path)))
        throwLastError(files);
}

void FileObject::checkTransfer(FileObject* newLocation, bool move)
{
    checkArgumentHasPath(toplevel(), newLocation, "destination");
    if (move)
        checkWriteAccess();
    else
        checkReadAccess();
    newLocation->checkWriteAccess();
}

void FileObject::copyTo(FileObject* newLocation, bool overwrite)
{
    checkTransfer(newLocation, false);
    CTFileManager* files = fileSystem();
    if (isSameOrAncestorPath(files, *newLocation->path(), *m_path))
        toplevel()->throwIOError(FileObject::kOverwritesContainer);
    if (!files || !files->copy(fileString(*m_path), fileString(*newLocation->path()), overwrite))
        throwLastError(files);
}

void FileObject::moveTo(FileObject* newLocation, bool overwrite)
{
    checkTransfer(newLocation, true);
    CTFileManager* files = fileSystem();
    if (isSameOrAncestorPath(files, *newLocation->path(), *m_path))
        toplevel()->throwIOError(FileObject::kOverwritesContainer);
    if (!files || !files->move(fileString(*m_path), fileString(*newLocation->path()), overwrite))
        throwLastError(files);
}

void FileObject::moveToTrash()
{
    checkWriteAccess();
    CTFileManager* files = fileSystem();
    const VexaFileString path = fileString(*m_path);
    // No trash here: the item goes for good.
    if (!files)
        throwLastError(files);
    if (!files->exists(path))
        toplevel()->throwIOError(kFileDoesNotExist);
    if (!files->deleteItem(path))
        throwLastError(files);
}

ArrayObject* FileObject::getDirectoryListing()
{
    checkReadAccess();
    CTFileManager* files = fileSystem();
    const VexaFileString path = fileString(*m_path);
    if (!files || !files->exists(path))
        toplevel()->throwIOError(kFileDoesNotExist);
    if (!files->isDirectory(path))
        toplevel()->throwIOError(kNotADirectory);
    ArrayObject* children = arrayClassOf(toplevel())->newArray();
    std::unique_ptr<CTFileManager::DirectoryScan> scan = files->openDirectory(path);
    const std::string prefix = m_path->ends_with("/") ? *m_path : *m_path + "/";
    std::string name;
    int kind = 0;
    // The children keep this File's protection and redline.
    while (scan && scan->next(name, kind))
        if (kind != CTFileManager::kLink && kind != CTFileManager::kOther)
            children->push(withRecord(toplevel(), prefix + name, m_flags, m_redline)->toAtom());
    return children;
}

void FileObject::_openWithDefaultApplication()
{
    // No such service: the error the file system recorded last.
    throwLastError(fileSystem());
}

void FileObject::canonicalize()
{
    checkPathAccess();
    CTFileManager* files = fileSystem();
    // The canonical form, applied until it settles (at most 30 times).
    std::string canonical = *m_path;
    for (int i = 0; files && i < 30; ++i) {
        VexaFileString out;
        if (!files->canonicalPath(fileString(canonical), out) || out.utf8() == canonical)
            break;
        canonical = out.utf8();
    }
    const std::string path = normalizePath(canonical);
    int32_t flags = m_flags;
    int32_t redline = m_redline;
    if (redline != 0 && !hasPrefix(path, canonical.substr(0, size_t(redline)))) {
        redline = 0;
        flags = kProgrammatic;
    }
    setFileInfo(path, flags, redline);
}

void FileObject::browse()
{
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    CorePlayer* player = core ? core->player() : nullptr;
    // Only the primary player browses; no dialogs exist here.
    if (!player || player->primordialPlayer() != player)
        return;
    dispatchFileIOErrorEvent(
        this->core()->newStringLatin1("ioError"), false, false, kBrowseUnsupported, nullptr);
}

void FileObject::browseForOpen(String*, ArrayObject*)
{
    browse();
}

void FileObject::browseForOpenMultiple(String*, ArrayObject*)
{
    browse();
}

void FileObject::browseForSave(String*)
{
    browse();
}

void FileObject::browseForDirectory(String*)
{
    browse();
}

// --- On the task runner ---------------------------------------------------------

void FileObject::deleteFileAsync()
{
    checkWriteAccess();
    AsyncFileOperation::start<DeleteFileOperation>(this);
}

void FileObject::deleteDirectoryAsync(bool deleteDirectoryContents)
{
    checkWriteAccess();
    AsyncFileOperation::start<DeleteDirectoryOperation>(this, deleteDirectoryContents);
}

void FileObject::copyToAsync(FileObject* newLocation, bool overwrite)
{
    checkTransfer(newLocation, false);
    AsyncFileOperation::start<CopyFileOperation>(this, *newLocation->path(), overwrite);
}

void FileObject::moveToAsync(FileObject* newLocation, bool overwrite)
{
    checkTransfer(newLocation, true);
    AsyncFileOperation::start<MoveFileOperation>(this, *newLocation->path(), overwrite);
}

void FileObject::moveToTrashAsync()
{
    checkWriteAccess();
    AsyncFileOperation::start<TrashFileOperation>(this);
}

void FileObject::getDirectoryListingAsync()
{
    checkReadAccess();
    AsyncFileOperation::start<DirectoryListingOperation>(this);
}

void FileObject::cancel()
{
    FileReferenceObject::cancel();
    if (m_pending)
        m_pending->unlinkFile();
}

} // namespace tvmplus
