// player/sharedobjects/tests/SharedObjectUsageTest.cpp: disk
// usage and deletion of a domain's objects, the folders they never touch,
// and the paths of the maker's pages.
#include "player/sharedobjects/SharedObjectStore.h"
#include "player/sharedobjects/tests/SharedObjectFixture.h"

namespace tvmplus::sharedobjects_test {
namespace {

using namespace SharedObjectStore;

constexpr const char* kMaker = "settings.example";

class SharedObjectUsageTest : public SharedObjectFixture {
protected:
    SharedObjectRequest webSlot(const std::string& name, const std::string& url)
    {
        SharedObjectRequest request;
        request.movieUrl = url;
        request.name = name;
        request.makerHost = kMaker;
        return request;
    }
    std::string domainFolder(const std::string& url)
    {
        SharedObjectPaths paths;
        EXPECT_TRUE(resolvePaths(usageRequestFor(url, kMaker), list->roots(), paths)) << url;
        return paths.secondRootDomainDirectory;
    }
    ProtectedFolders folders()
    {
        return protectedFoldersFor(list->roots(), std::string("https://") + kMaker + "/vexaplayer/", kMaker);
    }
};

// Each file counts at least 1024 bytes; subfolders only when recursive; the
// skipped name ignores case; a folder that is missing counts nothing.
TEST_F(SharedObjectUsageTest, UsageChargesEachFileAtLeast1024Bytes)
{
    const std::string folder = root + "/usage";
    writeBytes(folder + "/small.sol", Bytes(10));
    writeBytes(folder + "/big.sol", Bytes(3000));
    writeBytes(folder + "/sub/inner.sol", Bytes(5));
    const ProtectedFolders none;
    EXPECT_EQ(diskUsage(files, folder, false, {}, none), 1024 + 3000);
    EXPECT_EQ(diskUsage(files, folder, true, {}, none), 1024 + 3000 + 1024);
    EXPECT_EQ(diskUsage(files, folder, true, "BIG.SOL", none), 1024 + 1024);
    EXPECT_EQ(diskUsage(files, root + "/missing", true, {}, none), 0);

    deleteTree(files, folder, true, none);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// deleteAll takes both domain folders of a site away, leaves other sites
// alone, and marks the site's open objects dirty so that their next flush
// writes them again; the usage left is 0.
TEST_F(SharedObjectUsageTest, DeleteAllEmptiesTheDomainAndDirtiesItsOpenObjects)
{
    BytesRecord* here = open(webSlot("a", "http://www.site.example/movie.qmv"));
    BytesRecord* there = open(webSlot("b", "http://other.example/movie.qmv"));
    ASSERT_TRUE(here && there);
    here->body = kBodyA1;
    there->body = kBodyB2;
    ASSERT_EQ(here->flush(true, 0), 1);
    ASSERT_EQ(there->flush(true, 0), 1);
    ASSERT_FALSE(here->isDirty());
    const std::string url = "http://www.site.example";
    EXPECT_EQ(diskUsageForUrl(*list, url, folders()), 1024);

    deleteAllForUrl(*list, url, folders());
    EXPECT_FALSE(std::filesystem::exists(domainFolder(url)));
    EXPECT_EQ(diskUsageForUrl(*list, url, folders()), 0);
    EXPECT_TRUE(here->isDirty());
    EXPECT_FALSE(there->isDirty());
    EXPECT_TRUE(std::filesystem::exists(there->paths().secondRootFilePath));
    ASSERT_EQ(here->flush(false, 0), 1);
    EXPECT_TRUE(std::filesystem::exists(here->paths().secondRootFilePath));
}

// A URL is outside input: no domain text ("http://." or an empty host
// would name a root itself) deletes or counts outside its domain folder.
TEST_F(SharedObjectUsageTest, NoUrlDeletesOutsideItsDomainFolder)
{
    const std::string second = list->roots().second();
    const std::string sentinels[]
        = { second + "/keep.sol", second + "/../keep.sol", list->roots().first() + "/keep.sol" };
    for (const std::string& path : sentinels)
        writeBytes(path, Bytes(10));
    for (const char* url : { "http://..", "http://../..", "http://%2e%2e", "http://.", "http://", "app:/..",
             "app:/../..", "http:///..", "..", "/", "" }) {
        SCOPED_TRACE(url);
        EXPECT_EQ(diskUsageForUrl(*list, url, folders()), 0);
        deleteAllForUrl(*list, url, folders());
        for (const std::string& path : sentinels)
            EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
}

// "file:///" stands for both local sandboxes.
TEST_F(SharedObjectUsageTest, TheFileRootCountsBothLocalSandboxes)
{
    writeBytes(domainFolder("file:///local") + "/x.sol", Bytes(2000));
    writeBytes(domainFolder("file:///localWithNet") + "/y.sol", Bytes(10));
    EXPECT_EQ(diskUsageForUrl(*list, "file:///", folders()), 2000 + 1024);
    deleteAllForUrl(*list, "file:///", folders());
    EXPECT_EQ(diskUsageForUrl(*list, "file:///", folders()), 0);
}

// The settings pages' folder and the maker's "/pub/central" folders are
// neither counted nor deleted.
TEST_F(SharedObjectUsageTest, TheMakersFoldersAreProtected)
{
    const ProtectedFolders protectedOnes = folders();
    ASSERT_FALSE(protectedOnes.privilegedDirectory.empty());
    const std::string central = list->roots().second() + "/" + kMaker + "/pub/central/x";
    writeBytes(central + "/a.sol", Bytes(10));
    EXPECT_TRUE(isProtectedDirectory(central, protectedOnes));
    EXPECT_EQ(diskUsage(files, central, true, {}, protectedOnes), 0);
    deleteTree(files, central, true, protectedOnes);
    EXPECT_TRUE(std::filesystem::exists(central + "/a.sol"));

    const std::string settings = protectedOnes.privilegedDirectory;
    writeBytes(settings + "/vexaplayer/s.sol", Bytes(10));
    EXPECT_TRUE(isProtectedDirectory(settings, protectedOnes));
    deleteTree(files, settings, true, protectedOnes);
    EXPECT_TRUE(std::filesystem::exists(settings + "/vexaplayer/s.sol"));
    EXPECT_FALSE(isProtectedDirectory(list->roots().second() + "/" + kMaker + "/pub", protectedOnes));
}

// Only trusted code reaches the objects of the maker's own pages; other
// content may not name a path into them either.
TEST_F(SharedObjectUsageTest, OnlyTrustedCodeReachesTheMakersPages)
{
    const std::string page = std::string("https://") + kMaker + "/vexaplayer/settings.qmv";
    SharedObjectPaths paths;
    SharedObjectRequest untrusted = webSlot("s", page);
    EXPECT_FALSE(resolvePaths(untrusted, list->roots(), paths));
    SharedObjectRequest trusted = untrusted;
    trusted.trusted = true;
    EXPECT_TRUE(resolvePaths(trusted, list->roots(), paths));

    // Elsewhere on the maker's host, a path that names its pages.
    SharedObjectRequest named = webSlot("vexaplayer", std::string("https://") + kMaker + "/games/a.qmv");
    EXPECT_FALSE(resolvePaths(named, list->roots(), paths));
    named.hasContext = false;
    EXPECT_TRUE(resolvePaths(named, list->roots(), paths)) << "no content asks";
    EXPECT_TRUE(resolvePaths(
        webSlot("plain", std::string("https://") + kMaker + "/games/a.qmv"), list->roots(), paths));
    SharedObjectRequest noMaker = webSlot("s", page);
    noMaker.makerHost.clear();
    EXPECT_TRUE(resolvePaths(noMaker, list->roots(), paths));
}

} // namespace
} // namespace tvmplus::sharedobjects_test
