// platform/ios/tests/CTFileManagerTest.cpp: directories under the host root,
// scans, canonical paths and injected faults.
#include "platform/ios/CTFileManager.h"
#include "platform/ios/CTAppDescriptor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

// Exercises directories, streams, scans and the steps of a durable file replacement on a real
// temporary tree, made for each fixture test and removed after it. The manager sees that tree as
// its container through setHostRoot, and results are compared with paths built from root. Host
// root, faults, executable name and active descriptor are static, so whatever a test sets there
// must be undone before the next one: the fixture resets the first two, the test itself the
// others.
class CTFileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vh-files-test-XXXXXX";
        root = mkdtemp(pattern);
        CTFileManager::setHostRoot(root.c_str());
    }
    void TearDown() override
    {
        CTFileManager::clearFaults();
        CTFileManager::setHostRoot(nullptr);
        std::filesystem::remove_all(root);
    }
    std::string root;
    CTFileManager files;
};

TEST_F(CTFileManagerTest, NamedDirectoriesLieUnderTheRootAndFaultsRefuseThem)
{
    VexaFileString documents, temporary, bundle;
    ASSERT_TRUE(files.getDocumentsDirectory(documents));
    ASSERT_TRUE(files.getTemporaryPlayerDirectory(temporary));
    ASSERT_TRUE(files.getBundleDirectory(bundle));
    EXPECT_EQ(documents.utf8(), root + "/Documents");
    EXPECT_EQ(temporary.utf8(), root + "/tmp/player");
    EXPECT_TRUE(std::filesystem::is_directory(bundle.utf8()));
    // documents still holds the path from the first call, so the empty string shows that a refused
    // getter clears its output instead of leaving an old path in it.
    CTFileManager::faults().failDocumentsDirectory = true;
    EXPECT_FALSE(files.getDocumentsDirectory(documents));
    EXPECT_TRUE(documents.isEmpty());
    CTFileManager::faults().failCreateDirectory = true;
    EXPECT_FALSE(files.getTemporaryPlayerDirectory(temporary));
}

TEST_F(CTFileManagerTest, FilesAndScans)
{
    VexaFileString dir((root + "/d").c_str());
    ASSERT_TRUE(files.createDirectory(dir));
    // The component goes onto a copy, because dir itself is needed again for sub and for the scan.
    VexaFileString file = dir;
    file.appendComponent("f.txt");
    auto out = files.openForWriting(file, CTFileManager::kTruncate);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->write("abcd", 4), 4u);
    out.reset();
    EXPECT_EQ(files.fileSize(file), 4);
    EXPECT_FALSE(files.createDirectory(file)) << "a file is in the way";
    VexaFileString sub = dir;
    sub.appendComponent("sub");
    ASSERT_TRUE(files.createDirectory(sub));

    // A directory gives its entries in no fixed order, so they are compared as a map. Having just
    // two keys also shows that the dot entries are not reported.
    std::map<std::string, int> kinds;
    auto scan = files.openDirectory(dir);
    ASSERT_NE(scan, nullptr);
    std::string name;
    int kind = -1;
    while (scan->next(name, kind))
        kinds[name] = kind;
    EXPECT_EQ(kinds,
        (std::map<std::string, int> {
            { "f.txt", CTFileManager::kFile }, { "sub", CTFileManager::kDirectory } }));

    CTFileManager::faults().failDelete = true;
    EXPECT_FALSE(files.deleteFile(file));
    CTFileManager::faults().failDelete = false;
    EXPECT_TRUE(files.deleteFile(file));
    EXPECT_FALSE(files.exists(file));
    EXPECT_EQ(files.openForReading(file), nullptr);
}

TEST_F(CTFileManagerTest, CanonicalPathsDropStepsAndFollowLinks)
{
    std::filesystem::create_directories(root + "/real/inner");
    std::filesystem::create_directory_symlink(root + "/real", root + "/link");
    // Links are followed as far as the path exists, and a missing rest is kept: link/missing/file
    // becomes real/missing/file. In the second row x does not exist, yet x and the double dot
    // still cancel, and the slashes at the end go.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        { root + "/link/inner", root + "/real/inner" },
        { root + "/real/./x/../inner//", root + "/real/inner" },
        { root + "/link/missing/file", root + "/real/missing/file" },
        { "/", "/" },
    };
    for (const auto& c : cases) {
        VexaFileString out;
        ASSERT_TRUE(files.canonicalPath(VexaFileString(c.in.c_str()), out)) << c.in;
        EXPECT_EQ(out.utf8(), c.out) << c.in;
    }
}

TEST(VexaFileString, ComponentsAndParents)
{
    // Joining gives exactly one slash, whether the path ends with one, the component starts with
    // one, or both, and an empty component changes nothing.
    VexaFileString path("/a/");
    path.appendComponent("/b");
    path.appendComponent("c.txt");
    path.appendComponent("");
    EXPECT_EQ(path.utf8(), "/a/b/c.txt");
    EXPECT_EQ(path.parentPath().utf8(), "/a/b");
    EXPECT_EQ(path.lastComponent(), "c.txt");
    EXPECT_EQ(VexaFileString("/a").parentPath().utf8(), "/");
    EXPECT_TRUE(VexaFileString("a").parentPath().isEmpty());
}

TEST_F(CTFileManagerTest, DurableReplacementStepsAndTheirFaults)
{
    VexaFileString documents;
    ASSERT_TRUE(files.getDocumentsDirectory(documents));
    // The temporary file lies beside the target, so the rename stays within one directory and a
    // single syncDirectory covers it.
    const VexaFileString target((documents.utf8() + "/slot").c_str());
    const VexaFileString temporary((documents.utf8() + "/slot.new").c_str());

    // The order matters: the bytes are synced before the rename, so that the target's name never
    // stands for unfinished data, and the directory is synced after it, because the new name is
    // kept there. kCreateNew refuses a temporary file that already exists.
    auto file = files.openForWriting(temporary, CTFileManager::kCreateNew);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write("abc", 3), 3u);
    EXPECT_TRUE(file->sync());
    EXPECT_TRUE(file->close());
    EXPECT_EQ(files.openForWriting(temporary, CTFileManager::kCreateNew), nullptr) << "exists";
    EXPECT_TRUE(files.rename(temporary, target));
    EXPECT_TRUE(files.syncDirectory(documents));
    EXPECT_EQ(files.fileSize(target), 3);

    CTFileManager::faults().failSync = true;
    CTFileManager::faults().failDirectorySync = true;
    CTFileManager::faults().failRename = true;
    CTFileManager::faults().failClose = true;
    file = files.openForWriting(temporary, CTFileManager::kCreateNew);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->sync());
    EXPECT_FALSE(file->close());
    EXPECT_FALSE(files.rename(temporary, target));
    EXPECT_FALSE(files.syncDirectory(documents));
    // Nothing was written to the second temporary file, so a rename that went through would show
    // as size 0.
    EXPECT_EQ(files.fileSize(target), 3) << "the refused rename left the target alone";

    uint8_t random[16] = {};
    EXPECT_TRUE(CTFileManager::randomBytes(random, sizeof random));
}

// The store's folder of a content's saves becomes a link to the folder
// named after the executable beside it, only when the folder is missing,
// bears the initial content's name (any name without one) and the
// executable's folder exists.
TEST_F(CTFileManagerTest, ASaveFolderLinksToTheExecutablesFolderBesideIt)
{
    // The name is looked for as a folder with .qmv added, parlour.qmv. It differs from Parlour.qmv
    // only in case, so the rows need a file system that tells case apart.
    CTFileManager::setExecutableName("parlour");
    const struct {
        const char* what;
        const char* content; // the descriptor's initial content; null: none
        const char* folder;
        bool executableFolder;
        bool folderExists;
        bool linked;
    } cases[] = {
        { "the content's folder", "bin/Parlour.qmv", "Parlour.qmv", true, false, true },
        { "no executable folder", "bin/Parlour.qmv", "Parlour.qmv", false, false, false },
        { "another content's folder", "bin/Parlour.qmv", "Other.qmv", true, false, false },
        { "a folder that exists", "bin/Parlour.qmv", "Parlour.qmv", true, true, false },
        { "no initial content", nullptr, "Other.qmv", true, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTAppDescriptor descriptor;
        CTAppDescriptor::Element& window = descriptor.makeRoot("application").add("initialWindow");
        if (c.content)
            window.add("content", c.content);
        CTAppDescriptor::setActive(&descriptor);
        const std::filesystem::path domain = std::filesystem::path(root) / "store" / "localhost";
        // A link or folder from the row before would count as an existing folder, so each row
        // starts with an empty domain.
        std::filesystem::remove_all(domain);
        std::filesystem::create_directories(domain);
        if (c.executableFolder)
            std::filesystem::create_directories(domain / "parlour.qmv");
        if (c.folderExists)
            std::filesystem::create_directories(domain / c.folder);
        // The call takes the path of a save, not of its folder; the folder that holds the save is
        // what becomes the link.
        files.linkInitialContentDirectory((domain / c.folder / "slot1.sol").string());
        EXPECT_EQ(std::filesystem::is_symlink(domain / c.folder), c.linked);
        if (c.linked) {
            std::ofstream(domain / c.folder / "slot1.sol") << "save";
            EXPECT_TRUE(std::filesystem::exists(domain / "parlour.qmv" / "slot1.sol"))
                << "a save written through the link is kept under the executable's name";
        }
        // The active descriptor is held by pointer and this one ends with the loop body, so it is
        // taken back first.
        CTAppDescriptor::setActive(nullptr);
    }
    CTFileManager::setExecutableName(nullptr);
}

} // namespace
