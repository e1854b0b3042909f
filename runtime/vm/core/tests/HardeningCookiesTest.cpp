// runtime/vm/core/tests/HardeningCookiesTest.cpp
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/vm/core/HardeningCookies.h"

namespace tvmplus {
namespace {

bool patternSource(void* buffer, size_t length)
{
    auto* out = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < length; ++i)
        out[i] = uint8_t(i * 7 + 1);
    return true;
}

bool failingSource(void*, size_t)
{
    return false;
}

TEST(HardeningCookiesTest, CookiesComeFromTheSourcePage)
{
    initRandomCookiesFrom(patternSource);
    const uint8_t* page = randomCookiePage();
    for (size_t i = 0; i < kRandomCookiePageSize; ++i)
        ASSERT_EQ(page[i], uint8_t(i * 7 + 1));
    uint32_t list;
    uint64_t buffer;
    std::memcpy(&list, page, 4);
    std::memcpy(&buffer, page + 8, 8);
    EXPECT_EQ(listLengthCookie(), list);
    EXPECT_EQ(bufferCookie(), buffer);
}

TEST(HardeningCookiesTest, SystemSourceFillsThePage)
{
    initRandomCookies();
    // 4096 random bytes that are all zero would mean the page was not filled.
    const uint8_t* page = randomCookiePage();
    size_t nonZero = 0;
    for (size_t i = 0; i < kRandomCookiePageSize; ++i)
        nonZero += page[i] != 0;
    EXPECT_GT(nonZero, kRandomCookiePageSize / 2);
}

TEST(HardeningCookiesDeathTest, ShortSourceStopsTheProcess)
{
    EXPECT_DEATH(initRandomCookiesFrom(failingSource), "");
}

} // namespace
} // namespace tvmplus
