// player/sharedobjects/tests/SharedObjectStoreTest.cpp: names,
// the game's slot paths, splitting and the long-path hash folders.
#include "player/sharedobjects/tests/SharedObjectFixture.h"

namespace tvmplus::sharedobjects_test {
namespace {

using namespace SharedObjectStore;

// Checks the rules that turn a slot's name and its movie's URL into a file path. The first tests
// call the string helpers directly, with no files: validity, cleaning, escaping, splitting of long
// components, hashing and prefix checks. The fixture tests then run resolvePaths over a real
// temporary folder, because its result also depends on what exists there: a store folder to reuse,
// an executable's folder to link to, or numbered files in a hash folder. The long-path test
// finally saves through a record and finds its file again.
TEST(SharedObjectNamesTest, NamesAreCheckedAndCleaned)
{
    // A ".." is refused when a slash follows it, so "a/../b" fails while "a/.." and "a..b" pass. A
    // colon is refused except inside square brackets, and bytes above 0x7F are accepted.
    const struct {
        const char* name;
        bool valid;
    } names[] = {
        { "a b", false },
        { "a#b", false },
        { "a//b", false },
        { "../a", false },
        { "a/../b", false },
        { "", false },
        { "a:b", false },
        { "a\x01", false },
        { "a/b", true },
        { "a..b", true },
        { "a/..", true },
        { "caf\xC3\xA9", true },
        { "[::1]/x", true },
    };
    for (const auto& c : names)
        EXPECT_EQ(isValidName(c.name), c.valid) << c.name;

    EXPECT_EQ(sanitizeName("s1"), "s1");
    // A folder part gets a leading #, an empty or "." part is dropped, and colons within brackets
    // become underscores.
    EXPECT_EQ(sanitizeName("a/b"), "#a/b");
    EXPECT_EQ(sanitizeName("/./a"), "a");
    EXPECT_EQ(sanitizeName("[::1]x"), "[__1]x");
    EXPECT_EQ(escapeHighBytes("caf\xC3\xA9"), "cafC#3A#9");
}

TEST(SharedObjectNamesTest, ARemotePathNamesOneMediaServerApplication)
{
    // The last rtmp-type scheme followed by "://" starts the result and the next ? ends it. In the
    // fourth row the first address and its ? are skipped, and "?q" is cut off. Without such a
    // scheme the text is kept from its beginning, again up to a ?.
    const struct {
        const char* text;
        const char* uri;
    } uris[] = {
        { "rtmp://h/app", "rtmp://h/app" },
        { "xyz rtmps://h/app/room", "rtmps://h/app/room" },
        { "RTMPT://h/app?x=1", "RTMPT://h/app" },
        { "rtmp://gate/app?rtmp://h/inner?q", "rtmp://h/inner" },
        { "rtmp://gate/app?via=rtmp://m/a?rtmpt://n/b", "rtmpt://n/b" },
        { "rtmp://gate/app?plain", "rtmp://gate/app" },
        { "x rtmp:/app", "x rtmp:/app" },
        { "/app?q", "/app" },
    };
    for (const auto& c : uris)
        EXPECT_EQ(extractRemoteUri(c.text), c.uri) << c.text;

    // Refused here are an empty identity, a scheme outside the rtmp family, a missing application
    // after the host, a path climbing above its root, and a space.
    const struct {
        const char* uri;
        const char* identity;
        bool valid;
    } paths[] = {
        { "rtmp://h/app", "app:/game.qmv", true },
        { "rtmp://h/app/room", "http://w/g.qmv", true },
        { "rtmp://h/app", "", false },
        { "http://h/app", "app:/game.qmv", false },
        { "rtmp://h", "app:/game.qmv", false },
        { "rtmp://h/", "app:/game.qmv", false },
        { "rtmp://h/a/../../b", "app:/game.qmv", false },
        { "rtmp://h/a b", "app:/game.qmv", false },
    };
    for (const auto& c : paths)
        EXPECT_EQ(validateRemotePath(c.uri, c.identity), c.valid) << c.uri << " " << c.identity;
}

TEST(SharedObjectNamesTest, LongComponentsSplitFromTheirEnd)
{
    // A component may have 31 characters. The last piece takes 31 and those before it 30, which
    // the added # brings to 31: 91 characters split into 30, 30 and 31, and 62 into 1, 30 and 31.
    const std::string c31(31, 'x');
    EXPECT_EQ(splitLongComponents(c31), c31);
    EXPECT_EQ(splitLongComponents("a" + c31), "a#/" + c31);
    EXPECT_EQ(splitLongComponents("abc" + c31), "abc#/" + c31);
    const std::string c30(30, 'y');
    EXPECT_EQ(splitLongComponents("/" + c30 + c30 + c31 + "/s"), "/" + c30 + "#/" + c30 + "#/" + c31 + "/s");
    EXPECT_EQ(splitLongComponents("z" + c30 + c31), "z#/" + c30 + "#/" + c31);
}

TEST(SharedObjectNamesTest, HashIgnoresLetterCaseAndPiecesJoinOnce)
{
    EXPECT_EQ(hashLongPath(""), "##0000000000000000");
    // 'a' = 0x61: lane 1 = rotl(0x61, 5) + 0x61, lane 2 = rotl(0x61, 6) + 0x61.
    EXPECT_EQ(hashLongPath("aa"), "##00000C81000018A1");
    EXPECT_EQ(hashLongPath("AA"), hashLongPath("aa"));
    std::string text = "/d";
    // The join leaves exactly one slash, however many either side brings, and a lone "/" adds just
    // a trailing one.
    appendPathPiece(text, "//x");
    EXPECT_EQ(text, "/d/x");
    appendPathPiece(text, "/");
    EXPECT_EQ(text, "/d/x/");
    EXPECT_TRUE(isPathPrefix("/", "/game.qmv"));
    EXPECT_TRUE(isPathPrefix("/GAMES", "/games/a.qmv"));
    // A prefix has to end where a component ends, so "/gam" does not cover "/games" although the
    // letters match.
    EXPECT_FALSE(isPathPrefix("/gam", "/games/a.qmv"));
    // What counts is the depth reached: "/a/../../b" goes 1, 0, -1 and is refused, while "/a/../b"
    // returns to 0 and passes. %2e in either case is read as a dot, so encoding does not hide a
    // step.
    EXPECT_FALSE(isParentStepFree("/a/../../b"));
    EXPECT_FALSE(isParentStepFree("/a/%2e%2E/%2e./b"));
    EXPECT_TRUE(isParentStepFree("/a/../b"));
}

class SharedObjectStoreTest : public SharedObjectFixture { };

TEST_F(SharedObjectStoreTest, GameSlotsLieUnderTheSecondRootAtTheMovieUrl)
{
    SharedObjectPaths paths;
    ASSERT_TRUE(resolvePaths(gameSlot("s1"), list->roots(), paths));
    // The key ends in a slash and has no extension; the file path has the extension in its place.
    EXPECT_EQ(paths.objectKey, "/app:/game.qmv/s1/");
    EXPECT_EQ(paths.relativePath, "/app:/game.qmv/s1.sol");
    const std::string second = list->roots().second();
    const std::string store = root + "/Documents/#SharedObjects/";
    ASSERT_EQ(second.rfind(store, 0), 0u);
    const std::string folder = second.substr(store.size());
    ASSERT_EQ(folder.size(), 8u);
    // The folder name is generated, so only its length and its alphabet can be checked.
    for (char c : folder)
        EXPECT_NE(kFolderAlphabet.find(c), std::string_view::npos) << folder;
    EXPECT_EQ(paths.secondRootFilePath, second + "/app:/game.qmv/s1.sol");
    EXPECT_EQ(paths.firstRootFilePath, root + "/Documents/app:/game.qmv/s1.sol");
    EXPECT_EQ(paths.legacyPath, paths.firstRootFilePath);
    // Both are empty because no file exists yet and the path is short enough to need no hash
    // folder.
    EXPECT_TRUE(paths.existingPath.empty());
    EXPECT_TRUE(paths.longPathName.empty());

    auto secure = gameSlot("s1");
    secure.secure = true;
    ASSERT_TRUE(resolvePaths(secure, list->roots(), paths));
    // The extension alone separates a secure slot from a plain one of the same name.
    EXPECT_EQ(paths.relativePath, "/app:/game.qmv/s1.ssl");

    auto elsewhere = gameSlot("s1");
    elsewhere.localPath = "/other";
    EXPECT_FALSE(resolvePaths(elsewhere, list->roots(), paths)) << "not a prefix of the movie's path";
    EXPECT_FALSE(resolvePaths(gameSlot("a b"), list->roots(), paths));
}

// Slots of a content renamed from the executable's name are kept in the
// executable's folder: resolving a slot links the content's folder there.
TEST_F(SharedObjectStoreTest, ASlotFolderNamedAfterTheContentLinksToTheExecutablesFolder)
{
    CTFileManager::setExecutableName("parlour");
    const std::string domain = list->roots().second() + "/app:";
    // Only the executable's folder exists beforehand; the content's folder must be absent for a
    // link to take its place.
    std::filesystem::create_directories(domain + "/parlour.qmv");
    SharedObjectPaths paths;
    ASSERT_TRUE(resolvePaths(gameSlot("s1"), list->roots(), paths));
    CTFileManager::setExecutableName(nullptr);
    EXPECT_TRUE(std::filesystem::is_symlink(domain + "/game.qmv"));
    // The link's target is a bare name, not a full path, so it resolves within its own folder
    // wherever the root lies.
    EXPECT_EQ(std::filesystem::read_symlink(domain + "/game.qmv"), "parlour.qmv");
}

TEST_F(SharedObjectStoreTest, AnExistingEightCharacterFolderIsReused)
{
    // Made after the fixture built its list, and still found: the folder is looked up when roots()
    // is asked for.
    std::filesystem::create_directories(root + "/Documents/#SharedObjects/iiiiiiii");
    EXPECT_EQ(list->roots().second(), root + "/Documents/#SharedObjects/iiiiiiii");
}

TEST_F(SharedObjectStoreTest, PathsOver255BytesMoveToTheHashFolder)
{
    const std::string second = list->roots().second();
    // The second-root path is the root, "/app:/", the movie name, "/", the
    // slot and ".sol": choose the movie name's length to land on 255 and 256.
    auto slotWithPathLength = [&](size_t length) {
        const size_t fixed = second.size() + std::string("/app:/").size() + std::string("/s.sol").size();
        std::string movie(length - fixed, 'm');
        // Every 31 characters of a long component gain a "#/" when split.
        while (splitLongComponents(movie).size() + fixed > length)
            movie.pop_back();
        return gameSlot("s", "app:/" + movie);
    };
    SharedObjectPaths paths;
    ASSERT_TRUE(resolvePaths(slotWithPathLength(255), list->roots(), paths));
    ASSERT_EQ(paths.secondRootFilePath.size(), 255u);
    EXPECT_TRUE(paths.longPathName.empty());

    const auto request = slotWithPathLength(256);
    ASSERT_TRUE(resolvePaths(request, list->roots(), paths));
    const std::string folder = paths.secondRootDomainDirectory + "/" + hashLongPath(paths.relativePath);
    // The full relative path is kept because a hash and a number cannot be turned back into it;
    // the file carries it as its trailer.
    EXPECT_EQ(paths.longPathName, paths.relativePath);
    EXPECT_EQ(paths.secondRootFilePath, folder + "/00000001.sol");

    // Another object whose path hashes alike already holds 00000001.sol:
    // its trailer tells it apart, and this one gets the next number.
    writeBytes(folder + "/00000001.sol", imageOf("s", kBodyA1, "/another/path.sol"));
    ASSERT_TRUE(resolvePaths(request, list->roots(), paths));
    EXPECT_EQ(paths.secondRootFilePath, folder + "/00000002.sol");
    // 00000002.sol is a free number for a new file, not a file that was found.
    EXPECT_TRUE(paths.existingPath.empty());

    // Written, the object's file is found again by its trailer.
    BytesRecord* record = open(request);
    ASSERT_NE(record, nullptr);
    // This body differs from the one in 00000001.sol, so loading the neighbour's file by mistake
    // would fail the last check.
    record->body = kBodyB2;
    ASSERT_EQ(record->flush(false, 0), 1);
    restart();
    record = open(request);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->paths().existingPath, folder + "/00000002.sol");
    EXPECT_EQ(record->body, kBodyB2);
}

} // namespace
} // namespace tvmplus::sharedobjects_test
