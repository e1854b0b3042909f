// render/bitmap/codecs/AsyncBitmapDecode.cpp
#include "render/bitmap/codecs/AsyncBitmapDecode.h"

#include "render/bitmap/core/SBitmapCore.h"

// The caller receives a raw pointer and owns the job. The record is opened here, on the calling
// thread, before any worker sees it.
AsyncBitmapDecode* AsyncBitmapDecode::start(SBitmapCore* core, CorePlayer* player, ScriptPlayer* movie)
{
    if (!core || !core->queueDecode())
        return nullptr;
    auto* job = new AsyncBitmapDecode();
    job->m_context.core = core;
    job->m_context.player = player;
    job->m_context.movie = movie;
    beginDecode(job->m_context, false);
    return job;
}

void AsyncBitmapDecode::run()
{
    SBitmapCore* core = m_context.core;
    core->beginDecodeRun();
    if (!cancelled())
        decodeBitmap(m_context);
    // Reached even when the decode was skipped, so the run is always closed.
    core->endDecodeRun();
}

void AsyncBitmapDecode::complete()
{
    // A cancelled job was already finished by cancel, so finishing here would do it twice.
    if (!cancelled())
        finishDecode(m_context);
}

void AsyncBitmapDecode::cancel()
{
    m_cancelled.store(true);
    if (m_context.core->decodeRunning())
        m_context.core->waitForQueuedDecode();
    finishDecode(m_context);
}

void AsyncBitmapDecode::abandon()
{
    m_context.core->endDecodeRun();
}
