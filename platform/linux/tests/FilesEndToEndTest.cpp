// The file API end to end: a session of the main program's plays the files
// movie, whose document class, once a file stands in the application's
// storage directory, copies it asynchronously into a folder not made yet
// and then lists the directory asynchronously, tracing the copy's
// "complete" and each child's name with whether its ".." stays inside the
// storage directory. The copy's bytes are the source's. The same movie
// played by the main program itself, over a user data folder whose storage
// directory holds the file when it starts. As it starts the document
// class lists the application's own directory, the movie's folder, and
// traces each child: files and folders, no links.
#include "platform/api/ApplicationObject.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/tests/ProgramRun.h"
#include "player/core/VMBinding.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/vm/core/ScriptErrorRaise.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(FilesEndToEndTest, ScriptCopiesAStorageFileAndListsTheDirectoryAsynchronously)
{
    const std::string data
        = std::filesystem::temp_directory_path().string() + "/vh-files-end-" + std::to_string(getpid());
    std::filesystem::remove_all(data);
    std::string directory;
    const std::string menu = std::string("mint 2.50\nmango 2.75\n") + '\0' + "pistachio 3.10\n";
    testing::internal::CaptureStderr();
    {
        HostSession session(data);
        ASSERT_TRUE(session.open(VH_FILES_MOVIE, nullptr)) << session.error();
        session.runFrame();
        CorePlayer::VMBinding* binding = session.player()->vmBinding();
        ASSERT_NE(binding, nullptr);
        tvmplus::PlayerTvmCore* core = tvmplus::PlayerTvmCore::of(binding->vmCore());
        auto* application = static_cast<tvmplus::ApplicationObject*>(core->getApplicationRootObject());
        ASSERT_NE(application, nullptr);
        ASSERT_NE(application->applicationStorageDirectory(), nullptr);
        directory = tvmplus::textOf(application->applicationStorageDirectory());
        EXPECT_EQ(directory.rfind(data, 0), 0u) << directory;
        std::filesystem::create_directories(directory);
        std::ofstream(directory + "/menu.txt", std::ios::binary) << menu;
        // The copy starts on the next frame and completes on the one after;
        // the listing it starts completes a frame later.
        for (int frame = 2; frame <= 5; ++frame)
            session.runFrame();
    }
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("copy complete\nlisted copies inside\nlisted menu.txt inside\n"), std::string::npos)
        << trace;
    EXPECT_EQ(contents(directory + "/copies/menu.txt"), menu);
    std::filesystem::remove_all(data);
}

TEST(FilesEndToEndTest, TheMainProgramCopiesAndListsTheStorageDirectoryOfItsUserData)
{
    const std::string home
        = std::filesystem::temp_directory_path().string() + "/vh-files-program-" + std::to_string(getpid());
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    // A first run makes the application's storage directory, as any
    // application's first read of it does; nothing is there to copy yet.
    const ProgramRun first = runProgramAt(
        VH_PARLOUR, std::string("--frames 2 --out ") + home + "/frames " + VH_FILES_MOVIE, home);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(first.output.find("copy complete"), std::string::npos) << first.output;
    std::string storage;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.is_directory() && entry.path().filename() == "Local Store")
            storage = entry.path().string();
    ASSERT_FALSE(storage.empty());
    const std::string menu = "mint 2.50\nmango 2.75\n";
    std::ofstream(storage + "/menu.txt", std::ios::binary) << menu;

    const ProgramRun run = runProgramAt(
        VH_PARLOUR, std::string("--frames 4 --out ") + home + "/frames " + VH_FILES_MOVIE, home);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(
        run.output.find("copy complete\nlisted copies inside\nlisted menu.txt inside\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(contents(storage + "/copies/menu.txt"), menu);
    std::filesystem::remove_all(home);
}

TEST(FilesEndToEndTest, TheMainProgramListsItsBundleFolderAsynchronously)
{
    const std::string home
        = std::filesystem::temp_directory_path().string() + "/vh-files-bundle-" + std::to_string(getpid());
    std::filesystem::remove_all(home);
    const std::string bundle = home + "/bundle";
    std::filesystem::create_directories(bundle + "/flavours");
    std::filesystem::copy_file(VH_FILES_MOVIE, bundle + "/files.qmv");
    std::ofstream(bundle + "/cones.txt") << "waffle\n";
    std::filesystem::create_symlink(bundle + "/cones.txt", bundle + "/cones-link");
    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 3 --out " + home + "/frames " + bundle + "/files.qmv", home);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("bundle cones.txt\nbundle files.qmv\nbundle flavours\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("bundle cones-link"), std::string::npos) << run.output;
    std::filesystem::remove_all(home);
}

} // namespace
