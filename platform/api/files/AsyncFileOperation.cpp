// platform/api/files/AsyncFileOperation.cpp
#include "platform/api/files/AsyncFileOperation.h"

#include "gen/platform/FileListEvent.h"
#include "platform/api/files/FileObject.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/IOSDirectoryEnumerator.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/events/natives/ListenerErrors.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace tvmplus {

namespace {

constexpr int32_t kSequenceError = 2037;

} // namespace

AsyncFileOperation::AsyncFileOperation(FileObject* file)
    : m_path(*file->path())
    , m_flags(file->flags())
    , m_redline(file->redline())
    , m_file(file)
    , m_root(std::make_unique<VHgc::GCRoot>(file->gc(), &m_file, sizeof m_file))
{
    // The counted reference (with the root) keeps the File alive while
    // the operation exists.
    retainCounted(file);
    file->setPendingOperation(this);
}

AsyncFileOperation::~AsyncFileOperation()
{
    unlinkFile();
}

void AsyncFileOperation::checkCanStart(FileObject* file)
{
    PlayerTvmCore* core = PlayerTvmCore::of(file->core());
    if (file->pendingOperation() || !core || !core->player())
        file->toplevel()->throwIllegalOperationError(kSequenceError);
}

void AsyncFileOperation::unlinkFile()
{
    if (!m_linked.exchange(false))
        return;
    FileObject* file = m_file;
    if (file->pendingOperation() == this)
        file->setPendingOperation(nullptr);
    m_file = nullptr;
    if (m_root)
        m_root->destroy();
    // May free the File: the last thing done here.
    releaseCounted(file);
}

void AsyncFileOperation::runWith(AsyncTaskContext& context)
{
    // A File that was detached before the worker came to it has no work.
    if (!m_linked.load())
        return;
    CTFileManager* files = context.fileSystem();
    if (!perform(files) && m_errorId == 0)
        m_errorId = files->getLastError() ? files->getLastError() : int32_t(kFileIOError);
}

bool DeleteFileOperation::perform(CTFileManager* files)
{
    return files->removeFile(VexaFileString(m_path.c_str()));
}

bool DeleteDirectoryOperation::perform(CTFileManager* files)
{
    const VexaFileString path(m_path.c_str());
    return m_deleteDirectoryContents ? files->deleteDirectoryRecursively(path) : files->deleteDirectory(path);
}

bool CopyFileOperation::transfer(CTFileManager* files, bool move)
{
    if (filepaths::isSameOrAncestorPath(files, m_destination, m_path)) {
        m_errorId = FileObject::kOverwritesContainer;
        return false;
    }
    const VexaFileString path(m_path.c_str());
    const VexaFileString destination(m_destination.c_str());
    return move ? files->move(path, destination, m_overwrite) : files->copy(path, destination, m_overwrite);
}

bool TrashFileOperation::perform(CTFileManager* files)
{
    const VexaFileString path(m_path.c_str());
    if (!files->exists(path)) {
        m_errorId = kFileDoesNotExist;
        return false;
    }
    return files->deleteItem(path);
}

bool DirectoryListingOperation::perform(CTFileManager* files)
{
    const VexaFileString path(m_path.c_str());
    if (!files->exists(path)) {
        m_errorId = kFileDoesNotExist;
        return false;
    }
    // A plain file lists nothing; a listing that cannot be opened too.
    // Links and special files are left out, as the synchronous listing
    // leaves them: only files and folders are children a File can be.
    DirectoryEntry entry;
    std::unique_ptr<IOSDirectoryEnumerator> enumerator = files->findFirst(path, entry);
    if (!enumerator)
        return true;
    const std::string prefix = m_path.ends_with("/") ? m_path : m_path + "/";
    do {
        const std::string name = entry.name.utf8();
        std::error_code error;
        const std::filesystem::file_type type = std::filesystem::symlink_status(prefix + name, error).type();
        if (type == std::filesystem::file_type::regular || type == std::filesystem::file_type::directory)
            m_names.push_back(name);
    } while (files->findNext(*enumerator, entry));
    files->findClose(std::move(enumerator));
    return true;
}

void AsyncFileOperation::complete()
{
    FileObject* file = m_linked.load() ? m_file : nullptr;
    if (!file)
        return;
    // Detached first, so that a listener may start the next operation;
    // held until the events are out.
    retainCounted(file);
    struct Release {
        FileObject* file;
        ~Release() { releaseCounted(file); }
    } release { file };
    unlinkFile();
    TvmCore* core = file->core();
    // A listener's error (or one raised building the event) is the movie's
    // uncaught error: it must not end the message pass that delivers the
    // other operations' results.
    reportingListenerErrors(PlayerTvmCore::of(core), file, [&] {
        if (m_errorId != 0)
            file->dispatchFileIOErrorEvent(core->newStringLatin1("ioError"), false, false, m_errorId,
                core->newStringUTF8OrEmpty(m_path.c_str()));
        else
            reportDone(file);
    });
}

void AsyncFileOperation::reportDone(FileObject* file)
{
    file->dispatchEventOfType(file->core()->newStringLatin1("complete"), false, false);
}

void DirectoryListingOperation::reportDone(FileObject* file)
{
    // The children keep the directory's protection, as the synchronous
    // listing's do: a child of the storage directory cannot resolve out.
    Toplevel* toplevel = file->toplevel();
    TvmCore* core = file->core();
    ArrayObject* children = arrayClassOf(toplevel)->newArray();
    const std::string prefix = m_path.ends_with("/") ? m_path : m_path + "/";
    for (const std::string& name : m_names)
        children->push(FileObject::withRecord(toplevel, prefix + name, m_flags, m_redline)->toAtom());
    Atom argv[5] = { kNullObjectAtom, core->newStringLatin1("directoryListing")->toAtom(), kFalseAtom,
        kFalseAtom, children->toAtom() };
    auto* event = atomPointer<EventObject>(platformlib::FileListEvent_new(toplevel, 4, argv));
    file->dispatchEventFunction(event);
}

} // namespace tvmplus
