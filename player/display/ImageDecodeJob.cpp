// player/display/ImageDecodeJob.cpp
#include "player/display/ImageDecodeJob.h"

#include "runtime/gc/GCRoot.h"
#include "runtime/gc/RCObject.h"

namespace {

// Neither pointer is owned here, and while either is null start returns null before any work is
// made.
BackgroundTaskRunner* g_runner = nullptr;
ImageDecodeWorkFactory g_factory = nullptr;

} // namespace

void setBackgroundTaskRunner(BackgroundTaskRunner* runner)
{
    g_runner = runner;
}

BackgroundTaskRunner* backgroundTaskRunner()
{
    return g_runner;
}

void setImageDecodeWorkFactory(ImageDecodeWorkFactory factory)
{
    g_factory = factory;
}

std::shared_ptr<ImageDecodeJob> ImageDecodeJob::start(
    SBitmapCore* core, CorePlayer* player, ScriptPlayer* movie, Listener* listener, const Keep& keep)
{
    if (!core || !g_runner || !g_factory)
        return nullptr;
    std::unique_ptr<ImageDecodeWork> work = g_factory(core, player, movie);
    if (!work)
        return nullptr;
    std::shared_ptr<ImageDecodeJob> job(new ImageDecodeJob());
    job->m_core = core;
    job->m_listener = listener;
    job->m_work = std::move(work);
    // One reference is taken per non-null field, so an object passed as both is counted twice,
    // matching the two releases in dropReferences.
    for (VHgc::RCObject* object : { keep.loaderObject, keep.content })
        if (object)
            object->incrementRef();
    job->m_kept = { keep.loaderObject, keep.content };
    // The root covers the memory of m_kept itself, so it is made after the fields are filled and
    // must go before the job does.
    if (keep.gc && (keep.loaderObject || keep.content))
        job->m_root = std::make_unique<VHgc::GCRoot>(keep.gc, &job->m_kept, sizeof job->m_kept);
    if (!g_runner->submit(job)) {
        job->m_work->abandon();
        job->m_finished = true;
        job->dropReferences();
        return nullptr;
    }
    return job;
}

ImageDecodeJob::~ImageDecodeJob()
{
    dropReferences();
}

void ImageDecodeJob::run()
{
    {
        // Testing the flag and raising m_running under one lock leaves cancel two cases: this run
        // sees the flag and returns, or cancel sees m_running and waits.
        std::lock_guard<std::mutex> hold(m_stateLock);
        if (cancelled())
            return;
        m_running = true;
    }
    m_work->run();
    std::lock_guard<std::mutex> hold(m_stateLock);
    m_running = false;
    m_ran = true;
    m_runEnded.notify_all();
}

void ImageDecodeJob::complete()
{
    if (cancelled() || m_finished)
        return;
    // Set before the listener is called, so a cancel from inside imageDecoded returns at once.
    m_finished = true;
    m_work->complete();
    Listener* listener = m_listener;
    m_listener = nullptr;
    // The listener may cancel or drop the job: it stays alive for the call.
    std::shared_ptr<ImageDecodeJob> self = shared_from_this();
    if (listener)
        listener->imageDecoded(this);
    dropReferences();
}

void ImageDecodeJob::abandon()
{
    if (m_finished)
        return;
    m_finished = true;
    m_cancelled.store(1);
    m_work->abandon();
    dropReferences();
}

void ImageDecodeJob::cancel()
{
    if (m_finished)
        return;
    m_finished = true;
    m_listener = nullptr;
    bool ran = false;
    {
        std::unique_lock<std::mutex> hold(m_stateLock);
        m_cancelled.store(1);
        // The wait gives up the lock while it sleeps, which lets run take it to clear m_running.
        // With no run under way it passes at once, and ran tells a finished decode from one that
        // never began.
        m_runEnded.wait(hold, [this] { return !m_running; });
        ran = m_ran;
    }
    // A decode that ran is finished; one that never will is abandoned,
    // which ends the core's wait for it.
    if (ran)
        m_work->cancel();
    else
        m_work->abandon();
    dropReferences();
}

void ImageDecodeJob::dropReferences()
{
    // The destructor comes here again after complete, cancel or abandon, so a second pass must be
    // harmless.
    m_root.reset();
    VHgc::RCObject::releaseField(&m_kept.loaderObject);
    VHgc::RCObject::releaseField(&m_kept.content);
}
