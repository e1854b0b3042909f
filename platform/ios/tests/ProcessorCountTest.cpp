/*
 * Checks that a count set for testing replaces the system's answer and that zero brings that
 * answer back.
 */
#include "platform/ios/ProcessorCount.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessorCount, SystemAnswerCanBeReplacedAndRestored)
{
    int system = processorCount();
    EXPECT_GE(system, 1);
    setProcessorCountForTesting(1);
    EXPECT_EQ(processorCount(), 1);
    setProcessorCountForTesting(0);
    EXPECT_EQ(processorCount(), system);
}

} // namespace
