// player/sharedobjects/natives/tests/GameSavesTest.cpp: the
// game's save road through SharedObject, from getLocal to the file and
// back in the next run.
#include "player/sharedobjects/natives/BoundSharedObject.h"
#include "player/sharedobjects/natives/tests/SaveRun.h"

#include <fstream>
#include <tuple>

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/platform/PlayerSettings.h"

namespace tvmplus::sharedobjects_test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class GameSavesTest : public SaveTest { };

TEST_F(GameSavesTest, ASlotIsWrittenReadByTheNextRunAndCleared)
{
    SaveRun& first = start();
    SharedObjectObject* slot = first.getLocal("s1");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->getSize(), 0u);
    first.setMember(slot, "a", intToAtom(1));
    String* answer = nullptr;
    ASSERT_EQ(first.raised([&] { answer = slot->flush(15360); }), 0) << first.lastMessage;
    EXPECT_EQ(textOf(answer), "flushed");
    const std::string path = slotFolder() + "/s1.sol";
    const Bytes expected = { 0x00, 0xBF, 0x00, 0x00, 0x00, 0x17, 0x54, 0x43, 0x53, 0x4F, 0x00, 0x04, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x02, 0x73, 0x31, 0x00, 0x00, 0x00, 0x03, 0x03, 0x61, 0x04, 0x01, 0x00 };
    EXPECT_EQ(fileBytes(path), expected);
    EXPECT_EQ(slot->getSize(), 29u);

    // An unchanged flush writes nothing: the file stays the one written.
    const auto written = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, written - std::chrono::hours(1));
    EXPECT_EQ(textOf(slot->flush(15360)), "flushed");
    EXPECT_EQ(std::filesystem::last_write_time(path), written - std::chrono::hours(1));

    SaveRun& next = start();
    slot = next.getLocal("s1");
    EXPECT_EQ(next.member(slot, "a"), intToAtom(1));
    slot->clear();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(slot->getSize(), 0u);
}

TEST_F(GameSavesTest, OneLiveObjectPerKeyAndTheSecureFlagSplitsIt)
{
    SaveRun& game = start();
    SharedObjectObject* lower = game.getLocal("a");
    EXPECT_EQ(game.getLocal("A"), lower) << "keys ignore ASCII case";
    EXPECT_EQ(game.getLocal("a", "/"), lower);

    // Content not loaded over "https:" cannot make a secure object.
    EXPECT_EQ(game.raised([&] { game.getLocal("a", "/", true); }), 2134);

    SaveRun& web = start("https://h.example/game.qmv", 0);
    SharedObjectObject* plain = web.getLocal("a", "/");
    SharedObjectObject* secure = web.getLocal("a", "/", true);
    EXPECT_NE(plain, secure);
    EXPECT_EQ(web.getLocal("a", "/", true), secure);
}

std::vector<std::string> g_statuses;

void recordStatus(LegacyNativeCall& call)
{
    LegacyScriptObject* info = call.arguments[0].objectValue();
    std::string line;
    for (const char* name : { "code", "level", "description" }) {
        char* text = call.player->valueToString16(info->findMemberByName(name)->value.resolved())->toUtf8();
        line += std::string(line.empty() ? "" : "|") + (text ? text : "");
        std::free(text);
    }
    g_statuses.push_back(line);
}

TEST_F(GameSavesTest, ARefusedNameReportsToSystemThenRaises2134)
{
    SaveRun& game = start();
    LegacyScriptObject* global = game.player()->getGlobalObject(true);
    ASSERT_NE(global, nullptr);
    LegacyScriptObject* system = global->findMemberByName("System")->value.resolved().objectValue();
    game.player()->defineNativeFunction(system, "onStatus", recordStatus, 0);
    g_statuses.clear();
    EXPECT_EQ(game.raised([&] { game.getLocal("a b"); }), 2134);
    EXPECT_EQ(game.lastMessage, "Error #2134: Cannot create SharedObject.");
    EXPECT_EQ(
        g_statuses, std::vector<std::string> { "SharedObject.Failed|error|Could not create shared object." });
    EXPECT_EQ(game.raised([&] { game.type()->getLocal(nullptr, nullptr, false); }), 2007);
}

// Application content always keeps its objects; other content only while
// the user lets third parties store them.
TEST_F(GameSavesTest, ContentTheUserDoesNotLetStoreGetsNoObject)
{
    for (const auto& [url, sandbox, allowed] :
        { std::tuple { "app:/game.qmv", 5, true }, std::tuple { "http://h.example/game.qmv", 0, false } }) {
        SaveRun& r = start(url, sandbox);
        r.player()->settings().setValue("allowThirdPartyLSOAccess", ScriptAtom::boolean(false));
        EXPECT_EQ(r.raised([&] { r.getLocal("s1"); }), allowed ? 0 : 2134) << url;
        r.player()->settings().setValue("allowThirdPartyLSOAccess", ScriptAtom::boolean(true));
        EXPECT_EQ(r.raised([&] { r.getLocal("s1"); }), 0) << url;
    }
}

// deleteAll and getDiskUsage are the settings pages' alone: the game's
// code gets 2014 (after the null check); trusted code counts the game's
// slot, deletes it and sees nothing left.
TEST_F(GameSavesTest, OnlyTrustedCodeCountsAndDeletesSlots)
{
    SaveRun& game = start();
    SharedObjectObject* slot = game.getLocal("slot1");
    game.setMember(slot, "coins", intToAtom(7));
    ASSERT_EQ(textOf(slot->flush(0)), "flushed");
    String* url = game.str("app:/game.qmv");
    EXPECT_EQ(game.raised([&] { game.type()->getDiskUsage(nullptr); }), 2007);
    EXPECT_EQ(game.raised([&] { game.type()->getDiskUsage(url); }), 2014);
    EXPECT_EQ(game.lastClass, "IllegalOperationError");
    EXPECT_EQ(game.raised([&] { game.type()->deleteAll(url); }), 2014);
    const std::string file = slot->record()->paths().secondRootFilePath;
    EXPECT_TRUE(std::filesystem::exists(file));

    game.context()->setTrusted(true);
    EXPECT_EQ(game.type()->getDiskUsage(url), 1024);
    EXPECT_EQ(game.type()->deleteAll(url), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(slot->record()->isDirty()) << "its next flush writes it again";
    game.context()->setTrusted(false);
}

TEST_F(GameSavesTest, AFailedFlushRaises2130AndTheNextOneWrites)
{
    SaveRun& game = start();
    SharedObjectObject* slot = game.getLocal("s1");
    game.setMember(slot, "a", intToAtom(1));
    ASSERT_EQ(game.raised([&] { slot->flush(0); }), 0);
    game.setMember(slot, "a", intToAtom(2));
    CTFileManager::faults().failRename = true;
    EXPECT_EQ(game.raised([&] { slot->flush(0); }), 2130);
    EXPECT_EQ(game.lastMessage, "Error #2130: Unable to flush SharedObject.");
    CTFileManager::clearFaults();

    SaveRun& next = start();
    EXPECT_EQ(next.member(next.getLocal("s1"), "a"), intToAtom(1)) << "the old save stayed whole";
    // The failed object stayed dirty: in the first run it would be written
    // by the next flush; here the next run's object writes its own data.
}

// A file whose header passes but whose members stop short, or hold a value
// that cannot be read, opens empty and goes aside whole: the next flush
// must not write the part that was read over the only copy.
TEST_F(GameSavesTest, MembersThatStopShortSetTheFileAsideAndOpenEmpty)
{
    // Two members, "a" 1 and "b" 2, in one record of 0x1C bytes.
    const Bytes whole = { 0x00, 0xBF, 0x00, 0x00, 0x00, 0x1C, 0x54, 0x43, 0x53, 0x4F, 0x00, 0x04, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x02, 0x73, 0x31, 0x00, 0x00, 0x00, 0x03, 0x03, 0x61, 0x04, 0x01, 0x00, 0x03, 0x62,
        0x04, 0x02, 0x00 };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes cut(whole.begin(), whole.end() - 2); // "b" loses its value's byte and its flag
    cut[5] = 0x1A;
    Bytes garbled = whole;
    garbled[31] = 0x7F; // "b"'s marker is none that exists
    for (const Case& c : { Case { "cut short", cut }, Case { "garbled", garbled } }) {
        SCOPED_TRACE(c.what);
        SaveRun& first = start();
        first.setMember(first.getLocal("s1"), "x", intToAtom(1));
        ASSERT_EQ(first.raised([&] { first.getLocal("s1")->flush(0); }), 0);
        const std::string path = slotFolder() + "/s1.sol";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));

        SaveRun& next = start();
        SharedObjectObject* slot = next.getLocal("s1");
        EXPECT_EQ(next.member(slot, "a"), kUndefinedAtom) << "nothing of the part is loaded";
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(fileBytes(path + ".1.unreadable"), c.bytes);
        next.setMember(slot, "c", intToAtom(3));
        ASSERT_EQ(next.raised([&] { slot->flush(0); }), 0);
        EXPECT_EQ(fileBytes(path + ".1.unreadable"), c.bytes) << "the flush leaves what was set aside";
        std::filesystem::remove(path + ".1.unreadable");
    }
}

TEST_F(GameSavesTest, EncodingsOfTheBody)
{
    SaveRun& game = start();
    SharedObjectObject* slot = game.getLocal("s1");
    EXPECT_EQ(game.raised([&] { slot->setObjectEncoding(5); }), 2008);
    slot->setObjectEncoding(0);
    game.setMember(slot, "a", intToAtom(1));
    slot->flush(0);
    const Bytes body0 = { 0, 0, 0, 0, 0, 1, 'a', 0, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0 };
    const Bytes file = fileBytes(slotFolder() + "/s1.sol");
    ASSERT_GE(file.size(), body0.size());
    EXPECT_EQ(Bytes(file.end() - Bytes::difference_type(body0.size()), file.end()), body0);

    // Read back into an object of encoding 3, which keeps its encoding.
    SaveRun& next = start();
    slot = next.getLocal("s1");
    EXPECT_EQ(next.member(slot, "a"), intToAtom(1));
    EXPECT_EQ(slot->getObjectEncoding(), 3u);

    // A new SharedObject has no record.
    Atom argv[1] = { next.type()->toAtom() };
    auto* loose = atomPointer<SharedObjectObject>(next.type()->construct(0, argv));
    next.keep(loose);
    EXPECT_EQ(next.raised([&] { loose->getObjectEncoding(); }), 2159);
    EXPECT_EQ(next.raised([&] { loose->flush(0); }), 2130);
}

} // namespace
} // namespace tvmplus::sharedobjects_test

namespace tvmplus::sharedobjects_test {
namespace {

TEST_F(GameSavesTest, AResetWritesWhatChangedAndLetsTheRecordsGo)
{
    SaveRun& game = start();
    SharedObjectObject* slot = game.getLocal("QualitySetting");
    game.setMember(slot, "quality", intToAtom(2));
    game.player()->resetPlayer(false);
    EXPECT_FALSE(slot->record()->isRegistered());
    EXPECT_NE(game.getLocal("QualitySetting"), slot) << "a new object after the reset";
    EXPECT_EQ(game.member(game.getLocal("QualitySetting"), "quality"), intToAtom(2));
}

} // namespace
} // namespace tvmplus::sharedobjects_test
