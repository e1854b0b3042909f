// net/access/url/tests/FileReferenceEngineTest.cpp: the file reference
// engine and manager without script objects: the poll's active list, the
// one dialog session, download names, load and save through their threads
// on real files, and the device's download alert.
#include "net/access/url/FileReferenceEngine.h"
#include "net/access/SecurityContext.h"
#include "net/access/url/FileReferenceManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Records every event as text ("select", "progress 0/12", ...).
struct Recorder final : FileReferenceTarget {
    std::vector<std::string>* log;
    bool* alive;
    // Runs after the event is logged and may call back into the manager, as the handler that
    // browses again does.
    std::function<void(FileReferenceEngine&, int32_t)> onEvent;
    // One count for plain and transfer holds alike.
    int holds = 0;
    Recorder(std::vector<std::string>* log, bool* alive)
        : log(log)
        , alive(alive)
    {
    }
    // A target whose object is gone still resolves while a hold remains, so the engine can keep it
    // through an operation; with no hold left, the alive flag decides.
    bool resolves() const override { return *alive || holds > 0; }
    void hold() override { ++holds; }
    void release() override { --holds; }
    void holdTransfer() override { ++holds; }
    void releaseTransfer() override { --holds; }
    void deliver(FileReferenceEngine& engine, int32_t kind, int32_t code) override
    {
        // Indexed by the event kind, so the order has to follow the engine's constants. Several
        // kinds share a word: 0 and 2 both read "select", 3 and 6 both read "open". kTransferError
        // is handled before the lookup and never indexes the table.
        static const char* const kNames[]
            = { "select", "cancel", "select", "open", "error", "complete", "open", "uploadError" };
        std::string text = kind == FileReferenceEngine::kTransferError ? "ioError" : kNames[kind];
        // A code of zero is left out, so a plain event reads "cancel" while an upload error with
        // code -6 reads "uploadError -6".
        if (code)
            text += " " + std::to_string(code);
        log->push_back(text);
        if (onEvent)
            onEvent(engine, kind);
    }
    void deliverProgress(FileReferenceEngine&, uint64_t done, uint64_t total) override
    {
        log->push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
    }
};

// A ByteArray stand-in.
struct Bytes final : FileTransferBytes {
    std::vector<uint8_t> data;
    // The read cursor. Appending ignores it and writes at the end of the data.
    size_t position = 0;
    // Reserves room without changing the size, so length() still counts just the bytes really
    // appended.
    bool prepare(uint32_t total) override
    {
        data.reserve(total);
        return true;
    }
    void append(const uint8_t* bytes, size_t count) override
    {
        data.insert(data.end(), bytes, bytes + count);
    }
    void rewind() override { position = 0; }
    // What is left to read, not the total: of 600000 bytes, 75712 remain once 524288 have been
    // read. After rewind() it is the full size again.
    uint32_t length() const override { return uint32_t(data.size() - position); }
    size_t read(uint8_t* out, size_t max) override
    {
        // Clamped to what is left, so a read at the end copies nothing and returns 0.
        const size_t n = std::min(max, data.size() - position);
        std::copy(data.begin() + long(position), data.begin() + long(position + n), out);
        position += n;
        return n;
    }
};

// Dialogs that choose what the test says.
struct ChosenDialogs final : FileDialogs {
    // No value stands for a cancelled dialog. Both methods answer from this field, so a wait that
    // reports success has a path to go with it.
    std::optional<std::string> saveTo;
    bool waitSaveDialog() override { return saveTo.has_value(); }
    std::optional<std::string> chosenSaveFile() override { return saveTo; }
};

class FileReferenceEngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's directory.
        m_dir = std::filesystem::temp_directory_path() / ("vh-fileref-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The manager makes the engine around a Recorder, and the test receives a plain pointer.
    // Without an alive flag of its own the target uses m_alive, which stays true. The caller is
    // captured with no movie; a test that needs one captures again.
    FileReferenceEngine* engine(
        FileReferenceManager& manager, std::vector<std::string>& log, bool* alive = nullptr)
    {
        FileReferenceEngine* made
            = manager.createEngine(std::make_unique<Recorder>(&log, alive ? alive : &m_alive));
        made->captureCaller(&m_caller, nullptr);
        return made;
    }
    std::string file(const char* name, size_t size)
    {
        const std::string path = (m_dir / name).string();
        std::ofstream out(path, std::ios::binary);
        // Byte i holds i * 7 cut to eight bits, so a loaded file can be checked by its last byte:
        // for 12 bytes that is 11 * 7 = 77.
        for (size_t i = 0; i < size; ++i)
            out.put(char(i * 7));
        return path;
    }
    // Polls until the log stops growing after a complete or an error.
    void pollUntilEnd(FileReferenceManager& manager, const std::vector<std::string>& log)
    {
        // Gives up after 2000 rounds of at least 2 ms, about four seconds, and returns without
        // failing; the caller's check of the log then reports it. Errors are matched by prefix
        // because a code may follow, as in "error -7".
        for (int i = 0; i < 2000; ++i) {
            manager.poll();
            if (!log.empty()
                && (log.back() == "complete" || log.back().starts_with("ioError")
                    || log.back().starts_with("error")))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::filesystem::path m_dir;
    bool m_alive = true;
    SecurityContext m_caller { nullptr, 10 };
};

TEST_F(FileReferenceEngineTest, OneSessionAtATimeAndThePollVisitsOnlyActiveEngines)
{
    FileReferenceManager manager(nullptr);
    std::vector<std::string> first, second;
    FileReferenceEngine* a = engine(manager, first);
    FileReferenceEngine* b = engine(manager, second);
    // The device's open dialog answers with nothing: one "cancel", later.
    EXPECT_TRUE(manager.browse(a, nullptr));
    EXPECT_FALSE(manager.browse(b, nullptr));
    EXPECT_EQ(manager.save(b, nullptr), FileReferenceManager::kSessionOpen);
    // Opening the dialog delivers nothing by itself; the answer arrives with the next poll.
    EXPECT_TRUE(first.empty());
    // A "cancel" handler may browse again: the slot is already free.
    int browses = 0;
    static_cast<Recorder*>(a->target())->onEvent = [&](FileReferenceEngine& engine, int32_t kind) {
        // The counter allows one nested browse. Without it every "cancel" would open another
        // dialog and the polling below would never run dry.
        if (kind == FileReferenceEngine::kCancel && ++browses == 1) {
            EXPECT_TRUE(manager.browse(&engine, nullptr));
        }
    };
    manager.poll();
    EXPECT_EQ(first, (std::vector<std::string> { "cancel" }));
    // Delivers the answer to the browse made inside the handler, which waits for this poll instead
    // of arriving during the first one. The third poll then finds nothing left.
    manager.poll();
    EXPECT_EQ(first, (std::vector<std::string> { "cancel", "cancel" }));
    manager.poll();
    EXPECT_EQ(first.size(), 2u);
    EXPECT_TRUE(second.empty());

    // Only the activated engine's progress is flushed.
    a->setProgressPending(5, 10);
    b->setProgressPending(6, 10);
    manager.activate(b);
    manager.poll();
    EXPECT_EQ(second, (std::vector<std::string> { "progress 6/10" }));
    EXPECT_EQ(first.size(), 2u);

    // Cancel while nothing runs changes flags only.
    b->setCancelled(true);
    b->cancelTransfer();
    b->stopLoad();
    b->stopSave();
    manager.poll();
    EXPECT_EQ(second.size(), 1u);
}

TEST_F(FileReferenceEngineTest, AnActiveEngineWhoseObjectIsGoneIsPrunedWithoutAnEvent)
{
    FileReferenceManager manager(nullptr);
    std::vector<std::string> log;
    bool alive = true;
    FileReferenceEngine* e = engine(manager, log, &alive);
    // Gives the engine something to deliver, so the empty log below shows that the event was
    // dropped and not merely absent.
    e->setProgressPending(1, 2);
    manager.activate(e);
    alive = false;
    manager.poll();
    EXPECT_TRUE(log.empty());
    // After the poll the pointer serves just as a key to look up, since the manager no longer
    // lists the engine.
    EXPECT_FALSE(manager.isRegistered(e));
}

TEST_F(FileReferenceEngineTest, DownloadNamesComeFromTheUrl)
{
    struct Case {
        const char* url;
        const char* defaultName;
        int32_t answer;
    };
    // Without a default name the last part of the URL's path is used: "dir/" leaves nothing, and
    // "a?b" loses its query and becomes "a". A default name is checked as well, so "bad|name" is
    // refused although the URL would give a usable "x".
    const Case cases[] = {
        { "http://h.example/dir/", nullptr, FileReferenceManager::kNoFileName },
        { "http://h.example/dir/a?b", nullptr, FileReferenceManager::kStarted },
        { "http://h.example/dir/a%20b", nullptr, FileReferenceManager::kBadFileName },
        { "http://h.example/x", "bad|name", FileReferenceManager::kBadFileName },
        { "http://h.example/x", "good.txt", FileReferenceManager::kStarted },
    };
    for (const Case& c : cases) {
        // A new manager for each case, because a started download takes the single dialog session
        // and would stand in the way of the next one.
        FileReferenceManager manager(nullptr);
        std::vector<std::string> log;
        const std::string name = c.defaultName ? c.defaultName : "";
        // The pointer is null when the case has no default name, which is different from passing
        // an empty one.
        EXPECT_EQ(manager.download(engine(manager, log), c.url, "http://h.example/main.qmv",
                      c.defaultName ? &name : nullptr),
            c.answer)
            << c.url;
    }
    EXPECT_EQ(FileReferenceManager::downloadFileName("http://h.example/dir/a?b"), "a");
    // The device's save dialog never chooses: the download ends in "cancel".
    FileReferenceManager manager(nullptr);
    std::vector<std::string> log;
    FileReferenceEngine* e = engine(manager, log);
    ASSERT_EQ(manager.download(e, "http://h.example/a", "", nullptr), FileReferenceManager::kStarted);
    manager.poll();
    EXPECT_EQ(log, (std::vector<std::string> { "cancel" }));
}

TEST_F(FileReferenceEngineTest, TheDevicesDownloadAlertsOnceAndStartsNothing)
{
    std::vector<std::string> alerts;
    CTFileReferenceManager manager(nullptr, [&](const char* title, const char* message) {
        alerts.push_back(std::string(title) + "/" + message);
    });
    std::vector<std::string> log;
    FileReferenceEngine* e = engine(manager, log);
    // Answers 0 although no transfer begins; the user learns of it through the alert callback.
    EXPECT_EQ(manager.download(e, "https://h.example/f.zip", "app:/main.qmv", nullptr), 0);
    EXPECT_EQ(manager.download(e, "ftp://h.example/f.zip", "app:/main.qmv", nullptr),
        FileReferenceManager::kBadUrl);
    // A single entry for two calls: the ftp URL was refused with kBadUrl before any alert was
    // raised.
    EXPECT_EQ(alerts, (std::vector<std::string> { "Download Error/File downloads not supported." }));
    EXPECT_FALSE(manager.hasSession());
    manager.poll();
    EXPECT_TRUE(log.empty());
}

TEST_F(FileReferenceEngineTest, LoadHandsTheFileOverInChunksOnePerPoll)
{
    struct Case {
        size_t size;
        std::vector<std::string> events;
    };
    // An empty file gives no progress at all. Otherwise a zero progress comes first, then one for
    // each chunk of 524288 bytes: 1048577 is two full chunks and one byte, hence three steps. The
    // second "open" is a separate event kind that the recorder writes with the same word.
    const Case cases[] = {
        { 0, { "open", "complete" } },
        { 12, { "open", "progress 0/12", "open", "progress 12/12", "complete" } },
        { 1048577,
            { "open", "progress 0/1048577", "open", "progress 524288/1048577", "progress 1048576/1048577",
                "progress 1048577/1048577", "complete" } },
    };
    for (const Case& c : cases) {
        FileReferenceManager manager(nullptr);
        std::vector<std::string> log;
        FileReferenceEngine* e = engine(manager, log);
        e->setPath(file("in.bin", c.size));
        auto bytes = std::make_unique<Bytes>();
        // Kept to inspect the bytes after ownership has moved into the engine, which later returns
        // this very object from loadedBytes().
        Bytes* data = bytes.get();
        ASSERT_TRUE(e->beginOperation(FileReferenceEngine::kLoad));
        ASSERT_TRUE(e->startLoad(std::move(bytes)));
        // A second load is refused while the first is running, and the first one's bytes stay in
        // place.
        EXPECT_FALSE(e->startLoad(std::make_unique<Bytes>()));
        manager.activate(e);
        // The bytes are withheld until the load is complete, so a caller cannot see a half-filled
        // buffer.
        EXPECT_EQ(e->loadedBytes(), nullptr);
        pollUntilEnd(manager, log);
        EXPECT_EQ(log, c.events) << c.size;
        EXPECT_EQ(e->loadedBytes(), data);
        EXPECT_EQ(data->data.size(), c.size);
        // The finished bytes are rewound, so a reader starts at the first byte.
        EXPECT_EQ(data->position, 0u);
        EXPECT_EQ(e->busyOperation(), FileReferenceEngine::kNoOperation);
        if (c.size) {
            EXPECT_EQ(data->data.back(), uint8_t((c.size - 1) * 7));
        }
    }
}

TEST_F(FileReferenceEngineTest, AMissingFileFailsTheLoadAndStoppingWaitsBriefly)
{
    FileReferenceManager manager(nullptr);
    std::vector<std::string> log;
    FileReferenceEngine* e = engine(manager, log);
    e->setPath((m_dir / "missing.bin").string());
    // Starting succeeds even though the file does not exist; the failure is found later and
    // arrives through poll as "ioError".
    ASSERT_TRUE(e->startLoad(std::make_unique<Bytes>()));
    manager.activate(e);
    pollUntilEnd(manager, log);
    EXPECT_EQ(log, (std::vector<std::string> { "ioError" }));

    // A load stopped half way ends within the wait and a new one starts
    // afresh.
    log.clear();
    // Three chunks long, so the single poll below cannot finish the load and stopLoad meets one
    // that is still under way.
    e->setPath(file("big.bin", 3 * FileReferenceEngine::kChunkSize));
    ASSERT_TRUE(e->startLoad(std::make_unique<Bytes>()));
    manager.poll();
    const auto before = std::chrono::steady_clock::now();
    // Stopping waits for the load to end, but for no longer than kStopWaitMs.
    e->stopLoad();
    EXPECT_LT(std::chrono::steady_clock::now() - before,
        std::chrono::milliseconds(FileReferenceEngine::kStopWaitMs));
    manager.poll();
    // Drops what the stopped load had logged, so that the "complete" at the end belongs to the new
    // one.
    log.clear();
    ASSERT_TRUE(e->startLoad(std::make_unique<Bytes>()));
    pollUntilEnd(manager, log);
    EXPECT_EQ(log.back(), "complete");
}

TEST_F(FileReferenceEngineTest, SaveWritesOnlyAfterTheDialogChoseAFile)
{
    auto chosen = std::make_unique<ChosenDialogs>();
    // The manager owns the dialogs; this pointer lets the test change the user's choice between
    // the two saves.
    ChosenDialogs* dialogs = chosen.get();
    FileReferenceManager manager(nullptr, std::move(chosen));
    std::vector<std::string> log;
    FileReferenceEngine* e = engine(manager, log);
    auto bytes = std::make_unique<Bytes>();
    bytes->data.assign(600000, 0x5A);
    bytes->data[0] = 1;

    // Cancelled: only "cancel", and nothing is written.
    ASSERT_TRUE(e->beginOperation(FileReferenceEngine::kSave));
    // A copy goes in because the original bytes are needed again for the second save. They are
    // handed to the engine before the dialog opens and wait there for its answer.
    e->startSave(std::make_unique<Bytes>(*bytes));
    EXPECT_EQ(manager.save(e, nullptr), 1);
    // More polls than the one "cancel" needs, so that a late event or a stray write would show up
    // in the checks.
    for (int i = 0; i < 5; ++i)
        manager.poll();
    EXPECT_EQ(log, (std::vector<std::string> { "cancel" }));
    EXPECT_TRUE(std::filesystem::is_empty(m_dir));

    // Chosen: "select", then the bytes go out in two chunks.
    log.clear();
    const std::string target = (m_dir / "out.bin").string();
    dialogs->saveTo = target;
    // Succeeds only because the cancelled save has released the engine's busy state.
    ASSERT_TRUE(e->beginOperation(FileReferenceEngine::kSave));
    e->startSave(std::move(bytes));
    EXPECT_EQ(manager.save(e, nullptr), 1);
    pollUntilEnd(manager, log);
    // The first chunk is 524288 bytes and the second the remaining 75712, which makes 600000.
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "select", "open", "progress 524288/600000", "progress 600000/600000", "complete" }));
    EXPECT_EQ(std::filesystem::file_size(target), 600000u);
    EXPECT_EQ(e->busyOperation(), FileReferenceEngine::kNoOperation);
}

TEST_F(FileReferenceEngineTest, AStoppedMoviesLoadsEndWithoutEvents)
{
    FileReferenceManager manager(nullptr);
    std::vector<std::string> log, other;
    int movie = 0, otherMovie = 0;
    FileReferenceEngine* e = engine(manager, log);
    // Replaces the null movie captured by engine(). The movies are plain ints because nothing but
    // their addresses tells them apart.
    e->captureCaller(&m_caller, &movie);
    FileReferenceEngine* kept = engine(manager, other);
    kept->captureCaller(&m_caller, &otherMovie);
    e->setPath(file("stop.bin", 3 * FileReferenceEngine::kChunkSize));
    kept->setPath(file("keep.bin", 3));
    ASSERT_TRUE(e->beginOperation(FileReferenceEngine::kLoad));
    ASSERT_TRUE(e->startLoad(std::make_unique<Bytes>()));
    ASSERT_TRUE(kept->startLoad(std::make_unique<Bytes>()));
    manager.activate(e);
    manager.activate(kept);
    // Ends the operations of engines captured with this movie. The busy state of e is cleared
    // before the next poll, while kept belongs to the other movie and runs on.
    manager.cancelForMovie(&movie);
    EXPECT_EQ(e->busyOperation(), FileReferenceEngine::kNoOperation);
    pollUntilEnd(manager, other);
    // Checked after all the polling that kept needed, so an event of the stopped load would have
    // had time to arrive.
    EXPECT_TRUE(log.empty());
    ASSERT_FALSE(other.empty());
    EXPECT_EQ(other.back(), "complete");
}

TEST_F(FileReferenceEngineTest, UploadCheckAnswers)
{
    FileReferenceManager manager(nullptr);
    std::vector<std::string> log;
    FileReferenceEngine* e = engine(manager, log);
    ASSERT_TRUE(e->beginOperation(FileReferenceEngine::kBrowseOrUpload));
    // A refusal is delivered inside this call, without a poll, and frees the engine at once.
    e->onUploadCheckDone(false);
    EXPECT_EQ(log, (std::vector<std::string> { "uploadError -6" }));
    EXPECT_EQ(e->busyOperation(), FileReferenceEngine::kNoOperation);
    // Allowed without a transport: the upload opens and fails as a
    // connection that was never made, with "ioError".
    log.clear();
    e->onUploadCheckDone(true);
    pollUntilEnd(manager, log);
    EXPECT_EQ(log, (std::vector<std::string> { "open", "error -7" }));
}

} // namespace
