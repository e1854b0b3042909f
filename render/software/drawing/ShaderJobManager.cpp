// render/software/drawing/ShaderJobManager.cpp: the shader-job pool, its
// worker threads and the hand-over between them and the main thread.
#include "render/software/drawing/ShaderJobManager.h"

#include "platform/ios/ProcessorCount.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/platform/ThreadList.h"
#include "render/software/drawing/ShaderInterpreter.h"
#include "render/software/drawing/ShaderObjects.h"
#include "render/software/drawing/ShaderPrograms.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"

#include <algorithm>
#include <climits>
#include <new>

namespace tvmplus {

namespace {

// Spreads shader jobs over worker threads by rows and hands finished jobs back in queue order. A
// job enters through enqueue, which wakes the idle workers; each worker then picks the oldest job
// still lacking its bit, runs its band with an interpreter of its own and sets the bit. The thread
// that calls poll or waitAll takes completed jobs off the head and has them write their targets.
// The lock guards only the bookkeeping and is let go before a band is run or a job completed.
constexpr size_t kOutputAlignment = 16;

} // namespace

void ShaderOutputFree::operator()(uint8_t* p) const
{
    ::operator delete[](p, std::align_val_t(kOutputAlignment));
}

ShaderOutput allocateShaderOutput(uint64_t size)
{
    // Zero and anything above 0xFFFFFFFE are refused before allocating, and the nothrow form turns
    // a failed allocation into null, so callers have a single failure to test.
    if (size == 0 || size > 0xFFFFFFFEu)
        return nullptr;
    return ShaderOutput(static_cast<uint8_t*>(
        ::operator new[](size_t(size), std::align_val_t(kOutputAlignment), std::nothrow)));
}

ShaderJobWorker::ShaderJobWorker()
{
    done.reset();
    wake.reset();
}

ShaderJobManager::ShaderJobManager(CorePlayer* player)
    : m_player(player)
{
    m_workerCount = std::clamp(processorCount(), 1, kMaxWorkers);
    // One bit per worker: 4 workers give 0xF, 16 give 0xFFFF. headComplete compares a job's mask
    // with this value for equality.
    m_allWorkers = uint32_t((uint64_t(1) << m_workerCount) - 1);
    if (VHgc::GC* gc = player ? player->gc() : nullptr)
        m_root = std::make_unique<VHgc::GCRoot>(gc, nullptr, 0);
}

ShaderJobManager::~ShaderJobManager()
{
    stopWorkers();
}

ShaderJobManager* ShaderJobManager::of(CorePlayer* player)
{
    if (!player->shaderJobs())
        player->setShaderJobs(std::make_unique<ShaderJobManager>(player));
    return static_cast<ShaderJobManager*>(player->shaderJobs());
}

int32_t ShaderJobManager::startedThreads() const
{
    int32_t count = 0;
    for (const ShaderJobWorker& w : m_workers)
        count += w.thread.isRunning() ? 1 : 0;
    return count;
}

size_t ShaderJobManager::queuedJobs()
{
    CriticalSectionLocker hold(&m_lock);
    return m_queue.size();
}

// Call with the lock held. Refilling m_rooted can move its storage, so the root is given the
// address and size anew after each change of the queue.
void ShaderJobManager::rootQueue()
{
    m_rooted.clear();
    for (const Entry& e : m_queue)
        m_rooted.push_back(e.job);
    if (m_root)
        m_root->setMemory(m_rooted.data(), m_rooted.size() * sizeof(ShaderJobObject*));
}

void ShaderJobManager::enqueue(ShaderJobObject* job)
{
    // This reference belongs to the queue entry; completeHead or stopWorkers gives it back.
    retainCounted(job);
    {
        CriticalSectionLocker hold(&m_lock);
        m_queue.push_back({ job, job->sharedWork() });
        rootQueue();
    }
    startWorkers();
}

void ShaderJobManager::startWorkers()
{
    CriticalSectionLocker hold(&m_lock);
    if (m_queue.empty() || m_stopped)
        return;
    for (int32_t i = 0; i < m_workerCount; ++i) {
        ShaderJobWorker& w = m_workers[i];
        // A busy worker needs no wake: it searches the queue again under this lock before it
        // clears busy, so it finds the new job by itself.
        if (w.busy)
            continue;
        w.index = i;
        w.pool = this;
        if (!w.thread.isRunning() && w.thread.start(workerMain, &w, "ShaderJobManager") && m_player)
            m_player->safeThreads().add(&w.thread);
        // Reset before the wake, or a signal left from the previous round would let waitAll pass
        // while this worker is still drawing.
        w.done.reset();
        w.wake.signal();
        w.busy = 1;
    }
}

std::shared_ptr<ShaderJobWork> ShaderJobManager::nextJobFor(ShaderJobWorker& worker)
{
    CriticalSectionLocker hold(&m_lock);
    const uint32_t bit = uint32_t(1) << worker.index;
    // Worker 2 tests bit 4: a mask of 0b0011 gives it the job, 0b0111 moves it on to the next
    // entry. The returned shared pointer keeps the work alive even if the entry is dropped
    // meanwhile.
    for (const Entry& e : m_queue)
        if (!(e.work->doneMask & bit))
            return e.work;
    // Going idle happens in the same locked section as the fruitless search, so no job can be
    // queued between the two and be missed.
    worker.busy = 0;
    worker.done.signal();
    return nullptr;
}

void ShaderJobManager::workerMain(void* record)
{
    ShaderJobWorker& w = *static_cast<ShaderJobWorker*>(record);
    while (!w.thread.isStopRequested() && !w.stop.load()) {
        w.thread.checkSuspend();
        w.wake.wait(-1);
        // stopWorkers uses the same wake event, so the flag is read again here before looking for
        // a job.
        if (w.stop.load()) {
            w.done.signal();
            return;
        }
        ShaderJobManager* pool = w.pool;
        while (std::shared_ptr<ShaderJobWork> work = pool->nextJobFor(w)) {
            runBand(*work, w.index, pool->m_workerCount);
            // The band ran without the lock; it is taken only to set the bit and is released at
            // the end of this pass, before nextJobFor locks again.
            CriticalSectionLocker hold(&pool->m_lock);
            work->doneMask |= uint32_t(1) << w.index;
        }
    }
}

void ShaderJobManager::runBand(ShaderJobWork& work, int32_t index, int32_t count)
{
    // Neighbouring bands share a bound, so no row is lost or drawn twice: 10 rows over 4 workers
    // give 0-2, 2-5, 5-7 and 7-10, ends excluded. The product is 64-bit to rule out overflow.
    const int32_t first = int32_t(int64_t(work.height) * index / count);
    const int32_t end = int32_t(int64_t(work.height) * (index + 1) / count);
    // With fewer rows than workers some bands are empty. Returning is enough, as workerMain sets
    // the bit either way.
    if (end <= first || !work.program || !work.output)
        return;
    const ShaderCode& code = *work.program;
    ShaderInterpreter* in = createShaderInterpreters(
        nullptr, code.instructions.data(), code.instructions.size(), code.descriptors, false);
    if (!in)
        return;
    // a.
    const int32_t pixel = work.bytes ? 4 : work.channels * 4;
    ShaderImageDescriptor& out = in->descriptor(0);
    out.width = uint16_t(work.width);
    out.height = uint16_t(work.height);
    out.format = work.bytes ? shaderFormat(kShaderBytes, 4, uint32_t(work.rowBytes))
                            : shaderFormat(kShaderFloats, uint32_t(work.channels), uint32_t(work.rowBytes));
    uint8_t* const bandStart = work.output.get() + int64_t(first) * work.rowBytes;
    // The output pointer starts at the band's first row, while startAt below keeps whole-image
    // coordinates: a band from row 5 starts at (0.5, 5.5), the centre of its first pixel.
    out.pixels = bandStart;
    ShaderInputSlot& slot = in->slot(0);
    slot.flags = 0;
    slot.pixelStep = { 1, 0 };
    slot.rowStep = { 0, 1 };
    slot.origin = { -0.5f, -0.5f };
    slot.startAt(0.5f, float(first) + 0.5f);
    in->setProgress(&work.rowsDone);
    in->setCancel(&work.cancelled);
    // b.
    const int32_t rows = end - first, rest = work.width % 4;
    if (work.width >= 4)
        in->run(work.width - rest, rows, 4);
    // c. Rows are counted once, by the four-lane run.
    if (rest > 0) {
        // For width 10 with 4-byte pixels the second run starts 32 bytes into the row, at x = 8.5.
        out.pixels = bandStart + int64_t(work.width - rest) * pixel;
        slot.startAt(float(work.width - rest) + 0.5f, float(first) + 0.5f);
        in->setProgress(nullptr);
        in->run(rest, rows, rest);
    }
    // d.
    destroyShaderCache(in);
}

bool ShaderJobManager::headComplete()
{
    CriticalSectionLocker hold(&m_lock);
    // Only the head is looked at, so a later job that finishes early waits its turn.
    return !m_queue.empty() && m_queue.front().work->doneMask == m_allWorkers;
}

void ShaderJobManager::poll()
{
    for (int32_t i = 0; i < m_workerCount; ++i)
        m_workers[i].done.reset();
    while (headComplete())
        completeHead(true);
    startWorkers();
}

void ShaderJobManager::waitAll()
{
    // A worker signals done when no queued job lacks its bit, so this wait covers the older jobs
    // as well as the newest.
    for (int32_t i = 0; i < m_workerCount; ++i)
        if (m_workers[i].thread.isRunning())
            m_workers[i].done.wait(-1);
    for (;;) {
        {
            CriticalSectionLocker hold(&m_lock);
            if (m_queue.empty())
                return;
        }
        completeHead(false);
    }
}

void ShaderJobManager::completeHead(bool dispatch)
{
    Entry head;
    {
        CriticalSectionLocker hold(&m_lock);
        if (m_queue.empty())
            return;
        // The job leaves the queue before it completes: a listener may start another job and come
        // back into this pool, and must not find this one still queued.
        head = m_queue.front();
        m_queue.erase(m_queue.begin());
        rootQueue();
    }
    // The job stays alive on this stack until its completion is over.
    struct Release {
        ShaderJobObject* job;
        // As a destructor this also runs when completion throws.
        ~Release() { releaseCounted(job); }
    } release { head.job };
    // Workers may have counted fewer rows, after a cancel or for a width below 4, so the count is
    // set to full here.
    head.work->rowsDone.store(head.work->height);
    head.job->complete(*head.work, dispatch);
}

void ShaderJobManager::stopWorkers()
{
    std::vector<Entry> dropped;
    {
        CriticalSectionLocker hold(&m_lock);
        m_stopped = true;
        dropped.swap(m_queue);
        rootQueue();
        // Bands under way end at their next row.
        for (const Entry& e : dropped)
            e.work->cancelled.store(1);
    }
    // Released outside the lock, since dropping the last reference can run the job's destructor.
    // These jobs never reach complete.
    for (const Entry& e : dropped)
        releaseCounted(e.job);
    // Without the lock: a worker finishing its band still takes it.
    for (int32_t i = 0; i < m_workerCount; ++i) {
        ShaderJobWorker& w = m_workers[i];
        if (!w.thread.isRunning())
            continue;
        // The flag must be set before the wake, because the worker tests it as soon as it wakes.
        w.stop.store(1);
        w.wake.signal();
        // The thread uses its record and the pool until it ends, so both must outlive this wait.
        w.thread.waitForStop(INT_MAX);
        if (m_player)
            m_player->safeThreads().remove(&w.thread);
    }
}

} // namespace tvmplus
