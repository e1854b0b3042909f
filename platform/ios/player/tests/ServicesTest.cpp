// platform/ios/player/tests/ServicesTest.cpp: broadcasts, the policy-file
// log, holds, the script time limit, network objects at cleanup, bitmap
// limits and sound completions.
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/ASyncManager.h"
#include "net/access/ASyncObject.h"
#include "net/access/NetworkASync.h"
#include "net/access/security/PolicyFileManager.h"
#include "platform/ios/player/tests/PlayerFixture.h"
#include "player/core/PlayerEntry.h"
#include "player/core/SoundCompletion.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/platform/CTGlobals.h"
#include "runtime/gc/GCEnterScope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using ServicesTest = PlayerFixture;

// The native method is a plain function with no access to the test's locals, so the answer to give
// and the argument count seen travel through these two globals.
ScriptAtom g_answer;
int g_argumentCount = 0;

void answerBroadcast(LegacyNativeCall& call)
{
    g_argumentCount = call.argumentCount;
    call.result = g_answer;
}

// The answer must be the boolean true itself; it is not converted, so the number 1 counts as no,
// as do false and undefined.
TEST_F(ServicesTest, OnlyTheBooleanTrueAnswersABroadcast)
{
    struct Case {
        const char* name;
        ScriptAtom answer;
        bool expected;
    };
    const Case cases[] = {
        { "true", ScriptAtom::boolean(true), true },
        { "number 1", ScriptAtom::integer(1), false },
        { "false", ScriptAtom::boolean(false), false },
        { "undefined", ScriptAtom::undefined(), false },
    };
    enterPlayer(player, [&] {
        LegacyScriptObject* listener = player->newLegacyObject(0);
        LegacyScriptObject* method = player->newLegacyObject(0);
        method->setNativeFunction(answerBroadcast);
        // The broadcast finds its method as this member of the listener.
        listener->setMember(player->internString("broadcastMessage"), ScriptAtom::object(method), 0);
        const ScriptAtom arguments[2] = { ScriptAtom::integer(7), ScriptAtom::integer(8) };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            g_answer = c.answer;
            // Taken before each call, since a broadcast has to leave the argument stack as deep as
            // it found it; otherwise every broadcast would leave entries behind.
            const uint32_t depth = player->stack(CorePlayer::kArgumentStack).depth();
            EXPECT_EQ(
                player->broadcastMessage(listener, player->internString("onResize"), arguments, 2, false),
                c.expected);
            // Two arguments are given and three are seen: the broadcast adds one of its own to
            // those in the array.
            EXPECT_EQ(g_argumentCount, 3);
            EXPECT_EQ(player->stack(CorePlayer::kArgumentStack).depth(), depth);
        }
        // An untrusted listener is refused when the check is asked for.
        g_answer = ScriptAtom::boolean(true);
        // The answer is set to true again just before, so a false here can only come from the
        // check, not from the listener.
        EXPECT_FALSE(
            player->broadcastMessage(listener, player->internString("onResize"), arguments, 2, true));
    });
}

// Of the three messages only the one of kind 0 reaches the file. Its line is text 57 as the
// prefix, then text 900 with %s replaced by the last argument, then a newline. Nothing of it goes
// to stderr.
TEST_F(ServicesTest, PolicyFileMessagesGoWhereTheirKindAndFlagsSay)
{
    player->setLocalizedText(57, "Info: ");
    player->setLocalizedText(900, "policy file %s");
    const std::string file = root.logs() + "/policyfiles.txt";
    player->logPolicyFileMessage(1, 900, true, "a");
    player->logPolicyFileMessage(2, 900, false, "b");
    // This has to be checked before the message of kind 0, because that one creates the file.
    EXPECT_FALSE(std::filesystem::exists(file));
    testing::internal::CaptureStderr();
    player->logPolicyFileMessage(0, 900, true, "http://a.example/crossdomain.xml");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "Info: policy file http://a.example/crossdomain.xml\n");
}

// Levels 0, 2 and 3 take their prefixes from texts 57, 58 and 59. The message number is written as
// an identifier, and the URLs passed along do not appear in the line. Number 104 has no
// identifier, so it is written as IDS_<?> rather than dropped.
TEST_F(ServicesTest, ThePolicyLogWritesEachLevelsPrefixAndTheMessagesIdentifier)
{
    player->setLocalizedText(57, "OK: ");
    player->setLocalizedText(58, "Warning: ");
    player->setLocalizedText(59, "Error: ");
    // Switched on before the manager is fetched and used, and off again once the three lines are
    // logged.
    player->globals()->config().policyFileLog = true;
    PolicyFileManager* files = player->policyFiles().policyFileManager();
    ASSERT_NE(files, nullptr);
    files->log(0, 60, { "http://a.example/crossdomain.xml" });
    files->log(2, 64, { "http://a.example/crossdomain.xml", "http://a.example/b/crossdomain.xml" });
    files->log(3, 104, { "http://a.example/\xC3\xA9" });
    player->globals()->config().policyFileLog = false;
    std::ifstream in(root.logs() + "/policyfiles.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text,
        "OK: IDS_CONSOLE_GOOD_POLICY_FILE\n"
        "Warning: IDS_CONSOLE_POLICY_FILE_REDIRECT\n"
        "Error: IDS_<?>\n");
}

// Holds are counted, and only the outer pair has an effect: the first hold stops the timer and the
// last release starts it. The binding therefore hears one true and one false for two holds and two
// releases.
TEST_F(ServicesTest, TwoHoldsNeedTwoReleases)
{
    startMovie(24);
    RecordingBinding& binding = bind();
    player->hold();
    player->hold();
    EXPECT_EQ(player->timerCount(), 0);
    player->release();
    EXPECT_EQ(player->timerCount(), 0);
    // Called directly, without the timer, to show that the remaining hold itself keeps frames from
    // running.
    player->doPlay(false);
    EXPECT_EQ(player->frameCount(), 0);
    player->release();
    EXPECT_EQ(player->timerCount(), 1);
    EXPECT_EQ(binding.holds, (std::vector<bool> { true, false }));
}

// A configured timeout other than 0 wins: with 5000 configured, a declared 90000 yields 5000.
// Otherwise the clamped setter cuts 90000 to 60000 and the unclamped one keeps it. A declared 0 or
// a negative value gives the default through either setter.
TEST_F(ServicesTest, ScriptTimeLimits)
{
    struct Case {
        int32_t declared;
        bool clamped;
        int32_t configured;
        int32_t expected;
    };
    const Case cases[] = {
        { 90000, true, 0, 60000 },
        { 90000, false, 0, 90000 },
        { 90000, true, 5000, 5000 },
        { 0, true, 0, CorePlayer::kDefaultScriptTimeLimit },
        { -5, false, 0, CorePlayer::kDefaultScriptTimeLimit },
    };
    EXPECT_EQ(player->getScriptTimeLimit(), CorePlayer::kDefaultScriptTimeLimit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        // The player and the globals are shared by all cases, so each case writes both the
        // configured and the declared value and nothing carries over from the one before.
        globals.config().scriptStuckTimeout = c.configured;
        if (c.clamped)
            player->setScriptTimeLimit(c.declared);
        else
            player->setScriptTimeLimitUnclamped(c.declared);
        EXPECT_EQ(player->getScriptTimeLimit(), c.expected);
    }
    globals.config().scriptStuckTimeout = 0;
}

// Four messages are posted and one survives the flush. The closing player's own object loses its
// message, the active object of the other player loses its message too, and 99999 names no object
// at all.
TEST_F(ServicesTest, ClosingKeepsOnlyMessagesForIdleObjectsOfOtherPlayers)
{
    struct Message : NetworkASync {
        Message(uint32_t target, std::vector<uint32_t>& log)
            : NetworkASync(target)
            , log(log)
        {
        }
        void deliver(ASyncObject* target) override { log.push_back(target->id()); }
        std::vector<uint32_t>& log;
    };
    int other = 0;
    ASyncObject own(player);
    ASyncObject idleElsewhere(&other);
    ASyncObject busyElsewhere(&other);
    busyElsewhere.setActive(true);
    // A message carries only its target's id, so the objects must be in the manager for delivery
    // to find them.
    for (ASyncObject* object : { &own, &idleElsewhere, &busyElsewhere })
        globals.asyncManager()->add(object);
    std::vector<uint32_t> delivered;
    for (ASyncObject* object : { &own, &idleElsewhere, &busyElsewhere })
        player->postNetworkMessage(new Message(object->id(), delivered));
    player->postNetworkMessage(new Message(99999, delivered));
    player->flushNetworkMessagesOnClose();
    // Delivers whatever the flush left in the queue; each delivery logs the target's id, which is
    // how the survivor is told apart.
    player->processMessageQueueOutsidePlay(1000);
    EXPECT_EQ(delivered, (std::vector<uint32_t> { idleElsewhere.id() }));
    // The objects are locals while the manager belongs to the globals, so they are taken out
    // before they go out of scope.
    for (ASyncObject* object : { &own, &idleElsewhere, &busyElsewhere })
        globals.asyncManager()->remove(object);
}

// The player's cleanup stops its working network objects and closes them;
// another player's objects are not touched.
TEST_F(ServicesTest, CleanupStopsAndClosesThePlayersNetworkObjects)
{
    // Stands for a transfer at work without a real thread: it reports working until stopThread is
    // called, then notes the stop and reports idle at once.
    struct Transfer final : ASyncObject {
        using ASyncObject::ASyncObject;
        bool isWorking() const override { return running; }
        void stopThread() override
        {
            stopped = true;
            running = false;
        }
        bool running = true;
        bool stopped = false;
    };
    int other = 0;
    Transfer own(player);
    Transfer elsewhere(&other);
    for (ASyncObject* object : { &own, &elsewhere })
        globals.asyncManager()->add(object);
    player->cleanup();
    EXPECT_TRUE(own.stopped);
    EXPECT_TRUE(own.isClosed());
    // Cleanup also takes the object out of the manager. The loop at the end removes it once more,
    // so remove has to accept an object that is already gone.
    EXPECT_EQ(globals.asyncManager()->findById(own.id()), nullptr);
    EXPECT_FALSE(elsewhere.stopped);
    EXPECT_FALSE(elsewhere.isClosed());
    for (ASyncObject* object : { &own, &elsewhere })
        globals.asyncManager()->remove(object);
}

// Both the sides and the area are limited, by content version. In version 10, 8191 x 2048 is
// 16775168 pixels and passes, while 4096 x 4096 is 16777216 and fails although each side is
// allowed. In version 13, 65536 x 65536 is 2 to the power 32, which would wrap to 0 in 32 bits, so
// the area must not be computed that way.
TEST(BitmapLimits, SizesByContentVersion)
{
    struct Case {
        int version;
        int32_t width;
        int32_t height;
        bool allowed;
    };
    const Case cases[] = {
        { 9, 2880, 2880, true },
        { 9, 2881, 1, false },
        { 10, 8191, 2048, true },
        { 10, 8192, 1, false },
        { 10, 4096, 4096, false },
        { 10, -1, 1, false },
        { 13, 65536, 8191, true },
        { 13, 65536, 65536, false },
        { 13, 107374183, 1, false },
        { 13, 4096, 4095, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CorePlayer::isBitmapSizeAllowed(c.width, c.height, c.version), c.allowed)
            << c.version << ": " << c.width << " x " << c.height;
    // The reported maximum is itself allowed in version 9, where 2880 x 2880 passes. The refused
    // width in the version 13 case, 107374183, is one more than the maximum given for that
    // version.
    EXPECT_EQ(CorePlayer::maxBitmapDimension(9), 2880);
    EXPECT_EQ(CorePlayer::maxBitmapDimension(12), 8192);
    EXPECT_EQ(CorePlayer::maxBitmapDimension(13), 107374182);
}

// Completions wait until a frame is played, and one doPlay delivers all three, the newest first:
// pushed as 1, 2, 3, they arrive as 3, 2, 1. Code that pushes several must not count on them
// arriving in the order pushed.
TEST_F(ServicesTest, SoundCompletionsAreDeliveredLastInFirstOutWithTheFrame)
{
    struct Completion : SoundCompletion {
        Completion(std::vector<int>& log, int id)
            : log(log)
            , id(id)
        {
        }
        void deliver(CorePlayer*) override { log.push_back(id); }
        std::vector<int>& log;
        int id;
    };
    std::vector<int> delivered;
    for (int id = 1; id <= 3; ++id)
        player->pushSoundCompletion(new Completion(delivered, id));
    startMovie(24);
    player->doPlay(false);
    EXPECT_EQ(delivered, (std::vector<int> { 3, 2, 1 }));
}

} // namespace
