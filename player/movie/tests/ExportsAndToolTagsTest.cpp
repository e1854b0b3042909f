// player/movie/tests/ExportsAndToolTagsTest.cpp: ExportAssets and the export
// table, ScriptLimits, EnableTelemetry, EnableDebugger2 and DebugID on
// writer movies.
#include "player/core/TelemetrySink.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/movie/tests/TimelineSupport.h"
#include "tools/debug/PlayerTelemetryPart.h"

#include <string>

namespace {

using namespace timelinetest;
using qmvwriter::TagStream;

class RecordingTelemetry final : public CorePlayer::TelemetrySink {
public:
    void metric(const char* name, const char* text) override
    {
        log += std::string(name) + (text ? std::string("=") + text : "") + ";";
    }
    void enableDetailedMetrics(const uint8_t* hash) override
    {
        log += hash ? "detailed:" + std::to_string(hash[0]) + ";" : "detailed;";
    }
    std::string log;
};

class ExportsAndToolTagsTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        player()->telemetry().setTelemetrySink(&telemetry);
    }
    void TearDown() override
    {
        player()->telemetry().setTelemetrySink(nullptr);
        LegacyPlayerFixture::TearDown();
    }
    RecordingTelemetry telemetry;
};

// The later export of a name wins and the earlier record loses the name; an
// id without a character drops it; TX3 movies ignore the tag.
TEST_F(ExportsAndToolTagsTest, TheLaterExportOfANameWins)
{
    TagStream tags;
    defineShape(tags, 1);
    defineShape(tags, 2);
    qmvwriter::appendExportAssets(tags, { { 1, "Ball" }, { 1, "Spare" } });
    qmvwriter::appendExportAssets(tags, { { 2, "Ball" }, { 9, "Spare" } });
    tags.showFrame();
    auto movie = playMovie(player(), tags, 1, 8);
    CharacterDefinition* first = movie->findCharacter(1);
    CharacterDefinition* second = movie->findCharacter(2);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(movie->lookupExport("Ball"), second);
    EXPECT_EQ(movie->findExportedCharacter("Ball"), second);
    EXPECT_EQ(second->exportName, "Ball");
    EXPECT_EQ(first->exportName, "");
    EXPECT_EQ(movie->lookupExport("Spare"), nullptr);
    EXPECT_FALSE(player()->abortFlag());
    movie.reset();

    auto tx3 = loadMovie(player(), movieBytes(tags, 10, true));
    tx3->advanceFrame();
    EXPECT_EQ(tx3->lookupExport("Ball"), nullptr);
}

// ScriptLimits sets the recursion limit and the script timeout; short tags
// pass zeros (a timeout of 0 is the player's default).
TEST_F(ExportsAndToolTagsTest, ScriptLimitsSetTheRecursionLimitAndTimeout)
{
    const struct {
        std::vector<uint8_t> body;
        uint16_t recursion;
        int32_t timeout;
    } cases[] = {
        { { 0xE8, 0x03, 15, 0 }, 1000, 15000 },
        { { 0xE8, 0x03, 90, 0 }, 1000, 60000 },
        { { 0xE8, 0x03 }, 1000, CorePlayer::kDefaultScriptTimeLimit },
        { {}, 0, CorePlayer::kDefaultScriptTimeLimit },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.size());
        TagStream tags;
        tags.appendRaw(65, c.body);
        tags.showFrame();
        player()->setScriptTimeLimit(30000);
        auto movie = playMovie(player(), tags, 1, 10);
        EXPECT_EQ(player()->recursionLimit(), c.recursion);
        EXPECT_EQ(player()->getScriptTimeLimit(), c.timeout);
        EXPECT_FALSE(player()->abortFlag());
    }
    TagStream written;
    qmvwriter::appendScriptLimits(written, 1000, 15);
    written.showFrame();
    auto movie = playMovie(player(), written, 1, 10);
    EXPECT_EQ(player()->recursionLimit(), 1000);
    EXPECT_EQ(player()->getScriptTimeLimit(), 15000);
}

// In a child movie EnableTelemetry only reports that it was ignored; in the
// root movie it asks for detailed metrics, without a hash when the tag ends
// after the reserved field, with it when exactly 32 bytes follow, and not
// at all with any other remainder (a broken digest never passes as none).
TEST_F(ExportsAndToolTagsTest, EnableTelemetryServesOnlyTheRootMovie)
{
    std::array<uint8_t, 32> hash {};
    hash[0] = 42;
    TagStream withHash;
    qmvwriter::appendEnableTelemetry(withHash, hash);
    withHash.showFrame();
    auto child = playMovie(player(), withHash, 1, 10);
    EXPECT_EQ(telemetry.log, ".tlm.detailedMetrics.error=EnableTelemetry tag on child QMV was ignored;");
    child.reset();

    // The root movie: a broken tag (33 bytes follow the reserved field),
    // one without a hash, then one with it.
    telemetry.log.clear();
    TagStream tags;
    tags.appendRaw(93, std::vector<uint8_t>(35, 7));
    tags.appendRaw(93, std::vector<uint8_t>(2, 0));
    tags.appendRaw(93, std::vector<uint8_t>(34, 7));
    tags.showFrame();
    ScriptPlayer* root = player()->rootMovie();
    root->setSecurityContext(SecurityContext::create(player()->gc(), root, 10));
    const Bytes bytes = movieBytes(tags, 10);
    root->streamReceived(bytes.data(), int32_t(bytes.size()), false);
    root->advanceFrame();
    EXPECT_EQ(telemetry.log, "detailed;detailed:7;");
    EXPECT_FALSE(player()->abortFlag());
}

// The first EnableDebugger2 decides the debugger's kind of movie; a movie
// of the other kind then reports nothing. DebugID keeps its 16 bytes.
TEST_F(ExportsAndToolTagsTest, TheFirstEnableDebuggerDecidesTheMode)
{
    TagStream tags;
    qmvwriter::appendEnableDebugger2(tags, "hash");
    qmvwriter::appendDebugID(tags, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 });
    tags.showFrame();
    EXPECT_EQ(player()->debuggerMode(), 2);
    auto legacy = playMovie(player(), tags, 1, 10);
    EXPECT_EQ(player()->debuggerMode(), 0);
    EXPECT_EQ(telemetry.log, ".qmv.debug;");
    EXPECT_EQ(legacy->debugId()[15], 16);
    legacy.reset();
    telemetry.log.clear();
    auto tx3 = loadMovie(player(), movieBytes(tags, 10, true));
    tx3->advanceFrame();
    EXPECT_EQ(player()->debuggerMode(), 0);
    EXPECT_EQ(telemetry.log, "");
    EXPECT_FALSE(player()->abortFlag());
}

// A movie's debug-symbol file lies beside it: the last letter of a final
// ".qmv" before the query becomes "d", any other path gets ".qmd" before
// the query; the player's own resources have none.
TEST(DebugSymbolURL, BesideTheMovieBeforeItsQuery)
{
    const struct {
        const char* movie;
        const char* symbols;
    } cases[] = {
        { "file:///a/b.qmv", "file:///a/b.qmd" },
        { "http://h/b.qmv?x=1.qmv", "http://h/b.qmd?x=1.qmv" },
        { "http://h/b.swf?x=1", "http://h/b.swf.qmd?x=1" },
        { "http://h/page", "http://h/page.qmd" },
        { "res://RESOURCE_ID_7", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptPlayer::symbolURLFor(c.movie), c.symbols) << c.movie;
}

} // namespace
