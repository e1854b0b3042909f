// runtime/gc/tests/DeathTestSupport.h
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

namespace VHgc {

// Death tests re-run the test binary ("threadsafe"), so that the child
// starts from a clean process rather than a fork of one with threads.
inline void useThreadsafeDeathTests()
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
}

// The memory manager logs to standard output; death tests read standard
// error. Called first inside a death statement (in the child).
inline void logToStandardError()
{
    dup2(2, 1);
}

} // namespace VHgc
