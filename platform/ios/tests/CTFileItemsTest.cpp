// platform/ios/tests/CTFileItemsTest.cpp: the file API's side of the file
// layer: streams at a position, copies and moves that never lose the
// destination, directories, temporary items, canonical paths and the
// error ids, directory walks, times, links, the container's directories,
// paths as URLs and the backup mark, with the system's refusals injected (tests may run as root,
// where file modes refuse nothing).
#include "platform/ios/CTFileManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Runs the manager against a real directory tree that mkdtemp makes anew for each fixture test and
// that setHostRoot turns into the container. Files are laid out with put and checked with read,
// neither of which goes through the manager, so a mistake there cannot confirm itself. The manager
// gets full paths from at, and a refused call is judged by its result and by getLastError.
// Refusals are switched on in CTFileManager::faults(), which is shared by the process like the
// host root.
class CTFileItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X's, so this has to be a writable array. The
        // pointer it returns is the same array, hence the copy in root.
        char pattern[] = "/tmp/vh-items-test-XXXXXX";
        root = mkdtemp(pattern);
        CTFileManager::setHostRoot(root.c_str());
    }
    void TearDown() override
    {
        // Both settings are static and would otherwise reach the next test, with calls still
        // refused and a root already removed.
        CTFileManager::clearFaults();
        CTFileManager::setHostRoot(nullptr);
        fs::remove_all(root);
    }
    VexaFileString at(const std::string& relative) const
    {
        return VexaFileString((root + "/" + relative).c_str());
    }
    // Makes the parent folders first, since ofstream creates no directories. The stream is a
    // temporary that closes at the end of its statement, so the bytes can be read back once put
    // returns.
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
    // 9 is more than an 8-byte read can report, so the 3 must come from the call, and so must the
    // 0 that replaces it.
    size_t count = 9;
    EXPECT_TRUE(file->read(buffer, 8, &count));
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(file->read(buffer, 8, &count)) << "at the end: no bytes, no error";
    EXPECT_EQ(count, 0u);
    // The gap reads back as zeros: 3 old bytes, 10 zeros and 1 written byte give the 14 at which
    // append mode 0 starts below.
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
    // Only two of the four bytes fit, and a partly done write has to count as failed. The error is
    // kept by the stream until a write succeeds.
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
    // The legacy form has colons between its steps and none in front, so the first slash is cut
    // off before the others are replaced: /tmp/d/Vol becomes tmp:d:Vol.
    std::string legacy = root.substr(1) + "/Vol/dir/file";
    std::replace(legacy.begin(), legacy.end(), '/', ':');
    auto file = files.openForRead(VexaFileString(legacy.c_str()));
    ASSERT_NE(file, nullptr) << legacy;
    EXPECT_EQ(file->path(), root + "/Vol/dir/file");
    EXPECT_EQ(files.openFile(VexaFileString(legacy.c_str()), 3), nullptr) << "only a read-only open tries it";

    // Refused are flags with neither 0x01 nor 0x02 (0, 0x10, 0x04), 0x10 beside 0x01 alone (0x11)
    // and a bit above the low byte (0x101). In 0xF3 the bit 0x10 stands with 0x02 as well, and the
    // file opens.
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

    // The bits of getAccess run the other way from the open flags: here 1 is writable and 2 is
    // readable, while 2 given to openFile asks for writing. Do not pass one for the other.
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
    // Replacing is allowed here, so removing the destination before copying would destroy the
    // source; the call has to notice that both paths name one item.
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
    // z exists only in the old folder, so its absence after the move shows that a replaced folder
    // is exchanged whole, not merged.
    put("old/z", "old");
    EXPECT_TRUE(files.copy(at("tree"), at("deep/copy"), false));
    EXPECT_EQ(read("deep/copy/x/y"), "leaf");
    EXPECT_TRUE(files.move(at("tree"), at("old"), true));
    EXPECT_EQ(read("old/x/y"), "leaf");
    EXPECT_FALSE(fs::exists(root + "/old/z"));
    EXPECT_FALSE(fs::exists(root + "/tree"));
    // Temporary items carry VexaTmp in their names; one found under the root would be something
    // that a call above, finished or failed, left behind.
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
    // The mask drops the file type bits of st_mode. 0600 lets only the owner read and write; 0700
    // also lets the owner enter the directory.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(directory.getUtf8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(file.utf8().rfind(root + "/tmp/VexaTmp.", 0), 0u) << file.utf8();
    EXPECT_EQ(inside.utf8().rfind(root + "/made/here/VexaTmp.", 0), 0u) << inside.utf8();
    std::string scratchPath;
    {
        // The stream ends with this block, which closes it, so the path is copied out for the
        // check that follows.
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
    // The single dot drops out, GAMES and the double dot cancel, and what is left,
    // saved/games/slot1.SOL, takes the stored spelling. The result is written over the argument,
    // so path is set anew for each case.
    VexaFileString path = at("saved/./GAMES/../games/slot1.SOL");
    ASSERT_TRUE(files.canonicalize(path));
    EXPECT_EQ(path.utf8(), root + "/Saved/Games/Slot1.sol");
    fs::create_symlink("Saved/Games", root + "/games");
    path = at("games");
    ASSERT_TRUE(files.canonicalize(path));
    EXPECT_EQ(path.utf8(), root + "/Saved/Games");
    // A missing last step is an error here, whereas canonicalPath accepts missing steps and keeps
    // them as written.
    path = at("Saved/nothing");
    EXPECT_FALSE(files.canonicalize(path));
    EXPECT_EQ(files.getLastError(), kFileDoesNotExist);
}

TEST_F(CTFileItemsTest, TruncateCutsOrExtendsAtThePosition)
{
    put("f", "abcdef");
    auto file = files.openFile(at("f"), CTFileManager::kOpenRead | CTFileManager::kOpenWrite);
    ASSERT_NE(file, nullptr);
    // truncate takes no length: the position becomes the size. At 2 it cuts abcdef to ab; at 4,
    // now past the end, it adds two zero bytes.
    file->setPosition(2);
    EXPECT_TRUE(file->truncate());
    EXPECT_EQ(file->size(), 2);
    file->setPosition(4);
    EXPECT_TRUE(file->truncate());
    file.reset();
    EXPECT_EQ(read("f"), std::string("ab") + std::string(2, '\0'));
}

TEST_F(CTFileItemsTest, DirectoryWalksListOnlyTheChildren)
{
    put("d/a", "x");
    put("d/.hidden", "x");
    put("d/sub/deep", "x");
    fs::create_directory_symlink(root + "/d/sub", root + "/d/link");
    fs::create_directories(root + "/empty");
    std::set<std::pair<std::string, int>> listed;
    DirectoryEntry entry;
    // findFirst already fills the entry with the first child, hence the do loop: calling findNext
    // before the first insert would lose it. The set makes the order of the listing irrelevant.
    auto walk = files.findFirst(at("d"), entry);
    ASSERT_NE(walk, nullptr);
    do
        listed.insert({ entry.name.utf8(), entry.isDirectory });
    while (files.findNext(*walk, entry));
    EXPECT_TRUE(files.findClose(std::move(walk)));
    const std::set<std::pair<std::string, int>> expected
        = { { ".hidden", 0 }, { "a", 0 }, { "link", 1 }, { "sub", 1 } };
    EXPECT_EQ(listed, expected) << "direct children only, a link to a folder counted as one";

    // findFirst gives null for an empty folder as well as for a failure. Only the last error tells
    // them apart, so it is set to 0 before each call.
    const struct {
        const char* path;
        bool refuse;
        int error;
    } empty[] = { { "empty", false, 0 }, { "missing", false, kFileDoesNotExist },
        { "d/a", false, kNotADirectory }, { "d", true, kFileAccessDenied } };
    for (const auto& c : empty) {
        SCOPED_TRACE(c.path);
        files.setLastError(0);
        CTFileManager::faults().refuseReading = c.refuse;
        EXPECT_EQ(files.findFirst(at(c.path), entry), nullptr);
        EXPECT_EQ(files.getLastError(), c.error);
    }
    CTFileManager::faults().refuseReading = false;

    auto roots = files.getRootDirectories(entry);
    ASSERT_NE(roots, nullptr);
    EXPECT_EQ(entry.name.utf8(), "/");
    EXPECT_EQ(entry.isDirectory, 1);
    EXPECT_FALSE(files.findNext(*roots, entry));
}

TEST_F(CTFileItemsTest, TimesHiddenItemsAndLinks)
{
    put("f", "x");
    put(".dot", "x");
    // utimensat takes the access time first, then the modification time. getTimes answers in
    // milliseconds, so 1700000000 s and 250000000 ns give 1700000000250. The creation time is not
    // set here and is only checked to be above 0.
    const struct timespec times[2] = { { 1000, 0 }, { 1700000000, 250000000 } };
    ASSERT_EQ(utimensat(AT_FDCWD, (root + "/f").c_str(), times, 0), 0);
    double created = 0, modified = 0;
    ASSERT_TRUE(files.getTimes(at("f"), &created, &modified));
    EXPECT_EQ(modified, 1700000000250.0);
    EXPECT_GT(created, 0.0);
    EXPECT_FALSE(files.getTimes(at("missing"), &created, &modified));
    EXPECT_EQ(files.getLastError(), kFileDoesNotExist);

    EXPECT_TRUE(files.isHidden(at(".dot")));
    EXPECT_FALSE(files.isHidden(at("f")));
    // getTimes has just left this same error, so without the reset the check below could pass on
    // the old value.
    files.setLastError(0);
    EXPECT_FALSE(files.isHidden(at(".missing")));
    EXPECT_EQ(files.getLastError(), kFileDoesNotExist);

    // The target comes first and is stored as given, not resolved or looked up, so one that does
    // not exist is accepted too.
    ASSERT_TRUE(files.createSymbolicLink(VexaFileString("f"), at("ln")));
    EXPECT_TRUE(files.isSymbolicLink(at("ln")));
    EXPECT_FALSE(files.isSymbolicLink(at("f")));
    VexaFileString target;
    ASSERT_TRUE(files.readSymbolicLink(at("ln"), target));
    EXPECT_EQ(target.utf8(), "f");
    // The target is longer than the 1024 bytes that readSymbolicLink gives back. The call still
    // succeeds, so a result of that length may be cut.
    const std::string longTarget(1500, 'x');
    ASSERT_TRUE(files.createSymbolicLink(VexaFileString(longTarget.c_str()), at("long")));
    EXPECT_TRUE(files.isSymbolicLink(at("long"))) << "a dangling link is still a link";
    ASSERT_TRUE(files.readSymbolicLink(at("long"), target));
    EXPECT_EQ(target.utf8(), longTarget.substr(0, 1024));

    const struct {
        const char* what;
        bool refuse;
        int error;
    } refusals[] = { { "onto an item", false, kDestinationExists }, { "refused", true, kFileAccessDenied } };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.what);
        CTFileManager::faults().refuseWriting = c.refuse;
        // The refused row needs a path that is still free; on ln the existing item could be what
        // fails the call.
        EXPECT_FALSE(files.createSymbolicLink(VexaFileString("f"), at(c.refuse ? "new" : "ln")));
        EXPECT_EQ(files.getLastError(), c.error);
    }
    EXPECT_FALSE(files.readSymbolicLink(at("f"), target));
    EXPECT_EQ(files.getLastError(), kIllegalPathName) << "not a link";
}

TEST_F(CTFileItemsTest, TheContainersDirectories)
{
    VexaFileString out;
    // made tells whether the path is a directory after the call. The Desktop and Caches getters
    // only name a path, so a caller has to create the folder before writing there; the Documents
    // and Logs getters leave one that exists.
    const struct {
        const char* name;
        bool (CTFileManager::*get)(VexaFileString&);
        std::string path;
        bool made;
    } cases[] = {
        { "home", &CTFileManager::getHomeDirectory, root, true },
        { "user", &CTFileManager::getUserDirectory, root, true },
        { "desktop", &CTFileManager::getDesktopDirectory, root + "/Desktop", false },
        { "caches", &CTFileManager::getCachesDirectory, root + "/Library/Caches", false },
        { "user data", &CTFileManager::getUserDataDirectory, root + "/Documents", true },
        { "logs", &CTFileManager::getLogDirectory, root + "/Documents/Logs", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE((files.*c.get)(out));
        EXPECT_EQ(out.utf8(), c.path);
        EXPECT_EQ(fs::is_directory(c.path), c.made);
    }
    ASSERT_TRUE(files.getCurrentDirectory(out));
    EXPECT_EQ(out.utf8(), fs::current_path().string());
    ASSERT_TRUE(files.mapAppStoragePath(at("Documents/x"), out));
    EXPECT_EQ(out.utf8(), root + "/Documents/x");
}

TEST_F(CTFileItemsTest, PathsAndUrls)
{
    std::string url;
    // pathToUrl escapes the semicolon and keeps a slash at the end; pathToFileUrl leaves the
    // semicolon and drops that slash, except for the root itself. Both escape non-ASCII text byte
    // by byte and put the container's root for the tilde.
    const struct {
        std::string path;
        std::string url;
        std::string fileUrl;
    } toUrl[] = {
        { "/a b/c#1;d.txt", "file:///a%20b/c%231%3Bd.txt", "file:///a%20b/c%231;d.txt" },
        { "/dir/", "file:///dir/", "file:///dir" },
        { "/", "file:///", "file:///" },
        { "~/Documents", "file://" + root + "/Documents", "file://" + root + "/Documents" },
        { "/caf\xC3\xA9", "file:///caf%C3%A9", "file:///caf%C3%A9" },
    };
    for (const auto& c : toUrl) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(files.pathToUrl(VexaFileString(c.path.c_str()), url));
        EXPECT_EQ(url, c.url);
        ASSERT_TRUE(files.pathToFileUrl(VexaFileString(c.path.c_str()), url));
        EXPECT_EQ(url, c.fileUrl);
    }
    ASSERT_TRUE(files.pathToFileUrl(VexaFileString("rel"), url));
    EXPECT_EQ(url, "file://" + fs::current_path().string() + "/rel") << "made absolute";

    VexaFileString path;
    // The localhost host and a slash at the end fall away, while a query stays in the path. In
    // a%2541 only %25 is undone, giving a%41 and not aA. An http address returns true with an
    // empty path, so callers have to check for that.
    const struct {
        const char* url;
        const char* path;
    } toPath[] = {
        { "file:///a%20b/c%231%3Bd.txt", "/a b/c#1;d.txt" },
        { "file://localhost/x/y/", "/x/y" },
        { "file:///a%2541", "/a%41" }, // escapes undone once
        { "file:///a/b?c=1", "/a/b?c=1" },
        { "/plain/path", "/plain/path" },
        { "http://host", "" },
    };
    for (const auto& c : toPath) {
        SCOPED_TRACE(c.url);
        ASSERT_TRUE(files.urlToPath(c.url, path));
        EXPECT_EQ(path.utf8(), c.path);
        ASSERT_TRUE(files.urlToPathKeepingQuery(c.url, path));
        EXPECT_EQ(path.utf8(), c.path);
    }
}

TEST_F(CTFileItemsTest, TheBackupMarkIsKeptWithTheItem)
{
    fs::create_directories(root + "/saves");
    EXPECT_FALSE(files.isExcludedFromBackup(at("saves")));
    ASSERT_TRUE(files.setExcludedFromBackup(at("saves"), true));
    EXPECT_TRUE(files.isExcludedFromBackup(at("saves")));
    EXPECT_TRUE(CTFileManager().isExcludedFromBackup(at("saves"))) << "another manager reads it";
    ASSERT_TRUE(files.setExcludedFromBackup(at("saves"), false));
    EXPECT_FALSE(files.isExcludedFromBackup(at("saves")));
    EXPECT_TRUE(files.setExcludedFromBackup(at("saves"), false)) << "clearing a clear mark";
    EXPECT_FALSE(files.setExcludedFromBackup(at("missing"), true));
    EXPECT_EQ(files.getLastError(), kFileDoesNotExist);
    CTFileManager::faults().refuseWriting = true;
    EXPECT_FALSE(files.setExcludedFromBackup(at("saves"), true));
    EXPECT_EQ(files.getLastError(), kFileAccessDenied);
    EXPECT_FALSE(files.isExcludedFromBackup(at("saves")));
}

TEST(CTFileErrors, SystemErrorsMapByName)
{
    // The ids are written as numbers so that a changed id fails here. Several errors share one:
    // ENOSPC and EDQUOT both give 3004.
    const int cases[][2] = { { EPERM, 3006 }, { ENOENT, 3003 }, { EACCES, 3001 }, { EBUSY, 3013 },
        { EEXIST, 3011 }, { ENOTDIR, 3007 }, { EINVAL, 3000 }, { ELOOP, 3000 }, { ENAMETOOLONG, 3000 },
        { ENOSPC, 3004 }, { EDQUOT, 3004 }, { EROFS, 3008 }, { ENOTEMPTY, 3010 }, { EIO, 2038 } };
    for (const auto& c : cases)
        EXPECT_EQ(errnoToFileError(c[0]), c[1]) << c[0];
}

} // namespace
