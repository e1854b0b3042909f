// render/software/drawing/ShaderJobManager.h
//
// The shader-job pool of one player: a queue of jobs, oldest first, and
// sixteen worker records of which the first N (the processor count, at
// most 16) run. Each queued job is cut into N bands of rows, one per
// worker; a job is finished when every worker has set its bit in the job's
// done mask, and only then does the main thread copy its output into the
// target and announce it.
//
// Invariants: the queue, every job's done mask and the workers' busy flags
// change only under the pool's lock. Workers touch only a job's native
// work record (ShaderJobWork), never a script object; completion runs on
// the main thread.
#pragma once

#include "platform/ios/TSafeThread.h"
#include "platform/ios/ThreadEvent.h"
#include "player/core/ShaderJobService.h"
#include "player/core/base/PlatformCriticalSection.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CorePlayer;

namespace VHgc {
class GCRoot;
}

namespace tvmplus {

class ShaderJobObject;
struct ShaderCode;
class ShaderJobManager;

// Frees an output buffer made by allocateShaderOutput.
struct ShaderOutputFree {
    void operator()(uint8_t* p) const;
};
using ShaderOutput = std::unique_ptr<uint8_t, ShaderOutputFree>;

// A 16-byte aligned buffer of size bytes; null when it cannot be had.
ShaderOutput allocateShaderOutput(uint64_t size);

// What the workers of a job read and write.
struct ShaderJobWork {
    std::shared_ptr<const ShaderCode> program;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    // 8-bit B, G, R, A pixels (a BitmapData target), else `channels`
    // floats a pixel.
    bool bytes = false;
    int32_t channels = 0;
    ShaderOutput output;
    std::atomic<uint8_t> cancelled { 0 };
    std::atomic<int32_t> rowsDone { 0 };
    // Bit i: worker i has done its band. Under the pool's lock.
    uint32_t doneMask = 0;
};

struct ShaderJobWorker {
    ShaderJobWorker();

    std::atomic<uint8_t> stop { 0 };
    // Set when the pool wakes the worker, cleared by the worker when no
    // queued job is left for it; both under the pool's lock.
    uint8_t busy = 0;
    int32_t index = 0;
    TSafeThread thread { 97 };
    ThreadEvent wake;
    ThreadEvent done;
    ShaderJobManager* pool = nullptr;
};

class ShaderJobManager final : public ShaderJobService {
public:
    static constexpr int kMaxWorkers = 16;

    explicit ShaderJobManager(CorePlayer* player);
    ~ShaderJobManager() override;

    // The player's pool, made on first use.
    static ShaderJobManager* of(CorePlayer* player);

    // Appends job (its work set up by start) and wakes the workers.
    void enqueue(ShaderJobObject* job);
    void poll() override;
    // Waits for every worker to go idle, then completes every queued job
    // without events.
    void waitAll();
    void stopWorkers() override;

    int32_t workerCount() const { return m_workerCount; }
    uint32_t allWorkers() const { return m_allWorkers; }
    // Worker threads started so far.
    int32_t startedThreads() const;
    // Jobs queued and not yet completed.
    size_t queuedJobs();

private:
    struct Entry {
        ShaderJobObject* job;
        std::shared_ptr<ShaderJobWork> work;
    };

    void startWorkers();
    // Removes the head job and completes it; the lock is not held while
    // the target is written and listeners run.
    void completeHead(bool dispatch);
    bool headComplete();
    std::shared_ptr<ShaderJobWork> nextJobFor(ShaderJobWorker& worker);
    void rootQueue();
    static void workerMain(void* record);
    static void runBand(ShaderJobWork& work, int32_t index, int32_t count);

    CorePlayer* m_player;
    PlatformCriticalSection m_lock;
    std::vector<Entry> m_queue;
    // The queued jobs as the collector sees them: a root over their
    // pointers, so they live while queued.
    std::vector<ShaderJobObject*> m_rooted;
    std::unique_ptr<VHgc::GCRoot> m_root;
    int32_t m_workerCount = 1;
    uint32_t m_allWorkers = 1;
    ShaderJobWorker m_workers[kMaxWorkers];
    bool m_stopped = false;
};

} // namespace tvmplus
