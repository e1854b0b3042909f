// The SQL API end to end in the main program: the database movie
// (HostDatabase, tests/script/HostScript.decl) opens parlour.db in the
// application's storage directory with openAsync, creates a table, inserts
// three rows through parameters and traces the select's rows; after the
// close it opens the file again in place and traces the same select, whose
// result a Responder hears. What it traces is compared line by line with
// tests/movies/database.trace; the file stays in the data folder, a
// database the system's sqlite3 program reads too.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::databaseprogram {
namespace {

constexpr int kFrames = 4;

TEST(DatabaseProgramTest, TheMovieTracesTheRowsItStoredAsynchronouslyAndThenInPlace)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-database-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --data " + dir
            + "/data --out " + dir + "/frames " + VH_DATABASE_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;

    std::ifstream file(std::string(VH_SOURCE_ROOT) + "/platform/linux/tests/movies/database.trace");
    const std::vector<std::string> expected = linesOf(file);
    ASSERT_FALSE(expected.empty());
    // The trace is what the program prints before its closing summary.
    std::istringstream output(run.output);
    std::vector<std::string> traced;
    for (const std::string& line : linesOf(output)) {
        if (line.rfind("parlour: ", 0) == 0)
            break;
        traced.push_back(line);
    }
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(i < traced.size() ? traced[i] : "(no line)", expected[i]) << "line " << i + 1;
    EXPECT_EQ(traced.size(), expected.size()) << run.output;

    std::string database;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir + "/data")) {
        if (entry.path().filename() == "parlour.db")
            database = entry.path().string();
    }
    ASSERT_FALSE(database.empty()) << "no parlour.db under the data folder";
    EXPECT_EQ(runProgramAt("sqlite3", "'" + database + "' 'SELECT flavour, count FROM scoops ORDER BY count'")
                  .output,
        "mint|1\nmango|2\npistachio|3\n");
    EXPECT_EQ(framesDifferingFromWhole(dir + "/frames", dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::databaseprogram
