// player/core/platform/tests/LogFilesTest.cpp: category logs, the log
// writer, the leak report and the writes that keep space free.
#include "player/core/platform/LogFiles.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/PlayerFileRoutines.h"
#include "player/core/platform/tests/HeapFixture.h"
#include "runtime/gc/SystemAlloc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using LogFilesTest = HeapFixture;

// The mask comes from vhs.cfg through init() and is cleared again by release(), so messages reach
// a file only between those two calls. The same life events file is read before and after teardown
// to show that the late message was dropped.
TEST_F(LogFilesTest, FileLoggingMaskEnablesItsCategoriesOnly)
{
    root.write("Bundle/vhs.cfg", "EnableFileLogging=260\n"); // 0x104
    CTGlobals globals;
    globals.init();
    // 260 is 0x100 plus 4. Only the 4 shows in the mask, and it is the bit that turns on the life
    // events file. The stats file belongs to bit 1, which is not set here.
    EXPECT_EQ(logCategoryMask(), 4u);
    logPrintf(kLogPlayerLifeEvents, "Player paused [%s]\r\n", "main");
    logPrintf(kLogPlayerStats, "not written %d", 1);
    // 40 matches no category, so the call has to return without writing. There is no file to check
    // for it.
    logPrintf(40, "no such category");
    EXPECT_EQ(root.read("Documents/Logs/playerlifeevents.txt"), "Player paused [main]\r\n");
    EXPECT_EQ(root.read("Documents/Logs/playerstats.txt"), "<none>");
    globals.release();
    EXPECT_EQ(logCategoryMask(), 0u);
    logPrintf(kLogPlayerLifeEvents, "after teardown");
    EXPECT_EQ(root.read("Documents/Logs/playerlifeevents.txt"), "Player paused [main]\r\n");
}

TEST_F(LogFilesTest, CategoryMessageIsCutTo2047Characters)
{
    root.write("Bundle/vhs.cfg", "EnableFileLogging=1\n");
    CTGlobals globals;
    globals.init();
    // 2047 characters and a terminator fill 2048 bytes. The other 953 of the 3000 are dropped
    // without an error, and the cut text is still written.
    std::string longText(3000, 'x');
    logPrintf(kLogPlayerStats, "%s", longText.c_str());
    EXPECT_EQ(root.read("Documents/Logs/playerstats.txt"), std::string(2047, 'x'));
    globals.release();
}

TEST(LogFileWriter, EmptyTextWritesOnlyWhenTruncating)
{
    TemporaryHostRoot root;
    CTFileManager files;
    EXPECT_FALSE(writeTextToLogFile(files, "a.txt", "", 0));
    EXPECT_EQ(root.read("Documents/Logs/a.txt"), "<none>");
    EXPECT_TRUE(writeTextToLogFile(files, "a.txt", "", 1));
    EXPECT_EQ(root.read("Documents/Logs/a.txt"), "");
    EXPECT_TRUE(writeTextToLogFile(files, "a.txt", "one", 0));
    EXPECT_TRUE(writeTextToLogFile(files, "a.txt", "two", 0));
    EXPECT_EQ(root.read("Documents/Logs/a.txt"), "onetwo");
    EXPECT_TRUE(writeTextToLogFile(files, "a.txt", "three", 1));
    EXPECT_EQ(root.read("Documents/Logs/a.txt"), "three");
    // A limit of 2 stops the four characters of "four" part of the way, and a short write must be
    // reported as false. The limit is lifted again before the next case, so that its failure can
    // come only from the documents directory.
    CTFileManager::faults().writeLimit = 2;
    EXPECT_FALSE(writeTextToLogFile(files, "a.txt", "four", 0));
    CTFileManager::faults().writeLimit = -1;
    CTFileManager::faults().failDocumentsDirectory = true;
    EXPECT_FALSE(writeTextToLogFile(files, "a.txt", "five", 0));
}

TEST(LogFileWriter, LeakReportIsThePrefixAndTheCount)
{
    // A count of 0 still produces a full report, so an empty result is never confused with a
    // report that was not written.
    for (size_t count : { size_t(0), size_t(123456) }) {
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        LeakFile leak(file);
        EXPECT_TRUE(writeLeakReport(file, count));
        // A stream opened for update has to be flushed or repositioned between writing and
        // reading. The longer report is 20 characters, well within the buffer, and has no line
        // end.
        std::fflush(file);
        std::rewind(file);
        char text[64] = {};
        size_t n = std::fread(text, 1, sizeof text - 1, file);
        EXPECT_EQ(std::string(text, n), "Leaked bytes: " + std::to_string(count));
    }
}

// This test does without HeapFixture because the globals must make and destroy the heap
// themselves. Ownership and the debugging flag are set before prepare(), after which the heap has
// to exist.
TEST(LogFileWriter, LeakReportAtShutdownOfTheHeapsOwner)
{
    TemporaryHostRoot root;
    root.write("Bundle/vh.cfg", "EnableLeakFile=1\n");
    CTGlobals globals;
    globals.setOwnsHeap(true);
    globals.setDebuggingPlayer(true);
    globals.prepare();
    ASSERT_NE(VHgc::GCHeap::instance(), nullptr);
    globals.init();
    // release() comes first, as the counterpart of init(). Once shutdown() has returned, the heap
    // is gone and the report is on disk with a count of 0.
    globals.release();
    globals.shutdown();
    EXPECT_EQ(VHgc::GCHeap::instance(), nullptr);
    EXPECT_EQ(root.read("Documents/Logs/leaks.txt"), "Leaked bytes: 0");
}

TEST(LogFileWriter, WritesKeepMoreThan100MegabytesFree)
{
    TemporaryHostRoot root;
    CTFileManager files;
    VexaFileString path((root.path() + "/f.bin").c_str());
    // 104857600 is 100 * 1048576, and exactly that much free space is refused. One byte more lets
    // all 4 bytes through, although less than the limit would remain afterwards: the space before
    // the write decides.
    const struct {
        int64_t freeBytes;
        size_t written;
    } cases[] = { { 104857600, 0 }, { 104857601, 4 }, { 0, 0 } };
    for (const auto& c : cases) {
        CTFileManager::faults().freeBytes = c.freeBytes;
        std::unique_ptr<CTFile> file = files.openForWriting(path, CTFileManager::kTruncate);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->writeIfSpaceAvailable("data", 4), c.written) << c.freeBytes;
        EXPECT_EQ(file->appendIfSpaceAvailable("more", 4), c.written) << c.freeBytes;
    }
}

TEST(PlayerFileRoutines, OpenModesAndReads)
{
    // The low two bits must hold 1, 2 or 3. 0x10 is accepted with 2 but not with 1, and 0x80 is
    // accepted with 2. 0x04 fails both alone and with 2, and 0x100 fails with 2.
    const struct {
        uint32_t flags;
        bool valid;
    } modes[] = { { 1, true }, { 2, true }, { 3, true }, { 0, false }, { 0x11, false }, { 0x12, true },
        { 0x82, true }, { 0x04, false }, { 0x06, false }, { 0x102, false } };
    for (const auto& m : modes)
        EXPECT_EQ(isValidOpenMode(m.flags), m.valid) << m.flags;

    TemporaryHostRoot root;
    root.write("data.bin", "abc");
    CTFileManager files;
    VexaFileString path((root.path() + "/data.bin").c_str());
    char buffer[8] = {};
    EXPECT_TRUE(readBytesFromFile(files, path, buffer, 3));
    // The file holds 3 bytes, so asking for 5 is a failure and not a short success.
    EXPECT_FALSE(readBytesFromFile(files, path, buffer, 5));
    size_t length = 0;
    char* whole = readWholeFile(files, path, &length);
    ASSERT_NE(whole, nullptr);
    // Two zero bytes follow the contents, beyond the reported length of 3, so 5 bytes are
    // compared. The expected string needs its explicit size, or it would end at the first zero.
    // The caller frees the buffer with systemFree().
    EXPECT_EQ(std::string(whole, length + 2), std::string("abc\0\0", 5));
    VHgc::systemFree(whole);
    EXPECT_EQ(readWholeFile(files, VexaFileString((root.path() + "/none").c_str()), &length), nullptr);

    VexaFileString nested((root.path() + "/x/y/z.txt").c_str());
    // Neither x nor x/y exists yet, so both levels have to be made before the write below can
    // succeed. A bare name such as "plain" has no parent to make and gives false.
    EXPECT_TRUE(ensureParentDirectory(files, nested));
    EXPECT_EQ(writeBytesToFile(files, nested, "hi", 2, CTFileManager::kTruncate), 2u);
    EXPECT_EQ(root.read("x/y/z.txt"), "hi");
    EXPECT_FALSE(ensureParentDirectory(files, VexaFileString("plain")));
}

TEST(PlayerFileRoutines, PathCaseSettlesOnTheEntriesThatExist)
{
    TemporaryHostRoot root;
    root.write("Saved/Games/Slot.sol", "x");
    CTFileManager files;
    VexaFileString out;
    // Each part of the path below the root differs from the disk only in case, and out receives
    // the spelling found there.
    ASSERT_TRUE(
        resolvePathCaseStable(files, VexaFileString((root.path() + "/saved/GAMES/slot.SOL").c_str()), out));
    EXPECT_EQ(out.utf8(), root.path() + "/Saved/Games/Slot.sol");
    // The last part need not exist: "saved" becomes "Saved", while "new.txt" is kept as given and
    // the call still succeeds.
    ASSERT_TRUE(resolvePathCaseStable(files, VexaFileString((root.path() + "/saved/new.txt").c_str()), out));
    EXPECT_EQ(out.utf8(), root.path() + "/Saved/new.txt");
    EXPECT_FALSE(resolvePathCaseStable(files, VexaFileString(), out));
}

} // namespace
