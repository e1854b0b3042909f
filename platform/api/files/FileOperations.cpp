// platform/api/files/FileOperations.cpp: File's queries and operations on
// the player's file system, at once on the player's thread or, for the
// Async forms, on the player's shared task runner. Each checks the rights
// the operation needs first; a failure of the file system is an IOError
// with its error id, the File's record unchanged.
#include "gen/platform/FileListEvent.h"
#include "platform/api/files/AsyncFileOperation.h"
#include "platform/api/files/FileObject.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using namespace filepaths;
using Privilege = FileReferenceClass::Privilege;

namespace {

constexpr int32_t kBrowseUnsupported = 3230;
constexpr int32_t kBrowseNullTitle = 2007;
constexpr int32_t kBrowseSessionOpen = 2041;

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
    checkFileObjectAccess();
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

namespace {

// The files of browseForOpenMultiple: a new File for each chosen path, in
// order, handed over in one "selectMultiple". The browsing File and the
// Array are held until the session ends.
class ChosenFiles final : public FileListTarget {
public:
    explicit ChosenFiles(FileObject* file)
        : m_held { file, arrayClassOf(file->toplevel())->newArray() }
        , m_root(file->gc(), &m_held, sizeof m_held)
    {
        retainCounted(m_held.file);
        retainCounted(m_held.files);
    }
    ~ChosenFiles() override
    {
        releaseCounted(m_held.files);
        releaseCounted(m_held.file);
    }
    FileReferenceEngine* addFile(const std::string& path) override
    {
        FileObject* chosen = FileObject::make(m_held.file->toplevel(), path);
        m_held.files->push(chosen->toAtom());
        return chosen->engineIfAny();
    }
    void finish(int32_t kind) override
    {
        FileObject* file = m_held.file;
        TvmCore* core = file->core();
        if (kind == FileReferenceEngine::kCancel) {
            file->dispatchEventOfType(core->internStringLatin1("cancel"), false, false);
            return;
        }
        if (kind != FileReferenceEngine::kSelect)
            return;
        Atom argv[5] = { kNullObjectAtom, core->internStringLatin1("selectMultiple")->toAtom(), kFalseAtom,
            kFalseAtom, m_held.files->toAtom() };
        file->dispatchEventFunction(
            atomPointer<EventObject>(platformlib::FileListEvent_new(file->toplevel(), 4, argv)));
    }
    // The browsing File's own engine is the one the selection activates.
    size_t count() const override { return m_held.file->engineIfAny() ? 1 : 0; }
    FileReferenceEngine* item(size_t) const override { return m_held.file->engineIfAny(); }

private:
    struct {
        FileObject* file;
        ArrayObject* files;
    } m_held;
    VHgc::GCRoot m_root;
};

} // namespace

void FileObject::browse(int32_t kind, String* title, ArrayObject* typeFilter)
{
    CorePlayer* player = PlayerTvmCore::of(core()) ? PlayerTvmCore::of(core())->player() : nullptr;
    // Only the primary player browses.
    if (!player || player->primordialPlayer() != player)
        return;
    if (!player->supportsBrowse()) {
        dispatchFileIOErrorEvent(
            core()->newStringLatin1("ioError"), false, false, kBrowseUnsupported, nullptr);
        return;
    }
    // Storage is always granted here, so open and save need no question.
    FileReferenceClass::demand(
        toplevel(), kind == FileReferenceManager::kSave ? Privilege::Write : Privilege::Read);
    if (!title)
        toplevel()->throwTypeError(kBrowseNullTitle, "title");
    FileFilterList filters;
    const bool hasFilters = typeFilter && parseFilters(toplevel(), typeFilter, filters);
    FileReferenceEngine* record = engine();
    FileReferenceManager* manager = player->getFileReferenceManager();
    if (!record || manager->hasSession())
        toplevel()->throwIllegalOperationError(kBrowseSessionOpen);
    auto* pt = static_cast<PlayerToplevel*>(toplevel());
    record->captureCaller(pt->currentSecurityContext(), pt->currentScriptPlayer());
    const std::string name = pathText(title);
    std::unique_ptr<FileListTarget> files;
    if (kind == FileReferenceManager::kOpenMultiple)
        files = std::make_unique<ChosenFiles>(this);
    if (!manager->browseForFile(kind, record, &name, hasFilters ? &filters : nullptr, std::move(files)))
        toplevel()->throwIllegalOperationError(kBrowseSessionOpen);
}

void FileObject::browseForOpen(String* title, ArrayObject* typeFilter)
{
    browse(FileReferenceManager::kOpen, title, typeFilter);
}

void FileObject::browseForOpenMultiple(String* title, ArrayObject* typeFilter)
{
    browse(FileReferenceManager::kOpenMultiple, title, typeFilter);
}

void FileObject::browseForSave(String* title)
{
    browse(FileReferenceManager::kSave, title, nullptr);
}

void FileObject::browseForDirectory(String* title)
{
    browse(FileReferenceManager::kDirectory, title, nullptr);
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
