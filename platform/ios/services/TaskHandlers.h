// platform/ios/services/TaskHandlers.h
//
// The process-wide list of task handlers: the in-process programs a native
// task may run, since the device starts no other program. A task takes the
// first handler that accepts its launch path. Nothing of this system adds
// one, so every launch finds none.
#pragma once

struct TaskHandler {
    // Whether this handler runs launchPath (UTF-8).
    bool (*accepts)(const char* launchPath);
    // Runs in workingDirectory (UTF-8) on the three descriptors with the
    // argument vector (the launch path first); answers the exit code.
    int (*run)(const TaskHandler* self, const char* workingDirectory, int input, int output, int error,
        int argumentCount, const char* const* arguments);
    TaskHandler* next = nullptr;
};

namespace taskhandlers {

// Links handler at the list's end; it must live as long as the process.
void add(TaskHandler* handler);
// Unlinks handler (a test's own).
void remove(TaskHandler* handler);
// The first handler that accepts launchPath, null when none does.
const TaskHandler* find(const char* launchPath);

} // namespace taskhandlers
