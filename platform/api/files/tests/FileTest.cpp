// platform/api/files/tests/FileTest.cpp: the script File as the application's
// folders need it — the paths and URLs a File takes and gives back, the
// errors of those it refuses, and the application's directory and storage
// directory with their "app:" and "app-storage:" URLs, which never climb
// out of their directory.
#include "platform/api/files/tests/FileFixture.h"

#include <filesystem>

namespace tvmplus::player_vm_test {
namespace {

// Checks which path and URL a File shows for each way of naming it, and which names it refuses.
// The tests act as a script would, through made, read, write, resolved and relative, which give
// results back as text: a null reads as "null" and an error as "error" with its id. Plain files
// answer with "file:" URLs, while those reached through the application's directories keep the
// "app:" or "app-storage:" form. That kind is part of the File and not of its path, so two Files
// can name the same place and still behave differently.
TEST_F(FileTest, AFileTakesAbsolutePathsAndFileUrlsAndRefusesTheRest)
{
    // Paths are tidied and ".." stops at the root, so "/a/../../b" gives "/b". A percent sign in a
    // path is an ordinary character and becomes %25 in the URL, whereas in a URL it starts an
    // escape: %20 turns into a space. The query and the fragment are dropped, and the scheme may
    // be in capitals.
    const struct {
        const char* made;
        const char* nativePath;
        const char* url;
    } cases[] = {
        { "/a/./b//c/", "/a/b/c", "file:///a/b/c" },
        { "/a/../../b", "/b", "file:///b" },
        { "/", "/", "file:///" },
        { "/x y/%z", "/x y/%z", "file:///x%20y/%25z" },
        { "file:///x%20y/z?q#f", "/x y/z", "file:///x%20y/z" },
        { "FILE://localhost/x", "/x", "file:///x" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        ScriptObject* file = made(c.made);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(read(file, "nativePath"), c.nativePath);
        EXPECT_EQ(read(file, "url"), c.url);
    }
    // A host other than localhost, a relative or empty path and a malformed escape are all refused
    // with 2004. "%z" was fine in a plain path above, but "%zz" in a URL can't be decoded.
    const struct {
        const char* made;
        int32_t error;
    } refused[] = {
        { "file://server/x", 2004 },
        { "a/b", 2004 },
        { "", 2004 },
        { "file:x", 2004 },
        { "app:/%zz", 2004 },
    };
    for (const auto& r : refused) {
        int32_t error = 0;
        made(r.made, &error);
        EXPECT_EQ(error, r.error) << r.made;
    }
    ScriptObject* file = made(nullptr);
    EXPECT_EQ(read(file, "nativePath"), "error 2037") << "no path yet";
    EXPECT_EQ(write(file, "url", "ftp:/x"), 2004);
    EXPECT_EQ(write(file, "nativePath", nullptr), 2007);
    EXPECT_EQ(write(file, "nativePath", "/kept"), 0);
    // The valid path was set just before, so the read that follows can tell an untouched File from
    // one that was cleared or half changed.
    EXPECT_EQ(write(file, "nativePath", "relative"), 2004);
    EXPECT_EQ(read(file, "nativePath"), "/kept") << "a refused path leaves the File as it was";
}

TEST_F(FileTest, TheApplicationsDirectoriesNameTheirFilesByTheirOwnUrls)
{
    ScriptObject* application = directory("applicationDirectory");
    EXPECT_EQ(read(application, "nativePath"), "/bundle");
    EXPECT_EQ(read(application, "url"), "app:/");
    ScriptObject* store = directory("applicationStorageDirectory");
    EXPECT_EQ(read(store, "nativePath"), storage());
    EXPECT_EQ(read(store, "url"), "app-storage:/");
    // The directory is looked for on disk only after the File was asked for, as that request is
    // what creates it.
    EXPECT_TRUE(std::filesystem::is_directory(storage())) << "made on the first read";

    // Each below its directory (the storage directory's path for "~").
    const struct {
        const char* made;
        const char* nativePath;
        const char* url;
    } cases[] = {
        { "app:/images/a.png", "/bundle/images/a.png", "app:/images/a.png" },
        { "APP-STORAGE:/a%20b/c", "~/a b/c", "app-storage:/a%20b/c" },
        { "app:/../../etc/passwd", "/bundle/etc/passwd", "app:/etc/passwd" },
        { "app-storage:/x/../..", "~", "app-storage:/" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        ScriptObject* file = made(c.made);
        ASSERT_NE(file, nullptr);
        // The storage path is known only at run time, so "~" stands for it in the table: "~/a b/c"
        // becomes storage() followed by "/a b/c".
        const std::string path = c.nativePath[0] == '~' ? storage() + (c.nativePath + 1) : c.nativePath;
        EXPECT_EQ(read(file, "nativePath"), path);
        EXPECT_EQ(read(file, "url"), c.url);
    }
    // A path set by nativePath is a plain file, even inside the store.
    ScriptObject* file = made("app-storage:/s.qmvd");
    EXPECT_EQ(write(file, "nativePath", (storage() + "/s.qmvd").c_str()), 0);
    EXPECT_EQ(read(file, "url").rfind("file:///", 0), 0u) << read(file, "url");

    // Kept from the first request, whatever the ids become.
    core()->setApplicationId(str("other.id"));
    EXPECT_EQ(read(directory("applicationStorageDirectory"), "nativePath"), storage());
}

TEST_F(FileTest, RelativePathsStayBelowTheirDirectoryAndLeadBetweenFiles)
{
    // Resolving ".." stops at the storage directory, not at a plain one.
    ScriptObject* store = directory("applicationStorageDirectory");
    // The result is the storage directory itself, without the "x". This differs from a URL such as
    // "app:/../../etc/passwd", where the surplus ".." is dropped and the rest is kept.
    EXPECT_EQ(resolved(store, "../x"), storage());
    ScriptObject* documents = directory("documentsDirectory");
    const std::string documentsPath = read(documents, "nativePath");
    // The expected path swaps the last segment for "x": "/r/docs" would give "/r/x".
    EXPECT_EQ(resolved(documents, "../x"), documentsPath.substr(0, documentsPath.find_last_of('/')) + "/x");
    EXPECT_EQ(read(made("/"), "parent"), "null") << "the root has no parent";
    EXPECT_EQ(
        read(atomPointer<ScriptObject>(toplevel->getPublicProperty(made("/a")->toAtom(), str("parent"))),
            "nativePath"),
        "/");
    EXPECT_EQ(read(made("/a//b/"), "nativePath"), "/a/b");

    // An empty string means the same place, while "null" means there is no relative path. Going up
    // needs useDotDot: from "/a/b/c/d" to "/a/b" it takes two steps, "../..". Neighbours directly
    // below /mnt or /Volumes get null even then.
    const struct {
        const char* from;
        const char* to;
        bool useDotDot;
        const char* path;
    } cases[] = {
        { "/a/b", "/a/b/c/d", false, "c/d" },
        { "/a/b/c/d", "/a/b", false, "null" },
        { "/a/b/c/d", "/a/b", true, "../.." },
        { "/a/b", "/a/b", false, "" },
        { "/a/b", "/a/c", true, "../c" },
        { "/a/b", "/a/c", false, "null" },
        { "/mnt/x", "/mnt/y", true, "null" },
        { "/Volumes/x", "/Volumes/y", true, "null" },
        { "/", "/a", false, "a" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(relative(made(c.from), made(c.to), c.useDotDot), c.path)
            << c.from << " -> " << c.to << (c.useDotDot ? " with .." : "");
    EXPECT_EQ(relative(made("app-storage:/x"), made(storage().c_str()), true), "null")
        << "a storage File and a plain one share no path";
    // Two Files of the storage directory do share a base, so the null above comes from mixing the
    // two kinds.
    EXPECT_EQ(relative(store, made("app-storage:/x/y"), false), "x/y");
    EXPECT_EQ(relative(made("/a"), nullptr, false), "error 2007");
}

TEST_F(FileTest, OpeningAFileOfTheApplicationsDirectoryIsRefusedFirst)
{
    // Even a missing file there: the path is refused before the look-up.
    int32_t error = raised([&] {
        callByDispatchId(
            toplevel, made("app:/missing"), platformlib::FileDispatch::openWithDefaultApplication);
    });
    // The file is missing in both calls, so the ids show the order of the checks: 3000 for the
    // protected place comes before the 3003 that a plain missing file gets.
    EXPECT_EQ(error, 3000);
    error = raised([&] {
        callByDispatchId(
            toplevel, made("/no/such/file"), platformlib::FileDispatch::openWithDefaultApplication);
    });
    EXPECT_EQ(error, 3003);
    EXPECT_EQ(read(fileClass(), "lineEnding"), "\n");
}

} // namespace
} // namespace tvmplus::player_vm_test
