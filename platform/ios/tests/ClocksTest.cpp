// platform/ios/tests/ClocksTest.cpp: the elapsed and wall clocks, the
// local zone's offsets and the four-character codes.
#include "platform/ios/ElapsedMillis.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

TEST(Clocks, ElapsedCountsFromItsStartAndTheWallClockIsTheHosts)
{
    initElapsedClock();
    const int32_t first = getElapsedMillis();
    initElapsedClock(); // a later start changes nothing
    EXPECT_GE(getElapsedMillis(), first);
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 60000) << "counted from the first start, not the machine's";
    const uint64_t micros = getMicroseconds();
    EXPECT_GE(getMicroseconds(), micros);
    // time() counts whole seconds and can lag by almost 1000 ms, hence the wide tolerance.
    EXPECT_NEAR(getCurrentTimeMillis(), double(time(nullptr)) * 1000, 2000);
    EXPECT_GE(getCpuTimePerProcessor(), 0);
}

// The zone is the process's: TZ, set for the test.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        const char* old = getenv("TZ");
        m_had = old != nullptr;
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        m_old = old ? old : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone()
    {
        // An unset TZ is kept apart from an empty one, so the destructor restores exactly what it
        // found.
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    std::string m_old;
};

TEST(Clocks, TheStandardOffsetLeavesOutTheDaylightHour)
{
    TimeZone berlin(":Europe/Berlin");
    const double july = 1783080000000.0; // 2026-07-03 12:00 UTC
    const double january = 1767268800000.0; // 2026-01-01 12:00 UTC
    // Berlin in July is two hours ahead of UTC, 7200000 ms, which the two functions split into
    // 3600000 each. In January only the zone's own hour remains.
    EXPECT_EQ(getDaylightSavingMillis(july), 3600000.0);
    EXPECT_EQ(getTimezoneOffsetMillis(july), 3600000.0);
    EXPECT_EQ(getDaylightSavingMillis(january), 0.0);
    EXPECT_EQ(getTimezoneOffsetMillis(january), 3600000.0);
    // This scope nests in the Berlin one. Destruction runs in reverse, so Berlin comes back first
    // and then the original zone.
    TimeZone utc("UTC");
    EXPECT_EQ(getTimezoneOffsetMillis(july), 0.0);
}

TEST(Clocks, FourCharacterCodes)
{
    EXPECT_EQ(fourCharCodeToString(0x54455854), "TEXT");
    // The zero third byte ends the text, so the 0x43 after it is dropped.
    EXPECT_EQ(fourCharCodeToString(0x41420043), "AB");
    EXPECT_EQ(fourCharCodeToString(0), "");
    EXPECT_EQ(platformModeHook(2), 2);
}

} // namespace
