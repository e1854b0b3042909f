// platform/ios/tests/CTFileItemsTest.cpp: the file API's side of the file
// layer: streams at a position, copies and moves that never lose the
// destination, directories, temporary items, canonical paths and the
// error ids, with the system's refusals injected (tests may run as root,
// where file modes refuse nothing).
#include "platform/ios/CTFileManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class CTFileItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vh-items-test-XXXXXX";
        root = mkdtemp(pattern);
        CTFileManager::setHostRoot(root.c_str());
    }
    void TearDown() override
    {
        CTFileManager::clearFaults();
        CTFileManager::setHostRoot(nullptr);
        fs::remove_all(root);
    }
    VexaFileString at(const std::string& relative) const
    {
        return VexaFileString((root + "/" + relative).c_str());
    }
    void put(const std::string& relative, const std::string& bytes) const
    {
        fs::create_directories(fs::path(root + "/" + relative).parent_path());
        std::ofstream(root + "/" + relative, std::ios::binary) << bytes;
    }
    std::string read(const std::string& relative) const
    {
        std::ifstream in(root + "/" + relative, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    std::string root;
    CTFileManager files;
};

TEST_F(CTFileItemsTest, StreamsReadToTheEndAndWritePastIt)
{
    put("f", "abc");
    auto file = files.openFile(at("f"), CTFileManager::kOpenRead | CTFileManager::kOpenWrite);
    ASSERT_NE(file, nullptr);
    char buffer[8] = {};
    size_t count = 9;
    EXPECT_TRUE(file->read(buffer, 8, &count));
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(file->read(buffer, 8, &count)) << "at the end: no bytes, no error";
    EXPECT_EQ(count, 0u);
    file->setPosition(13); // 10 past the end
    EXPECT_TRUE(file->writeAll("z", 1));
    file.reset();
    EXPECT_EQ(read("f"), std::string("abc") + std::string(10, '\0') + "z");
    file = files.openForAppend(at("f"), 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->position(), 14);
    file = files.openForAppend(at("f"), 1);
    EXPECT_EQ(file->position(), 0) << "mode 1 empties it";
}

TEST_F(CTFileItemsTest, AWriteIsWholeOrFailsWithTheDiskFull)
{
    auto file = files.openFile(at("f"), CTFileManager::kOpenWrite | CTFileManager::kOpenCreate);
    ASSERT_NE(file, nullptr);
    CTFileManager::faults().writeLimit = 2;
    EXPECT_FALSE(file->writeAll("abcd", 4));
    EXPECT_EQ(file->error(), kInsufficientFileSpace);
    CTFileManager::faults().writeLimit = -1;
    EXPECT_TRUE(file->writeAll("cd", 2));
    EXPECT_EQ(file->error(), 0);
}

TEST_F(CTFileItemsTest, OpenFlagsLegacyPathsAndRefusedAccess)
{
    put("Vol/dir/file", "legacy");
    std::string legacy = root.substr(1) + "/Vol/dir/file";
    std::replace(legacy.begin(), legacy.end(), '/', ':');
    auto file = files.openForRead(VexaFileString(legacy.c_str()));
    ASSERT_NE(file, nullptr) << legacy;
    EXPECT_EQ(file->path(), root + "/Vol/dir/file");
    EXPECT_EQ(files.openFile(VexaFileString(legacy.c_str()), 3), nullptr) << "only a read-only open tries it";

    const struct {
        int flags;
        bool opens;
    } flagCases[] = { { 0, false }, { 0x10, false }, { 0x11, false }, { 0x04, false }, { 0x101, false },
        { 0x01, true }, { 0x02, true }, { 0xF3, true } };
    for (const auto& c : flagCases) {
        SCOPED_TRACE(c.flags);
        files.setLastError(0);
        EXPECT_EQ(files.openFile(at("Vol/dir/file"), c.flags) != nullptr, c.opens);
        if (!c.opens) {
            EXPECT_EQ(files.getLastError(), 0) << "invalid flags set no error";
        }
    }
    EXPECT_EQ(files.openFile(at("missing"), 1), nullptr);
    EXPECT_EQ(files.getLastError(), kFileDoesNotExist);
    EXPECT_EQ(files.openFile(at("Vol"), 1), nullptr);
    EXPECT_EQ(files.getLastError(), kNotAFile);

    EXPECT_EQ(files.getAccess(at("Vol/dir/file")), 3);
    EXPECT_EQ(files.getAccess(at("missing")), 0);
    CTFileManager::faults().refuseReading = true;
    EXPECT_EQ(files.getAccess(at("Vol/dir/file")), 1) << "writable, not readable";
    EXPECT_EQ(files.openForRead(at("Vol/dir/file")), nullptr);
    EXPECT_EQ(files.getLastError(), kFileAccessDenied);
    CTFileManager::faults().refuseReading = false;
    CTFileManager::faults().refuseWriting = true;
    EXPECT_EQ(files.getAccess(at("Vol/dir/file")), 2);
    EXPECT_EQ(files.openFile(at("Vol/dir/file"), 2), nullptr);
    EXPECT_EQ(files.getLastError(), kFileAccessDenied);
}

TEST_F(CTFileItemsTest, CopiesNeverLoseTheDestination)
{
    put("a", "source");
    put("b", "destination");
    EXPECT_FALSE(files.copy(at("a"), at("b"), false));
    EXPECT_EQ(files.getLastError(), kCannotDelete);
    EXPECT_EQ(read("a"), "source");
    EXPECT_EQ(read("b"), "destination");
    EXPECT_FALSE(files.copy(at("a"), at("a"), true)) << "an item onto itself";
    EXPECT_EQ(files.getLastError(), kDestinationExists);
    EXPECT_EQ(read("a"), "source");
    EXPECT_FALSE(files.move(at("a"), at("a"), true));
    EXPECT_EQ(read("a"), "source");
    CTFileManager::faults().failCopy = true;
    EXPECT_FALSE(files.copy(at("a"), at("b"), true));
    EXPECT_EQ(files.getLastError(), kInsufficientFileSpace);
    EXPECT_EQ(read("b"), "destination") << "a failed copy leaves the destination";
    CTFileManager::faults().failCopy = false;
    EXPECT_TRUE(files.copy(at("a"), at("b"), true));
    EXPECT_EQ(read("b"), "source");
    EXPECT_FALSE(files.copy(at("missing"), at("c"), true));
    EXPECT_EQ(files.getLastError(), kFileDoesNotExist);

    // Trees, into folders that do not exist yet.
    put("tree/x/y", "leaf");
    put("old/z", "old");
    EXPECT_TRUE(files.copy(at("tree"), at("deep/copy"), false));
    EXPECT_EQ(read("deep/copy/x/y"), "leaf");
    EXPECT_TRUE(files.move(at("tree"), at("old"), true));
    EXPECT_EQ(read("old/x/y"), "leaf");
    EXPECT_FALSE(fs::exists(root + "/old/z"));
    EXPECT_FALSE(fs::exists(root + "/tree"));
    int leftovers = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        leftovers += entry.path().filename().string().find("VexaTmp") != std::string::npos;
    EXPECT_EQ(leftovers, 0);
}

TEST_F(CTFileItemsTest, DirectoriesAndItems)
{
    put("full/f", "x");
    EXPECT_FALSE(files.deleteDirectory(at("full")));
    EXPECT_EQ(files.getLastError(), kDirectoryNotEmpty);
    fs::create_directories(root + "/empty");
    fs::create_directory_symlink(root + "/full", root + "/link");
    EXPECT_TRUE(files.deleteDirectory(at("link"))) << "a link goes, not what it names";
    EXPECT_TRUE(fs::exists(root + "/full/f"));
    EXPECT_TRUE(files.deleteDirectory(at("empty")));
    EXPECT_TRUE(files.isDirectory(at("full")));
    EXPECT_TRUE(files.deleteItem(at("full")));
    EXPECT_FALSE(files.deleteItem(at("full")));
    EXPECT_EQ(files.getLastError(), kFileDoesNotExist);
    EXPECT_FALSE(files.deleteDirectoryRecursively(at("full")));
}

TEST_F(CTFileItemsTest, TemporaryItemsAreTheOwnersAndStayInTheContainer)
{
    VexaFileString file, directory, inside;
    ASSERT_TRUE(files.createTempFile(file));
    ASSERT_TRUE(files.createTempDirectory(directory));
    ASSERT_TRUE(files.createTempFileIn(at("made/here"), inside));
    struct stat info;
    ASSERT_EQ(stat(file.getUtf8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(directory.getUtf8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(file.utf8().rfind(root + "/tmp/VexaTmp.", 0), 0u) << file.utf8();
    EXPECT_EQ(inside.utf8().rfind(root + "/made/here/VexaTmp.", 0), 0u) << inside.utf8();
    std::string scratchPath;
    {
        auto scratch = files.openTempFile();
        ASSERT_NE(scratch, nullptr);
        scratchPath = scratch->path();
        EXPECT_EQ(scratchPath.rfind(root + "/tmp/", 0), 0u) << "not the shared /tmp";
        EXPECT_TRUE(scratch->writeAll("x", 1));
    }
    EXPECT_FALSE(fs::exists(scratchPath)) << "removed when closed";
}

TEST_F(CTFileItemsTest, CanonicalPathsTakeTheStoredCase)
{
    put("Saved/Games/Slot1.sol", "x");
    VexaFileString path = at("saved/./GAMES/../games/slot1.SOL");
    ASSERT_TRUE(files.canonicalize(path));
    EXPECT_EQ(path.utf8(), root + "/Saved/Games/Slot1.sol");
    fs::create_symlink("Saved/Games", root + "/games");
    path = at("games");
    ASSERT_TRUE(files.canonicalize(path));
    EXPECT_EQ(path.utf8(), root + "/Saved/Games");
    path = at("Saved/nothing");
    EXPECT_FALSE(files.canonicalize(path));
    EXPECT_EQ(files.getLastError(), kFileDoesNotExist);
}

TEST(CTFileErrors, SystemErrorsMapByName)
{
    const int cases[][2] = { { EPERM, 3006 }, { ENOENT, 3003 }, { EACCES, 3001 }, { EBUSY, 3013 },
        { EEXIST, 3011 }, { ENOTDIR, 3007 }, { EINVAL, 3000 }, { ELOOP, 3000 }, { ENAMETOOLONG, 3000 },
        { ENOSPC, 3004 }, { EDQUOT, 3004 }, { EROFS, 3008 }, { ENOTEMPTY, 3010 }, { EIO, 2038 } };
    for (const auto& c : cases)
        EXPECT_EQ(errnoToFileError(c[0]), c[1]) << c[0];
}

} // namespace
