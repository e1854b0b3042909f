// The user-defaults store: Boolean readings of texts, settings from a
// line and from a file, with the failing line named.
#include "platform/ios/UserDefaults.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace {

TEST(UserDefaultsTest, BooleansReadTrueOnlyForTrueTexts)
{
    UserDefaults store;
    // The whole text has to match: 1x and yes please start well but read as false. A number other
    // than zero is true, even a negative one.
    const struct {
        const char* value;
        bool expected;
    } cases[] = { { "true", true }, { "YES", true }, { "1", true }, { "-3", true }, { "false", false },
        { "NO", false }, { "0", false }, { "", false }, { "1x", false }, { "yes please", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Every row overwrites the same key, so a true left from an earlier row would show up in
        // the false ones.
        store.setString("Key", c.value);
        EXPECT_EQ(store.boolForKey("Key"), c.expected);
    }
    EXPECT_FALSE(store.boolForKey("Missing"));
}

TEST(UserDefaultsTest, SettingsComeFromLinesAndFiles)
{
    UserDefaults store;
    std::string error;
    // The spaces around key and value must go, or the lookup below would miss.
    EXPECT_TRUE(store.setFromText(" VXPIsAccelerometerMuted = YES ", error));
    EXPECT_TRUE(store.boolForKey("VXPIsAccelerometerMuted"));
    EXPECT_FALSE(store.setFromText("no equals sign", error));
    EXPECT_FALSE(store.setFromText("=value", error));
    EXPECT_NE(error.find("key=value"), std::string::npos);

    const std::string path = "/tmp/vh-defaults-" + std::to_string(getpid());
    // The unnamed stream closes at the end of the statement, so the text is on disk before
    // loadFile reads it. Comment and blank lines count, which makes the broken line number 5.
    std::ofstream(path) << "# the device's settings\n\nA=1\nB=true\nbroken\nC=1\n";
    EXPECT_FALSE(store.loadFile(path, error));
    EXPECT_NE(error.find(":5:"), std::string::npos) << error;
    EXPECT_TRUE(store.boolForKey("A"));
    EXPECT_TRUE(store.boolForKey("B"));
    EXPECT_FALSE(store.boolForKey("C")) << "lines after the broken one are not read";
    std::remove(path.c_str());
    EXPECT_FALSE(store.loadFile(path, error));
}

} // namespace
