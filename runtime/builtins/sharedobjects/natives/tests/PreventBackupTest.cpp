// runtime/builtins/sharedobjects/natives/tests/PreventBackupTest.cpp: the
// class decides preventBackup when it is made.
#include "gen/platform/PlatformBlock.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "runtime/builtins/sharedobjects/natives/SharedObjectClass.h"

namespace tvmplus::player_vm_test {
namespace {

// What the query answers: index 0 for the application's folder, 1 for the second store's. A test
// sets both before it makes the class.
int g_answers[2] = { 1, 1 };

int answer(SharedObjectFolder folder)
{
    return g_answers[folder == SharedObjectFolder::Application ? 0 : 1];
}

class PreventBackupTest : public PlayerCoreFixture {
protected:
    // The registered query is global to the process. Without this withdrawal it would still answer
    // in later tests, among them the one that expects no query.
    ~PreventBackupTest() override { registerBackupExclusionQuery(nullptr); }
    SharedObjectClass* type()
    {
        // Each call makes a new toplevel and so a new class object, whose constructor decides
        // again with the current API level and answers.
        return static_cast<SharedObjectClass*>(
            newToplevel()->platformClass(platformlib::classes::SharedObject));
    }
};

TEST_F(PreventBackupTest, BothFoldersExcludedFromVersion29)
{
    registerBackupExclusionQuery(answer);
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
        // Stops the test if the level did not take effect, since the expectation below would then
        // be checked against the wrong version.
        ASSERT_EQ(player()->apiLevel(), c.apiLevel);
        EXPECT_EQ(type()->getPreventBackup(), c.prevents);
    }
}

TEST_F(PreventBackupTest, NoQueryNoExclusion)
{
    SharedObjectClass* shared = type();
    EXPECT_FALSE(shared->getPreventBackup());
    EXPECT_EQ(shared->getDefaultObjectEncoding(), 3u);
}

} // namespace
} // namespace tvmplus::player_vm_test
