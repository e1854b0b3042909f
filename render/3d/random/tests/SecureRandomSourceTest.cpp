// render/3d/random/tests/SecureRandomSourceTest.cpp: the result codes of
// fill, with the kernel's source replaced where a test needs it to fail
// or to count its calls.
#include "render/3d/random/SecureRandomSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

int g_calls = 0;

bool countingKernel(void* buffer, size_t length)
{
    ++g_calls;
    return true;
}

bool failingKernel(void*, size_t)
{
    ++g_calls;
    return false;
}

TEST(SecureRandomSource, ResultCodes)
{
    SecureRandomSource* source = createSecureRandomSource();
    ASSERT_NE(source, nullptr);
    // The kernel's bytes: two draws of 64 differ.
    std::vector<uint8_t> a(64), b(64);
    EXPECT_EQ(source->fill(a.data(), a.size()), SecureRandomSource::kFilled);
    EXPECT_EQ(source->fill(b.data(), b.size()), SecureRandomSource::kFilled);
    EXPECT_NE(a, b);

    g_calls = 0;
    const auto previous = SecureRandomSource::setKernelFill(&countingKernel);
    EXPECT_EQ(source->fill(nullptr, 16), SecureRandomSource::kNoBuffer);
    EXPECT_EQ(g_calls, 0);
    SecureRandomSource::setKernelFill(&failingKernel);
    EXPECT_EQ(source->fill(a.data(), 16), SecureRandomSource::kPlatformFailure);
    EXPECT_EQ(g_calls, 1);
    SecureRandomSource::setKernelFill(previous);
    source->release();
    releaseSecureRandomSource(nullptr);
}

} // namespace
