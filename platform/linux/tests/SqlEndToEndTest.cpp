// The SQL engine end to end. Script's own connection: the database movie's
// document class opens a file in the storage directory with openAsync,
// fills a table through parameters and traces the select's rows, then
// opens it again in place and traces the same. Below the script classes:
// a session of the main program's plays the
// application movie (whose script makes the player's VM binding and its
// application object; each frame equal to the same frame repainted whole), opens an
// encrypted database in the application's storage directory, stores a DATE
// and a BOOLEAN through user statements and traces them back on the
// player's console. The system's sqlite3 program sees no database and no
// plaintext in the file, and reads an unencrypted copy's values.
#include "platform/api/ApplicationObject.h"
#include "platform/api/sql/SqlDatabase.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/tests/ProgramRun.h"
#include "player/core/VMBinding.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/vm/core/ScriptErrorRaise.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

const uint8_t kKey[16] = { 's', 'c', 'o', 'o', 'p', 's', ' ', 'o', 'f', ' ', 'm', 'i', 'n', 't' };

// A user statement prepared and stepped to its end: its result code.
int runUserStatement(sqlengine::SqlDatabase& db, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    int rc = db.prepare(sql, true, &statement);
    if (rc != SQLITE_OK)
        return rc;
    while ((rc = db.step(statement)) == SQLITE_ROW) { }
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string sqliteProgram(const std::string& file, const std::string& sql)
{
    return runProgramAt("sqlite3", "'" + file + "' \"" + sql + "\"").output;
}

TEST(SqlEndToEndTest, AnEncryptedDatabaseInTheStorageDirectoryKeepsADateAndABoolean)
{
    const std::string data
        = std::filesystem::temp_directory_path().string() + "/vh-sql-end-" + std::to_string(getpid());
    std::filesystem::remove_all(data);
    std::string file;
    testing::internal::CaptureStderr();
    {
        HostSession session(data);
        ASSERT_TRUE(session.open(VH_APPLICATION_MOVIE, nullptr)) << session.error();
        for (int frame = 1; frame <= 3; ++frame) {
            session.runFrame();
            std::vector<uint32_t> whole;
            ASSERT_TRUE(session.paintWholeBeside(whole)) << session.error();
            EXPECT_TRUE(session.layer().presentedImage() == whole) << "frame " << frame;
        }
        CorePlayer::VMBinding* binding = session.player()->vmBinding();
        ASSERT_NE(binding, nullptr);
        tvmplus::PlayerTvmCore* core = tvmplus::PlayerTvmCore::of(binding->vmCore());
        auto* application = static_cast<tvmplus::ApplicationObject*>(core->getApplicationRootObject());
        ASSERT_NE(application, nullptr);
        tvmplus::String* storage = application->applicationStorageDirectory();
        ASSERT_NE(storage, nullptr);
        const std::string directory = tvmplus::textOf(storage);
        EXPECT_EQ(directory.rfind(data, 0), 0u) << directory;
        std::filesystem::create_directories(directory);
        file = directory + "/parlour.db";

        sqlengine::SqlDatabase::Failure failure;
        auto db = sqlengine::SqlDatabase::open(
            file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kKey, 14, failure);
        ASSERT_TRUE(db) << failure.message;
        ASSERT_EQ(runUserStatement(*db, "CREATE TABLE visits (day DATE, served BOOLEAN)"), SQLITE_OK);
        ASSERT_EQ(runUserStatement(*db, "INSERT INTO visits VALUES ('2011-03-05', 'yes')"), SQLITE_OK)
            << db->lastFailure().message;
        EXPECT_EQ(runUserStatement(*db, "PRAGMA user_version"), SQLITE_ERROR);
        sqlite3_stmt* select = nullptr;
        ASSERT_EQ(db->prepare("SELECT day, served FROM visits", true, &select), SQLITE_OK);
        ASSERT_EQ(db->step(select), SQLITE_ROW);
        char line[96];
        std::snprintf(line, sizeof line, "visit day %.1f served %lld", sqlite3_column_double(select, 0),
            static_cast<long long>(sqlite3_column_int64(select, 1)));
        sqlite3_finalize(select);
        core->console().writeString(core->newStringLatin1(line)).writeChar('\n');
        session.runFrame();
    }
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("visit day 2455625.5 served 1\n"), std::string::npos) << trace;

    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bytes.empty());
    for (const char* clear : { "SQLite format 3", "visits", "CREATE TABLE" })
        EXPECT_EQ(bytes.find(clear), std::string::npos) << clear;
    EXPECT_NE(sqliteProgram(file, "SELECT * FROM visits").find("not a database"), std::string::npos);

    // An unencrypted copy: the same pages under an empty key.
    const std::string copy = file + ".clear";
    std::filesystem::copy_file(file, copy);
    {
        sqlengine::SqlDatabase::Failure failure;
        auto db = sqlengine::SqlDatabase::open(copy, SQLITE_OPEN_READWRITE, kKey, 14, failure);
        ASSERT_TRUE(db) << failure.message;
        ASSERT_EQ(db->rekey(nullptr, 0), SQLITE_OK) << db->lastFailure().message;
    }
    EXPECT_EQ(sqliteProgram(copy, "SELECT day, served FROM visits"), "2455625.5|1\n");
    std::filesystem::remove_all(data);
}

TEST(SqlEndToEndTest, ScriptOpensADatabaseAsynchronouslyAndThenInPlace)
{
    const std::string data
        = std::filesystem::temp_directory_path().string() + "/vh-sql-script-" + std::to_string(getpid());
    std::filesystem::remove_all(data);
    testing::internal::CaptureStderr();
    {
        HostSession session(data);
        ASSERT_TRUE(session.open(VH_DATABASE_MOVIE, nullptr)) << session.error();
        for (int frame = 1; frame <= 4; ++frame) {
            session.runFrame();
            std::vector<uint32_t> whole;
            ASSERT_TRUE(session.paintWholeBeside(whole)) << session.error();
            EXPECT_TRUE(session.layer().presentedImage() == whole) << "frame " << frame;
        }
    }
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("opened asynchronously\n"
                         "async mint 1\nasync mango 2\nasync pistachio 3\n"
                         "closed\n"
                         "sync mint 1\nsync mango 2\nsync pistachio 3\n"),
        std::string::npos)
        << trace;
    std::filesystem::remove_all(data);
}

} // namespace
