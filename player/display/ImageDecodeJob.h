// player/display/ImageDecodeJob.h
//
// ImageDecodeJob: the background decode of a Loader's image content when
// its decoding policy is "onLoad". The job is counted (the runner and the
// Loader share it); it keeps the Loader's native object and the content
// object from the collector while it lives, decodes on the task runner's
// thread and tells the Loader on the main thread that the image is ready.
// The decode itself (opening the image's record, the reader of its kind,
// installing the pixels) is the bitmap codecs' work, reached through a
// factory they register.
//
// Invariants:
//  1. At most one job per core: a core whose decode has started (queued or
//     running) gets no second job; the factory answers null for it.
//  2. cancel returns only once no decode runs: it waits for a running one
//     to end, then finishes it and drops the references, so the Loader may
//     forget its content right after. A job cancelled before its run never
//     touches the core again: the run finds it cancelled under the job's
//     lock and returns, and the cancel has already ended the core's wait.
//  3. complete and cancel run on the main thread; only run is on the worker,
//     and it touches nothing but the decode work and the job's state. It
//     never enters the collector: one thread at a time holds it, so a
//     worker inside would hold the main thread up for the whole decode, and
//     a cancel, waiting for that decode with the collector held, would never
//     return. The decode writes the core's own pixel memory only.
#pragma once

#include "player/display/BackgroundTasks.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class CorePlayer;
class SBitmapCore;
class ScriptPlayer;
namespace VHgc {
class GC;
class GCRoot;
class RCObject;
} // namespace VHgc

// The codecs' decode of one core: started on the main thread (the header
// read), run on the worker, then completed, cancelled (waiting for a
// running decode) or abandoned (never run).
class ImageDecodeWork {
public:
    virtual ~ImageDecodeWork() = default;
    virtual void run() = 0;
    virtual void complete() = 0;
    virtual void cancel() = 0;
    virtual void abandon() = 0;
};
// Null when a decode of core has started already or core has no image.
using ImageDecodeWorkFactory
    = std::unique_ptr<ImageDecodeWork> (*)(SBitmapCore* core, CorePlayer* player, ScriptPlayer* movie);
void setImageDecodeWorkFactory(ImageDecodeWorkFactory factory);

class ImageDecodeJob final : public BackgroundTask, public std::enable_shared_from_this<ImageDecodeJob> {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // On the main thread: the pixels are installed.
        virtual void imageDecoded(ImageDecodeJob* job) = 0;
    };

    // The objects the job keeps alive (counted, and rooted in gc).
    struct Keep {
        VHgc::GC* gc = nullptr;
        VHgc::RCObject* loaderObject = nullptr;
        VHgc::RCObject* content = nullptr;
    };

    // Starts a decode of core and submits it; null (nothing started) when
    // there is no runner or factory, or the factory refuses the core.
    static std::shared_ptr<ImageDecodeJob> start(
        SBitmapCore* core, CorePlayer* player, ScriptPlayer* movie, Listener* listener, const Keep& keep);
    ~ImageDecodeJob() override;

    void run() override;
    void complete() override;
    void abandon() override;
    // Invariant 2; a job cancelled or completed already does nothing.
    void cancel() override;
    bool cancelled() const { return m_cancelled.load() == 1; }
    SBitmapCore* core() const { return m_core; }

private:
    ImageDecodeJob() = default;
    void dropReferences();

    SBitmapCore* m_core = nullptr;
    Listener* m_listener = nullptr;
    std::unique_ptr<ImageDecodeWork> m_work;
    struct Kept {
        VHgc::RCObject* loaderObject = nullptr; // counted
        VHgc::RCObject* content = nullptr; // counted
    } m_kept;
    std::unique_ptr<VHgc::GCRoot> m_root;
    std::atomic<int32_t> m_cancelled { 0 };
    bool m_finished = false;
    // Guards the run's state; the condition is broadcast when a run ends.
    std::mutex m_stateLock;
    std::condition_variable m_runEnded;
    bool m_running = false;
    bool m_ran = false;
};
