// player/core/platform/tests/PlayerSettingsTest.cpp: the per-domain settings
// store of a player.
#include "player/core/platform/PlayerSettings.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/tests/HeapFixture.h"

#include <gtest/gtest.h>

namespace {

class PlayerSettingsTest : public HeapFixture {
protected:
    // Runs work inside an entry of a new player of fresh globals, then
    // destroys the player.
    template <class Work> void withPlayer(bool debugging, Work&& work)
    {
        // The globals are declared here so that they outlive the player, which is destroyed before
        // this function returns. The debugging flag has to be set before the player is used, since
        // it decides which defaults the store gets.
        CTGlobals globals;
        globals.setDebuggingPlayer(debugging);
        CorePlayer* player = createPlayer(&globals, m_gc.get(), nullptr);
        ASSERT_NE(player, nullptr);
        // destroyPlayer() makes an entry of its own, so it is called only after this one has
        // ended.
        EXPECT_TRUE(enterPlayer(player, [&] { work(*player); }));
        destroyPlayer(player);
    }
};

TEST_F(PlayerSettingsTest, DefaultsAppearOnTheFirstReadAndForcedWritesWin)
{
    withPlayer(false, [](CorePlayer& player) {
        PlayerSettings& settings = player.settings();
        // The store is empty until something is read. The first getInteger() below builds the root
        // object and fills in the defaults.
        EXPECT_FALSE(settings.hasRoot());
        // -1 stands for a size that has not been set. The signed library cache answers with its
        // own 20 MB limit in that state.
        EXPECT_EQ(settings.getInteger("secureCrossDomainCacheSize"), -1);
        EXPECT_EQ(settings.getInteger("gain"), 50);
        EXPECT_TRUE(settings.getBoolean("allowThirdPartyLSOAccess"));
        EXPECT_FALSE(settings.getBoolean("safefullscreen"));
        EXPECT_TRUE(settings.getValue("trustedPaths").isObject());
        EXPECT_TRUE(settings.getValue("debuggerLocalhost").isUndefined()) << "not a debugging player";

        settings.setInteger("gain", 80);
        // The null context selects the global domain. With false as the last argument an existing
        // value is kept, so 30 does not replace 80, whereas setInteger() and setBoolean() do
        // overwrite.
        settings.put(nullptr, "gain", player.newNumberAtom(30), false);
        EXPECT_EQ(settings.getInteger("gain"), 80);
        settings.setBoolean("safefullscreen", true);
        EXPECT_TRUE(settings.getBoolean("safefullscreen"));

        // Dropping the root loses the 80 written above. The next read builds a new root, which
        // brings back the default of 50.
        settings.releaseRoot();
        EXPECT_EQ(settings.getInteger("gain"), 50) << "a reset store starts again from the defaults";
    });
}

TEST_F(PlayerSettingsTest, DebuggerDefaultsOnlyInADebuggingPlayer)
{
    withPlayer(true, [](CorePlayer& player) {
        EXPECT_TRUE(player.settings().getBoolean("debuggerLocalhost"));
        EXPECT_TRUE(player.settings().getBoolean("debuggerDontShow"));
        // Only the type is checked, not the text itself.
        EXPECT_TRUE(player.settings().getValue("debuggerMachine").isText());
    });
}

TEST_F(PlayerSettingsTest, DomainsAreMadeByWritesOnly)
{
    withPlayer(false, [&](CorePlayer& player) {
        SecurityContext* context = SecurityContext::create(m_gc.get(), nullptr, 10);
        context->setDomainName("games.example");
        PlayerSettings& settings = player.settings();
        // A domain without values gives undefined and does not fall back to the global 50. The
        // second read shows that the first one did not fill the domain with defaults.
        EXPECT_TRUE(settings.get(context, "gain").isUndefined());
        EXPECT_TRUE(settings.get(context, "gain").isUndefined());
        // The same unforced put() that lost to an existing value in the global domain takes effect
        // here, because this domain has no "gain" yet.
        settings.put(context, "gain", player.newNumberAtom(7), false);
        EXPECT_EQ(player.valueToInteger(settings.get(context, "gain")), 7);
        EXPECT_EQ(settings.getInteger("gain"), 50) << "the global domain is another object";
    });
}

TEST_F(PlayerSettingsTest, ReadsRestoreTheFrameFlagAndTheScratchStack)
{
    withPlayer(false, [](CorePlayer& player) {
        TessicStack& stack = player.stack(CorePlayer::kSpareStack);
        // The value pushed here stands for one that a caller left on the spare stack. A settings
        // read must leave the depth at 1.
        stack.push(ScriptAtom::integer(1));
        // Both states of the flag are tried, since a read that simply set or cleared it at the end
        // would pass one half of this test and fail the other.
        player.setFrameBlocked(false);
        player.settings().getInteger("gain");
        EXPECT_FALSE(player.frameBlocked());
        EXPECT_EQ(stack.depth(), 1u);
        player.setFrameBlocked(true);
        player.settings().getInteger("gain");
        EXPECT_TRUE(player.frameBlocked());

        stack.push(ScriptAtom::integer(2));
        stack.push(ScriptAtom::integer(3));
        // The depth goes from 3 back to 1. Position 1 lies past the value that is left and must
        // read as undefined, not as an old number.
        PlayerSettings::restoreValueStack(stack, 1);
        EXPECT_EQ(stack.depth(), 1u);
        EXPECT_TRUE(stack.at(1).isUndefined());
    });
}

TEST_F(PlayerSettingsTest, HooksGiveThisPlatformsFixedAnswers)
{
    // Nothing is stored beforehand, so the answers do not depend on settings. The storage limit is
    // -2, which differs from the -1 used for an unset cache size.
    withPlayer(false, [](CorePlayer& player) {
        PlayerSettings& settings = player.settings();
        EXPECT_FALSE(settings.isDeviceMuted("x", 0, 0));
        EXPECT_EQ(settings.storageLimitForDomain("x", nullptr), -2);
        EXPECT_EQ(settings.userLocalTrust(), 0);
        EXPECT_EQ(settings.localFileLegacyAction(), 0);
        EXPECT_FALSE(settings.isStorageRestricted());
        EXPECT_FALSE(settings.isPeerUplinkDisallowed());
    });
}

} // namespace
