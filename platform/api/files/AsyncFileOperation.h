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
#include <vector>

namespace VHgc {
class GCRoot;
}

namespace tvmplus {

class FileObject;

class AsyncFileOperation : public AsyncTask {
public:
    enum class Kind { DeleteFile, DeleteDirectory, Copy, Move, Trash, Listing };

    AsyncFileOperation(FileObject* file, Kind kind, std::string destination = {}, bool flag = false);
    ~AsyncFileOperation() override;

    // Queues a new operation for file on its player's shared runner (the
    // caller has made the checks).
    static void start(FileObject* file, Kind kind, std::string destination = {}, bool flag = false);

    void runWith(AsyncTaskContext& context) override;
    void complete() override;
    // Never ran: nothing is told.
    void abandon() override { unlinkFile(); }
    void unlinkFile();

private:
    Kind m_kind;
    std::string m_path;
    std::string m_destination;
    // Overwrite for a copy or move, the contents for a directory removal.
    bool m_flag;
    int32_t m_errorId = 0;
    std::vector<std::string> m_names;
    FileObject* m_file;
    // The File's record when the operation started: a listing's children
    // take its flags and redline.
    int32_t m_flags;
    int32_t m_redline;
    std::atomic<bool> m_linked { true };
    std::unique_ptr<VHgc::GCRoot> m_root;
};

} // namespace tvmplus
