// render/bitmap/codecs/AsyncBitmapDecode.h
//
// AsyncBitmapDecode: the decode of a loaded image's core on a worker. The
// record is opened on the player's thread; the worker only decodes, with
// the core's mutex taken around the flag changes; the player's thread
// finishes (deferred releases, the cache). While the job is queued or
// running the player's thread never decodes the core itself: asking for
// its pixels waits for the worker.
//
// The runner calls run on its worker, then complete on the player's
// thread; cancel may come instead of complete, abandon instead of run.
#pragma once

#include "render/bitmap/codecs/BitmapDecode.h"

#include <atomic>

class AsyncBitmapDecode {
public:
    // Queues a decode of core; null when one is queued already.
    static AsyncBitmapDecode* start(SBitmapCore* core, CorePlayer* player, ScriptPlayer* movie);
    ~AsyncBitmapDecode() = default;
    AsyncBitmapDecode(const AsyncBitmapDecode&) = delete;
    AsyncBitmapDecode& operator=(const AsyncBitmapDecode&) = delete;

    void run();
    void complete();
    // Waits for a running decode, then finishes it.
    void cancel();
    // The job is dropped before it ran: waiters wake.
    void abandon();
    bool cancelled() const { return m_cancelled.load(); }
    SBitmapCore* core() const { return m_context.core; }

private:
    AsyncBitmapDecode() = default;

    BitmapDecodeContext m_context;
    std::atomic<bool> m_cancelled { false };
};
