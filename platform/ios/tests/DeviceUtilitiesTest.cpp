// platform/ios/tests/DeviceUtilitiesTest.cpp: volume names, the 60 Hz
// ticks and random bytes.
#include "platform/ios/DeviceUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

TEST(DeviceUtilities, VolumeNamesIgnoreCaseAndHiddenEntries)
{
    char pattern[] = "/tmp/vh-volumes-XXXXXX";
    // mkdtemp writes the final name into pattern itself, so pattern has to be a writable array.
    // The entry names are appended to this path directly, hence the closing slash.
    const std::string volumes = std::string(mkdtemp(pattern)) + "/";
    std::filesystem::create_directories(volumes + "Macintosh HD");
    std::filesystem::create_directories(volumes + ".hidden");
    const struct {
        const char* text;
        bool begins;
    } cases[] = { { "Macintosh HD/Users", true }, { "MACINTOSH hd", true }, { "Macintosh", false },
        { ".hidden/x", false }, { "", false }, { nullptr, false } };
    // The text must contain the whole volume name: "Macintosh" alone does not match "Macintosh
    // HD".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(beginsWithVolumeName(c.text, volumes.c_str()), c.begins);
    }
    EXPECT_FALSE(beginsWithVolumeName("x", (volumes + "missing/").c_str()));
    std::filesystem::remove_all(volumes);
}

TEST(DeviceUtilities, TicksAndRandomBytes)
{
    const uint32_t first = tickCount60();
    usleep(40000);
    // 40 ms is 2.4 ticks at 60 Hz, so at least two boundaries pass whatever the phase. The
    // unsigned difference also holds across a wrap.
    EXPECT_GE(tickCount60() - first, 2u);
    uint8_t a[32] = {}, b[32] = {};
    EXPECT_TRUE(fillRandomBytes(a, sizeof a));
    EXPECT_TRUE(fillRandomBytes(b, sizeof b));
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

} // namespace
