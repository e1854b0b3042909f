// platform/api/files/AsyncFileOperation.h
//
// AsyncFileOperation: one asynchronous File operation on the player's
// shared task runner. Made on the player's thread with a copy of the
// File's path (and the destination's), it does its work on the worker with
// the worker's own file system and reports on the player's thread as an
// event on the File: "complete", "ioError" with the file system's error id,
// or "directoryListing" for a listing.
//
// A File has at most one pending operation. Detaching (at completion, on
// cancel, when the File goes) cuts the link both ways: a detached
// operation that has not started skips its work, one that runs finishes
// but reports nothing. While linked, a collector root keeps the File alive.
#pragma once

#include "platform/api/files/AsyncTaskRunner.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CTFileManager;

namespace VHgc {
class GCRoot;
}

namespace tvmplus {

class FileObject;

class AsyncFileOperation : public AsyncTask {
public:
    ~AsyncFileOperation() override;

    // Makes an Operation for file (whose rights the caller has checked)
    // and queues it on the shared runner of the File's player.
    // IllegalOperationError 2037 while another is pending or without a
    // player.
    template <class Operation, class... Args> static void start(FileObject* file, Args&&... args)
    {
        checkCanStart(file);
        submitAsyncTask(std::make_shared<Operation>(file, std::forward<Args>(args)...), file);
    }

    void runWith(AsyncTaskContext& context) final;
    void complete() override;
    // Never ran: nothing is told.
    void abandon() override { unlinkFile(); }
    void unlinkFile();

protected:
    explicit AsyncFileOperation(FileObject* file);
    static void checkCanStart(FileObject* file);
    // The work on the worker: false with the file system's error recorded,
    // or an error id of its own in m_errorId.
    virtual bool perform(CTFileManager* files) = 0;
    // Success, on the player's thread, the operation already detached.
    virtual void reportDone(FileObject* file);

    std::string m_path;
    int32_t m_errorId = 0;
    // The File's record when the operation started: a listing's children
    // take its flags and redline.
    int32_t m_flags;
    int32_t m_redline;

private:
    FileObject* m_file;
    std::atomic<bool> m_linked { true };
    std::unique_ptr<VHgc::GCRoot> m_root;
};

class DeleteFileOperation final : public AsyncFileOperation {
public:
    explicit DeleteFileOperation(FileObject* file)
        : AsyncFileOperation(file)
    {
    }

private:
    bool perform(CTFileManager* files) override;
};

class DeleteDirectoryOperation final : public AsyncFileOperation {
public:
    DeleteDirectoryOperation(FileObject* file, bool deleteDirectoryContents)
        : AsyncFileOperation(file)
        , m_deleteDirectoryContents(deleteDirectoryContents)
    {
    }

private:
    bool perform(CTFileManager* files) override;
    bool m_deleteDirectoryContents;
};

// A copy, or with move a move; onto its own source or an ancestor 3014.
class CopyFileOperation : public AsyncFileOperation {
public:
    CopyFileOperation(FileObject* file, std::string destination, bool overwrite)
        : AsyncFileOperation(file)
        , m_destination(std::move(destination))
        , m_overwrite(overwrite)
    {
    }

protected:
    bool transfer(CTFileManager* files, bool move);

private:
    bool perform(CTFileManager* files) override { return transfer(files, false); }
    std::string m_destination;
    bool m_overwrite;
};

class MoveFileOperation final : public CopyFileOperation {
public:
    using CopyFileOperation::CopyFileOperation;

private:
    bool perform(CTFileManager* files) override { return transfer(files, true); }
};

// No trash here: the item goes for good.
class TrashFileOperation final : public AsyncFileOperation {
public:
    explicit TrashFileOperation(FileObject* file)
        : AsyncFileOperation(file)
    {
    }

private:
    bool perform(CTFileManager* files) override;
};

// One level of names; the children are Files with the directory's flags
// and redline, told by "directoryListing".
class DirectoryListingOperation final : public AsyncFileOperation {
public:
    explicit DirectoryListingOperation(FileObject* file)
        : AsyncFileOperation(file)
    {
    }

private:
    bool perform(CTFileManager* files) override;
    void reportDone(FileObject* file) override;
    std::vector<std::string> m_names;
};

} // namespace tvmplus
