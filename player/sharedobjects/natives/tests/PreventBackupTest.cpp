// player/sharedobjects/natives/tests/PreventBackupTest.cpp: the
// class decides preventBackup when it is made.
#include "gen/platform/PlatformBlock.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/sharedobjects/natives/SharedObjectClass.h"

namespace tvmplus::player_vm_test {
namespace {

// Slot 0 answers for the Application folder, slot 1 for the other one. 1 means excluded from
// backup, 0 not excluded, -1 that the folder does not exist.
int g_answers[2] = { 1, 1 };

int answer(SharedObjectFolder folder)
{
    return g_answers[folder == SharedObjectFolder::Application ? 0 : 1];
}

class PreventBackupTest : public PlayerCoreFixture {
protected:
    // The registered query outlives a fixture, so it is dropped here; otherwise NoQueryNoExclusion
    // could still find one.
    ~PreventBackupTest() override { registerBackupExclusionQuery(nullptr); }
    // Asks a new toplevel for the class on each call, so the answers and the API level must be set
    // before it.
    SharedObjectClass* type()
    {
        return static_cast<SharedObjectClass*>(
            newToplevel()->platformClass(platformlib::classes::SharedObject));
    }
};

TEST_F(PreventBackupTest, BothFoldersExcludedFromVersion29)
{
    registerBackupExclusionQuery(answer);
    // One excluded folder is not enough: the first three rows leave the other at 0 or -1. The last
    // two differ only in level, 29 against 28.
    const struct {
        int32_t apiLevel;
        int application;
        int store;
        bool prevents;
    } cases[] = {
        // The player's API level only goes down: the cases descend.
        { 40, 1, 0, false },
        { 40, 0, 1, false },
        { 40, -1, 1, false },
        { 29, 1, 1, true },
        { 28, 1, 1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apiLevel);
        g_answers[0] = c.application;
        g_answers[1] = c.store;
        player()->lowerApiLevel(c.apiLevel);
        ASSERT_EQ(player()->apiLevel(), c.apiLevel);
        EXPECT_EQ(type()->getPreventBackup(), c.prevents);
    }
}

bool g_set[2] = { false, false };
// Feeds the mark back into g_answers, so a later query sees what was set.
void setAttribute(SharedObjectFolder folder, bool excluded)
{
    g_set[folder == SharedObjectFolder::Application ? 0 : 1] = excluded;
    g_answers[folder == SharedObjectFolder::Application ? 0 : 1] = excluded ? 1 : 0;
}

// Setting marks the folders that exist; a missing folder reads as the value
// last set.
TEST_F(PreventBackupTest, SettingMarksTheFoldersThatExist)
{
    registerBackupExclusionQuery(answer, setAttribute);
    g_answers[0] = 0;
    g_answers[1] = -1;
    g_set[0] = g_set[1] = false;
    SharedObjectClass* shared = type();
    EXPECT_FALSE(shared->getPreventBackup());
    shared->setPreventBackup(true);
    EXPECT_TRUE(g_set[0]);
    EXPECT_FALSE(g_set[1]) << "the second store's folder does not exist";
    // The answers are now 1 and -1: the missing folder does not hold the result at false.
    EXPECT_TRUE(shared->getPreventBackup());
    shared->setPreventBackup(false);
    EXPECT_FALSE(shared->getPreventBackup());

    // Comes last because the level cannot be raised again. g_set[0] is false after the call above,
    // so only a new mark could turn it true.
    player()->lowerApiLevel(28);
    shared->setPreventBackup(true);
    EXPECT_FALSE(g_set[0]) << "below version 29 nothing is marked";
    EXPECT_FALSE(shared->getPreventBackup());
}

TEST_F(PreventBackupTest, NoQueryNoExclusion)
{
    SharedObjectClass* shared = type();
    EXPECT_FALSE(shared->getPreventBackup());
    EXPECT_EQ(shared->getDefaultObjectEncoding(), 3u);
}

} // namespace
} // namespace tvmplus::player_vm_test
