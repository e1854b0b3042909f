// player/core/tests/FontsAndListFlagTest.cpp: the player's fonts by id and
// the switch it sets on every display list.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "player/core/PlayerFonts.h"
#include "player/display/DisplayList.h"
#include "text/fonts/FontEngine.h"
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"

namespace {

using namespace fontengine;

// A platform with one font, id 3.
class FontPlatformPlayer : public NoticePlayer {
public:
    using NoticePlayer::NoticePlayer;
    // Id 3 also answers nullptr until a test sets platformFont, so the test has to set it before
    // its first getFontForId(3).
    FontInstance* platformFontForId(int32_t id) override { return id == 3 ? platformFont : nullptr; }
    FontInstance* platformFont = nullptr;
};

class FontsAndListFlagTest : public LegacyPlayerFixture {
protected:
    // Building the derived player here is what makes the static_cast of player() in the font test
    // valid.
    std::unique_ptr<NoticePlayer> makePlayer(VHgc::GC* gc) override
    {
        return std::make_unique<FontPlatformPlayer>(gc);
    }
    void TearDown() override
    {
        // The order is the reverse of the setup: the base fixture is torn down while the font is
        // still open, and the font closes before the file it was opened from.
        LegacyPlayerFixture::TearDown();
        fontClose(m_font);
        fontFileDestroy(m_file);
    }
    // A font of the platform's own, open for the whole test.
    FontInstance* openPlatformFont()
    {
        FontStatus status = 0;
        m_file = fontFileBuiltIn(fontHeapAllocator(), &status);
        m_font = fontOpenDefault(fontHeapAllocator(), &status, m_file, 0);
        EXPECT_FALSE(fontFailed(&status));
        return m_font;
    }

private:
    FontFileAccessor* m_file = nullptr;
    FontInstance* m_font = nullptr;
};

TEST_F(FontsAndListFlagTest, AnIdThePlatformDoesNotKnowGivesTheFallbackFont)
{
    auto* platform = static_cast<FontPlatformPlayer*>(player());
    platform->platformFont = openPlatformFont();
    ASSERT_NE(platform->platformFont, nullptr);

    EXPECT_EQ(player()->fonts().getFontForId(3), platform->platformFont);
    FontInstance* fallback = player()->fonts().getFontForId(4);
    ASSERT_NE(fallback, nullptr);
    EXPECT_NE(fallback, platform->platformFont);
    // The unknown ids 4 and -1 give the same pointer, so the fallback is one shared instance and
    // not one for each id.
    EXPECT_EQ(player()->fonts().getFontForId(-1), fallback) << "one fallback, kept";
    FontStatus status = 0;
    EXPECT_EQ(fontGlyphForChar(&status, fallback, 'A'), 0u) << "the .notdef box maps no character";
    EXPECT_FALSE(fontFailed(&status));
}

TEST_F(FontsAndListFlagTest, TheFlagReachesEveryDisplayListThereIs)
{
    DisplayList* second = player()->addDisplayList(SObject::create(gc(), nullptr));
    DisplayList* main = player()->mainDisplayList();
    EXPECT_FALSE(main->fieldWindowOff);
    EXPECT_FALSE(second->fieldWindowOff);
    // Starting with true differs from the initial false, so each of the three steps is a real
    // change and a call that did nothing would fail.
    for (bool value : { true, false, true }) {
        player()->setDisplayListFlag(value);
        EXPECT_EQ(main->fieldWindowOff, value);
        EXPECT_EQ(second->fieldWindowOff, value);
    }
    // The last value set was true, so false here shows that the switch touches existing lists
    // only; a caller that adds a list must set the flag again.
    EXPECT_FALSE(player()->addDisplayList(SObject::create(gc(), nullptr))->fieldWindowOff)
        << "a list made later starts without it";
}

} // namespace
