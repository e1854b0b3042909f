// player/sharedobjects/tests/SharedObjectFileTest.cpp: the slot
// file's bytes, reading it back, and that no fault of the disk write or
// unreadable file costs a save.
#include "player/sharedobjects/tests/SharedObjectFixture.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tvmplus::sharedobjects_test {
namespace {

// Saves records to real files under a temporary root and compares the bytes and file names left on
// disk. slot() opens a new record over the file at slotPath(), the test changes body, flush()
// writes it, and restart() drops the records so that the next slot() has to load again. Disk
// faults go in through CTFileManager::faults(), and a process-wide write-step hook lets a test
// count, stop or hold a write part-way. BackgroundWriteTest runs the same layer with writes
// finishing on another thread, so there finishWrites() has to come before a check of the final
// file.
class SharedObjectFileTest : public SharedObjectFixture {
protected:
    BytesRecord* slot(const std::string& name = "s1") { return open(gameSlot(name)); }
    // The name is used as it will stand on disk: a slot name with bytes above 0x7F has to be
    // passed in its escaped form.
    std::string slotPath(const std::string& name = "s1")
    {
        return list->roots().second() + "/app:/game.qmv/" + name + ".sol";
    }
    std::string slotFolder() { return list->roots().second() + "/app:/game.qmv"; }
};

int g_steps = 0;
// Counts just the first step of a write, so g_steps is the number of writes started, however far
// each one got.
void countStep(SharedObjectFile::WriteStep step)
{
    g_steps += step == SharedObjectFile::WriteStep::TemporaryFile;
}

TEST_F(SharedObjectFileTest, TheGameSlotIsThe29ByteFileAndReadsBack)
{
    BytesRecord* record = slot();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->size(), 0u);
    record->body = kBodyA1;
    ASSERT_EQ(record->flush(false, 15360), 1);
    EXPECT_FALSE(record->isDirty());
    // The length word 0x17 is 23, the 29 bytes less the 6 of the marker and the length itself.
    // After TCSO come version 4, a zero extra word, the name length 2 with "s1", and the 9 bytes
    // of kBodyA1.
    const Bytes expected = { 0x00, 0xBF, 0x00, 0x00, 0x00, 0x17, 0x54, 0x43, 0x53, 0x4F, 0x00, 0x04, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x02, 0x73, 0x31, 0x00, 0x00, 0x00, 0x03, 0x03, 0x61, 0x04, 0x01, 0x00 };
    EXPECT_EQ(fileBytes(slotPath()), expected);
    EXPECT_EQ(record->size(), 29u);
    EXPECT_EQ(filesIn(slotFolder()), std::vector<std::string> { "s1.sol" }) << "no temporary file stays";

    // An unchanged flush writes nothing.
    SharedObjectFile::setWriteStepHook(countStep);
    // The hook goes in after the first save, so from here a count of 0 means that no temporary
    // file was even opened.
    g_steps = 0;
    EXPECT_EQ(record->flush(false, 15360), 1);
    EXPECT_EQ(g_steps, 0);

    // The next start reads it, and the loaded data is the reference image.
    restart();
    record = slot();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->body, kBodyA1);
    // A record just loaded must not count as changed. The hook outlives restart(), so g_steps
    // would show a needless rewrite.
    EXPECT_EQ(record->flush(false, 0), 1);
    EXPECT_EQ(g_steps, 0);

    // clear deletes the file at once.
    EXPECT_TRUE(record->clear());
    EXPECT_FALSE(std::filesystem::exists(slotPath()));
    EXPECT_EQ(record->size(), 0u);
}

TEST_F(SharedObjectFileTest, OlderVersionsAndOtherNamesLoadAsTheFormatSays)
{
    // Version 3: no extra word after the version.
    Bytes v3 = { 0x00, 0xBF, 0x00, 0x00, 0x00, 0x13, 'T', 'C', 'S', 'O', 0x00, 0x03, 0x00, 0x02, 's', '1' };
    v3.insert(v3.end(), kBodyA1.begin(), kBodyA1.end());
    writeBytes(slotPath(), v3);
    BytesRecord* record = slot();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->body, kBodyA1);
    EXPECT_EQ(record->extraWord(), 0u);

    // The stored name matches ignoring ASCII case.
    restart();
    // The body differs from the one saved before, so data left over from the previous load could
    // not pass for this one.
    writeBytes(slotPath(), imageOf("S1", kBodyB2));
    EXPECT_EQ(slot()->body, kBodyB2);

    // A file of another name loads nothing; it is replaced by the next write.
    restart();
    writeBytes(slotPath(), imageOf("zz", kBodyA1));
    record = slot();
    EXPECT_TRUE(record->body.empty());
    // A well-formed file with a foreign name stays where it is, unlike the unreadable files of the
    // next test, which are renamed.
    EXPECT_TRUE(std::filesystem::exists(slotPath()));
}

TEST_F(SharedObjectFileTest, UnreadableFilesAreMovedAsideNotOverwritten)
{
    Bytes badMagic = imageOf("s1", kBodyA1);
    // Offset 6 is the first letter of TCSO, after the 2-byte marker and the 4-byte length.
    badMagic[6] = 'X';
    Bytes version5 = imageOf("s1", kBodyA1);
    // Offset 11 is the low byte of the version, which imageOf writes as 4.
    version5[11] = 5;
    Bytes tooLong = imageOf("s1", kBodyA1);
    // Offset 5 is the low byte of the length: 0x40 claims 64 bytes after the first 6, 70 in all,
    // while the file has 29.
    tooLong[5] = 0x40; // a record longer than the file
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "shorter than 10 bytes", { 0x00, 0xBF, 0x00, 0x00, 0x00 } },
        { "not TCSO", badMagic },
        { "version 5", version5 },
        { "record past the end", tooLong },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // Every case expects the same .1.unreadable name, so the file set aside by the case before
        // has to go first.
        std::filesystem::remove_all(slotFolder());
        writeBytes(slotPath(), c.bytes);
        BytesRecord* record = slot();
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->body.empty());
        // Loading alone moves the file, before anything is saved, so the slot's path is free for
        // the flush below and the old bytes stay recoverable.
        EXPECT_FALSE(std::filesystem::exists(slotPath()));
        const std::string aside = slotPath() + ".1.unreadable";
        EXPECT_EQ(fileBytes(aside), c.bytes);

        record->body = kBodyB2;
        ASSERT_EQ(record->flush(false, 0), 1);
        EXPECT_EQ(fileBytes(slotPath()), imageOf("s1", kBodyB2));
        EXPECT_TRUE(record->clear());
        EXPECT_EQ(fileBytes(aside), c.bytes) << "no flush or clear touches the file set aside";
    }
}

// Each case first saves kBodyA1 cleanly, then makes one step fail while kBodyB2 is saved. Until
// the rename the slot file is untouched, so the old image must survive. A failed directory sync
// comes after the rename: the new image is already in place, yet the flush still answers 0 and the
// record stays dirty, because the rename is not known to have reached the disk.
TEST_F(SharedObjectFileTest, AFailedStepKeepsTheOldFileAndTheObjectDirty)
{
    const struct {
        const char* step;
        void (*inject)(CTFileFaults&);
        bool newFileInPlace;
    } cases[] = {
        { "temporary file", [](CTFileFaults& f) { f.failOpenForWriting = true; }, false },
        { "short write", [](CTFileFaults& f) { f.writeLimit = 7; }, false },
        { "sync", [](CTFileFaults& f) { f.failSync = true; }, false },
        { "close", [](CTFileFaults& f) { f.failClose = true; }, false },
        { "rename", [](CTFileFaults& f) { f.failRename = true; }, false },
        { "directory sync", [](CTFileFaults& f) { f.failDirectorySync = true; }, true },
        { "directory", [](CTFileFaults& f) { f.failCreateDirectory = true; }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        restart();
        // The folder goes so that the first flush has to create it again and no file of the
        // previous case can satisfy the checks.
        std::filesystem::remove_all(slotFolder());
        BytesRecord* record = slot();
        record->body = kBodyA1;
        ASSERT_EQ(record->flush(false, 0), 1);

        record->body = kBodyB2;
        c.inject(CTFileManager::faults());
        EXPECT_EQ(record->flush(false, 0), 0);
        // Faults are process-wide and stay on until cleared; left on, they would also fail the
        // retry at the end of the loop.
        CTFileManager::clearFaults();
        EXPECT_TRUE(record->isDirty());
        EXPECT_EQ(fileBytes(slotPath()), imageOf("s1", c.newFileInPlace ? kBodyB2 : kBodyA1));
        // The failed write must remove its own temporary file, whichever step broke.
        EXPECT_EQ(filesIn(slotFolder()), std::vector<std::string> { "s1.sol" });

        // The next flush retries and succeeds.
        EXPECT_EQ(record->flush(false, 0), 1);
        EXPECT_EQ(fileBytes(slotPath()), imageOf("s1", kBodyB2));
    }
}

// The writer ends at this step, as when the process is killed there.
SharedObjectFile::WriteStep g_stopAt;
// _exit skips destructors, exit handlers and stream flushing, so nothing gets a chance to tidy up
// after the interrupted write.
void stopHere(SharedObjectFile::WriteStep step)
{
    if (step == g_stopAt)
        _exit(0);
}

TEST_F(SharedObjectFileTest, AWriterKilledBetweenStepsLeavesAWholeSlotFile)
{
    using Step = SharedObjectFile::WriteStep;
    for (Step step :
        { Step::TemporaryFile, Step::Sync, Step::Close, Step::Rename, Step::DirectorySync, Step::Done }) {
        SCOPED_TRACE(int(step));
        restart();
        std::filesystem::remove_all(slotFolder());
        BytesRecord* record = slot();
        record->body = kBodyA1;
        ASSERT_EQ(record->flush(false, 0), 1);

        // The child works on its own copy of memory, so the hook and the stop step it sets do not
        // reach the parent. What the two share is the folder on disk.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_stopAt = step;
            SharedObjectFile::setWriteStepHook(stopHere);
            record->body = kBodyB2;
            record->flush(false, 0);
            // The child must never return into the test framework, or it would run the remaining
            // tests a second time.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        // The parent's record still holds kBodyA1 from before the fork; a new list and record make
        // the check depend on the file.
        restart();
        record = slot();
        ASSERT_NE(record, nullptr);
        // The hook runs before the step it names. Stopped at Rename, the old file is still in
        // place; stopped at DirectorySync, the rename has already been done.
        const bool renamed = step == Step::DirectorySync || step == Step::Done;
        EXPECT_EQ(record->body, renamed ? kBodyB2 : kBodyA1);
        // What the killed writer left beside the slot went once it was read.
        EXPECT_EQ(filesIn(slotFolder()), std::vector<std::string> { "s1.sol" });
        EXPECT_EQ(fileBytes(slotPath()), imageOf("s1", renamed ? kBodyB2 : kBodyA1));
    }
}

// Only a gone writer's temporary file of the slot read goes: a live
// process's (this one's too) and any other name stay.
TEST_F(SharedObjectFileTest, ATemporaryFileOfALiveWriterOrAnotherSlotStays)
{
    // A child that has exited and been waited for supplies a process id that no longer belongs to
    // a running process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    int status = 0;
    // The wait matters: until it is reaped, an exited child still occupies its process id and
    // could look alive.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string gone = std::to_string(child), own = std::to_string(getpid());
    restart();
    std::filesystem::remove_all(slotFolder());
    writeBytes(slotPath(), imageOf("s1", kBodyA1));
    // These stay for different reasons: this process is alive, process 1 is always running, the
    // next two lack a number after the process id, and the last belongs to slot s2.
    const std::vector<std::string> kept = { "s1.sol", "s1.sxx." + own + ".3", "s1.sxx.1.0", "s1.sxx." + gone,
        "s1.sxx." + gone + ".x", "s2.sxx." + gone + ".0" };
    for (const std::string& name : kept)
        if (name != "s1.sol")
            writeBytes(slotFolder() + "/" + name, { 1, 2, 3 });
    // The one file that matches in full: slot s1, a process that is gone and a number at the end.
    // Opening the slot must remove it.
    writeBytes(slotFolder() + "/s1.sxx." + gone + ".0", { 1, 2, 3 });
    BytesRecord* record = slot();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->body, kBodyA1);
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> found = filesIn(slotFolder());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

TEST_F(SharedObjectFileTest, ImagesTheFormatCannotHoldAreNeverWritten)
{
    BytesRecord* record = slot();
    record->body = kBodyA1;
    ASSERT_EQ(record->flush(false, 0), 1);
    // A name longer than its u16 length would wrap into another name.
    auto request = gameSlot("s1");
    SharedObjectPaths paths;
    ASSERT_TRUE(SharedObjectStore::resolvePaths(request, list->roots(), paths));
    // 65536 is one more than a u16 can hold and would be stored as 0. The record is given the
    // paths of s1 on purpose, so a write that went ahead would replace that slot's good file.
    BytesRecord longName(
        *list, paths, std::string(65536, 'n'), SharedObject::kPersistent | SharedObject::kLocal);
    longName.body = kBodyB2;
    EXPECT_EQ(longName.flush(false, 0), 0);
    EXPECT_EQ(longName.size(), 0u);
    EXPECT_EQ(fileBytes(slotPath()), imageOf("s1", kBodyA1));
}

TEST_F(SharedObjectFileTest, ALegacyFileIsDeletedOnlyAfterItsDataIsWritten)
{
    // The legacy location keeps names unescaped: a slot name with a byte
    // above 0x7F lies elsewhere there.
    const std::string name = "caf\xC3\xA9";
    const std::string legacy = root + "/Documents/app:/game.qmv/" + name + ".sol";
    writeBytes(legacy, imageOf(name, kBodyA1));
    // The fault is set before the slot is opened, because opening is what copies the legacy data
    // to the new location. The copy fails at its rename, but the data has been loaded all the
    // same.
    CTFileManager::faults().failRename = true;
    BytesRecord* record = slot(name);
    EXPECT_EQ(record->body, kBodyA1);
    EXPECT_TRUE(std::filesystem::exists(legacy)) << "the flush failed: the legacy file is the only copy";
    EXPECT_TRUE(record->isDirty());
    CTFileManager::clearFaults();

    // Now the same opening succeeds: the new file is written and only then is the legacy one
    // deleted.
    restart();
    record = slot(name);
    EXPECT_EQ(record->body, kBodyA1);
    EXPECT_FALSE(std::filesystem::exists(legacy));
    // Only the path is escaped, each high byte as its two hex digits with # between them, so C3 A9
    // gives C#3A#9. The name stored in the file keeps its raw bytes.
    EXPECT_EQ(fileBytes(slotPath("cafC#3A#9")), imageOf(name, kBodyA1));
}

// The save writer held at one step until the test lets it go, so a write
// stays pending for as long as the test looks.
std::mutex g_gateLock;
std::condition_variable g_gateChanged;
bool g_gateOpen = true;
SharedObjectFile::WriteStep g_gateStep;
// Runs on the thread doing the write. Steps other than the chosen one pass straight through, and
// the predicate makes a wait return at once if the gate was opened before the writer got here.
void holdAtGate(SharedObjectFile::WriteStep step)
{
    if (step != g_gateStep)
        return;
    std::unique_lock<std::mutex> lock(g_gateLock);
    g_gateChanged.wait(lock, [] { return g_gateOpen; });
}
// The flag changes under the lock so that a writer between its check and its sleep cannot miss the
// notification.
void setGate(bool open)
{
    {
        std::lock_guard<std::mutex> lock(g_gateLock);
        g_gateOpen = open;
    }
    g_gateChanged.notify_all();
}

class BackgroundWriteTest : public SharedObjectFileTest {
protected:
    BackgroundWriteTest() { SharedObjectFile::setBackgroundWrites(true); }
    // The gate opens first, since waiting for a writer still held there would never end. Late
    // failures are then taken so that none is reported to a later test, and background writing
    // goes off last. All this precedes the fixture's destructor, which deletes the folder.
    ~BackgroundWriteTest() override
    {
        setGate(true);
        SharedObjectFile::finishWrites(std::string());
        SharedObjectFile::takeLateFailures();
        SharedObjectFile::setBackgroundWrites(false);
    }
    // The step is stored and the gate closed before the hook is installed, so a write that meets
    // the hook finds both ready.
    static void holdAt(SharedObjectFile::WriteStep step)
    {
        g_gateStep = step;
        setGate(false);
        SharedObjectFile::setWriteStepHook(holdAtGate);
    }
};

using Step = SharedObjectFile::WriteStep;

TEST_F(BackgroundWriteTest, PendingSavesOfOneFileLandInTheOrderMade)
{
    BytesRecord* record = slot();
    holdAt(Step::Sync);
    // The bodies alternate because an unchanged flush writes nothing. Each answer of 1 means that
    // the save was accepted, not that it is on disk; the first is held before its sync and the
    // others queue behind it.
    for (const Bytes* body : { &kBodyA1, &kBodyB2, &kBodyA1, &kBodyB2 }) {
        record->body = *body;
        ASSERT_EQ(record->flush(false, 0), 1);
    }
    EXPECT_FALSE(std::filesystem::exists(slotPath())) << "no save has landed yet";
    setGate(true);
    EXPECT_TRUE(SharedObjectFile::finishWrites(slotPath()));
    // The last save wins. Had the third landed last, the file would hold kBodyA1.
    EXPECT_EQ(fileBytes(slotPath()), imageOf("s1", kBodyB2));
    EXPECT_EQ(filesIn(slotFolder()), std::vector<std::string> { "s1.sol" });
}

// A new object of the slot (getLocal after the first one was collected, or
// the game reading its slot again) starts from the save not yet landed.
TEST_F(BackgroundWriteTest, AnObjectOpenedWhileItsSaveIsPendingReadsTheNewestBytes)
{
    for (bool olderFile : { true, false }) {
        SCOPED_TRACE(olderFile ? "over an older file" : "before any file");
        restart();
        std::filesystem::remove_all(slotFolder());
        BytesRecord* record = slot();
        if (olderFile) {
            record->body = kBodyA1;
            ASSERT_EQ(record->flush(false, 0), 1);
            // The older file has to land before the gate closes, or it would be the save held
            // back.
            ASSERT_TRUE(SharedObjectFile::finishWrites(slotPath()));
        }
        holdAt(Step::Sync);
        record->body = kBodyB2;
        ASSERT_EQ(record->flush(false, 0), 1);
        record->detach();

        BytesRecord* again = slot();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->body, kBodyB2);
        // The pending bytes count as saved, so the new object has no reason to write them again.
        EXPECT_FALSE(again->isDirty());
        // fileBytes gives an empty vector for a missing file, which covers the round with no older
        // file.
        EXPECT_EQ(fileBytes(slotPath()), olderFile ? imageOf("s1", kBodyA1) : Bytes()) << "still pending";
        setGate(true);
        EXPECT_TRUE(SharedObjectFile::finishWrites(slotPath()));
        EXPECT_EQ(fileBytes(slotPath()), imageOf("s1", kBodyB2));
        SharedObjectFile::setWriteStepHook(nullptr);
    }
}

// What the frame can see is answered at once; what fails on the writer is
// answered by the object's next flush, which writes the save again.
TEST_F(BackgroundWriteTest, ALateFailureIsAnsweredByTheNextFlush)
{
    // Creating the folder and opening and filling the temporary file happen inside flush, so their
    // faults are answered at once. Sync, close, rename and directory sync run on the writer, after
    // flush has answered 1.
    const struct {
        const char* step;
        void (*inject)(CTFileFaults&);
        bool atOnce;
        bool newFileInPlace;
    } cases[] = {
        { "temporary file", [](CTFileFaults& f) { f.failOpenForWriting = true; }, true, false },
        { "short write", [](CTFileFaults& f) { f.writeLimit = 7; }, true, false },
        { "directory", [](CTFileFaults& f) { f.failCreateDirectory = true; }, true, false },
        { "sync", [](CTFileFaults& f) { f.failSync = true; }, false, false },
        { "close", [](CTFileFaults& f) { f.failClose = true; }, false, false },
        { "rename", [](CTFileFaults& f) { f.failRename = true; }, false, false },
        { "directory sync", [](CTFileFaults& f) { f.failDirectorySync = true; }, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        restart();
        std::filesystem::remove_all(slotFolder());
        BytesRecord* record = slot();
        record->body = kBodyA1;
        ASSERT_EQ(record->flush(false, 0), 1);
        ASSERT_TRUE(SharedObjectFile::finishWrites(slotPath()));

        record->body = kBodyB2;
        c.inject(CTFileManager::faults());
        const int answer = record->flush(false, 0);
        // The faults stay on until the writer is done; cleared earlier, they could miss the step
        // they are meant for.
        const bool landed = SharedObjectFile::finishWrites(slotPath());
        CTFileManager::clearFaults();
        EXPECT_EQ(answer, c.atOnce ? 0 : 1);
        // After a fault answered at once nothing was queued, so finishWrites has no failure to
        // report and returns true. A late fault makes it return false.
        EXPECT_EQ(landed, c.atOnce);
        // A save handed to the writer leaves the record clean even though it fails later, so
        // isDirty alone does not reveal a late failure.
        EXPECT_EQ(record->isDirty(), c.atOnce);
        EXPECT_EQ(fileBytes(slotPath()), imageOf("s1", c.newFileInPlace ? kBodyB2 : kBodyA1));
        EXPECT_EQ(filesIn(slotFolder()), std::vector<std::string> { "s1.sol" });

        // After a late failure this 0 reports the earlier save, while the same call queues the
        // data again; the next lines find it on disk.
        EXPECT_EQ(record->flush(false, 0), c.atOnce ? 1 : 0);
        EXPECT_TRUE(SharedObjectFile::finishWrites(slotPath()));
        EXPECT_EQ(fileBytes(slotPath()), imageOf("s1", kBodyB2));
        EXPECT_EQ(record->flush(false, 0), 1) << "a failure is answered once";
    }
}

// The player's cleanup (destroyAll, the list going) and the process's exit
// wait for the saves still pending; one that failed late is written again.
TEST_F(BackgroundWriteTest, CleanupAndExitWaitForPendingSaves)
{
    enum End { DestroyAll, ListGone, FailedThenDestroyAll };
    for (End end : { DestroyAll, ListGone, FailedThenDestroyAll }) {
        SCOPED_TRACE(int(end));
        restart();
        std::filesystem::remove_all(slotFolder());
        // Taken now because slotPath() reads the list, which one of the cases destroys.
        const std::string path = slotPath();
        BytesRecord* record = slot();
        record->body = kBodyB2;
        if (end == FailedThenDestroyAll) {
            CTFileManager::faults().failRename = true;
            ASSERT_EQ(record->flush(false, 0), 1);
            ASSERT_FALSE(SharedObjectFile::finishWrites(slotPath()));
            CTFileManager::clearFaults();
            list->destroyAll();
        } else {
            // Held before the rename, the save is complete in its temporary file but not yet
            // visible under the slot's name.
            holdAt(Step::Rename);
            ASSERT_EQ(record->flush(false, 0), 1);
            // Let go only once the cleanup had time to return without waiting.
            std::thread opener([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                setGate(true);
            });
            if (end == DestroyAll) {
                list->destroyAll();
            } else {
                // The records go before the list they were built with.
                records.clear();
                list.reset();
            }
            // Checked before the join, so it is the cleanup itself that must have waited for the
            // save.
            EXPECT_EQ(fileBytes(path), imageOf("s1", kBodyB2));
            opener.join();
            SharedObjectFile::setWriteStepHook(nullptr);
        }
        EXPECT_EQ(fileBytes(path), imageOf("s1", kBodyB2));
    }

    // exit: the writer's last save lands before the process ends.
    restart();
    std::filesystem::remove_all(slotFolder());
    BytesRecord* record = slot();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        holdAt(Step::Rename);
        record->body = kBodyB2;
        // Exit code 2 sets a refused flush apart from a normal end, and the parent accepts only 0.
        if (record->flush(false, 0) != 1)
            _exit(2);
        // Exit handlers run in reverse order of registration, so this one opens the gate before
        // any handler registered earlier starts to wait for the writer.
        std::atexit([] { setGate(true); });
        // std::exit runs the exit handlers and static destructors; _exit would drop the held save.
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(fileBytes(slotPath()), imageOf("s1", kBodyB2));
}

} // namespace
} // namespace tvmplus::sharedobjects_test
