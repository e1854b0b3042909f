// platform/api/files/AsyncFileOperation.cpp
#include "platform/api/files/AsyncFileOperation.h"

#include "gen/platform/FileListEvent.h"
#include "platform/api/files/FileObject.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

namespace {

constexpr int32_t kSequenceError = 2037;

} // namespace

AsyncFileOperation::AsyncFileOperation(FileObject* file, Kind kind, std::string destination, bool flag)
    : m_kind(kind)
    , m_path(*file->path())
    , m_destination(std::move(destination))
    , m_flag(flag)
    , m_file(file)
    , m_flags(file->flags())
    , m_redline(file->redline())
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

void AsyncFileOperation::start(FileObject* file, Kind kind, std::string destination, bool flag)
{
    if (file->pendingOperation())
        file->toplevel()->throwIllegalOperationError(kSequenceError);
    PlayerTvmCore* core = PlayerTvmCore::of(file->core());
    if (!core || !core->player())
        file->toplevel()->throwIllegalOperationError(kSequenceError);
    submitAsyncTask(std::make_shared<AsyncFileOperation>(file, kind, std::move(destination), flag), file);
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
    const VexaFileString path(m_path.c_str());
    const VexaFileString destination(m_destination.c_str());
    bool done = true;
    switch (m_kind) {
    case Kind::DeleteFile:
        done = files->removeFile(path);
        break;
    case Kind::DeleteDirectory:
        done = m_flag ? files->deleteDirectoryRecursively(path) : files->deleteDirectory(path);
        break;
    case Kind::Copy:
    case Kind::Move:
        if (filepaths::isSameOrAncestorPath(files, m_destination, m_path)) {
            m_errorId = FileObject::kOverwritesContainer;
            return;
        }
        done = m_kind == Kind::Copy ? files->copy(path, destination, m_flag)
                                    : files->move(path, destination, m_flag);
        break;
    case Kind::Trash:
        // No trash here: the item goes for good.
        if (!files->exists(path)) {
            m_errorId = kFileDoesNotExist;
            return;
        }
        done = files->deleteItem(path);
        break;
    case Kind::Listing: {
        if (!files->exists(path)) {
            m_errorId = kFileDoesNotExist;
            return;
        }
        // A plain file lists nothing; a listing that cannot be opened too.
        std::unique_ptr<CTFileManager::DirectoryScan> scan = files->openDirectory(path);
        std::string name;
        int kind = 0;
        while (scan && scan->next(name, kind))
            if (kind != CTFileManager::kLink && kind != CTFileManager::kOther)
                m_names.push_back(name);
        return;
    }
    }
    if (!done)
        m_errorId = files->getLastError() ? files->getLastError() : int32_t(kFileIOError);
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
    Toplevel* toplevel = file->toplevel();
    TvmCore* core = file->core();
    if (m_errorId != 0) {
        file->dispatchFileIOErrorEvent(core->newStringLatin1("ioError"), false, false, m_errorId,
            core->newStringUTF8OrEmpty(m_path.c_str()));
        return;
    }
    if (m_kind != Kind::Listing) {
        file->dispatchEventOfType(core->newStringLatin1("complete"), false, false);
        return;
    }
    // The children keep the directory's protection, as the synchronous
    // listing's do: a child of the storage directory cannot resolve out.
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
