// player/movie/tests/BytecodeTagsTest.cpp: the bytecode and SymbolClass
// tags of a frame as the timeline hands them to the VM binding at
// ShowFrame: order, no second registration after a rewind, blocks without a
// compiled form, movies that run no bytecode, and failed bindings.
#include "platform/ios/CTFileManager.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/movie/UncompiledCodeNotice.h"
#include "player/movie/tests/TimelineSupport.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using namespace timelinetest;
using qmvwriter::TagStream;

// Records what the timeline asks of the binding, in order.
class RecordingBinding final : public QuietBinding {
public:
    void registerBlock(const uint8_t* bytes, size_t length, ScriptPlayer*, bool runInitNow) override
    {
        log += "block:" + std::to_string(length > 4 ? bytes[4] : 0) + (runInitNow ? "" : "(lazy)") + ";";
    }
    bool bindSymbolClass(ScriptPlayer*, CharacterDefinition* character, const char* className) override
    {
        log += std::string("class:") + className + "@" + (character ? std::to_string(character->id) : "root")
            + ";";
        return std::string(className) != "Missing";
    }
    void runPendingScriptInits() override { log += "init;"; }
    std::string log;
};

int g_notices = 0;
void countNotice()
{
    ++g_notices;
}

// A stub block: four zero bytes, then a digest whose first byte is tag.
Bytes stub(uint8_t tag)
{
    Bytes bytes(qmvwriter::kStubSize, 0);
    bytes[4] = tag;
    return bytes;
}

class BytecodeTagsTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        auto made = std::make_unique<RecordingBinding>();
        binding = made.get();
        player()->setVMBinding(std::move(made));
        g_notices = 0;
        player()->setUncompiledCodeNotice(&countNotice);
    }
    std::unique_ptr<ScriptPlayer> play(const TagStream& tags, int frames, bool tx3 = true)
    {
        auto movie = loadMovie(player(), movieBytes(tags, 10, tx3));
        for (int i = 0; i < frames; ++i)
            movie->advanceFrame();
        return movie;
    }
    RecordingBinding* binding = nullptr;
};

// Both blocks of a frame register before its classes bind, the
// initialisers run after them, and a rewound timeline repeats none of it.
TEST_F(BytecodeTagsTest, AFramesBlocksRegisterBeforeItsClassesAndOnlyOnce)
{
    TagStream tags;
    qmvwriter::appendDefineSprite(tags, 1, TagStream {});
    qmvwriter::appendBytecodeBlock(tags, stub(7));
    qmvwriter::appendSymbolClass(tags, { { 1, "Clip" }, { 0, "Main" } });
    qmvwriter::appendNamedBytecodeBlock(tags, true, "second", stub(8));
    tags.showFrame();
    tags.showFrame();
    // Frames 1, 2, then the loop back to frame 1 and on to 2 again: the
    // replayed frame hands over nothing but its (empty) initialiser queue.
    auto movie = play(tags, 4);
    EXPECT_EQ(binding->log, "block:7;block:8(lazy);class:Clip@1;class:Main@root;init;init;");
    EXPECT_FALSE(player()->abortFlag());
}

// Bytecode the program has no compiled form of is skipped with the notice;
// a movie that runs no bytecode ignores its code tags altogether.
TEST_F(BytecodeTagsTest, UncompiledBlocksAndLegacyMoviesRegisterNothing)
{
    const struct {
        bool tx3;
        const char* log;
        int notices;
    } cases[] = {
        { true, "block:9;init;", 1 },
        { false, "", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tx3);
        binding->log.clear();
        g_notices = 0;
        TagStream tags;
        Bytes bytecode = { 'T', 'Q', 'B', 0x10, 0, 0, 0, 0 };
        qmvwriter::appendBytecodeBlock(tags, bytecode);
        qmvwriter::appendBytecodeBlock(tags, stub(9));
        tags.showFrame();
        auto movie = play(tags, 3, c.tx3);
        EXPECT_EQ(binding->log, c.log);
        EXPECT_EQ(g_notices, c.notices);
    }
}

// Bytecode without a compiled form runs only in a player under the remote
// debugger, and only for a movie read from a file of the application's
// folder: a file outside it (by "..", or in a folder whose name merely
// starts the same), the folder itself, a remote movie or one made from
// bytes keeps the notice and registers nothing.
class MovieBytecodeTest : public BytecodeTagsTest {
protected:
    // A player of process globals of its own: their debugging flag and the
    // file manager with the application's folder.
    std::unique_ptr<NoticePlayer> makePlayer(VHgc::GC* gc) override
    {
        return std::make_unique<NoticePlayer>(&m_globals, gc);
    }
    CTGlobals m_globals;
};

TEST_F(MovieBytecodeTest, UncompiledBytecodeRunsOnlyForADebuggedMovieOfTheApplicationsFolder)
{
    const std::string folder = std::filesystem::temp_directory_path().string() + "/vh-bytecode-"
        + std::to_string(getpid()) + "/app";
    std::filesystem::create_directories(folder + "/sub");
    CTFileManager::setBundlePath(folder.c_str());
    CTGlobals* globals = player()->globals();
    ASSERT_EQ(globals, &m_globals);
    const std::string file = "file://" + folder;
    const struct {
        bool debugging;
        std::string url;
        bool fromBytes;
        bool runs;
    } cases[] = {
        { false, file + "/movie.qmv", false, false },
        { true, file + "/movie.qmv", false, true },
        { true, file + "/sub/movie.qmv", false, true },
        { true, "app:/sub/movie.qmv", false, true },
        { true, file + "/../movie.qmv", false, false },
        { true, file + "x/movie.qmv", false, false },
        { true, file, false, false },
        { true, "app:/../movie.qmv", false, false },
        { true, "http://example.test/movie.qmv", false, false },
        { true, file + "/movie.qmv", true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + (c.debugging ? " debugging" : "") + (c.fromBytes ? " from bytes" : ""));
        globals->setDebuggingPlayer(c.debugging);
        binding->log.clear();
        g_notices = 0;
        TagStream tags;
        qmvwriter::appendBytecodeBlock(tags, Bytes { 'T', 'Q', 'B', 0x10, 5, 0, 0, 0 });
        tags.showFrame();
        const Bytes bytes = movieBytes(tags, 10, true);
        auto movie = std::make_unique<ScriptPlayer>(player());
        movie->setURL(c.url);
        movie->setMadeFromBytes(c.fromBytes);
        movie->setDisplayList(player()->mainDisplayList());
        movie->setLoader(&quietLoader());
        movie->setSecurityContext(SecurityContext::create(player()->gc(), movie.get(), 10));
        movie->streamReceived(bytes.data(), int32_t(bytes.size()), false);
        movie->advanceFrame();
        EXPECT_EQ(binding->log, c.runs ? "block:5;init;" : "init;");
        EXPECT_EQ(g_notices, c.runs ? 0 : 1);
    }
    CTFileManager::setBundlePath("");
    std::filesystem::remove_all(std::filesystem::path(folder).parent_path());
}

// The shell's notice for uncompiled code is written once, however many
// blocks and frames meet it.
TEST_F(BytecodeTagsTest, TheUncompiledCodeNoticeShowsOnce)
{
    player()->setUncompiledCodeNotice(&showUncompiledCodeNotice);
    TagStream tags;
    const Bytes bytecode = { 'T', 'Q', 'B', 0x10, 0, 0, 0, 0 };
    qmvwriter::appendBytecodeBlock(tags, bytecode);
    qmvwriter::appendBytecodeBlock(tags, bytecode);
    tags.showFrame();
    qmvwriter::appendBytecodeBlock(tags, bytecode);
    tags.showFrame();
    testing::internal::CaptureStderr();
    auto movie = play(tags, 2);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(binding->log, "init;init;") << "no block registered";
    const size_t first
        = written.find("Uncompiled Tessic: Your application is attempting to run uncompiled Tessic");
    ASSERT_NE(first, std::string::npos) << written;
    EXPECT_EQ(written.find("Uncompiled Tessic:", first + 1), std::string::npos) << written;
}

// A class that does not bind leaves the others bound and keeps the
// initialisers from running; a SymbolClass cut short aborts the player.
TEST_F(BytecodeTagsTest, FailedBindingsRunNoInitialiser)
{
    TagStream tags;
    qmvwriter::appendBytecodeBlock(tags, stub(1));
    qmvwriter::appendSymbolClass(tags, { { 0, "Missing" }, { 5, "Other" } });
    tags.showFrame();
    auto movie = play(tags, 1);
    EXPECT_EQ(binding->log, "block:1;class:Missing@root;class:Other@root;");
    EXPECT_FALSE(player()->abortFlag());

    movie.reset();
    binding->log.clear();
    TagStream cut;
    // Count 2, one entry whose name has no NUL inside the tag.
    const uint8_t body[] = { 2, 0, 1, 0, 'A', 'b' };
    cut.appendRaw(76, body);
    cut.showFrame();
    auto broken = play(cut, 1);
    EXPECT_EQ(binding->log, "");
    EXPECT_TRUE(player()->abortFlag());
    EXPECT_EQ(binding->log.find("init"), std::string::npos);
}

} // namespace
