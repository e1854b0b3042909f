// platform/api/sql/tests/StatementExecutionTest.cpp: statements executed
// as script code's execute and next run them: parameters matched and
// bound by kind, rows fetched in prefetch steps and batches, what stays
// prepared, rows affected and inserted row ids, and cancelling.
#include "platform/api/sql/StatementExecution.h"
#include "platform/api/sql/tests/SqlEngineSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace sqlengine::testing {
namespace {

// The name is matched with its prefix, so callers pass ":a" and not "a".
SQLParameter named(const char* name, int32_t value)
{
    SQLParameter p;
    p.name = name;
    p.kind = SQLParameter::Kind::kInteger;
    p.integer = value;
    return p;
}

// The index counts from 0, so 0 is the first "?". The double and date kinds are given in number,
// the integer and boolean kinds in integer.
SQLParameter positional(int32_t index, SQLParameter::Kind kind, double number = 0, int32_t integer = 0)
{
    SQLParameter p;
    p.index = index;
    p.kind = kind;
    p.number = number;
    p.integer = integer;
    return p;
}

// Gives each test a connection to a new file, and gathers what its executions deliver. The rows
// and batches of successive runs add up until a test clears them, which lets an execute and its
// next be checked together.
class StatementExecutionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = file.open();
        ASSERT_TRUE(db);
        // Column b has BLOB affinity, so SQLite stores a value in the class it was bound with.
        // With a numeric or text affinity the checks of stored kinds would see converted values.
        ASSERT_EQ(db->exec("CREATE TABLE t (a INTEGER, b BLOB)"), SQLITE_OK);
    }
    // One execution of text (none: next) with its rows collected.
    StatementExecution::Outcome run(StatementExecution& statement, const char16_t* text,
        std::vector<SQLParameter> parameters = {}, int32_t prefetch = -1, size_t budget = 0)
    {
        StatementExecution::Request request;
        // Without a text the request means next: go on with the statement already under way.
        if (text)
            request.text = std::u16string(text);
        request.parameters = std::move(parameters);
        // -1 asks for all the rows. A prefetch of 2 stops after two rows, and 0 steps nothing.
        request.prefetch = prefetch;
        request.batchBudget = budget;
        // Called once per batch while perform is still running. The rows are moved out of the
        // batch and added after those of earlier batches.
        request.rows = [this](const ColumnSet& set, std::vector<SQLRow>&& batch) {
            columns = set;
            batches.push_back(batch.size());
            for (SQLRow& row : batch)
                rows.push_back(std::move(row));
        };
        return statement.perform(db.get(), request);
    }
    // The rows get the rowids 1 to 5, which later expectations count on.
    void insertFive()
    {
        ASSERT_EQ(
            db->exec("INSERT INTO t VALUES (1, 'x'), (2, 'x'), (3, 'x'), (4, 'x'), (5, 'x')"), SQLITE_OK);
    }

    TempDatabaseFile file { "execute" };
    std::unique_ptr<SqlDatabase> db;
    ColumnSet columns;
    std::vector<size_t> batches;
    std::vector<SQLRow> rows;
};

TEST_F(StatementExecutionTest, NamedParametersMatchByTheirFullName)
{
    StatementExecution select;
    const char16_t* sql = u"SELECT :a + :b AS sum";
    EXPECT_EQ(run(select, sql, { named(":a", 2), named(":b", 3) }).code, SQLITE_DONE);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].values[0].number, 5);

    // Without the prefix the names are not the SQL's.
    StatementExecution unprefixed;
    // The counts agree here, two and two, so it is the names alone that make this fail.
    auto outcome = run(unprefixed, sql, { named("a", 2), named("b", 3) });
    EXPECT_EQ(outcome.code, SQLITE_ERROR);
    EXPECT_EQ(outcome.failure.detail.id, 1003);
    EXPECT_EQ(outcome.failure.message,
        "'a' and 'b' parameter name(s) found in parameters property but not in the SQL specified.");
    // The arguments hold the bare names; the quotes and the "and" belong to the message only.
    EXPECT_EQ(outcome.failure.detail.arguments, (std::vector<std::string> { "a", "b" }));
    EXPECT_FALSE(unprefixed.prepared());
}

TEST_F(StatementExecutionTest, ACountMismatchListsTheExpectedNames)
{
    StatementExecution statement;
    // SQLite counts the prefix as part of the name, so all three styles are listed with theirs.
    auto outcome = run(statement, u"SELECT :a, @b, $c", { named(":a", 1), named("@b", 2) });
    EXPECT_EQ(outcome.code, SQLITE_ERROR);
    EXPECT_EQ(outcome.failure.detail.id, 1004);
    EXPECT_EQ(outcome.failure.message,
        "Mismatch in parameter count. Found 3 in SQL specified and 2 value(s) set in parameters property.\n"
        "Expecting values for ':a', '@b' and '$c'");
    // First the count found in the SQL, then the count of values given, then the expected names,
    // with the numbers as text.
    EXPECT_EQ(outcome.failure.detail.arguments, (std::vector<std::string> { "3", "2", ":a", "@b", "$c" }));

    // Unnamed parameters write no names.
    StatementExecution unnamed;
    outcome = run(unnamed, u"SELECT ?, ?", {});
    // With no names to list, the message ends at the line break and the "Expecting values" part is
    // left out.
    EXPECT_EQ(outcome.failure.message,
        "Mismatch in parameter count. Found 2 in SQL specified and 0 value(s) set in parameters property.\n");
}

TEST_F(StatementExecutionTest, ValuesBindByTheirKind)
{
    using Kind = SQLParameter::Kind;
    struct Case {
        SQLParameter parameter;
        const char* stored;
    };
    SQLParameter text = positional(0, Kind::kString);
    // Given as UTF-16 and read back as UTF-8, where the last letter takes two bytes, C3 A9.
    text.text = u"caf\u00e9";
    SQLParameter blob = positional(0, Kind::kBlob);
    blob.blob = { 0x0C, 0x05, 0x41, 0x42 };
    // A double stays REAL even when it is whole: 2 to the power of 40 is read back as "real
    // 1099511627776". A boolean has no storage class of its own in SQLite and becomes the integer
    // 1.
    const Case cases[] = {
        { positional(0, Kind::kInteger, 0, 3), "integer 3" },
        { positional(0, Kind::kDouble, 3.5), "real 3.5" },
        { positional(0, Kind::kDouble, std::ldexp(1.0, 40)), "real 1099511627776" },
        { positional(0, Kind::kBoolean, 0, 1), "integer 1" },
        { positional(0, Kind::kNull), "null" },
        { text, "text caf\xc3\xa9" },
        { blob, "blob 4" },
    };
    for (const Case& c : cases) {
        // A new statement for each case, so no binding is carried over from the case before.
        StatementExecution insert;
        ASSERT_EQ(run(insert, u"INSERT INTO t (b) VALUES (?)", { c.parameter }).code, SQLITE_DONE);
        EXPECT_EQ(firstValue(*db, "SELECT b FROM t WHERE rowid = last_insert_rowid()"), c.stored);
    }
}

TEST_F(StatementExecutionTest, AStatementRunAgainStoresEachRunsOwnValues)
{
    // One prepared insert run with a value that stays, changes, or changes
    // only its kind or its sign: each row holds what its own run was given.
    using Kind = SQLParameter::Kind;
    auto text = [](const char16_t* units) {
        SQLParameter p = positional(0, Kind::kString);
        p.text = units;
        return p;
    };
    SQLParameter blob = positional(0, Kind::kBlob);
    blob.blob = { 0x0C, 0x05, 0x41, 0x42 };
    // Neighbours are chosen so that a binding wrongly kept from the run before would show. Integer
    // 0 and double 0.0 differ only in kind; 0.0 and -0.0 compare equal in C++ and differ only in
    // sign. An empty text must stay a text and not turn into null.
    const std::pair<SQLParameter, const char*> runs[] = {
        { text(u"a"), "text a" },
        { text(u"a"), "text a" },
        { text(u"b"), "text b" },
        { positional(0, Kind::kNull), "null" },
        { positional(0, Kind::kNull), "null" },
        { positional(0, Kind::kInteger, 0, 0), "integer 0" },
        { positional(0, Kind::kDouble, 0.0), "real 0" },
        { positional(0, Kind::kDouble, -0.0), "real -0" },
        { positional(0, Kind::kDouble, -0.0), "real -0" },
        { positional(0, Kind::kBoolean, 0, 1), "integer 1" },
        { positional(0, Kind::kInteger, 0, 1), "integer 1" },
        { text(u""), "text " },
        { text(u""), "text " },
        { blob, "blob 4" },
        { blob, "blob 4" },
        { text(u"a"), "text a" },
    };
    // One object for all the runs, unlike in the test above, so each run meets the values bound by
    // the last.
    StatementExecution insert;
    for (size_t i = 0; i < std::size(runs); ++i) {
        ASSERT_EQ(run(insert, u"INSERT INTO t (b) VALUES (?)", { runs[i].first }).code, SQLITE_DONE) << i;
        EXPECT_EQ(firstValue(*db, "SELECT b FROM t WHERE rowid = last_insert_rowid()"), runs[i].second) << i;
    }
    // A text prepared again binds anew: nothing of the last one's values
    // is taken as bound.
    ASSERT_EQ(run(insert, u"INSERT INTO t (b) VALUES (?)", { text(u"a") }).code, SQLITE_DONE);
    // Parameters of a newly prepared statement are NULL in SQLite. If the equal text "a" were
    // taken as still bound, the row with a = 7 would hold null.
    insert.finalize();
    ASSERT_EQ(run(insert, u"INSERT INTO t (a, b) VALUES (7, ?)", { text(u"a") }).code, SQLITE_DONE);
    EXPECT_EQ(firstValue(*db, "SELECT b FROM t WHERE a = 7"), "text a");
}

TEST_F(StatementExecutionTest, ADateIsStoredAsTheJulianDayOfItsLocalTime)
{
    // 1 January 2000, 00:00:00.005 local time.
    std::tm fields {};
    // tm counts years from 1900 and months from 0, so 100 with the month left at 0 is January
    // 2000. The -1 for daylight saving lets mktime work it out.
    fields.tm_year = 100;
    fields.tm_mday = 1;
    fields.tm_isdst = -1;
    const double ms = double(std::mktime(&fields)) * 1000 + 5;
    const double day = julianDayOfTime(ms);
    // 2451544.5 is the Julian day of that midnight by the local clock, so the result is the same
    // in every time zone. Five milliseconds are about 5.8e-8 of a day, well above the tolerance,
    // so losing them would fail.
    EXPECT_NEAR(day, 2451544.5 + 0.005 / 86400, 1e-9);
    // Not a number and a time out of range give the same value. That value is not NaN itself,
    // since NaN never equals NaN.
    EXPECT_EQ(julianDayOfTime(NAN), julianDayOfTime(9e15));

    StatementExecution insert;
    ASSERT_EQ(
        run(insert, u"INSERT INTO t (b) VALUES (?)", { positional(0, SQLParameter::Kind::kDate, ms) }).code,
        SQLITE_DONE);
    // strftime takes the stored number as a Julian day and applies no time zone, so local time
    // comes back as it went in.
    EXPECT_EQ(firstValue(*db, "SELECT strftime('%H:%M:%f', b) FROM t"), "text 00:00:00.005");
}

TEST_F(StatementExecutionTest, PrefetchLeavesTheRestForNext)
{
    insertFive();
    StatementExecution select;
    auto outcome = run(select, u"SELECT a, t.b FROM t ORDER BY a", {}, 2);
    // SQLITE_ROW says that the prefetch ended before the rows did.
    EXPECT_EQ(outcome.code, SQLITE_ROW);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_FALSE(select.complete());
    outcome = run(select, nullptr, {}, -1);
    EXPECT_EQ(outcome.code, SQLITE_DONE);
    // Five in total: the two from execute and three more from next, so no row is repeated or
    // skipped.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4].values[0].number, 5);
    EXPECT_TRUE(select.complete());
    // A select stays prepared and runs again from its start.
    EXPECT_TRUE(select.prepared());
    // run only appends, so without this the count after the second execution would be 10.
    rows.clear();
    EXPECT_EQ(run(select, u"SELECT a, t.b FROM t ORDER BY a").code, SQLITE_DONE);
    EXPECT_EQ(rows.size(), 5u);
    EXPECT_EQ(columns.columns[0].affinity, Affinity::kInteger);
}

TEST_F(StatementExecutionTest, DottedColumnNamesAndSchemaNames)
{
    insertFive();
    // With full names on and short names off, SQLite names the column "t.a".
    ASSERT_EQ(db->exec("PRAGMA full_column_names = 1"), SQLITE_OK);
    ASSERT_EQ(db->exec("PRAGMA short_column_names = 0"), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(db->prepare("SELECT t.a FROM t", false, &statement), SQLITE_OK);
    // The last argument decides what happens to the dot: false turns it into an underscore, true
    // drops the table part.
    EXPECT_EQ(ColumnSet::of(*db, statement, false).columns[0].name, "t_a");
    EXPECT_EQ(ColumnSet::of(*db, statement, true).columns[0].name, "a");
    sqlite3_finalize(statement);
}

TEST_F(StatementExecutionTest, RowsGoInBatchesOfTheBudget)
{
    insertFive();
    StatementExecution select;
    // Each row is 2 columns of 12 bytes, an 8-byte number and "x" (4 bytes).
    run(select, u"SELECT a, b FROM t", {}, -1, 72);
    // A row is 2 * 12 + 8 + 4 = 36 bytes, so two rows reach the budget of 72 and are sent. The
    // fifth row goes out alone at the end.
    EXPECT_EQ(batches, (std::vector<size_t> { 2, 2, 1 }));
    EXPECT_EQ(rows[0].size, 36u);
}

TEST_F(StatementExecutionTest, KindDecidesWhatIsReportedAndWhatStaysPrepared)
{
    insertFive();
    StatementExecution insert;
    auto outcome = run(insert, u"INSERT INTO t (a) SELECT a FROM t WHERE a < 3");
    EXPECT_EQ(insert.kind(), kInsertKind);
    EXPECT_EQ(outcome.rowsAffected, 2);
    // The rows with a = 1 and a = 2 are copied and get the rowids 6 and 7.
    EXPECT_EQ(outcome.lastInsertRowID, 7);
    EXPECT_TRUE(insert.prepared());

    StatementExecution remove;
    outcome = run(remove, u"DELETE FROM t WHERE a = 1");
    // Two rows, because the insert above added a second one with a = 1.
    EXPECT_EQ(outcome.rowsAffected, 2);
    // SQLite's connection still remembers rowid 7, but an outcome gives a row id only for an
    // insert.
    EXPECT_EQ(outcome.lastInsertRowID, 0);

    StatementExecution select;
    // Likewise, the change count left by the delete does not show up in a select.
    EXPECT_EQ(run(select, u"SELECT * FROM t").rowsAffected, 0);

    // Schema changes are prepared afresh every time.
    StatementExecution create;
    EXPECT_EQ(run(create, u"CREATE TABLE u (x)").code, SQLITE_DONE);
    EXPECT_FALSE(create.prepared());

    // Prefetch 0 steps nothing: empty, complete, prepared again next time.
    StatementExecution none;
    rows.clear();
    // The code is SQLITE_OK, neither SQLITE_ROW nor SQLITE_DONE, as no step was taken.
    EXPECT_EQ(run(none, u"SELECT * FROM t", {}, 0).code, SQLITE_OK);
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(none.complete());
    EXPECT_FALSE(none.prepared());
}

TEST_F(StatementExecutionTest, ACancelEndsTheExecutionWithCodeFour)
{
    insertFive();
    StatementExecution select;
    StatementExecution::Request request;
    request.text = u"SELECT a FROM t";
    // A budget of 0 sends each row as a batch of its own, so the callback gets to cancel after the
    // first.
    request.batchBudget = 0;
    int delivered = 0;
    request.rows = [&](const ColumnSet&, std::vector<SQLRow>&& batch) {
        delivered += int(batch.size());
        // Called from inside perform, between two rows of the running statement.
        select.requestCancel();
    };
    auto outcome = select.perform(db.get(), request);
    // SQLITE_ABORT is the code 4 of the test's name.
    EXPECT_EQ(outcome.code, SQLITE_ABORT);
    EXPECT_FALSE(outcome.collectDetails);
    EXPECT_EQ(outcome.failure.detail.id, -1);
    EXPECT_EQ(delivered, 1);
    EXPECT_FALSE(select.prepared());
    // The request is used up by the execution it ended, so a later one on the same object starts
    // without it.
    EXPECT_FALSE(select.cancelRequested());

    // The connection's interrupt reads as the same cancel.
    StatementExecution interrupted;
    // sqlite3_interrupt makes the running statement's next step return SQLITE_INTERRUPT, which
    // perform reports as SQLITE_ABORT.
    request.rows = [&](const ColumnSet&, std::vector<SQLRow>&&) { sqlite3_interrupt(db->handle()); };
    EXPECT_EQ(interrupted.perform(db.get(), request).code, SQLITE_ABORT);
}

TEST_F(StatementExecutionTest, AFailedStepLeavesNothingPrepared)
{
    StatementExecution statement;
    // SQLite looks up table names while preparing, so this fails before there is a row to deliver,
    // and the message is SQLite's own.
    auto outcome = run(statement, u"SELECT * FROM missing");
    EXPECT_EQ(outcome.code, SQLITE_ERROR);
    EXPECT_EQ(outcome.failure.message, "no such table: missing");
    EXPECT_FALSE(statement.prepared());
}

} // namespace
} // namespace sqlengine::testing
