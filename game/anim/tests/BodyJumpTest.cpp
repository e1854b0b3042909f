// game/anim/tests/BodyJumpTest.cpp: what a body's jumps ask of its
// timeline: the content build refuses tables whose jumps the timeline
// cannot serve, and a jump that finds no label in a timeline with scene data
// leaves the script, which stops the clip and is reported.
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "platform/linux/tests/ProgramRun.h"
#include "player/core/PlayerEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace tvmplus;

// A file that cannot be opened gives an empty string, not an error; edit then fails on the text it
// cannot find.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds a small content tree in a scratch directory and runs the content build on it. The tables
// are copies, so a case can spoil one without touching the tables in VH_ANIM_DATA.
class ContentRefusalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's tree.
        m_dir = std::filesystem::temp_directory_path() / ("vh-anim-content-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir / "content");
        std::filesystem::create_directories(m_dir / "anim/data");
        // The copies go in anim/data beside content because the customerMC row below names them as
        // ../anim/data. copy_file throws when its target exists, so the tree must be gone before
        // SetUp runs again.
        for (const char* table : { "customerMC.tsv", "customerMC-labels.tsv", "customerMC-holders.tsv" })
            std::filesystem::copy_file(std::string(VH_ANIM_DATA) + "/" + table, m_dir / "anim/data" / table);
        // The held items' art that customerMC's holders show.
        std::ofstream(m_dir / "content/symbols.tsv")
            << "customer_book\t3\t-\t-\t0,0,12,14\t#E0E0C0\t1\n"
               "customer_mug\t3\t-\t-\t0,0,8,10\t#C08060\t1\n"
               "customer_phone\t5\t-\t-\t0,0,6,10\t#404040\t1\n"
               "customer_handheld\t5\t-\t-\t0,0,12,8\t#6060A0\t1\n"
               "customerMC\t3354\t@../anim/data/customerMC-labels.tsv\t-\t0,0,60,130\tline:#806040\t"
               "@../anim/data/customerMC.tsv\n";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Replaces only the first match of from, which must occur in the table. A leading newline in
    // from ties the match to a line's start: "\n41\tstand" cannot match inside a row for frame
    // 341.
    void edit(const char* table, const std::string& from, const std::string& to)
    {
        const std::string path = (m_dir / "anim/data" / table).string();
        std::string text = readFile(path);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        // The temporary stream closes at the end of this statement, so the whole table is on disk
        // before the build reads it.
        std::ofstream(path) << text;
    }
    ProgramRun makeContent()
    {
        return runProgramAt(VH_PYTHON,
            "-B " + std::string(VH_MAKE_CONTENT) + " --symbols " + (m_dir / "content/symbols.tsv").string()
                + " --movie " + (m_dir / "out.qmvd").string());
    }

    std::filesystem::path m_dir;
};

TEST_F(ContentRefusalTest, AJumpNeedsItsLabelAwayFromItsOwnFrame)
{
    // The tables as they stand make the movie.
    ProgramRun run = makeContent();
    // Without this check a refusal below could come from the fixture's own tree and not from the
    // edit.
    ASSERT_EQ(run.status, 0) << run.output;

    // The messages carry line numbers of the copied tables, so a row added or removed above one of
    // them changes the expected text. The edits themselves keep the line count.
    const struct {
        const char* name;
        const char* table;
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        { "a label the body lacks", "customerMC.tsv", "jump \"walk\"", "jump \"wlak\"",
            "customerMC.tsv:25: the timeline has no label 'wlak'" },
        { "a loop label on its jump frame", "customerMC-labels.tsv", "\n41\tstand", "\n322\tstand",
            "customerMC.tsv:48: label 'stand' stands on its own jump's frame" },
        { "a label past the body's end", "customerMC-labels.tsv", "\n323\ttakeorder", "\n4000\ttakeorder",
            "label on frame 4000 is past the symbol's 3354 frames" },
        { "a row's steps not numbered from 1 once each", "customerMC.tsv", "\t3@2\t\t\t2@1\t",
            "\t3@3\t\t\t2@1\t", "customerMC.tsv:260: a row with steps numbers each posed cell once, from 1" },
        { "a traced catch without poses", "customerMC.tsv", "\n434\t\t\t\t\t\t\tstop",
            "\n434\t\t\t\t\t\t\ttrace \"x\"", "customerMC.tsv:77: a row that traces its catch needs poses" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's edit, and the movie the unedited run wrote, which would
        // otherwise fail the last check of the loop.
        TearDown();
        SetUp();
        edit(c.table, c.from, c.to);
        run = makeContent();
        // An uncaught Python exception also exits with 1, so the status alone does not show a
        // refusal; the message must match too.
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(m_dir / "out.qmvd"));
    }
}

class ConsoleText : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

TEST(BodyWithScenesTest, AJumpToALabelTheSceneLacksStopsTheClipAndIsReported)
{
    installCompiledBlockTable(programBlocks());
    // Declared outside the session's block so that it outlives the session that writes to it.
    ConsoleText console;
    {
        HostSession session;
        ASSERT_TRUE(session.open(VH_ANIM_SCENE_MOVIE, nullptr)) << session.error();
        session.runFrame();
        SObject* root = session.player()->mainDisplayList()->top()->firstChild();
        ASSERT_NE(root, nullptr);
        auto* body = dynamic_cast<MovieClipObject*>(root->scriptObject());
        ASSERT_NE(body, nullptr);
        body->core()->setConsoleStream(&console);
        // A clip that played on past the jump would end the loop at 45 and fail the check for 40.
        // One stopped on 40 runs all 60 frames, which gives a repeated report time to appear.
        for (int i = 0; i < 60 && body->getCurrentFrame() < 45; ++i)
            session.runFrame();
        // Frame 10's poses found no holders and said nothing; frame 40's
        // jump left its script.
        EXPECT_EQ(body->getCurrentFrame(), 40);
        EXPECT_FALSE(body->getIsPlaying());
        // Reported once, as the error the goto raised.
        EXPECT_EQ(
            console.text.find("ArgumentError: Error #2109: Frame label walk not found in scene Scene 1.\n"),
            0u)
            << console.text;
        // The first report has its "Error #" at index 15, after "ArgumentError: ", so a search
        // from 20 finds only a second one.
        EXPECT_EQ(console.text.find("Error #", 20), std::string::npos) << console.text;
        body->core()->setConsoleStream(nullptr);
    }
    // The table is taken out only after the block above has destroyed the session that ran with
    // it.
    installCompiledBlockTable(nullptr);
}

} // namespace
