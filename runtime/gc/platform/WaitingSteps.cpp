// runtime/gc/platform/WaitingSteps.cpp
#include "runtime/gc/platform/WaitingSteps.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace tvmplus {

namespace {

// The log named at the first mark; empty when none is asked for.
const std::string& logPath()
{
    static const std::string path = [] {
        const char* named = std::getenv("VH_WAITS_LOG");
        return std::string(named ? named : "");
    }();
    return path;
}

} // namespace

void reachedWaitingStep(const char* step)
{
    static std::atomic<int> wanted { -1 };
    int state = wanted.load(std::memory_order_acquire);
    if (state < 0) {
        state = logPath().empty() ? 0 : 1;
        wanted.store(state, std::memory_order_release);
    }
    if (state == 0 || !step)
        return;
    static std::mutex lock;
    static std::set<std::string> written;
    const std::lock_guard<std::mutex> hold(lock);
    if (!written.insert(step).second)
        return;
    // Appended and closed at once, so that a run that ends abruptly still
    // leaves every step it reached.
    if (FILE* file = std::fopen(logPath().c_str(), "a")) {
        std::fprintf(file, "%s\n", step);
        std::fclose(file);
    }
}

} // namespace tvmplus
