// platform/api/sql/tests/DatabaseOpeningTest.cpp: opening a database file
// with the connection's modes, keys and page sizes, the user version of
// new and foreign files, attaching under a quoted name with a key, and
// the texts a connection builds from its arguments.
#include "platform/api/sql/DatabaseOpening.h"
#include "platform/api/sql/ConnectionTexts.h"
#include "platform/api/sql/tests/SqlEngineSupport.h"

#include <gtest/gtest.h>

namespace sqlengine::testing {
namespace {

// Each test gets its own fixture and so its own path, with no file there yet. Tests that need an
// existing file make it first with open("create") in an inner block, so the first outcome is gone
// before the file is opened again.
class DatabaseOpeningTest : public ::testing::Test {
protected:
    // The flags are dereferenced without a check, so mode must be "read", "update" or "create";
    // other spellings give an empty optional.
    OpenOutcome open(
        const char* mode, std::optional<std::vector<uint8_t>> key = std::nullopt, bool existed = true)
    {
        OpenRequest request;
        request.path = file.path();
        request.flags = *openModeFlags(mode);
        // Asks the disk at the time of the call: the first "create" of a test reports false, a
        // later open of the same path true. Passing existed as false reports a file that is there
        // as new.
        request.existed = existed && std::filesystem::exists(file.path());
        request.key = std::move(key);
        return openDatabase(request);
    }
    // Sixteen consecutive bytes: key(1) is 1 to 16 and key(2) is 2 to 17, so two keys with
    // different first bytes differ at every position.
    static std::vector<uint8_t> key(uint8_t first)
    {
        std::vector<uint8_t> bytes(16);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(first + i);
        return bytes;
    }

    TempDatabaseFile file { "opening" };
};

TEST_F(DatabaseOpeningTest, AMissingFileInReadModeIsConnectionClosed)
{
    OpenOutcome outcome = open("read");
    EXPECT_FALSE(outcome.database);
    EXPECT_EQ(outcome.failure.code, SQLITE_CANTOPEN);
    EXPECT_EQ(outcome.failure.detail.id, 1001);
    EXPECT_EQ(outcome.failure.message, "Connection closed.");
    // A read-only open must not leave an empty file behind, or the next open would take the path
    // for an existing database.
    EXPECT_FALSE(std::filesystem::exists(file.path()));
}

TEST_F(DatabaseOpeningTest, ANewFileIsStampedAndAForeignOneKeepsItsVersion)
{
    {
        OpenOutcome created = open("create");
        ASSERT_TRUE(created.database);
        EXPECT_EQ(created.userVersion, kOwnUserVersion);
        // The version is checked twice, once as the outcome reports it and once as it is stored in
        // the file.
        EXPECT_EQ(readPragma(*created.database, "user_version"), kOwnUserVersion);
        // The new file holds its text in UTF-16.
        EXPECT_EQ(firstValue(*created.database, "PRAGMA encoding"), "text UTF-16le");
        // Any version other than kOwnUserVersion will do here; 7 then marks the file as one that
        // must not be stamped on the next open.
        ASSERT_EQ(writePragma(*created.database, "user_version", 7), SQLITE_OK);
    }
    OpenOutcome reopened = open("update");
    ASSERT_TRUE(reopened.database);
    EXPECT_EQ(reopened.userVersion, 7);
    EXPECT_EQ(readPragma(*reopened.database, "user_version"), 7);
}

TEST_F(DatabaseOpeningTest, KeysMustFitTheFile)
{
    {
        OpenOutcome clear = open("create");
        ASSERT_TRUE(clear.database);
        ASSERT_EQ(clear.database->exec("CREATE TABLE t (a)"), SQLITE_OK);
    }
    // A key for a file made without the codec's room.
    OpenOutcome keyed = open("update", key(1));
    EXPECT_FALSE(keyed.database);
    EXPECT_EQ(keyed.failure.code, SQLITE_CANTOPEN);
    // The code is the same SQLITE_CANTOPEN as for a missing file, so only the detail id, 1011
    // against 1001, tells the two apart.
    EXPECT_EQ(keyed.failure.detail.id, 1011);
    EXPECT_EQ(
        keyed.failure.message, "An encryption key cannot be specified when the database is not encrypted.");
    EXPECT_TRUE(open("update").database) << "the clear file is left as it was";

    // The clear file has to go first, since a key for it would be refused as above. With the path
    // empty, open() reports the file as new and it is made with the key.
    std::filesystem::remove(file.path());
    {
        OpenOutcome encrypted = open("create", key(1));
        ASSERT_TRUE(encrypted.database);
        ASSERT_EQ(encrypted.database->exec("CREATE TABLE t (a)"), SQLITE_OK);
    }
    // A wrong key fails at the probe with the engine's "not a database".
    OpenOutcome wrong = open("update", key(2));
    EXPECT_FALSE(wrong.database);
    EXPECT_EQ(wrong.failure.code, SQLITE_NOTADB);
    // The attempt with key(2) must not have changed the file, so the right key still opens it.
    EXPECT_TRUE(open("update", key(1)).database);
}

TEST_F(DatabaseOpeningTest, OpenArgumentsAreChecked)
{
    // An optional equals a plain value only when it holds that value, so these checks also prove
    // that the mode was recognised.
    EXPECT_EQ(openModeFlags("read"), SQLITE_OPEN_READONLY);
    EXPECT_EQ(openModeFlags("update"), SQLITE_OPEN_READWRITE);
    EXPECT_EQ(openModeFlags("create"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // Modes match by exact case.
    EXPECT_FALSE(openModeFlags("CREATE"));
    struct Case {
        int32_t pageSize;
        bool update;
        bool read;
    };
    // 520 and 1000 are not powers of two and pass only for a writable open, while 1024 passes for
    // both. 4100 is not a multiple of 8, 65536 and 504 are; all three are refused either way.
    const Case cases[] = {
        { 520, true, false },
        { 1000, true, false },
        { 1024, true, true },
        { 4100, false, false },
        { 65536, false, false },
        { 504, false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pageSizeAllowed(c.pageSize, SQLITE_OPEN_READWRITE), c.update) << c.pageSize;
        EXPECT_EQ(pageSizeAllowed(c.pageSize, SQLITE_OPEN_READONLY), c.read) << c.pageSize;
    }
}

TEST_F(DatabaseOpeningTest, AttachUnderAQuotedNameWithAKey)
{
    // The main file has no key, so the key given below belongs to the attached file alone.
    OpenOutcome main = open("create");
    ASSERT_TRUE(main.database);
    SqlDatabase& db = *main.database;
    TempDatabaseFile other { "attached" };
    // Quotes in the path and the name stay in their literals.
    const std::string name = "o'; DROP TABLE x; --";
    SqlDatabase::Failure failure;
    ASSERT_EQ(attachDatabase(db, other.path(), name, false, key(5), failure), SQLITE_OK) << failure.message;
    // The same name is quoted in two ways: as an identifier here and as a literal in the queries
    // below. SQL needs the single quote doubled only in the literal.
    ASSERT_EQ(db.exec("CREATE TABLE " + quoteIdentifier(name) + ".kept (a DATE)"), SQLITE_OK);
    EXPECT_EQ(firstValue(db, "SELECT count(*) FROM pragma_database_list WHERE name = " + quoteLiteral(name)),
        "integer 1");
    // A new file made by attaching gets a user version too; SQLite by itself would leave it at 0.
    EXPECT_EQ(firstValue(db, "PRAGMA " + quoteIdentifier(name) + ".user_version"), "integer 3200000");
    // Detaching lets go of the file, so it can be opened on its own below.
    ASSERT_EQ(db.exec("DETACH " + quoteLiteral(name)), SQLITE_OK);

    // The attached file is encrypted with the key it was given.
    OpenRequest reopen;
    // Filled by hand because the fixture's open() works on the fixture's own file.
    reopen.path = other.path();
    reopen.flags = SQLITE_OPEN_READWRITE;
    reopen.existed = true;
    // Leaving out the key fails with the same code as a wrong key does.
    EXPECT_EQ(openDatabase(reopen).failure.code, SQLITE_NOTADB);
    reopen.key = key(5);
    OpenOutcome keyed = openDatabase(reopen);
    ASSERT_TRUE(keyed.database);
    // Finding the table here shows that it went into the attached file and not into the main one.
    EXPECT_EQ(
        firstValue(*keyed.database, "SELECT count(*) FROM sqlite_master WHERE name = 'kept'"), "integer 1");

    // A file that cannot be attached is "unable to open".
    EXPECT_EQ(
        attachDatabase(db, "/nonexistent/dir/x.db", "y", false, std::nullopt, failure), SQLITE_CANTOPEN);
}

TEST_F(DatabaseOpeningTest, TextsBuiltFromArguments)
{
    EXPECT_EQ(detachStatement("it's"), "DETACH 'it''s';");
    EXPECT_EQ(analyzeStatement(std::nullopt), "analyze;");
    // The name is split at its dot and each part quoted by itself, with the inner double quote
    // doubled. Quoted as a whole it would name one table with a dot in its name.
    EXPECT_EQ(analyzeStatement(std::string("main.t\"x")), "ANALYZE \"main\".\"t\"\"x\";");
    EXPECT_EQ(attachStatement(":memory:", "m", 0), "ATTACH ':memory:' AS 'm';");
    // A style that is not matched by exact case gives style 0 instead of an error.
    EXPECT_EQ(columnNameStyle("SHORT").style, 0);
    EXPECT_EQ(columnNameStyle("short").shortNames, "PRAGMA short_column_names = 1");
    EXPECT_EQ(columnNameStyle("long").fullNames, "PRAGMA full_column_names = 1");
}

TEST_F(DatabaseOpeningTest, SchemaQueriesFindObjectsOrReportWhatWasMissing)
{
    OpenOutcome main = open("create");
    ASSERT_TRUE(main.database);
    SqlDatabase& db = *main.database;
    // Runs the built text and counts its rows. If prepare leaves the statement null, the step
    // returns SQLITE_MISUSE and the count is 0, and finalizing null does nothing.
    auto count = [&](const SchemaQuery& query) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(db.prepare(query.sql, false, &statement), SQLITE_OK) << query.sql;
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(statement);
        return rows;
    };
    // schemaQuery is given no database, so it only builds: the SQL, and the failure to report
    // should that SQL find no rows.
    SchemaQuery empty = schemaQuery(std::nullopt, std::nullopt, "main");
    EXPECT_EQ(count(empty), 0);
    EXPECT_EQ(empty.notFound.detail.id, 1010);
    EXPECT_EQ(empty.notFound.message, "No schema objects in database 'main' were found.");

    // A DATE column gives the table conversion triggers in "temp": never
    // part of a result.
    ASSERT_EQ(db.exec("CREATE TABLE t (d DATE); CREATE INDEX ti ON t (d)"), SQLITE_OK);
    EXPECT_EQ(count(schemaQuery(std::nullopt, std::nullopt, "main")), 2);
    EXPECT_EQ(count(schemaQuery(std::string("index"), std::nullopt, "main")), 1);
    // Two rows for the name "t": the table, and the index ti, which is found through the table it
    // belongs to. Adding the type "table" below leaves one.
    EXPECT_EQ(count(schemaQuery(std::nullopt, std::string("t"), "main")), 2);
    EXPECT_EQ(count(schemaQuery(std::string("table"), std::string("t"), "main")), 1);
    EXPECT_EQ(count(schemaQuery(std::nullopt, std::nullopt, "temp")), 0);
    SchemaQuery quoted = schemaQuery(std::string("view"), std::string("it's"), "main");
    EXPECT_EQ(count(quoted), 0);
    EXPECT_EQ(quoted.notFound.detail.id, 1007);
    // The quote stands undoubled in the message, while in the SQL it must be escaped for the
    // prepare inside count to succeed.
    EXPECT_EQ(quoted.notFound.message,
        "The schema object with name 'it's' of type 'view' in database 'main' was not found.");
    // The id depends on which filters were given: 1007 for type and name, 1008 for a name alone,
    // 1009 for a type alone, 1010 for neither. It is set without running the query.
    EXPECT_EQ(schemaQuery(std::nullopt, std::string("x"), "main").notFound.detail.id, 1008);
    EXPECT_EQ(schemaQuery(std::string("view"), std::nullopt, "main").notFound.detail.id, 1009);
}

} // namespace
} // namespace sqlengine::testing
