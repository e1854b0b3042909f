// platform/api/files/tests/FileOperationsTest.cpp: a File's record and
// rights (every record reads, the application's directory refuses writing),
// the platform's roots, and the synchronous operations with the IOErrors of
// those the file system refuses.
#include "platform/api/files/tests/FileFixture.h"
#include "platform/ios/CharacterSets.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/StringCopies.h"

#include <algorithm>

namespace tvmplus::player_vm_test {
namespace {

// Checks Files from two sides: the class-level helpers that hand out records, rights and root or
// temporary directories, and the synchronous operations run on real files under the test's root. A
// test sets up the disk with put, acts through at or directory, and turns an error into its id and
// message with raised, where 0 means nothing was thrown. After a refusal the disk is read again,
// to show that it was left as it was. The refused privilege in services and the fault switches of
// CTFileManager are shared state, so a test that changes them puts them back before it goes on.
std::vector<std::string> namesOf(ArrayObject* files)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; files && i < files->getLength(); ++i) {
        const std::string& path = *atomPointer<FileObject>(files->getUintProperty(i))->path();
        // Only the last path segment is kept, so "/r/folder/s1.qmvd" gives "s1.qmvd". A path
        // without a slash stays whole, because npos + 1 wraps round to 0.
        out.push_back(path.substr(path.find_last_of('/') + 1));
    }
    // Sorted, so that a comparison doesn't depend on the order in which the file system lists its
    // entries.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(FileTest, TheRecordAlwaysCarriesItsOwnBitsAndNullsAreRefusedByName)
{
    FileObject* file = at("plain");
    // Zeros are passed for both numbers, yet the flags read 15 afterwards: the record adds its own
    // bits to what the caller gives.
    file->_setFileInfo(str("/x"), 0, 0);
    EXPECT_EQ(file->flags(), 15);
    auto* cls = static_cast<FileClass*>(fileClass());
    EXPECT_EQ(cls->_getFlagsFor(file), 15);
    std::string message;
    EXPECT_EQ(raised([&] { cls->_getFlagsFor(nullptr); }, &message), 2007);
    EXPECT_NE(message.find("fileReference"), std::string::npos) << message;
    EXPECT_EQ(raised([&] { cls->_getRedlineFor(nullptr); }), 2007);
    // Unlike the flags and the redline, the native path of a null File is answered with null and
    // not with an error, and so is that of a File without a path.
    EXPECT_EQ(cls->_getNativePathFor(nullptr), nullptr);
    EXPECT_EQ(cls->_getNativePathFor(static_cast<FileObject*>(made(nullptr))), nullptr);
    ArrayObject* roots = cls->getRootDirectories();
    ASSERT_EQ(roots->getLength(), 1u);
    EXPECT_EQ(*atomPointer<FileObject>(roots->getUintProperty(0))->path(), "/");
}

TEST_F(FileTest, TheChecksByFileAndTheServicesThisPlatformLacks)
{
    auto* cls = static_cast<FileClass*>(fileClass());
    FileObject* inside
        = static_cast<FileObject*>(directory("applicationDirectory"))->resolvePath(str("readme.txt"));
    auto* pathless = static_cast<FileObject*>(made(nullptr));
    // Each row pairs a call with its expected id and a piece of its message. The reading check
    // lets null pass, while the path and update checks refuse it with 2007. A File that exists but
    // has no path is told apart from null by 2037.
    const struct {
        const char* what;
        std::function<void()> call;
        int32_t id; // -1: a SecurityError, by its message
        const char* message;
    } cases[] = {
        { "reading, by File", [&] { cls->_checkAccessFor(inside); }, 0, "" },
        { "reading, without File", [&] { cls->_checkAccessFor(nullptr); }, 0, "" },
        { "the path of null", [&] { cls->_checkPathAccessFor(nullptr); }, 2007, "fileReference" },
        { "writing null", [&] { cls->_checkUpdateFor(nullptr); }, 2007, "fileReference" },
        { "writing without a path", [&] { cls->_checkUpdateFor(pathless); }, 2037, "" },
        { "writing the application's directory", [&] { cls->_checkUpdateFor(inside); }, -1,
            "fileWriteResource" },
        { "opening with the default application", [&] { at("x")->_openWithDefaultApplication(); }, 2038, "" },
    };
    for (const auto& c : cases) {
        std::string message;
        const int32_t id = raised(c.call, &message);
        // Rows with -1 skip the id and are judged by the message alone. In the other rows an empty
        // message matches anything, since find("") gives 0, so there the id decides.
        if (c.id >= 0) {
            EXPECT_EQ(id, c.id) << c.what;
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
    EXPECT_FALSE(at("x")->_isBlackListed());
    // Content without the file privilege makes no File at all.
    services.refused = "file";
    std::string message;
    raised([&] { FileObject::make(toplevel, std::nullopt); }, &message);
    // The message is the name of the refused privilege, which shows that "file" itself was asked
    // for while the object was being made.
    EXPECT_EQ(message, "file");
    EXPECT_EQ(made(nullptr), nullptr);
    // The refusal moves back to writing before the next at call, which could not make its File
    // while "file" was refused.
    services.refused = "fileWriteResource";

    // The length equals that of the plain path, so the space in "a b" is kept and not escaped as
    // %20, which would add two characters.
    EXPECT_EQ(cls->_getNativePath(at("a b"))->length(), int32_t(under("a b").size()));
    EXPECT_EQ(cls->_getNativePath(nullptr), nullptr);
    // A charset name the table reads back to the system's code page.
    EXPECT_EQ(CharsetTable().codePageForName(StringUtf8Copy(cls->initSystemCharset()).c_str()), 10000);
}

TEST_F(FileTest, TemporaryItemsAreNewAndPlatformDirectoriesFailAsUnavailable)
{
    auto* cls = static_cast<FileClass*>(fileClass());
    FileObject* file = cls->createTempFile();
    FileObject* directory = cls->createTempDirectory();
    // A second file is made while the first still exists, so the two names have to differ for the
    // comparison below to hold.
    FileObject* again = cls->createTempFile();
    for (FileObject* item : { file, directory, again })
        EXPECT_NE(item->path()->find("/VexaTmp."), std::string::npos) << *item->path();
    EXPECT_NE(*file->path(), *again->path());
    EXPECT_TRUE(std::filesystem::is_regular_file(*file->path()));
    EXPECT_TRUE(std::filesystem::is_directory(*directory->path()));
    EXPECT_EQ(file->flags(), 15) << "an ordinary File: the file API never marks it temporary";
    FileObject* documents = cls->getDocumentsDirectory();
    // rfind with start 0 can match only at the beginning, so this asks whether the documents
    // directory lies under the test's root.
    EXPECT_EQ(documents->path()->rfind(m_root, 0), 0u) << *documents->path();
    // The switches are reached through the class and not through one manager, so they act on the
    // managers the calls below use, and they stay on until clearFaults.
    CTFileManager::faults().failDocumentsDirectory = true;
    CTFileManager::faults().failTemporaryDirectory = true;
    EXPECT_EQ(raised([&] { cls->getDocumentsDirectory(); }), 2014);
    EXPECT_EQ(raised([&] { cls->createTempFile(); }), 2014);
    CTFileManager::clearFaults();
    // The test takes away the items it made. The directory can go this way because it is still
    // empty: remove throws on one that has entries.
    std::filesystem::remove(*file->path());
    std::filesystem::remove(*again->path());
    std::filesystem::remove(*directory->path());
}

TEST_F(FileTest, TheApplicationsDirectoryReadsButRefusesWritingAndDeleting)
{
    auto* application = static_cast<FileObject*>(directory("applicationDirectory"));
    FileObject* inside = application->resolvePath(str("readme.txt"));
    // resolvePath hands the directory's protection on to the File it makes. Without this bit the
    // refusals below would have nothing to go by.
    EXPECT_TRUE(inside->flags() & FileObject::kAppResource);
    EXPECT_EQ(raised([&] { inside->getExists(); }), 0) << "reading asks nothing";
    FileObject* source = at("source.txt");
    put("source.txt", "x");
    // The copy starts from an ordinary file and ends in the protected directory, so its refusal
    // comes from the destination. Overwriting is allowed there, so an existing file can't be the
    // reason either. The lambdas hold inside and source by reference and must run while both are
    // in scope.
    const std::vector<std::function<void()>> writes {
        [&] { inside->deleteFile(); },
        [&] { inside->createDirectory(); },
        [&] { inside->deleteFileAsync(); },
        [&] { source->copyTo(inside, true); },
    };
    for (size_t i = 0; i < writes.size(); ++i) {
        std::string message;
        raised(writes[i], &message);
        EXPECT_NE(message.find("fileWriteResource"), std::string::npos) << i << ": " << message;
    }
    // deleteFileAsync was among the refused calls: its check runs in the call itself, before an
    // operation is stored on the File.
    EXPECT_EQ(inside->pendingOperation(), nullptr) << "a refused operation is not made";
}

TEST_F(FileTest, DeletingRefusesTheWrongKindAndANonEmptyDirectory)
{
    put("dir/inner/a.txt", "a");
    // A directory is refused by deleteFile even if it could be emptied; the kind is checked on its
    // own, with 3006. deleteDirectory accepts the kind but needs true to take the contents along,
    // else 3010.
    EXPECT_EQ(raised([&] { at("dir")->deleteFile(); }), 3006);
    EXPECT_EQ(raised([&] { at("dir")->deleteDirectory(false); }), 3010);
    // The file two levels down is still there, so the refused delete had not begun to empty the
    // tree.
    EXPECT_TRUE(present("dir/inner/a.txt"));
    EXPECT_EQ(raised([&] { at("dir")->deleteDirectory(true); }), 0);
    EXPECT_FALSE(present("dir"));
    EXPECT_EQ(raised([&] { at("missing")->deleteFile(); }), 3003);
    put("t.txt", "t");
    EXPECT_EQ(raised([&] { at("t.txt")->moveToTrash(); }), 0);
    EXPECT_FALSE(present("t.txt")) << "no trash here: gone for good";
    // The second call finds nothing at the path and fails with 3003, the same id that deleteFile
    // gives for a missing file.
    EXPECT_EQ(raised([&] { at("t.txt")->moveToTrash(); }), 3003);
}

TEST_F(FileTest, CopyAndMoveKeepAnExistingDestinationUnlessAskedAndNeverOverwriteTheirSource)
{
    put("a.txt", "source");
    put("b.txt", "destination");
    // Both files are read again after the refusal, as an error alone would not show that the
    // destination kept its content.
    EXPECT_EQ(raised([&] { at("a.txt")->copyTo(at("b.txt"), false); }), 3012);
    EXPECT_EQ(contents("a.txt"), "source");
    EXPECT_EQ(contents("b.txt"), "destination");
    EXPECT_EQ(raised([&] { at("a.txt")->copyTo(at("b.txt"), true); }), 0);
    EXPECT_EQ(contents("b.txt"), "source");
    EXPECT_EQ(raised([&] { at("a.txt")->copyTo(at("new/deeper/c.txt"), false); }), 0);
    EXPECT_EQ(contents("new/deeper/c.txt"), "source") << "the missing parents are made";

    put("tree/leaf/x.txt", "x");
    // Overwriting is allowed in these three calls, so 3014 comes from the overlap of the paths
    // alone. Clearing the destination first would take the source with it: replacing "tree" by
    // "tree/leaf" would delete the leaf before it could be moved.
    EXPECT_EQ(raised([&] { at("tree/leaf")->moveTo(at("tree/leaf"), true); }), 3014) << "itself";
    EXPECT_EQ(raised([&] { at("tree/leaf")->moveTo(at("tree"), true); }), 3014) << "its parent";
    EXPECT_EQ(raised([&] { at("tree/leaf/x.txt")->copyTo(at("tree"), true); }), 3014) << "an ancestor";
    EXPECT_EQ(contents("tree/leaf/x.txt"), "x") << "nothing was touched";
    // The directory takes the new name itself and is not placed inside it, so "tree/leaf/x.txt"
    // becomes "moved/x.txt".
    EXPECT_EQ(raised([&] { at("tree/leaf")->moveTo(at("moved"), false); }), 0);
    EXPECT_EQ(contents("moved/x.txt"), "x");
    EXPECT_FALSE(present("tree/leaf"));
    std::string message;
    EXPECT_EQ(raised([&] { at("a.txt")->copyTo(nullptr, false); }, &message), 2007);
    EXPECT_NE(message.find("destination"), std::string::npos) << message;
}

TEST_F(FileTest, AStorageListingsChildrenKeepTheProtectionAndCannotResolveOut)
{
    auto* store = static_cast<FileObject*>(directory("applicationStorageDirectory"));
    // put wants a path relative to the root, so the root and its slash are cut off: with the root
    // "/r", "/r/s" becomes "s".
    put(storage().substr(m_root.size() + 1) + "/s1.qmvd", "1");
    put(storage().substr(m_root.size() + 1) + "/folder/s2.qmvd", "2");
    ArrayObject* children = store->getDirectoryListing();
    // The listing goes one level deep: "folder" appears, but the s2.qmvd inside it does not.
    EXPECT_EQ(namesOf(children), (std::vector<std::string> { "folder", "s1.qmvd" }));
    for (uint32_t i = 0; i < children->getLength(); ++i) {
        auto* child = atomPointer<FileObject>(children->getUintProperty(i));
        EXPECT_TRUE(child->flags() & FileObject::kLocalStore);
        EXPECT_EQ(child->redline(), store->redline());
        // From "folder" the first ".." reaches the storage directory and the other two have no
        // effect. A child that lost its protection would climb on towards the root.
        EXPECT_EQ(*child->resolvePath(str("../../.."))->path(), storage()) << "clamped to the directory";
    }
    EXPECT_EQ(raised([&] { at("missing")->getDirectoryListing(); }), 3003);
    put("plain.txt", "p");
    EXPECT_EQ(raised([&] { at("plain.txt")->getDirectoryListing(); }), 3007);
    // A File without protection resolves anywhere.
    EXPECT_EQ(*at("a/b")->resolvePath(str("../../c"))->path(), m_root + "/c");
    // The root is the one path with nothing above it, so its parent is null, while "/a" still has
    // "/" as its parent.
    EXPECT_EQ(at("/")->getParent(), nullptr);
    EXPECT_EQ(*at("/a")->getParent()->path(), "/");
}

TEST_F(FileTest, PreventBackupSetBeforeTheDirectoryExistsHoldsOnceItIsMade)
{
    FileObject* later = at("later");
    // There is no directory to mark yet, so the File has to carry the wish itself until
    // createDirectory can apply it.
    later->setPreventBackup(true);
    EXPECT_TRUE(later->getPreventBackup()) << "remembered";
    later->createDirectory();
    EXPECT_TRUE(std::filesystem::is_directory(under("later")));
    // A manager of its own asks about the path, so the answer can't come from what the File
    // remembers.
    CTFileManager files;
    EXPECT_TRUE(files.isExcludedFromBackup(VexaFileString(under("later").c_str())));
    // at makes a new File, which was never told about the setting and can know it only from the
    // disk.
    EXPECT_TRUE(at("later")->getPreventBackup()) << "read from the directory itself";
}

TEST_F(FileTest, BrowsingDispatchesTheUnsupportedErrorAndThrowsNothing)
{
    FileObject* file = at("browse");
    std::vector<int32_t> ids;
    // The listener stores the number of each error in a local vector. The test runs no message
    // pass before it compares, so the events must arrive during the browse calls.
    file->addEventListener(str("ioError"), hold(listener([&](EventObject* e) {
        ids.push_back(core()->atomToInt32(toplevel->getPublicProperty(e->toAtom(), str("errorID"))));
    })),
        false, 0, false);
    EXPECT_EQ(raised([&] {
        file->browseForOpen(str("t"), nullptr);
        file->browseForOpenMultiple(str("t"), nullptr);
        file->browseForSave(str("t"));
        file->browseForDirectory(str("t"));
    }),
        0);
    // The parentheses matter: (4, 3230) is four copies of 3230, one for each browse call, while
    // braces would make a list of the two numbers.
    EXPECT_EQ(ids, (std::vector<int32_t>(4, 3230)));
}

} // namespace
} // namespace tvmplus::player_vm_test
