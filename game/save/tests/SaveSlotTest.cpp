// game/save/tests/SaveSlotTest.cpp: the record written into its slot whole
// and in parts, the flush's outcomes on the message bar, the slot screen's
// labels, erasing, and a slot that is never lost: not to a write stopped at
// any step, nor to a broken file.
#include "game/save/FlushOutcome.h"
#include "game/save/SlotKeys.h"
#include "game/save/tests/SaveFixture.h"
#include "player/sharedobjects/SharedObjectFile.h"

#include <algorithm>
#include <span>
#include <sys/wait.h>

namespace savetest {
namespace {

// The full save's keys in order: every key of the slot but "character".
const std::vector<std::string> kFullSave = { "day", "rank", "tips", "tickets", "score", "allmoney",
    "alltickets", "lastmonth", "lastwatchedad", "couponcustomer", "couponday", "playername", "workerdata",
    "waiterdata", "waiter", "waitername", "didcreatewaiter", "unlocked", "stars", "seals", "visits", "first",
    "outfits", "wearing", "bonuses", "ribbon", "numnapkins", "coupons", "inventory", "lobby", "wallpaper",
    "flooring", "lobbytrim", "lobbytop", "furnisorting", "clothinginventory", "hasnewclothing",
    "hasnewclothingtypes", "hasnewfurni", "toppings", "toppingsrevealed", "medalsEarned", "medalProgress",
    "medalsViewed", "minigamesPlayed", "minigamePrizes", "version", "continuedgame", "visitedshop",
    "visitedbadges", "visitedlobby", "placedfurni", "shownparade", "floatsparade", "clicktwitter",
    "clickfacebook", "trainingflags", "specialsOwned", "specialsViewed", "specialsServed",
    "specialFromCustomer", "specialStars", "currentSpecial", "lastDaySpecialEarned", "showSpecialSign" };

// The bar shows this text both after a flush that raised and after permission to save was denied.
// The permission test also puts it up itself, to see whether a status code takes it away.
constexpr const char* kNoSpace = "Your progress will not be saved!  You need 900 MB or more free space.";

// Takes the list by value and sorts the copy, so the caller's list keeps its order. Used where
// just the set of keys counts, as keysOf follows the data object's own order.
std::vector<std::string> sorted(std::vector<std::string> keys)
{
    std::sort(keys.begin(), keys.end());
    return keys;
}

// A data object enumerates its keys in an order of its own; the writers'
// order is their tables'.
std::vector<std::string> written(std::span<const std::string_view> keys)
{
    // The game's tables hold string views; copies as std::string let EXPECT_EQ compare them
    // directly with the literal lists in the tests and print both when they differ.
    return std::vector<std::string>(keys.begin(), keys.end());
}

// Keeps the order of the game's key table and drops the keys not marked for the full save.
// Comparing the result with kFullSave pins both which keys are marked and where they stand in the
// table.
std::vector<std::string> fullSaveOrder()
{
    std::vector<std::string> keys;
    for (const game::SlotKey& key : game::slotKeys())
        if (key.fullSave)
            keys.emplace_back(key.key);
    return keys;
}

// The tests here fill slot 2 through fillRecord unless they choose a slot themselves. The helpers
// read the record's open slot and the message bar afresh on each call, so they follow a slot that
// was closed or reopened in between.
class SaveSlotTest : public SaveFixture {
protected:
    // A record worth saving: a player, a lobby of arrays of arrays.
    static void fillRecord(Toplevel* t, Atom user, double score)
    {
        // Only the slot's number is set and nothing is opened. The next saveData has to open slot
        // 2 itself, so the tests that look for a file ask for slotFile(2).
        game::set(t, user, "whichSlot", game::number(t, 2));
        game::set(t, user, "myName", game::textAtom(t, "Ada"));
        game::set(t, user, "myRank", game::number(t, 9));
        game::set(t, user, "totalScore", game::number(t, score));
        game::set(t, user, "totalTips", game::number(t, 123456));
        // The entry is pushed into the record's own list, not into a copy, so a second call on the
        // same record would append a second entry and two more seals.
        ArrayObject* inventory
            = dynamic_cast<ArrayObject*>(game::objectOf(game::get(t, user, "furniInventory")));
        // Several arguments make an Array of those elements, here five; a single number would
        // instead be taken as the length. This inner list is what lets the full-save test tell a
        // deep copy from a shallow one.
        const Atom entry = game::construct(t, "Array",
            { game::textAtom(t, "wall1"), intToAtom(0), intToAtom(1), intToAtom(1), intToAtom(0) });
        inventory->push(entry);
        ArrayObject* seals = dynamic_cast<ArrayObject*>(game::objectOf(game::get(t, user, "customerSeals")));
        seals->push(intToAtom(0));
        seals->push(intToAtom(3));
    }
    // Needs an open slot, since the data hangs on the shared object in "so", and that is null
    // until a save opens one.
    static Atom slotData(Toplevel* t, Atom user) { return game::get(t, game::get(t, user, "so"), "data"); }
    static Atom messageBar(Toplevel* t, Atom user) { return game::get(t, moduleOf(t, user), "messageClip"); }
    static std::string barText(Toplevel* t, Atom user)
    {
        // A hidden bar is a null or undefined messageClip, which reads as empty text here. A test
        // can thus check for "no bar" and for a given text with the same comparison.
        const Atom bar = messageBar(t, user);
        return atomIsNullOrUndefined(bar) ? std::string()
                                          : textOf(t, game::get(t, game::get(t, bar, "msg_txt"), "text"));
    }
};

TEST_F(SaveSlotTest, AFullSaveWritesEveryKeyInOrderIntoItsSlot)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        fillRecord(t, user, 12345);
        // No slot open: the save opens slot whichSlot itself.
        game::call(t, user, "saveData", { kFalseAtom });
        const Atom so = game::get(t, user, "so");
        ASSERT_FALSE(atomIsNull(so));
        // Asking for the same name and path again must give the very same object, which shows
        // which slot the save opened: the name ends in the slot's number, 2.
        EXPECT_EQ(so,
            game::call(t, game::definition(t, "vexa.net.SharedObject"), "getLocal",
                { game::textAtom(t, "zumpasdollopiatogo2"), game::textAtom(t, "/"), kFalseAtom }));
        const Atom data = slotData(t, user);
        // Two separate checks: the data object proves which keys were written, whatever order it
        // lists them in, and the game's table proves the order in which the writer goes through
        // them.
        EXPECT_EQ(sorted(keysOf(t, data)), sorted(kFullSave));
        EXPECT_EQ(fullSaveOrder(), kFullSave);
        EXPECT_EQ(textOf(t, game::get(t, data, "version")), "1.0");
        EXPECT_EQ(textOf(t, game::get(t, data, "playername")), "Ada");
        EXPECT_EQ(numberOf(t, data, "lobbytrim"), 0xFFDBAF);
        // Lists are copies; the lobby's inner lists are copied as well.
        const Atom stored = game::get(t, data, "inventory");
        const Atom field = game::get(t, user, "furniInventory");
        // Different atoms mean that the slot holds its own list. If it shared the record's list, a
        // change made in play would reach the slot's data before any save was asked for.
        EXPECT_NE(stored, field);
        // Reads element 0 through its property name. Applied twice, it goes from the list to its
        // first entry and on to that entry's first cell: stored[0][0] is "wall1".
        const auto first = [&](Atom list) { return game::get(t, list, "0"); };
        EXPECT_NE(first(stored), first(field));
        EXPECT_EQ(textOf(t, first(first(stored))), "wall1");
        EXPECT_NE(game::get(t, data, "lobby"), game::get(t, user, "lobbyPlacement"));
        EXPECT_NE(game::get(t, data, "seals"), game::get(t, user, "customerSeals"));
        // The worker's look is stored as an object of 34 named parts. forceFacialHairColor must
        // not be among them, so adding a part to the look means changing the count here too.
        const std::vector<std::string> look = keysOf(t, game::get(t, data, "workerdata"));
        EXPECT_EQ(look.size(), 34u);
        for (const char* key : { "gender", "skinTone", "isBulky", "accd" })
            EXPECT_NE(std::find(look.begin(), look.end(), key), look.end()) << key;
        EXPECT_EQ(std::find(look.begin(), look.end(), "forceFacialHairColor"), look.end());
    }),
        "");
    // The first line shows that the save found no open slot and made its data anew; the second
    // shows that the flush went through. The file check then looks at the disk itself and not at
    // the log.
    EXPECT_TRUE(logged("Saved data was missing for this save.  Generating a new one."));
    EXPECT_TRUE(logged("Saved."));
    EXPECT_FALSE(slotFile(2).empty());
}

TEST_F(SaveSlotTest, ThePartWritersWriteTheirOwnKeys)
{
    // For each writer, keys is the list spelled out in the test and order is the game's own table.
    // The slot's data is compared with the first as a set, and the table is compared with it in
    // order.
    const struct {
        const char* writer;
        std::vector<std::string> keys;
        std::vector<std::string> order;
    } parts[] = {
        { "saveLobbyData",
            { "inventory", "lobby", "wallpaper", "flooring", "lobbytrim", "lobbytop", "furnisorting",
                "hasnewfurni", "medalsEarned", "medalProgress", "medalsViewed", "visitedlobby", "placedfurni",
                "trainingflags" },
            written(game::lobbyKeys()) },
        { "saveSpecialData",
            { "specialsOwned", "specialsViewed", "specialsServed", "specialFromCustomer", "specialStars",
                "currentSpecial", "showSpecialSign" },
            written(game::specialKeys()) },
        { "saveCharacterData",
            { "workerdata", "waiterdata", "waiter", "waitername", "didcreatewaiter", "playername",
                "hasnewclothing", "hasnewclothingtypes" },
            written(game::characterKeys()) },
    };
    // Each writer gets a slot of its own, 1 to 3. In a shared slot the keys of the writer before
    // would still be there, and the comparison of the key sets would fail.
    double slot = 1;
    for (const auto& part : parts) {
        SCOPED_TRACE(part.writer);
        // logged searches the lines gathered so far, so without clearing them the "Saved." of one
        // writer would pass for that of the next.
        traceLines().clear();
        ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
            // Closing resets whichSlot to 0, so the slot's number has to be set after it; the
            // other way round, the writer would be left with slot 0.
            game::call(t, user, "closeSaveSlot");
            EXPECT_EQ(numberOf(t, user, "whichSlot"), 0);
            game::set(t, user, "whichSlot", game::number(t, slot));
            game::call(t, user, part.writer);
            EXPECT_EQ(sorted(keysOf(t, slotData(t, user))), sorted(part.keys));
            EXPECT_EQ(part.order, part.keys);
        }),
            "");
        EXPECT_TRUE(logged("Saved data was missing for this character save.  Generating a new one."));
        EXPECT_TRUE(logged("Saved."));
        EXPECT_FALSE(slotFile(int(slot)).empty());
        // Comparing two booleans checks both directions: the special writer must log this line and
        // the other two must not.
        EXPECT_EQ(logged("-- SAVING SPECIAL DATA --"), std::string(part.writer) == "saveSpecialData");
        ++slot;
    }
}

TEST_F(SaveSlotTest, AFlushThatRaisesShowsTheBarUntilAGoodOne)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        fillRecord(t, user, 1);
        game::call(t, user, "saveData");
        EXPECT_TRUE(atomIsNullOrUndefined(messageBar(t, user)));

        // The unary plus turns each lambda into a plain function pointer. Every lambda has a type
        // of its own, and a braced list in a range-for needs one common type. The three faults
        // stop the write at the rename, after a limited amount of data, and at opening the file.
        for (auto inject :
            { +[](CTFileFaults& f) { f.failRename = true; }, +[](CTFileFaults& f) { f.writeLimit = 7; },
                +[](CTFileFaults& f) { f.failOpenForWriting = true; } }) {
            traceLines().clear();
            inject(CTFileManager::faults());
            // Raising the score by one gives the save something new to write in each round, so the
            // flush has to reach the file and meet the fault.
            game::set(t, user, "totalScore", game::number(t, numberOf(t, user, "totalScore") + 1));
            game::call(t, user, "saveData");
            EXPECT_TRUE(logged("Error saving to Save Slot, may be disabled from saving."));
            EXPECT_FALSE(logged("Saved."));
            EXPECT_EQ(barText(t, user), kNoSpace);
            // The fault has to go before the retry. That retry is a flush alone, with no saveData,
            // so it can succeed only with the data left over from the save that failed.
            CTFileManager::clearFaults();
            // The record stayed dirty: the next save writes it and hides the bar.
            game::call(t, user, "flushSaveSlot");
            EXPECT_TRUE(logged("Saved."));
            EXPECT_TRUE(atomIsNullOrUndefined(messageBar(t, user)));
        }

        // No slot open: a flush alone only says so.
        traceLines().clear();
        // After closing there is no shared object to flush. The call must return with a log line
        // and raise no error.
        game::call(t, user, "closeSaveSlot");
        game::call(t, user, "flushSaveSlot");
        EXPECT_TRUE(logged("Trying to Flush/Save, but there's no save slot!"));
        EXPECT_TRUE(logged("(Close Save Slot)"));
    }),
        "");
}

TEST_F(SaveSlotTest, AStatusCodeEndsTheWaitForPermission)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        fillRecord(t, user, 1);
        game::call(t, user, "saveData");
        const Atom so = game::get(t, user, "so");
        // This is the record's own handler, the one that a status code is expected to take off the
        // shared object again. The test registers it by hand, so no flush has to be left waiting
        // for permission.
        const Atom listener = game::method(t, user, "onFlushStatus");
        const auto listening = [&] {
            return game::call(t, so, "hasEventListener", { game::textAtom(t, "netStatus") }) == kTrueAtom;
        };
        // Success takes the bar down and Failed puts it up. Pending must leave it as it was, which
        // takes two rows, one starting with the bar shown and one with it hidden. A null line
        // means that no log text is checked for that code.
        const struct {
            const char* code;
            bool barBefore, barAfter;
            const char* line;
        } codes[] = {
            { "SharedObject.Flush.Success", true, false, "Granted Permission to Save, data will now save." },
            { "SharedObject.Flush.Failed", false, true,
                "Denied Permission to Save, no progress will be saved!" },
            { "SharedObject.Flush.Pending", true, true, nullptr },
            { "SharedObject.Flush.Pending", false, false, nullptr },
        };
        for (const auto& c : codes) {
            SCOPED_TRACE(c.code);
            traceLines().clear();
            if (c.barBefore)
                game::call(t, moduleOf(t, user), "showMessageBar", { game::textAtom(t, kNoSpace) });
            else
                game::call(t, moduleOf(t, user), "removeMessageBar");
            // The listener is added again in each round because the code before removed it. The
            // assertion after it makes sure that it is really there, or its absence later would
            // prove nothing.
            game::call(t, so, "addEventListener", { game::textAtom(t, "netStatus"), listener });
            ASSERT_TRUE(listening());
            // The code is handed straight to the game's handler, so the test needs neither a
            // permission dialog nor a netStatus event from the player.
            game::takeFlushStatusCode(game::objectOf(user), game::textAtom(t, c.code));
            EXPECT_EQ(barText(t, user), c.barAfter ? kNoSpace : "");
            EXPECT_FALSE(listening()) << "any code removes the listener";
            if (c.line) {
                EXPECT_TRUE(logged(c.line));
            }
        }
    }),
        "");
}

TEST_F(SaveSlotTest, LabelsForTheSlotScreenAndErasing)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        // Runs before the first save, while the three slots are empty: a slot without data answers
        // null and not an object with blank labels.
        for (double slot : { 1, 2, 3 })
            EXPECT_TRUE(atomIsNull(game::call(t, user, "loadLabelsForSlot", { game::number(t, slot) })));
        fillRecord(t, user, 12345);
        game::call(t, user, "saveData");
        const Atom labels = game::call(t, user, "loadLabelsForSlot", { game::number(t, 2) });
        ASSERT_FALSE(atomIsNull(labels));
        EXPECT_EQ(sorted(keysOf(t, labels)),
            sorted({ "name", "score", "tips", "rank", "title", "day", "gold", "stickers" }));
        EXPECT_EQ(textOf(t, game::get(t, labels, "name")), "Ada");
        EXPECT_EQ(numberOf(t, labels, "score"), 12345);
        EXPECT_EQ(numberOf(t, labels, "tips"), 123456);
        EXPECT_EQ(numberOf(t, labels, "rank"), 9);
        EXPECT_EQ(textOf(t, game::get(t, labels, "title")), "Kanji Hero");
        EXPECT_EQ(numberOf(t, labels, "day"), 1);
        const Atom data = slotData(t, user);
        // The labels carry a copy of the seals, so the slot screen cannot alter the saved list
        // through them. Its length of 2 comes from the two seals that fillRecord pushes.
        EXPECT_NE(game::get(t, labels, "gold"), game::get(t, data, "seals"));
        EXPECT_EQ(numberOf(t, game::get(t, labels, "gold"), "length"), 2);
        // The backup gets the slot's live data object, unlike the labels, which are built anew.
        // Whatever a caller changes in it is changed in the open slot as well.
        EXPECT_EQ(game::call(t, user, "loadSlotDataForBackup", { game::number(t, 2) }), data) << "not a copy";

        // What the slot lacks: a name reads "Anonymous", lists read empty; a
        // falsy rank is no slot at all.
        for (const char* key : { "playername", "seals", "medalsEarned" })
            game::objectOf(data)->deleteAtomProperty(t->core()->internStringLatin1(key)->toAtom());
        // The rank is still 9 at this point, so the slot counts as used and each missing key falls
        // back to its default. Setting the rank to 0 afterwards makes both loaders answer null,
        // although the other keys remain.
        const Atom bare = game::call(t, user, "loadLabelsForSlot", { game::number(t, 2) });
        EXPECT_EQ(textOf(t, game::get(t, bare, "name")), "Anonymous");
        EXPECT_EQ(numberOf(t, game::get(t, bare, "gold"), "length"), 0);
        EXPECT_EQ(numberOf(t, game::get(t, bare, "stickers"), "length"), 0);
        game::set(t, data, "rank", intToAtom(0));
        EXPECT_TRUE(atomIsNull(game::call(t, user, "loadLabelsForSlot", { game::number(t, 2) })));
        EXPECT_TRUE(atomIsNull(game::call(t, user, "loadSlotDataForBackup", { game::number(t, 2) })));

        // Erasing the open slot deletes its file and leaves the record open
        // on it: the next full save writes it all back.
        game::call(t, user, "saveData");
        // The save just before put back the deleted keys and the rank. This makes sure that there
        // is a file to erase, so the empty path after eraseSlot means something.
        ASSERT_FALSE(slotFile(2).empty());
        game::call(t, user, "eraseSlot", { game::number(t, 2) });
        EXPECT_TRUE(slotFile(2).empty());
        // The record keeps its slot number and its shared object after erasing, which is why the
        // following saveData can write the slot again without choosing or opening one.
        EXPECT_EQ(numberOf(t, user, "whichSlot"), 2);
        EXPECT_FALSE(atomIsNull(game::get(t, user, "so")));
        game::call(t, user, "saveData");
        EXPECT_FALSE(slotFile(2).empty());
        EXPECT_EQ(
            textOf(t, game::get(t, game::call(t, user, "loadLabelsForSlot", { game::number(t, 2) }), "name")),
            "Ada");
    }),
        "");
}

// A write the process does not survive, stopped before each of its steps:
// the slot's file is the previous save or the new one, never a part.
TEST_F(SaveSlotTest, AGameStoppedAtAnyWriteStepLeavesAWholeSave)
{
    // Puts a whole save with score 100 on disk first. Each child below then tries to replace it
    // with score 200, so the two states of the file can be told apart by their bytes.
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        fillRecord(t, user, 100);
        game::call(t, user, "saveData");
    }),
        "");
    const std::string path = slotFile(2);
    ASSERT_FALSE(path.empty());
    const Bytes previous = fileBytes(path);
    using SharedObjectFile::WriteStep;
    // The steps are listed in the order they are run, and the comparison at the end also relies on
    // the enum's values rising in that order.
    const WriteStep steps[] = { WriteStep::TemporaryFile, WriteStep::Sync, WriteStep::Close,
        WriteStep::Rename, WriteStep::DirectorySync, WriteStep::Done };
    std::vector<Bytes> after;
    for (const WriteStep step : steps) {
        // The hook is a lambda without captures, which cannot use a local variable of the loop but
        // can use a static one. It is assigned in each round because a static is initialised just
        // once, and before the fork so that the child inherits the value.
        static WriteStep s_stop;
        s_stop = step;
        // The child gets a copy of the running game and the parent's record is left alone, so each
        // child starts from score 100 in memory. The file on disk is shared, so what one child
        // writes is there for the next.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // _exit ends the process at once, without destructors, exit handlers or flushing of
            // streams. That is as near to a sudden stop as the test can come, since nothing gets
            // the chance to tidy up a half-finished write.
            SharedObjectFile::setWriteStepHook([](WriteStep at) {
                if (at == s_stop)
                    _exit(0);
            });
            inGame([&](Toplevel* t, Atom user) {
                game::set(t, user, "totalScore", game::number(t, 200));
                game::call(t, user, "saveData");
            });
            _exit(3); // the write ran past its last step
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Status 0 can come only from the hook, as a child that gets through its save ends with 3.
        // A step that is never reached therefore fails here instead of counting as a stop.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stopped at step " << int(step);
        after.push_back(fileBytes(path));
    }
    // The parent now makes the same save without a stop, which gives the bytes of a complete new
    // file to compare with.
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        game::set(t, user, "totalScore", game::number(t, 200));
        game::call(t, user, "saveData");
    }),
        "");
    const Bytes next = fileBytes(path);
    // If both saves had the same bytes, the loop below would pass whichever of them the file held.
    ASSERT_NE(next, previous);
    // Stops at TemporaryFile, Sync, Close and Rename must leave the previous bytes. The hook runs
    // before its step, so at Rename the file has not been replaced yet; at DirectorySync and Done
    // it has.
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        // Until the rename the old save stands; from it on, the new one.
        EXPECT_EQ(after[i], steps[i] <= WriteStep::Rename ? previous : next);
    }
    // The temporary files the stopped writers left go once the next game
    // has read the slot, which stays as it was.
    startGame();
    // Reading the labels is what makes the new game open the slot, and the clean-up of leftover
    // files depends on that read. The search of the directory therefore comes after it.
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        EXPECT_FALSE(atomIsNull(game::call(t, user, "loadLabelsForSlot", { game::number(t, 2) })));
    }),
        "");
    EXPECT_EQ(fileBytes(path), next);
    // The dot at the end of the searched text matters: a name that ends in ".sxx" does not match,
    // while one with anything further after that dot does.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("zumpasdollopiatogo2.sxx."), std::string::npos)
            << entry.path();
}

// The next run finds the slot's file cut short or garbled: it goes aside,
// whole, and the slot reads as an empty one; the other slots keep theirs.
TEST_F(SaveSlotTest, ABrokenSlotFileIsSetAsideAndTheSlotReadsEmpty)
{
    // The first case leaves the header's length larger than the file. The second keeps the size
    // but overwrites bytes 6 to 9, just after the header. The third is cut in half too, but its
    // length is corrected, so the damage shows only when the members are read.
    const struct {
        const char* what;
        void (*spoil)(Bytes&);
    } cases[] = {
        { "cut short", [](Bytes& b) { b.resize(b.size() / 2); } },
        { "garbled", [](Bytes& b) { std::fill(b.begin() + 6, b.begin() + 10, uint8_t('x')); } },
        { "members stop short",
            [](Bytes& b) {
                // The record keeps its header but ends inside its members.
                const size_t cut = b.size() / 2;
                // The length counts what follows the first six bytes, so those are taken off. For
                // a file cut to 306 bytes it is 300.
                const uint32_t length = uint32_t(cut - 6);
                b.resize(cut);
                // The length is stored in bytes 2 to 5 with the highest byte first: 300 is 0x12C,
                // so bytes 2 and 3 become 0, byte 4 becomes 1 and byte 5 becomes 0x2C.
                b[2] = uint8_t(length >> 24), b[3] = uint8_t(length >> 16), b[4] = uint8_t(length >> 8);
                b[5] = uint8_t(length);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
            fillRecord(t, user, 12345);
            game::call(t, user, "saveData");
            // Saves the same record into slot 3 as well, as the slot that must survive. Setting
            // "so" to null makes saveData open the slot anew; with the old object still there it
            // would have slot 2 in hand.
            game::set(t, user, "whichSlot", game::number(t, 3));
            game::set(t, user, "so", kNullAtom);
            game::call(t, user, "saveData");
        }),
            "");
        const std::string path = slotFile(2);
        ASSERT_FALSE(path.empty());
        Bytes bytes = fileBytes(path);
        c.spoil(bytes);
        // The stream is a temporary, so it is closed at the end of this statement and the bytes
        // are in the file before the next game starts. Truncating matters for the shortened cases,
        // where the end of the old file would otherwise remain.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

        startGame();
        ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
            // The slot answers empty (the slot screen's "Empty Slot") only
            // once standard error has named the file and where it went.
            testing::internal::CaptureStderr();
            const Atom labels = game::call(t, user, "loadLabelsForSlot", { game::number(t, 2) });
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_TRUE(atomIsNull(labels));
            // The message has to name both the file and the place it was moved to, so that a
            // player who finds an empty slot can still locate the data.
            EXPECT_NE(said.find("SharedObject: the file " + path), std::string::npos) << said;
            EXPECT_NE(said.find("it was moved to " + path + ".1.unreadable"), std::string::npos) << said;
            const Atom other = game::call(t, user, "loadLabelsForSlot", { game::number(t, 3) });
            ASSERT_FALSE(atomIsNull(other));
            EXPECT_EQ(textOf(t, game::get(t, other, "name")), "Ada");
        }),
            "");
        EXPECT_TRUE(slotFile(2).empty());
        // The file set aside must hold exactly the spoiled bytes, with nothing repaired or
        // dropped, so that whatever can still be read from it is kept.
        EXPECT_EQ(fileBytes(path + ".1.unreadable"), bytes);
        // The next case expects its broken file under the same ".1" name, so the one from this
        // round is removed first.
        std::filesystem::remove(path + ".1.unreadable");
        startGame();
    }
}

} // namespace
} // namespace savetest
