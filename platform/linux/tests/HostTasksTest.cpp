// Script's loads and workers through what the session installs at
// start-up: a Loader's PNG loaded from bytes with "onLoad" decoding is
// decoded by the task runner and completes on a later frame with the
// image's Bitmap, its Loader's LoaderInfo alive across the frames' reaps;
// the root (application content) loads a PNG of its folder by URL; a
// Worker that script starts runs, its player served by the device's
// factory for players without a screen; the frames go on past a decode
// that does not end.
#include "platform/api/files/AsyncTaskRunner.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/ios/player/CTStagePlatforms.h"
#include "platform/ios/player/HeadlessDisplay.h"
#include "platform/ios/player/IOSPlatformFactory.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/PngWriter.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/PlatformObjectFactory.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/PlayerWorkerIsolate.h"
#include "player/display/DisplayList.h"
#include "player/input/CursorComponent.h"
#include "player/input/View.h"
#include "runtime/workers/Aggregate.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class HostTasksTest : public ::testing::Test {
protected:
    // Runs frames until text is traced (or limit frames), a little wall
    // time between them for the other threads; the frame that traced it,
    // or 0.
    int runUntil(HostSession& session, const std::string& text, int limit)
    {
        for (int frame = 1; frame <= limit; ++frame) {
            testing::internal::CaptureStderr();
            session.runFrame();
            const std::string traced = testing::internal::GetCapturedStderr();
            m_trace += traced;
            if (traced.find(text) != std::string::npos)
                return frame;
            usleep(2000);
        }
        return 0;
    }

    std::string m_trace;
};

TEST_F(HostTasksTest, ALoadersImageFromBytesCompletesWithItsSize)
{
    HostSession session;
    testing::internal::CaptureStderr();
    const bool opened = session.open(VH_LOADER_MOVIE, nullptr);
    m_trace = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << session.error();
    EXPECT_NE(m_trace.find("HostLoader loading\n"), std::string::npos) << m_trace;
    EXPECT_EQ(m_trace.find("complete"), std::string::npos) << "not in the frame that loads: " << m_trace;
    EXPECT_EQ(session.tasks().completedCount(), 0);
    // The content is the image's Bitmap, its pixels the PNG's (#20C040,
    // opaque), decoded by the runner's job and completed on a later frame.
    EXPECT_GT(runUntil(session, "complete Bitmap 16 8 ff20c040 rooted\n", 100), 0) << m_trace;
    EXPECT_EQ(session.tasks().completedCount(), 1) << "the decode job";
    // Frames after it: the Loader's counted fields keep what they hold.
    EXPECT_EQ(runUntil(session, "Error", 10), 0) << m_trace;
}

// A task of the session's runner that ends only once the test lets it go:
// a decode that does not answer.
class StuckTask final : public BackgroundTask {
public:
    void run() override
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_opened.wait(hold, [this] { return m_open; });
    }
    void complete() override { m_completed = true; }
    void abandon() override { }
    void release()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_open = true;
        m_opened.notify_all();
    }
    bool completed() const { return m_completed; }

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = false;
    bool m_completed = false;
};

// Frames go on past a decode that does not end: the first waits for it
// within its budget, the ones after only look (a hundred frames waiting a
// budget each would outlast the test's time), and the Loader's decode
// queued behind it completes once it ends.
TEST_F(HostTasksTest, FramesGoOnPastADecodeThatDoesNotEnd)
{
    HostSession session;
    auto stuck = std::make_shared<StuckTask>();
    ASSERT_TRUE(session.tasks().submit(stuck));
    testing::internal::CaptureStderr();
    const bool opened = session.open(VH_LOADER_MOVIE, nullptr);
    m_trace = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened) << session.error();
    EXPECT_EQ(runUntil(session, "complete", 100), 0) << m_trace;
    EXPECT_EQ(session.tasks().completedCount(), 0);
    stuck->release();
    EXPECT_GT(runUntil(session, "complete Bitmap 16 8 ff20c040 rooted\n", 100), 0) << m_trace;
    EXPECT_TRUE(stuck->completed());
    EXPECT_EQ(session.tasks().completedCount(), 2);
}

TEST_F(HostTasksTest, TheApplicationsRootLoadsAFileOfItsFolderByURL)
{
    // 16 x 8 pixels of #20C040, beside the movie, where its relative URL
    // leads.
    const std::filesystem::path picture
        = std::filesystem::path(VH_FILE_LOADER_MOVIE).parent_path() / "file-loader.png";
    ASSERT_TRUE(writeImagePng(std::vector<uint32_t>(16 * 8, 0xFF20C040), 16, 8, picture.string()));
    HostSession session;
    testing::internal::CaptureStderr();
    const bool opened = session.open(VH_FILE_LOADER_MOVIE, nullptr);
    m_trace = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << session.error();
    // Not refused (SecurityError 2148 before the application's policy),
    // and read from the file the relative URL names.
    EXPECT_NE(m_trace.find("HostFileLoader loading\n"), std::string::npos) << m_trace;
    EXPECT_NE(m_trace.find("HostFileLoader sandboxType application\n"), std::string::npos) << m_trace;
    EXPECT_GT(
        runUntil(session,
            "HostFileLoader complete " + std::to_string(std::filesystem::file_size(picture)) + " image/png\n",
            200),
        0)
        << m_trace;
    // The image's content has a security context of its own (the table's,
    // application content like its loader), so it shows as a Bitmap.
    EXPECT_NE(m_trace.find("complete Bitmap 16 8 ff20c040 rooted\n"), std::string::npos) << m_trace;
    EXPECT_EQ(m_trace.find("Error"), std::string::npos) << m_trace;
    std::filesystem::remove(picture);
}

TEST_F(HostTasksTest, AWorkerThatScriptStartsRuns)
{
    HostSession session;
    testing::internal::CaptureStderr();
    const bool opened = session.open(VH_WORKER_MOVIE, nullptr);
    m_trace = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << session.error();
    EXPECT_GT(runUntil(session, "workerState running\n", 500), 0) << m_trace;
    EXPECT_NE(m_trace.find("HostWorker started\n"), std::string::npos) << m_trace;
}

// The player of the first running worker of the session's player, or null.
CorePlayer* firstWorkerPlayer(HostSession& session)
{
    CorePlayer::VMBinding* binding = session.player()->vmBinding();
    auto* core = binding ? tvmplus::PlayerTvmCore::of(binding->vmCore()) : nullptr;
    tvmplus::Aggregate* aggregate = core ? core->aggregate() : nullptr;
    if (!aggregate)
        return nullptr;
    for (const auto& isolate : aggregate->runningIsolates())
        if (auto* worker = dynamic_cast<tvmplus::PlayerWorkerIsolate*>(isolate.get()))
            if (worker->id() != aggregate->primordialId() && worker->workerPlayer())
                return worker->workerPlayer();
    return nullptr;
}

// The main program's player asks the player's own factory, which gives its
// Stage the device's main platform; the worker's player, made by the same
// program, was given the device's factory for players without a screen:
// its main view shows the headless window that factory made, and its Stage
// and cursor objects are the ones a player without a screen has.
TEST_F(HostTasksTest, AWorkersPlayerAnswersThroughItsOwnPlatformFactory)
{
    HostSession session;
    testing::internal::CaptureStderr();
    const bool opened = session.open(VH_WORKER_MOVIE, nullptr);
    m_trace = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << session.error();
    ASSERT_GT(runUntil(session, "workerState running\n", 500), 0) << m_trace;
    CorePlayer* worker = nullptr;
    for (int frame = 0; frame < 500 && !(worker = firstWorkerPlayer(session)); ++frame) {
        session.runFrame();
        usleep(2000);
    }
    ASSERT_NE(worker, nullptr) << m_trace;

    PlatformObjectFactory* mainFactory = session.player()->platformFactory();
    ASSERT_NE(mainFactory, nullptr);
    EXPECT_EQ(dynamic_cast<IOSPlatformFactory*>(mainFactory), nullptr);
    std::unique_ptr<tvmplus::StagePlatformServices> mainStage
        = mainFactory->newStagePlatform(session.player()->mainDisplayList());
    EXPECT_NE(dynamic_cast<MainStagePlatform*>(mainStage.get()), nullptr);
    EXPECT_TRUE(mainStage && mainStage->supportsOrientationChange());

    PlatformObjectFactory* factory = worker->platformFactory();
    ASSERT_NE(dynamic_cast<IOSPlatformFactory*>(factory), nullptr);
    EXPECT_NE(dynamic_cast<HeadlessDisplay*>(&worker->mainDisplayList()->view().client()), nullptr);
    std::unique_ptr<tvmplus::StagePlatformServices> stage
        = factory->newStagePlatform(worker->mainDisplayList());
    ASSERT_NE(dynamic_cast<StaticStagePlatform*>(stage.get()), nullptr);
    EXPECT_FALSE(stage->supportsOrientationChange());
    EXPECT_EQ(stage->setDisplayState(1), 3200) << "its window is never open";
    std::unique_ptr<tvmplus::CursorComponent> cursor(factory->newCursorManager());
    ASSERT_NE(cursor, nullptr);
    EXPECT_FALSE(cursor->supportsCursor(worker));
}

} // namespace
