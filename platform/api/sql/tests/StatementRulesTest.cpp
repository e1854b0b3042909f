// platform/api/sql/tests/StatementRulesTest.cpp: user statements refused
// with their messages and details, the engine's tables hidden from them,
// the extended affinities of declared types and the conversions of values
// stored with them, and the detail ids of the engine's other messages.
#include "platform/api/sql/tests/SqlEngineSupport.h"

#include <gtest/gtest.h>

namespace sqlengine::testing {
namespace {

// Exercises the database layer through a temporary database file that holds one table, t, with a
// column for each of six declared types. Statements go in by two routes: run() prepares them as
// user statements, under the restrictions and conversions being tested, while exec and firstValue
// set up and inspect without those restrictions. Most tests walk a table of cases, pass each one
// through run() and compare the result code, lastFailure() and the stored value, written as
// storage class and value. Each test gets a new fixture, so what one test creates is not seen by
// the next.
class StatementRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion here makes the framework skip the test body, so the tests use db
        // without checking it again.
        db = file.open();
        ASSERT_TRUE(db);
        ASSERT_EQ(db->exec("CREATE TABLE t (d DATE, i INTEGER, n NUMERIC, b BOOLEAN, a BYTEARRAY, s TEXT)"),
            SQLITE_OK);
    }
    // A user statement prepared and run: its result code.
    int run(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        // The true argument marks the text as a user's. The same SQL given to exec is not
        // restricted, which is why BEGIN fails here and succeeds in a later test.
        int rc = db->prepare(sql, true, &statement);
        if (rc != SQLITE_OK)
            return rc;
        // Rows are thrown away; the loop runs on so that errors raised while stepping, such as a
        // failed conversion, are met too.
        while ((rc = db->step(statement)) == SQLITE_ROW) { }
        sqlite3_finalize(statement);
        // The code comes from the last step, not from finalize. Callers read lastFailure() after
        // this returns, so the recorded failure has to outlive the statement.
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // Declared before db because members are destroyed in reverse order: the connection goes
    // first, then the file it was opened from.
    TempDatabaseFile file { "rules" };
    std::unique_ptr<SqlDatabase> db;
};

TEST_F(StatementRulesTest, UserStatementsOfTheseKindsAreRefused)
{
    struct Case {
        const char* sql;
        const char* message;
        int32_t detail;
    };
    // Some rows pin details that are easy to lose: END is reported as COMMIT, DETACH shares
    // ATTACH's message and id, and vacuum is recognised behind white space, a comment and lower
    // case. A hidden table is named as the user spelled it, so SQLITE_MASTER stays in capitals.
    const Case cases[] = {
        { "PRAGMA user_version", "PRAGMA is not allowed in SQL.", 2005 },
        { "ANALYZE", "ANALYZE is not allowed in SQL.", 2051 },
        { "ATTACH ':memory:' AS x", "ATTACH is not allowed from SQL.", 2053 },
        { "DETACH main", "ATTACH is not allowed from SQL.", 2053 },
        { "BEGIN", "BEGIN is not allowed in SQL.", 2083 },
        { "END", "COMMIT is not allowed in SQL.", 2084 },
        { "ROLLBACK", "ROLLBACK is not allowed in SQL.", 2085 },
        { "SAVEPOINT s", "SAVEPOINT is not allowed in SQL.", 2506 },
        { "RELEASE s", "RELEASE is not allowed in SQL.", 2507 },
        { "  -- tidy up\n vacuum", "VACUUM is not allowed from SQL.", 2037 },
        { "CREATE VIRTUAL TABLE v USING fts4(x)", "CREATE VIRTUAL TABLE is not allowed in SQL.", 2038 },
        { "SELECT * FROM sqlite_master", "no such table: 'sqlite_master'", 2013 },
        { "select count(*) from SQLITE_MASTER", "no such table: 'SQLITE_MASTER'", 2013 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.sql), SQLITE_ERROR) << c.sql;
        EXPECT_EQ(db->lastFailure().message, c.message) << c.sql;
        EXPECT_EQ(db->lastFailure().detail.id, c.detail) << c.sql;
    }
    // The detail's arguments hold the refused keyword, or for a hidden table its name.
    run("SAVEPOINT s");
    EXPECT_EQ(db->lastFailure().detail.arguments, std::vector<std::string> { "SAVEPOINT" });
    run("SELECT name FROM sqlite_master");
    EXPECT_EQ(db->lastFailure().detail.arguments, std::vector<std::string> { "sqlite_master" });
    // The same statements without the mode, and schema changes in it.
    EXPECT_EQ(firstValue(*db, "SELECT count(*) FROM sqlite_master"), "integer 1");
    // SQLite keeps AUTOINCREMENT counters in a table of its own and schemas in sqlite_master.
    // Creating, filling and dropping u touches both from within a user statement, so the hiding
    // must apply to names the user writes and not to the engine's own access.
    EXPECT_EQ(run("CREATE TABLE u (x INTEGER PRIMARY KEY AUTOINCREMENT)"), SQLITE_OK)
        << db->lastFailure().message;
    EXPECT_EQ(run("INSERT INTO u DEFAULT VALUES"), SQLITE_OK) << db->lastFailure().message;
    EXPECT_EQ(run("DROP TABLE u"), SQLITE_OK) << db->lastFailure().message;
}

TEST_F(StatementRulesTest, DeclaredTypesSelectTheExtendedAffinities)
{
    struct Case {
        const char* type;
        Affinity affinity;
    };
    // The order of matching matters. Point and FLOATING POINT come out as integer because they
    // contain INT, which wins over any floating-point reading, and XMLList must not be taken for
    // XML although it begins with it.
    const Case cases[] = {
        { nullptr, Affinity::kNumeric },
        { "", Affinity::kNumeric },
        { "VARCHAR(20)", Affinity::kText },
        { "String", Affinity::kText },
        { "DATETIME", Affinity::kDate },
        { "Boolean", Affinity::kBoolean },
        { "XMLList", Affinity::kXmlList },
        { "XML", Affinity::kXml },
        { "ByteArray", Affinity::kByteArray },
        { "BYTE", Affinity::kByteArray },
        { "Object", Affinity::kObject },
        { "INTEGER", Affinity::kInteger },
        { "UINT", Affinity::kInteger },
        { "BIGINT", Affinity::kInteger },
        { "Point", Affinity::kInteger },
        { "FLOATING POINT", Affinity::kInteger },
        { "DOUBLE", Affinity::kReal },
        { "BLOB", Affinity::kNone },
        { "NONE", Affinity::kNone },
    };
    for (const Case& c : cases)
        EXPECT_EQ(char(affinityOfType(c.type)), char(c.affinity)) << (c.type ? c.type : "null");
}

TEST_F(StatementRulesTest, ValuesAreConvertedByTheirColumnsAffinity)
{
    struct Case {
        const char* insert;
        const char* column;
        const char* stored; // or the failure's detail id
        // Holds -1 where the value is accepted; it is compared only when stored is null.
        int32_t detail;
    };
    // A date text becomes a Julian day: those days begin at noon, so midnight on 2011-03-05 is
    // 2455625.5. A number put in the date column stays as it is. The integer column takes 3.0 and
    // '3' as 3 but refuses 2.5, with a different id from text that is no number. In the boolean
    // column 'false' is stored as 1, since the word itself is not interpreted.
    const Case cases[] = {
        { "'2011-03-05'", "d", "real 2455625.5", -1 },
        { "'yesterday'", "d", nullptr, 2301 },
        { "42", "d", "integer 42", -1 },
        { "2.5", "i", nullptr, 2302 },
        { "3.0", "i", "integer 3", -1 },
        { "'3'", "i", "integer 3", -1 },
        { "'xyz'", "i", nullptr, 2300 },
        { "x'00'", "n", nullptr, 2300 },
        { "'0.0'", "n", "integer 0", -1 },
        { "'false'", "b", "integer 1", -1 },
        { "''", "b", "integer 0", -1 },
        { "7", "b", "integer 1", -1 },
        { "12", "s", "text 12", -1 },
    };
    for (const Case& c : cases) {
        // Empties the table so that the single value read back, or the count of 0 after a refusal,
        // belongs to this case alone.
        ASSERT_EQ(db->exec("DELETE FROM t"), SQLITE_OK);
        const std::string insert = std::string("INSERT INTO t (") + c.column + ") VALUES (" + c.insert + ")";
        const int rc = run(insert);
        // A refused value must fail with SQLITE_MISMATCH and leave no row behind. The update half
        // below is skipped for such cases.
        if (!c.stored) {
            EXPECT_EQ(rc, SQLITE_MISMATCH) << insert;
            EXPECT_EQ(db->lastFailure().detail.id, c.detail) << insert;
            EXPECT_EQ(firstValue(*db, "SELECT count(*) FROM t"), "integer 0") << "rolled back: " << insert;
            continue;
        }
        EXPECT_EQ(rc, SQLITE_OK) << insert << ": " << db->lastFailure().message;
        EXPECT_EQ(firstValue(*db, std::string("SELECT ") + c.column + " FROM t"), c.stored) << insert;
        // The same value stored by an update.
        ASSERT_EQ(db->exec(std::string("UPDATE t SET ") + c.column + " = NULL"), SQLITE_OK);
        // The column was set to NULL just before, so the value read back can only come from this
        // update and not from the earlier insert.
        EXPECT_EQ(run(std::string("UPDATE t SET ") + c.column + " = " + c.insert), SQLITE_OK);
        EXPECT_EQ(firstValue(*db, std::string("SELECT ") + c.column + " FROM t"), c.stored)
            << "update " << insert;
    }
}

TEST_F(StatementRulesTest, AByteArrayColumnWrapsItsBlobsAsSerialisedByteArrays)
{
    ASSERT_EQ(run("INSERT INTO t (a) VALUES (zeroblob(100))"), SQLITE_OK) << db->lastFailure().message;
    // The 100 bytes gain a three-byte header. The length is doubled and 1 added, giving 201 or hex
    // C9; split into seven-bit groups, with the high bit set on all but the last, that is 81 49.
    // After the leading 0C come those two bytes, then the first zero of the data.
    EXPECT_EQ(firstValue(*db, "SELECT length(a) FROM t"), "integer 103");
    EXPECT_EQ(firstValue(*db, "SELECT hex(substr(a, 1, 4)) FROM t"), "text 0C814900");
    struct Case {
        uint64_t n;
        const char* header;
    };
    // The lengths sit on the edges of the encoding: 63 gives 127, which fits one byte, 64 gives
    // 129 and needs two, and 0x2000 gives 16385 and needs three. None of the expected headers
    // contains a zero byte, so they can be written as C strings.
    const Case cases[]
        = { { 0, "\x0C\x01" }, { 63, "\x0C\x7F" }, { 64, "\x0C\x81\x01" }, { 0x2000, "\x0C\x81\x80\x01" } };
    for (const Case& c : cases) {
        std::string header;
        ASSERT_TRUE(byteArrayHeader(c.n, header));
        EXPECT_EQ(header, c.header) << c.n;
    }
    std::string header;
    // Doubled, this length passes 2 to the 30th, too large for the 29-bit integer form, so the
    // call must report failure.
    EXPECT_FALSE(byteArrayHeader(uint64_t(1) << 29, header));
    // A table made by a user statement gets its conversions at once.
    ASSERT_EQ(run("CREATE TABLE later (flag BOOLEAN)"), SQLITE_OK);
    ASSERT_EQ(run("INSERT INTO later VALUES ('no')"), SQLITE_OK);
    // The text 'no' reads back as 1 only if the new column's boolean conversion is already in
    // force; otherwise the text would have been kept.
    EXPECT_EQ(firstValue(*db, "SELECT flag FROM later"), "integer 1");
}

TEST_F(StatementRulesTest, EngineMessagesCarryTheirDetailIds)
{
    struct Case {
        const char* sql;
        int32_t detail;
        std::vector<std::string> arguments;
    };
    // The arguments carry the name or token the message is about, and the list is empty for the
    // AUTOINCREMENT error, so the comparison also catches a stray argument.
    const Case cases[] = {
        { "SELECT * FROM missing", 2013, { "missing" } },
        { "SELECT absent FROM t", 2036, { "absent" } },
        { "SELEKT 1", 2003, { "SELEKT" } },
        { "CREATE TABLE two (a PRIMARY KEY, b PRIMARY KEY)", 2065, { "two" } },
        { "CREATE TABLE auto (a TEXT PRIMARY KEY AUTOINCREMENT)", 2066, {} },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.sql), SQLITE_ERROR) << c.sql;
        EXPECT_EQ(db->lastFailure().detail.id, c.detail) << c.sql << ": " << db->lastFailure().message;
        EXPECT_EQ(db->lastFailure().detail.arguments, c.arguments) << c.sql;
    }
}

TEST_F(StatementRulesTest, ColumnAffinityComesFromTheTableColumn)
{
    sqlite3_stmt* statement = nullptr;
    // The statement is prepared but not stepped: the affinities have to be known from the prepared
    // columns alone, with t empty. The expression 1 + 1 belongs to no table column and so reports
    // kNone.
    ASSERT_EQ(db->prepare("SELECT d, b, a, s, 1 + 1 FROM t", true, &statement), SQLITE_OK);
    EXPECT_EQ(char(db->columnAffinity(statement, 0)), char(Affinity::kDate));
    EXPECT_EQ(char(db->columnAffinity(statement, 1)), char(Affinity::kBoolean));
    EXPECT_EQ(char(db->columnAffinity(statement, 2)), char(Affinity::kByteArray));
    EXPECT_EQ(char(db->columnAffinity(statement, 3)), char(Affinity::kText));
    EXPECT_EQ(char(db->columnAffinity(statement, 4)), char(Affinity::kNone));
    sqlite3_finalize(statement);
    EXPECT_FALSE(db->hasOpenTransaction());
    ASSERT_EQ(db->exec("BEGIN"), SQLITE_OK);
    // In SQLite a plain BEGIN is deferred and takes no lock until something is read or written, so
    // the transaction is checked after this read.
    ASSERT_EQ(db->exec("SELECT * FROM t"), SQLITE_OK);
    EXPECT_TRUE(db->hasOpenTransaction());
}

TEST_F(StatementRulesTest, SchemaColumnsOfTablesAndViews)
{
    ASSERT_EQ(db->exec("CREATE TABLE \"odd \"\"name\" (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "label TEXT COLLATE NOCASE NOT NULL, code TEXT COLLATE RTRIM, free);"
                       "CREATE VIEW names AS SELECT label FROM \"odd \"\"name\""),
        SQLITE_OK)
        << db->lastFailure().message;
    // The name is passed unquoted, with one quote mark where the SQL doubled it. The last argument
    // is false for a table and true for a view.
    const std::vector<ColumnInfo> table = db->loadColumnInfo("main", "odd \"name", false);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0].name, "id");
    EXPECT_TRUE(table[0].primaryKey && table[0].autoIncrement);
    EXPECT_EQ(table[0].dataType.value_or("null"), "INTEGER");
    EXPECT_EQ(table[1].collationType, "noCase");
    EXPECT_FALSE(table[1].allowNull);
    // Of the two collations declared, only NOCASE is reported by name; RTRIM comes back as binary.
    EXPECT_EQ(table[2].collationType, "binary");
    EXPECT_FALSE(table[3].dataType.has_value());
    const std::vector<ColumnInfo> view = db->loadColumnInfo("main", "names", true);
    ASSERT_EQ(view.size(), 1u);
    EXPECT_EQ(view[0].name, "label");
    // The view's label does not inherit from the table column behind it: NOT NULL, the declared
    // type and the NOCASE collation are all gone.
    EXPECT_TRUE(view[0].allowNull);
    EXPECT_FALSE(view[0].dataType.has_value() || view[0].primaryKey || view[0].autoIncrement);
    EXPECT_EQ(view[0].collationType, "binary");
    // An unknown table yields an empty list, so callers cannot tell it from a result without
    // columns.
    EXPECT_TRUE(db->loadColumnInfo("main", "absent", false).empty());
}

} // namespace
} // namespace sqlengine::testing
