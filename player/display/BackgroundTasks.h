// player/display/BackgroundTasks.h
//
// The hook through which display code hands work to the player's
// asynchronous task runner, which lives in the application services above
// the player: a task runs on the runner's background thread and completes
// on the main thread (or is abandoned, on the main thread, when the runner
// stops before running it). Without a runner nothing can be submitted.
#pragma once

#include <memory>

class BackgroundTask {
public:
    virtual ~BackgroundTask() = default;
    // On the background thread.
    virtual void run() = 0;
    // On the main thread, after run.
    virtual void complete() = 0;
    // On the main thread, instead of run and complete.
    virtual void abandon() = 0;
    // On the main thread, when the runner stops: the task is running (it
    // still runs to its end) or queued (abandon follows).
    virtual void cancel() { }
};

class BackgroundTaskRunner {
public:
    virtual ~BackgroundTaskRunner() = default;
    // False when the task cannot be taken (the runner is stopping).
    virtual bool submit(std::shared_ptr<BackgroundTask> task) = 0;
};

void setBackgroundTaskRunner(BackgroundTaskRunner* runner);
BackgroundTaskRunner* backgroundTaskRunner();
