// platform/api/sql/natives/tests/SqlConnectionTest.cpp: SQLConnection and
// SQLStatement as script code uses them: a synchronous connection that
// runs statements in place and throws its failures, rows turned into
// items by their columns' affinities, the misuse checks, savepoint names,
// an asynchronous connection whose events arrive in call order, and calls
// whose outcomes go to their Responder instead.
#include "gen/platform/SQLConnection.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/SQLStatement.h"
#include "net/access/SecurityContext.h"
#include "platform/api/files/FileObject.h"
#include "platform/api/sql/DatabaseOpening.h"
#include "platform/api/sql/natives/SQLConnectionObject.h"
#include "platform/api/sql/natives/SQLStatementObject.h"
#include "platform/api/sql/natives/SQLTaskRunner.h"
#include "platform/api/sql/tests/SqlEngineSupport.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/RaisedError.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace tvmplus::player_vm_test {
namespace {

using Connection = platformlib::SQLConnectionDispatch;
using Statement = platformlib::SQLStatementDispatch;

class SqlConnectionTest : public RaisingFixture {
protected:
    SqlConnectionTest()
        : frame(core(), toplevel->codeContext())
    {
        toplevel->codeContext()->securityContext()->setSandboxType(5);
    }
    std::string text(Atom value) { return atomIsNull(value) ? "null" : textOf(core()->atomToString(value)); }
    SQLConnectionObject* connection()
    {
        return static_cast<SQLConnectionObject*>(make(platformlib::classes::SQLConnection));
    }
    SQLStatementObject* statement(SQLConnectionObject* owner, const char* sql)
    {
        auto* made = static_cast<SQLStatementObject*>(make(platformlib::classes::SQLStatement));
        callByDispatchId(toplevel, made, Statement::sqlConnection_set, owner->toAtom());
        callByDispatchId(toplevel, made, Statement::text_set, str(sql)->toAtom());
        return made;
    }
    // sql executed; the rows of its result.
    ArrayObject* run(SQLConnectionObject* owner, const char* sql,
        std::initializer_list<std::pair<const char*, Atom>> parameters = {})
    {
        SQLStatementObject* s = statement(owner, sql);
        const Atom params = callByDispatchId(toplevel, s, Statement::parameters_get);
        for (const auto& [name, value] : parameters)
            toplevel->setPublicProperty(params, str(name), value);
        callByDispatchId(toplevel, s, Statement::execute);
        return rowsOf(s);
    }
    ArrayObject* rowsOf(SQLStatementObject* s)
    {
        const Atom result = callByDispatchId(toplevel, s, Statement::getResult);
        const Atom data = read(atomPointer<ScriptObject>(result), "data");
        return atomIsNull(data) ? nullptr : static_cast<ArrayObject*>(atomPointer<ScriptObject>(data));
    }
    Atom field(ArrayObject* rows, uint32_t index, const char* name)
    {
        return read(atomPointer<ScriptObject>(rows->getUintProperty(index)), name);
    }
    void listen(EventDispatcherObject* target, const char* type)
    {
        callByDispatchId(toplevel, target, platformlib::EventDispatcherDispatch::addEventListener,
            str(type)->toAtom(), logging(type)->toAtom());
    }
    ByteArrayObject* bytes(uint32_t length)
    {
        ClassClosure* type = toplevel->builtinClass(builtinlib::classes::ByteArray);
        Atom argv[1] = { type->toAtom() };
        auto* made = hold(atomPointer<ByteArrayObject>(type->construct(0, argv)));
        for (uint32_t i = 0; i < length; ++i)
            made->writeByte(int32_t(i));
        return made;
    }
    // A Responder whose functions log name, with "(event)" for an event
    // and "(value)" for anything else.
    Atom responder(const std::string& name)
    {
        auto note = [this, name](const char* kind) {
            return hold(listener([this, name, kind](EventObject* e) {
                log += name + "." + kind + (e ? "(event);" : "(value);");
            }));
        };
        return make(platformlib::classes::Responder, { note("result")->toAtom(), note("status")->toAtom() })
            ->toAtom();
    }
    // Everything the connection's runner was given has run and completed,
    // a cancel's outcome included.
    void settle(SQLConnectionObject* db)
    {
        SQLTaskRunner* runner = db->obtainRunner(false);
        ASSERT_NE(runner, nullptr);
        for (int round = 0; round < 1000; ++round) {
            runner->waitUntilRun();
            player()->processMessageQueue(1000);
            if (!runner->cancelPending())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "the cancel was never delivered";
    }

    CodeContextFrameGuard frame;
};

TEST_F(SqlConnectionTest, ASynchronousConnectionRunsStatementsInPlace)
{
    SQLConnectionObject* db = connection();
    EXPECT_EQ(callByDispatchId(toplevel, db, Connection::connected_get), kFalseAtom);
    callByDispatchId(toplevel, db, Connection::open);
    EXPECT_EQ(callByDispatchId(toplevel, db, Connection::connected_get), kTrueAtom);
    run(db, "CREATE TABLE t (a INTEGER, b TEXT, d DATE, f BOOLEAN, o OBJECT)");
    for (int i = 1; i <= 3; ++i)
        run(db, "INSERT INTO t (a, b, d, f) VALUES (:a, :b, 2451545, :f)",
            { { ":a", intToAtom(i) }, { ":b", str("row")->toAtom() },
                { ":f", i == 2 ? kTrueAtom : kFalseAtom } });
    ArrayObject* rows = run(db, "SELECT t.a AS \"t.a\", b, d, f FROM t ORDER BY a");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->getLength(), 3u);
    EXPECT_EQ(text(field(rows, 2, "t_a")), "3");
    EXPECT_EQ(text(field(rows, 0, "b")), "row");
    EXPECT_EQ(field(rows, 1, "f"), kTrueAtom);
    EXPECT_EQ(field(rows, 0, "f"), kFalseAtom);
    // Julian day 2451545 is noon of 1 January 2000, local time.
    auto* date = atomPointer<DateObject>(field(rows, 0, "d"));
    std::tm noon {};
    noon.tm_year = 100;
    noon.tm_mday = 1;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    EXPECT_EQ(date->value().time(), double(std::mktime(&noon)) * 1000);

    // Any other object is stored serialised and read back as it was.
    run(db, "UPDATE t SET o = :o WHERE a = 1", { { ":o", bytes(3)->toAtom() } });
    rows = run(db, "SELECT o FROM t WHERE a = 1");
    auto* stored = atomPointer<ByteArrayObject>(field(rows, 0, "o"));
    EXPECT_EQ(stored->getLength(), 3u);

    callByDispatchId(toplevel, db, Connection::close);
    EXPECT_EQ(callByDispatchId(toplevel, db, Connection::connected_get), kFalseAtom);
}

TEST_F(SqlConnectionTest, AStatementRunAgainBindsItsCurrentParametersAndText)
{
    SQLConnectionObject* db = connection();
    callByDispatchId(toplevel, db, Connection::open);
    run(db, "CREATE TABLE t (a TEXT, b TEXT)");
    SQLStatementObject* insert = statement(db, "INSERT INTO t (a, b) VALUES (:a, :b)");
    auto execute = [&](std::initializer_list<std::pair<const char*, Atom>> parameters) {
        callByDispatchId(toplevel, insert, Statement::clearParameters);
        const Atom params = callByDispatchId(toplevel, insert, Statement::parameters_get);
        for (const auto& [name, value] : parameters)
            toplevel->setPublicProperty(params, str(name), value);
        callByDispatchId(toplevel, insert, Statement::execute);
    };
    // Each execute binds what the parameters hold then: nothing of a
    // value before it (a longer text, a name) is left over.
    execute({ { ":a", str("a text longer than the one after it")->toAtom() }, { ":b", intToAtom(1) } });
    execute({ { ":b", str("short")->toAtom() }, { ":a", intToAtom(2) } });
    // Too few values: the count mismatch, and nothing inserted.
    EXPECT_EQ(raised([&] { execute({ { ":a", intToAtom(3) } }); }), 3115);
    // A name the SQL does not have, where the last execute had one it has.
    EXPECT_EQ(raised([&] { execute({ { ":a", intToAtom(3) }, { ":c", intToAtom(3) } }); }), 3115);
    execute({ { ":a", kNullObjectAtom }, { ":b", intToAtom(4) } });
    // A new text is prepared before the next execute.
    callByDispatchId(
        toplevel, insert, Statement::text_set, str("INSERT INTO t (b, a) VALUES (:a, :b)")->toAtom());
    execute({ { ":a", intToAtom(5) }, { ":b", intToAtom(6) } });

    // Positional keys bind parameters 1, 2 ... whatever order they were set in.
    run(db, "INSERT INTO t (a, b) VALUES (?, ?)", { { "1", intToAtom(8) }, { "0", intToAtom(7) } });

    ArrayObject* rows = run(db, "SELECT a, b FROM t ORDER BY rowid");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->getLength(), 5u);
    const char* expected[5][2] = { { "a text longer than the one after it", "1" }, { "2", "short" },
        { "null", "4" }, { "6", "5" }, { "7", "8" } };
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(text(field(rows, i, "a")), expected[i][0]) << i;
        EXPECT_EQ(text(field(rows, i, "b")), expected[i][1]) << i;
    }
}

TEST_F(SqlConnectionTest, AParametersObjectChangedBetweenExecutesBindsWhatItHoldsThen)
{
    // The same parameters object changed between executes in each way a
    // script can: its values (the same String again, another String of
    // the same text, a number, an object), a key deleted and set again, a
    // key added and removed, a key hidden from enumeration and shown again,
    // a collection after the last String bound lost its last script
    // reference, and a text with a parameter fewer (whose failure drops
    // what was captured) and back.
    SQLConnectionObject* db = connection();
    callByDispatchId(toplevel, db, Connection::open);
    run(db, "CREATE TABLE t (a TEXT, b TEXT)");
    SQLStatementObject* insert = statement(db, "INSERT INTO t (a, b) VALUES (:a, :b)");
    auto* params = atomPointer<ScriptObject>(callByDispatchId(toplevel, insert, Statement::parameters_get));
    auto set = [&](const char* name, Atom value) {
        toplevel->setPublicProperty(params->toAtom(), str(name), value);
    };
    auto fresh = [&](const char* value) { return core()->newStringLatin1(value)->toAtom(); };
    const Atom mint = str("mint")->toAtom();
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* a; // null: the execute fails with 3115
        const char* b;
    };
    auto setText = [&](const char* sql) {
        callByDispatchId(toplevel, insert, Statement::text_set, str(sql)->toAtom());
    };
    const Step steps[] = {
        { "first", [&] { set(":a", mint), set(":b", intToAtom(1)); }, "mint", "1" },
        { "the same String again", [&] { set(":b", intToAtom(2)); }, "mint", "2" },
        { "another String", [&] { set(":a", fresh("lime")); }, "lime", "2" },
        { "another String of the same text", [&] { set(":a", fresh("lime")), set(":b", mint); }, "lime",
            "mint" },
        { "a number where a String was", [&] { set(":a", intToAtom(5)); }, "5", "mint" },
        { "a text with a parameter fewer", [&] { set(":a", mint), setText("INSERT INTO t (a) VALUES (:a)"); },
            nullptr, nullptr },
        { "the text back", [&] { setText("INSERT INTO t (a, b) VALUES (:a, :b)"); }, "mint", "mint" },
        { "the same values again", [] {}, "mint", "mint" },
        { "an object", [&] { set(":b", bytes(2)->toAtom()); }, "mint", "object" },
        { "a key hidden", [&] { params->setPropertyIsEnumerable(str(":b")->toAtom(), false); }, nullptr,
            nullptr },
        { "shown again",
            [&] {
                params->setPropertyIsEnumerable(str(":b")->toAtom(), true), set(":a", fresh("sage")),
                    set(":b", mint);
            },
            "sage", "mint" },
        { "a collection after the last String bound was dropped",
            [&] {
                set(":a", intToAtom(0));
                core()->gc()->collect(false, true);
                set(":a", fresh("dill"));
            },
            "dill", "mint" },
        { "a key deleted and set again",
            [&] { params->deleteAtomProperty(str(":a")->toAtom()), set(":a", fresh("thyme")); }, "thyme",
            "mint" },
        { "a key added", [&] { set(":c", intToAtom(7)); }, nullptr, nullptr },
        { "the added key removed", [&] { params->deleteAtomProperty(str(":c")->toAtom()); }, "thyme",
            "mint" },
    };
    std::vector<const Step*> inserted;
    for (const Step& step : steps) {
        step.change();
        const int error = raised([&] { callByDispatchId(toplevel, insert, Statement::execute); });
        EXPECT_EQ(error, step.a ? 0 : 3115) << step.what;
        if (step.a && !error)
            inserted.push_back(&step);
    }
    ArrayObject* rows = run(db,
        "SELECT CASE typeof(a) WHEN 'blob' THEN 'object' ELSE a END AS a, "
        "CASE typeof(b) WHEN 'blob' THEN 'object' ELSE b END AS b FROM t ORDER BY rowid");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->getLength(), inserted.size());
    for (uint32_t i = 0; i < inserted.size(); ++i) {
        EXPECT_EQ(text(field(rows, i, "a")), inserted[i]->a) << inserted[i]->what;
        EXPECT_EQ(text(field(rows, i, "b")), inserted[i]->b) << inserted[i]->what;
    }
}

// A number parameter is bound as an integer exactly when it is a 32-bit
// integer, whether the script holds it as an int or as a double.
TEST_F(SqlConnectionTest, NumberParametersBindAsIntegersOnlyInThe32BitRange)
{
    SQLConnectionObject* db = connection();
    callByDispatchId(toplevel, db, Connection::open);
    run(db, "CREATE TABLE n (v)");
    // int: held as an int atom (arithmetic makes them beyond 32 bits too).
    const struct {
        double value;
        bool intAtom;
        const char* type;
        const char* stored;
    } cases[] = { { 0, true, "integer", "0" }, { -1, true, "integer", "-1" },
        { 2147483647.0, true, "integer", "2147483647" }, { -2147483648.0, true, "integer", "-2147483648" },
        { 2147483648.0, true, "real", "2147483648.0" }, { -2147483649.0, true, "real", "-2147483649.0" },
        { 1099511627776.0, true, "real", "1099511627776.0" }, { 2147483648.0, false, "real", "2147483648.0" },
        { 0.5, false, "real", "0.5" }, { -0.0, false, "real", "0.0" } };
    for (const auto& c : cases) {
        const Atom value = c.intAtom ? int53ToAtom(int64_t(c.value)) : core()->doubleToAtom(c.value);
        ASSERT_EQ(atomIsInt(value), c.intAtom) << c.value;
        run(db, "INSERT INTO n (v) VALUES (:v)", { { ":v", value } });
    }
    ArrayObject* rows = run(db, "SELECT typeof(v) AS t, CAST(v AS TEXT) AS s FROM n ORDER BY rowid");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->getLength(), std::size(cases));
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(text(field(rows, i, "t")), cases[i].type) << i;
        EXPECT_EQ(text(field(rows, i, "s")), cases[i].stored) << i;
    }
}

TEST_F(SqlConnectionTest, RowsOfASealedItemClassKeepTheColumnsItCanTake)
{
    SQLConnectionObject* db = connection();
    callByDispatchId(toplevel, db, Connection::open);
    SQLStatementObject* select = statement(db, "SELECT 3 AS x, 'none' AS z, 4.5 AS y");
    callByDispatchId(toplevel, select, Statement::itemClass_set,
        toplevel->platformClass(platformlib::classes::Point)->toAtom());
    callByDispatchId(toplevel, select, Statement::execute);
    ArrayObject* rows = rowsOf(select);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->getLength(), 1u);
    // The declared variables are set; the column the class has no room for
    // is left out alone.
    EXPECT_EQ(text(field(rows, 0, "x")), "3");
    EXPECT_EQ(text(field(rows, 0, "y")), "4.5");
}

TEST_F(SqlConnectionTest, RowsKeepTheirOrderWhateverTheirValuesNeed)
{
    // Plain rows become items as they are read; a row that holds a value
    // needing a full conversion (a serialised object, a date) does not,
    // and neither that row nor any after it may change places.
    SQLConnectionObject* db = connection();
    callByDispatchId(toplevel, db, Connection::open);
    run(db, "CREATE TABLE t (a INTEGER, b TEXT, o OBJECT, d DATE)");
    run(db, "INSERT INTO t (a, b) VALUES (1, 'one'), (3, 'three'), (5, 'five')");
    run(db, "INSERT INTO t (a, o) VALUES (2, :o)", { { ":o", bytes(2)->toAtom() } });
    run(db, "INSERT INTO t (a, d) VALUES (4, 2451545)");
    ArrayObject* rows = run(db, "SELECT a, b, o, d FROM t ORDER BY a");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->getLength(), 5u);
    const char* texts[] = { "one", "null", "three", "null", "five" };
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(text(field(rows, i, "a")), std::to_string(i + 1)) << i;
        EXPECT_EQ(text(field(rows, i, "b")), texts[i]) << i;
    }
    EXPECT_EQ(atomPointer<ByteArrayObject>(field(rows, 1, "o"))->getLength(), 2u);
    EXPECT_TRUE(atomIsObject(field(rows, 3, "d")));
    EXPECT_EQ(field(rows, 4, "o"), kNullObjectAtom);
}

TEST_F(SqlConnectionTest, TextRepeatedFromRowToRowReadsAsEachRowHoldsIt)
{
    // A text column that repeats, changes, keeps its length with other
    // text, empties and leaves the 8-bit range, beside one that holds the
    // other's text of the row before (each column's text is its own); the
    // serialised object of row 5 sends it and the rows after it through the
    // snapshots. A collection between the select and the reads leaves every
    // value as it was read.
    SQLConnectionObject* db = connection();
    callByDispatchId(toplevel, db, Connection::open);
    run(db, "CREATE TABLE t (a INTEGER, b TEXT, c TEXT, o OBJECT)");
    const std::u16string texts[] = { u"mint", u"mint", u"mind", u"mind", u"", u"", u"mint", u"min\u00e9",
        u"min\u0101", u"min\u0101", u"mint" };
    const uint32_t count = uint32_t(std::size(texts));
    auto string = [&](const std::u16string& units) {
        return core()->newStringUTF16(units.data(), int32_t(units.size()))->toAtom();
    };
    for (uint32_t i = 0; i < count; ++i)
        run(db, "INSERT INTO t (a, b, c) VALUES (:a, :b, :c)",
            { { ":a", intToAtom(int32_t(i)) }, { ":b", string(texts[i]) },
                { ":c", string(texts[(i + count - 1) % count]) } });
    run(db, "UPDATE t SET o = :o WHERE a = 5", { { ":o", bytes(2)->toAtom() } });
    ArrayObject* rows = hold(run(db, "SELECT a, b, c, o FROM t ORDER BY a"));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->getLength(), count);
    core()->gc()->collect(false, true);
    for (uint32_t i = 0; i < count; ++i) {
        for (const auto& [name, expected] :
            { std::pair { "b", texts[i] }, std::pair { "c", texts[(i + count - 1) % count] } }) {
            const Atom value = field(rows, i, name);
            ASSERT_TRUE(atomIsString(value)) << i << name;
            EXPECT_TRUE(core()->atomToString(value)->equalsUTF16(expected.data(), int32_t(expected.size())))
                << i << name;
        }
    }
    EXPECT_EQ(atomPointer<ByteArrayObject>(field(rows, 5, "o"))->getLength(), 2u);
}

TEST_F(SqlConnectionTest, RowItemsHoldWhatTheirColumnsStoredOneByOneGive)
{
    // Each item of a plain select is what storing its columns in order on a
    // new Object gives: the same names in the same enumeration order (names
    // that are indexes first), the same values, a repeated name keeping its
    // later column; so is every row after the first, and after a
    // collection. Rows made where they are read (a synchronous connection)
    // and rows that come in batches (an asynchronous one, several batches
    // here), enough that the rows Array grows many times.
    constexpr int32_t kRows = 3000;
    const char* fill = "INSERT INTO t (a, b) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                       "WHERE i < 2999) SELECT i, CASE WHEN i % 3 THEN 'mint' ELSE 'lime' END FROM n";
    const char* select = "SELECT a AS \"7\", b AS name, a * 10 AS k, b AS \"0\", a AS k FROM t ORDER BY a";
    const char* names[] = { "7", "name", "k", "0", "k" };
    auto members = [&](ScriptObject* object) {
        std::vector<std::string> found;
        for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i))
            found.push_back(text(object->nextName(i)) + "=" + text(object->nextValue(i)));
        return found;
    };
    for (bool async : { false, true }) {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        SQLConnectionObject* db = connection();
        auto execute = [&](const char* sql) {
            SQLStatementObject* s = statement(db, sql);
            callByDispatchId(toplevel, s, Statement::execute);
            if (async)
                settle(db);
            return rowsOf(s);
        };
        callByDispatchId(toplevel, db, async ? Connection::openAsync : Connection::open);
        if (async)
            settle(db);
        execute("CREATE TABLE t (a INTEGER, b TEXT)");
        execute(fill);
        ArrayObject* rows = hold(execute(select));
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->getLength(), uint32_t(kRows));
        for (bool collected : { false, true }) {
            if (collected)
                core()->gc()->collect(false, true);
            for (int32_t i = 0; i < kRows; ++i) {
                ClassClosure* type = toplevel->builtinClass(builtinlib::classes::Object);
                Atom argv[1] = { type->toAtom() };
                ScriptObject* expected = atomPointer<ScriptObject>(type->construct(0, argv));
                const Atom b = str(i % 3 ? "mint" : "lime")->toAtom();
                const Atom values[] = { intToAtom(i), b, intToAtom(i * 10), b, intToAtom(i) };
                for (size_t c = 0; c < std::size(names); ++c)
                    toplevel->setPublicProperty(expected->toAtom(), str(names[c]), values[c]);
                ASSERT_EQ(
                    members(atomPointer<ScriptObject>(rows->getUintProperty(uint32_t(i)))), members(expected))
                    << i << (collected ? " after a collection" : "");
            }
        }
        callByDispatchId(toplevel, db, Connection::close);
        if (async)
            settle(db);
    }
}

TEST_F(SqlConnectionTest, ASelectRunAgainReadsItsTextsAfresh)
{
    // One prepared select run after every insert: each execute's
    // repeated-text memory starts empty, so neither an earlier run's Strings
    // (dropped and collected in between) nor the insert run between (which
    // steps no row) leak into the next run's rows.
    SQLConnectionObject* db = connection();
    callByDispatchId(toplevel, db, Connection::open);
    run(db, "CREATE TABLE t (a INTEGER, b TEXT)");
    SQLStatementObject* insert = statement(db, "INSERT INTO t (a, b) VALUES (:a, :b)");
    SQLStatementObject* select = statement(db, "SELECT b FROM t ORDER BY a");
    const Atom parameters = callByDispatchId(toplevel, insert, Statement::parameters_get);
    const char* const texts[] = { "mint", "mint", "lime", "mint", "", "lime", "lime", "mint", "lime" };
    for (uint32_t count = 1; count <= std::size(texts); ++count) {
        toplevel->setPublicProperty(parameters, str(":a"), intToAtom(int32_t(count)));
        toplevel->setPublicProperty(parameters, str(":b"), str(texts[count - 1])->toAtom());
        callByDispatchId(toplevel, insert, Statement::execute);
        callByDispatchId(toplevel, select, Statement::execute);
        ArrayObject* rows = rowsOf(select);
        ASSERT_TRUE(rows) << count;
        ASSERT_EQ(rows->getLength(), count);
        for (uint32_t i = 0; i < count; ++i) {
            const Atom value = field(rows, i, "b");
            ASSERT_TRUE(atomIsString(value)) << count << ' ' << i;
            EXPECT_TRUE(core()->atomToString(value)->equalsLatin1(texts[i])) << count << ' ' << i;
        }
        core()->gc()->collect(false, true);
    }
}

TEST_F(SqlConnectionTest, ResultsWaitForGetResultNewestFirst)
{
    // Results with and without rows, kept in turn by one statement, come
    // back newest first, each with its own rows and numbers.
    SQLConnectionObject* db = connection();
    callByDispatchId(toplevel, db, Connection::open);
    run(db, "CREATE TABLE t (a INTEGER)");
    SQLStatementObject* s = statement(db, "INSERT INTO t VALUES (1)");
    auto execute = [&](const char* sql) {
        callByDispatchId(toplevel, s, Statement::text_set, str(sql)->toAtom());
        callByDispatchId(toplevel, s, Statement::execute);
    };
    execute("INSERT INTO t VALUES (1)");
    execute("SELECT a FROM t");
    execute("INSERT INTO t VALUES (2)");
    execute("INSERT INTO t VALUES (3)");
    execute("SELECT a FROM t WHERE a > 1 ORDER BY a");
    execute("SELECT a FROM t WHERE a > 9");
    const struct {
        int rows; // -1: no rows at all
        const char* last; // the last row's a
        const char* rowID;
    } expected[] = { { -1, nullptr, "0" }, { 2, "3", "0" }, { -1, nullptr, "3" }, { -1, nullptr, "2" },
        { 1, "1", "0" }, { -1, nullptr, "1" } };
    for (const auto& e : expected) {
        const Atom result = callByDispatchId(toplevel, s, Statement::getResult);
        ASSERT_TRUE(atomIsObject(result));
        const Atom data = read(atomPointer<ScriptObject>(result), "data");
        EXPECT_EQ(text(read(atomPointer<ScriptObject>(result), "lastInsertRowID")), e.rowID);
        if (e.rows < 0) {
            EXPECT_EQ(data, kNullObjectAtom) << e.rowID;
            continue;
        }
        auto* rows = static_cast<ArrayObject*>(atomPointer<ScriptObject>(data));
        ASSERT_EQ(int(rows->getLength()), e.rows);
        EXPECT_EQ(text(field(rows, rows->getLength() - 1, "a")), e.last);
    }
    EXPECT_EQ(callByDispatchId(toplevel, s, Statement::getResult), kNullObjectAtom);
}

TEST_F(SqlConnectionTest, AStatementExecutedAgainFromItsResultListenerRunsBoth)
{
    // The listener of an insert's result executes it once more with other
    // parameters while the first execute is still delivering: each binds
    // its own values, and the first's afterwards are the next execute's.
    SQLConnectionObject* db = connection();
    callByDispatchId(toplevel, db, Connection::open);
    run(db, "CREATE TABLE t (a TEXT)");
    SQLStatementObject* insert = statement(db, "INSERT INTO t VALUES (:a)");
    const Atom params = callByDispatchId(toplevel, insert, Statement::parameters_get);
    int again = 1;
    TestListener* onResult = hold(listener([&](EventObject*) {
        if (again-- <= 0)
            return;
        toplevel->setPublicProperty(params, str(":a"), str("inner")->toAtom());
        callByDispatchId(toplevel, insert, Statement::execute);
    }));
    callByDispatchId(toplevel, insert, platformlib::EventDispatcherDispatch::addEventListener,
        str("result")->toAtom(), onResult->toAtom());
    toplevel->setPublicProperty(params, str(":a"), str("outer")->toAtom());
    callByDispatchId(toplevel, insert, Statement::execute);
    callByDispatchId(toplevel, insert, Statement::execute);
    ArrayObject* rows = run(db, "SELECT a FROM t ORDER BY rowid");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->getLength(), 3u);
    const char* expected[] = { "outer", "inner", "inner" };
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(text(field(rows, i, "a")), expected[i]) << i;
}

TEST_F(SqlConnectionTest, AFailedStepLeavesNoRowsToTheNextResult)
{
    // The second row's abs() overflows: the select fails after its first
    // row, and that row is not handed to the statement's next result.
    SQLConnectionObject* db = connection();
    callByDispatchId(toplevel, db, Connection::open);
    run(db, "CREATE TABLE t (v INTEGER)");
    run(db, "INSERT INTO t VALUES (1), (-9223372036854775808)");
    SQLStatementObject* select = statement(db, "SELECT abs(v) AS v FROM t ORDER BY rowid");
    EXPECT_NE(raised([&] { callByDispatchId(toplevel, select, Statement::execute); }), 0);
    callByDispatchId(toplevel, select, Statement::text_set, str("SELECT 7 AS v")->toAtom());
    callByDispatchId(toplevel, select, Statement::execute);
    ArrayObject* rows = rowsOf(select);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->getLength(), 1u);
    EXPECT_EQ(text(field(rows, 0, "v")), "7");
}

TEST_F(SqlConnectionTest, SchemaLoadsDescribeTheTablesOrReportNone)
{
    SQLConnectionObject* db = connection();
    callByDispatchId(toplevel, db, Connection::open);
    std::string message;
    EXPECT_EQ(raised([&] { callByDispatchId(toplevel, db, Connection::loadSchema); }, &message), 3115);
    run(db, "CREATE TABLE scoops (flavour TEXT, count INTEGER)");
    callByDispatchId(toplevel, db, Connection::loadSchema);
    const Atom result = callByDispatchId(toplevel, db, Connection::getSchemaResult);
    ASSERT_TRUE(atomIsObject(result));
    auto* tables = static_cast<ArrayObject*>(
        atomPointer<ScriptObject>(read(atomPointer<ScriptObject>(result), "tables")));
    ASSERT_EQ(tables->getLength(), 1u);
    auto* table = atomPointer<ScriptObject>(tables->getUintProperty(0));
    EXPECT_EQ(text(read(table, "name")), "scoops");
    auto* columns = static_cast<ArrayObject*>(atomPointer<ScriptObject>(read(table, "columns")));
    EXPECT_EQ(columns->getLength(), 2u);
    EXPECT_EQ(callByDispatchId(toplevel, db, Connection::getSchemaResult), kNullObjectAtom);
}

TEST_F(SqlConnectionTest, PrefetchLeavesRowsForNext)
{
    SQLConnectionObject* db = connection();
    callByDispatchId(toplevel, db, Connection::open);
    run(db, "CREATE TABLE t (a INTEGER)");
    run(db, "INSERT INTO t VALUES (1), (2), (3), (4), (5)");
    SQLStatementObject* select = statement(db, "SELECT a FROM t");
    callByDispatchId(toplevel, select, Statement::execute, intToAtom(2));
    EXPECT_EQ(rowsOf(select)->getLength(), 2u);
    EXPECT_EQ(callByDispatchId(toplevel, select, Statement::executing_get), kTrueAtom);
    callByDispatchId(toplevel, select, Statement::next, intToAtom(-1));
    EXPECT_EQ(rowsOf(select)->getLength(), 3u);
    EXPECT_EQ(callByDispatchId(toplevel, select, Statement::executing_get), kFalseAtom);
}

TEST_F(SqlConnectionTest, OnlyASynchronousConnectionsHandleGoesWithoutTheEnginesLock)
{
    // A synchronous connection serialises every use of its handle itself;
    // an asynchronous one's is used by its worker and by the player's
    // getters at once, and keeps the engine's lock.
    const struct {
        uint32_t open;
        bool locked;
    } cases[] = { { Connection::open, false }, { Connection::openAsync, true } };
    for (const auto& c : cases) {
        SQLConnectionObject* db = connection();
        callByDispatchId(toplevel, db, c.open);
        if (c.locked)
            settle(db);
        ASSERT_TRUE(db->database());
        EXPECT_EQ(sqlite3_db_mutex(db->database()->handle()) != nullptr, c.locked) << c.open;
    }
}

TEST_F(SqlConnectionTest, AStatementMovedBetweenConnectionsStepsOnlyItsOwnConnectionsRows)
{
    SQLConnectionObject* inPlace = connection();
    callByDispatchId(toplevel, inPlace, Connection::open);
    run(inPlace, "CREATE TABLE t (a INTEGER)");
    run(inPlace, "INSERT INTO t VALUES (1), (2), (3), (4), (5)");
    SQLConnectionObject* queued = connection();
    callByDispatchId(toplevel, queued, Connection::openAsync);
    settle(queued);

    // 1. Rows left pending on the synchronous connection are dropped with
    // the move: the other connection's worker never steps them.
    SQLStatementObject* moved = statement(inPlace, "SELECT a FROM t");
    callByDispatchId(toplevel, moved, Statement::execute, intToAtom(2));
    EXPECT_EQ(rowsOf(moved)->getLength(), 2u);
    callByDispatchId(toplevel, moved, Statement::sqlConnection_set, queued->toAtom());
    EXPECT_EQ(callByDispatchId(toplevel, moved, Statement::executing_get), kFalseAtom);
    EXPECT_EQ(raised([&] { callByDispatchId(toplevel, moved, Statement::next); }), 3107);

    // 2. The connection a statement left no longer finalizes it: neither
    // its close queued before the move (still behind slow work on its
    // worker when the statement runs here) nor one queued after.
    for (const bool closedBeforeTheMove : { true, false }) {
        SQLConnectionObject* left = connection();
        callByDispatchId(toplevel, left, Connection::openAsync);
        settle(left);
        SQLStatementObject* slow = statement(left,
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000000) "
            "SELECT count(*) FROM c");
        SQLStatementObject* travelling = statement(left, "SELECT a FROM t ORDER BY a");
        callByDispatchId(toplevel, slow, Statement::execute);
        if (closedBeforeTheMove)
            callByDispatchId(toplevel, left, Connection::close);
        callByDispatchId(toplevel, travelling, Statement::sqlConnection_set, inPlace->toAtom());
        callByDispatchId(toplevel, travelling, Statement::execute, intToAtom(2));
        EXPECT_EQ(rowsOf(travelling)->getLength(), 2u) << closedBeforeTheMove;
        if (!closedBeforeTheMove)
            callByDispatchId(toplevel, left, Connection::close);
        settle(left);
        ASSERT_EQ(callByDispatchId(toplevel, travelling, Statement::executing_get), kTrueAtom)
            << closedBeforeTheMove;
        callByDispatchId(toplevel, travelling, Statement::next, intToAtom(-1));
        ArrayObject* rest = rowsOf(travelling);
        ASSERT_EQ(rest->getLength(), 3u) << closedBeforeTheMove;
        EXPECT_EQ(text(field(rest, 0, "a")), "3") << closedBeforeTheMove;
    }
}

TEST_F(SqlConnectionTest, MisuseIsThrownBeforeAnythingRuns)
{
    SQLConnectionObject* db = connection();
    SQLStatementObject* early = statement(db, "SELECT 1");
    struct Case {
        const char* what;
        std::function<void()> work;
        int32_t id;
    };
    const Case closed[] = {
        { "15-byte key",
            [&] {
                callByDispatchId(toplevel, db, Connection::open, str("x")->toAtom(), str("create")->toAtom(),
                    kFalseAtom, intToAtom(1024), bytes(15)->toAtom());
            },
            3140 },
        { "key in memory",
            [&] {
                callByDispatchId(toplevel, db, Connection::open, kNullObjectAtom, str("create")->toAtom(),
                    kFalseAtom, intToAtom(1024), bytes(16)->toAtom());
            },
            3141 },
        { "bad mode",
            [&] {
                callByDispatchId(toplevel, db, Connection::open, kNullObjectAtom, str("CREATE")->toAtom());
            },
            3114 },
        { "page size 4100",
            [&] {
                callByDispatchId(toplevel, db, Connection::open, kNullObjectAtom, str("create")->toAtom(),
                    kFalseAtom, intToAtom(4100));
            },
            3139 },
        { "page size 65536",
            [&] {
                callByDispatchId(toplevel, db, Connection::open, kNullObjectAtom, str("create")->toAtom(),
                    kFalseAtom, intToAtom(65536));
            },
            3139 },
        { "not a File", [&] { callByDispatchId(toplevel, db, Connection::open, str("x")->toAtom()); }, 3113 },
        { "begin closed", [&] { callByDispatchId(toplevel, db, Connection::begin); }, 3104 },
        { "execute closed", [&] { callByDispatchId(toplevel, early, Statement::execute); }, 3104 },
        { "next first", [&] { callByDispatchId(toplevel, early, Statement::next); }, 3107 },
    };
    for (const Case& c : closed)
        EXPECT_EQ(raised(c.work), c.id) << c.what;
    callByDispatchId(toplevel, db, Connection::open);
    const Case open[] = {
        { "open twice", [&] { callByDispatchId(toplevel, db, Connection::open); }, 3101 },
        { "commit without begin", [&] { callByDispatchId(toplevel, db, Connection::commit); }, 3105 },
        { "empty savepoint",
            [&] { callByDispatchId(toplevel, db, Connection::setSavepoint, str("")->toAtom()); }, 3141 },
        { "bad lock type", [&] { callByDispatchId(toplevel, db, Connection::begin, str("later")->toAtom()); },
            3112 },
        { "attach unnamed", [&] { callByDispatchId(toplevel, db, Connection::attach, str("")->toAtom()); },
            3102 },
        { "no text", [&] { callByDispatchId(toplevel, statement(db, ""), Statement::execute); }, 3108 },
        // An engine failure of a synchronous connection is thrown.
        { "names not in the SQL",
            [&] {
                run(db, "SELECT :a", { { "a", intToAtom(1) } });
            },
            3115 },
    };
    for (const Case& c : open)
        EXPECT_EQ(raised(c.work), c.id) << c.what;

    toplevel->codeContext()->securityContext()->setSandboxType(2);
    EXPECT_EQ(raised([&] { connection(); }), 3205);
}

TEST_F(SqlConnectionTest, SavepointsAreNamedAndQuoted)
{
    SQLConnectionObject* db = connection();
    callByDispatchId(toplevel, db, Connection::open);
    callByDispatchId(toplevel, db, Connection::setSavepoint);
    callByDispatchId(toplevel, db, Connection::setSavepoint);
    EXPECT_EQ(db->savepoints, (std::vector<std::string> { "$zarn_sp$0", "$zarn_sp$1" }));
    callByDispatchId(toplevel, db, Connection::releaseSavepoint);
    EXPECT_EQ(db->savepoints, (std::vector<std::string> { "$zarn_sp$0" }));
    // A quote in the name stays in the identifier.
    callByDispatchId(toplevel, db, Connection::setSavepoint, str("it\"s")->toAtom());
    EXPECT_EQ(raised([&] {
        callByDispatchId(toplevel, db, Connection::rollbackToSavepoint, str("it\"s")->toAtom());
    }),
        0);
    EXPECT_EQ(callByDispatchId(toplevel, db, Connection::inTransaction_get), kTrueAtom);
    callByDispatchId(toplevel, db, Connection::commit);
    EXPECT_EQ(callByDispatchId(toplevel, db, Connection::inTransaction_get), kFalseAtom);
    EXPECT_EQ(text(callByDispatchId(toplevel, db, Connection::columnNameStyle_get)), "default");
    callByDispatchId(toplevel, db, Connection::columnNameStyle_set, str("SHORT")->toAtom());
    EXPECT_EQ(text(callByDispatchId(toplevel, db, Connection::columnNameStyle_get)), "default");
    callByDispatchId(toplevel, db, Connection::columnNameStyle_set, str("long")->toAtom());
    EXPECT_EQ(text(callByDispatchId(toplevel, db, Connection::columnNameStyle_get)), "long");
}

TEST_F(SqlConnectionTest, AsynchronousEventsArriveInCallOrder)
{
    sqlengine::testing::TempDatabaseFile file("async");
    FileObject* reference = hold(FileObject::make(toplevel, file.path()));
    SQLConnectionObject* db = connection();
    for (const char* type : { "open", "begin", "commit", "close", "error", "insert" })
        listen(db, type);
    callByDispatchId(toplevel, db, Connection::openAsync, reference->toAtom());
    EXPECT_EQ(callByDispatchId(toplevel, db, Connection::connected_get), kFalseAtom);
    settle(db);
    EXPECT_EQ(log, "open;");
    EXPECT_EQ(callByDispatchId(toplevel, db, Connection::connected_get), kTrueAtom);

    SQLStatementObject* create = statement(db, "CREATE TABLE t (a)");
    SQLStatementObject* insert = statement(db, "INSERT INTO t VALUES (1)");
    listen(create, "result");
    listen(insert, "result");
    callByDispatchId(toplevel, db, Connection::begin);
    callByDispatchId(toplevel, create, Statement::execute);
    callByDispatchId(toplevel, insert, Statement::execute);
    callByDispatchId(toplevel, db, Connection::commit);
    callByDispatchId(toplevel, db, Connection::close);
    EXPECT_EQ(callByDispatchId(toplevel, db, Connection::connected_get), kTrueAtom)
        << "until the close completes";
    settle(db);
    // A row change is told before the result of the statement that made it.
    EXPECT_EQ(log, "open;begin;result;insert;result;commit;close;");
    EXPECT_EQ(callByDispatchId(toplevel, db, Connection::connected_get), kFalseAtom);

    // The file is a database of this system's.
    sqlengine::OpenRequest request;
    request.path = file.path();
    request.flags = SQLITE_OPEN_READONLY;
    request.existed = true;
    sqlengine::OpenOutcome reopened = sqlengine::openDatabase(request);
    ASSERT_TRUE(reopened.database);
    EXPECT_EQ(reopened.userVersion, sqlengine::kOwnUserVersion);
}

TEST_F(SqlConnectionTest, AnAsynchronousCancelRollsBackAfterWhatWasQueued)
{
    SQLConnectionObject* db = connection();
    for (const char* type : { "open", "begin", "cancel", "error" })
        listen(db, type);
    callByDispatchId(toplevel, db, Connection::openAsync);
    settle(db);
    callByDispatchId(toplevel, db, Connection::begin);
    callByDispatchId(toplevel, db, Connection::setSavepoint);
    // Settled first: a cancel interrupts what is running.
    settle(db);
    callByDispatchId(toplevel, db, Connection::cancel);
    settle(db);
    EXPECT_EQ(log, "open;begin;cancel;");
    EXPECT_EQ(callByDispatchId(toplevel, db, Connection::inTransaction_get), kFalseAtom);

    // Two cancels before the worker is idle are one, for the first
    // responder; the CANCEL follows what was queued before.
    log.clear();
    callByDispatchId(toplevel, db, Connection::begin, kNullObjectAtom, responder("begin"));
    callByDispatchId(toplevel, db, Connection::cancel, responder("first"));
    callByDispatchId(toplevel, db, Connection::cancel, responder("second"));
    settle(db);
    // The cancel interrupts the begin when it finds it running.
    EXPECT_TRUE(log == "begin.result(event);first.result(event);"
        || log == "begin.status(value);first.result(event);")
        << log;
    EXPECT_EQ(callByDispatchId(toplevel, db, Connection::inTransaction_get), kFalseAtom);
}

TEST_F(SqlConnectionTest, ACloseUndoesAnOpenTransactionForNewerContentAndKeepsItForOlder)
{
    for (const auto& [version, kept] : { std::pair { 10, 0 }, std::pair { 9, 1 } }) {
        toplevel->codeContext()->securityContext()->setVersionUnderTrustRule(version);
        sqlengine::testing::TempDatabaseFile file("close");
        FileObject* reference = hold(FileObject::make(toplevel, file.path()));
        SQLConnectionObject* db = connection();
        listen(db, "close");
        callByDispatchId(toplevel, db, Connection::open, reference->toAtom());
        run(db, "CREATE TABLE t (a INTEGER)");
        callByDispatchId(toplevel, db, Connection::begin);
        run(db, "INSERT INTO t VALUES (1)");
        log.clear();
        callByDispatchId(toplevel, db, Connection::close);
        EXPECT_EQ(log, "close;") << version;
        callByDispatchId(toplevel, db, Connection::open, reference->toAtom());
        ArrayObject* rows = run(db, "SELECT a FROM t");
        EXPECT_EQ(rows ? int(rows->getLength()) : 0, kept) << "version " << version;
        callByDispatchId(toplevel, db, Connection::close);
    }
}

TEST_F(SqlConnectionTest, RowChangesAreReportedWhileUpdateListenersAreRegistered)
{
    SQLConnectionObject* db = connection();
    callByDispatchId(toplevel, db, Connection::open);
    run(db, "CREATE TABLE t (a INTEGER)");
    run(db, "INSERT INTO t VALUES (7)");
    TestListener* changes = hold(listener([&](EventObject* e) {
        log += text(read(e, "type")) + " " + text(read(e, "table")) + " " + text(read(e, "rowID")) + ";";
    }));
    auto add = [&](const char* type) {
        callByDispatchId(toplevel, db, platformlib::EventDispatcherDispatch::addEventListener,
            str(type)->toAtom(), changes->toAtom());
    };
    auto remove = [&](const char* type) {
        callByDispatchId(toplevel, db, platformlib::EventDispatcherDispatch::removeEventListener,
            str(type)->toAtom(), changes->toAtom());
    };
    EXPECT_FALSE(db->wantsUpdates());
    add("insert");
    add("update");
    add("delete");
    run(db, "INSERT INTO t VALUES (8)");
    run(db, "UPDATE t SET a = a + 1");
    run(db, "DELETE FROM t WHERE a = 9");
    EXPECT_EQ(log, "insert t 2;update t 1;update t 2;delete t 2;");
    // Each add counts, the same listener's again too; a remove counts only
    // while the type has a listener.
    remove("insert");
    remove("insert");
    remove("update");
    EXPECT_TRUE(db->wantsUpdates());
    remove("delete");
    EXPECT_FALSE(db->wantsUpdates());
    add("update");
    add("update");
    remove("update");
    EXPECT_TRUE(db->wantsUpdates()) << "registered twice, unregistered once";
    log.clear();
    run(db, "INSERT INTO t VALUES (1)");
    EXPECT_EQ(log, "");
}

TEST_F(SqlConnectionTest, AResponderHearsTheOutcomeInsteadOfEventsOrThrows)
{
    SQLConnectionObject* db = connection();
    for (const char* type : { "begin", "commit", "schema", "error" })
        listen(db, type);
    callByDispatchId(toplevel, db, Connection::open);
    run(db, "CREATE TABLE t (a INTEGER)");
    SQLStatementObject* insert = statement(db, "INSERT INTO t VALUES (1)");
    listen(insert, "result");
    listen(insert, "error");
    SQLStatementObject* missing = statement(db, "SELECT * FROM nowhere");
    struct Case {
        const char* what;
        std::function<void()> work;
        const char* heard;
    };
    const Case cases[] = {
        { "begin",
            [&] { callByDispatchId(toplevel, db, Connection::begin, kNullObjectAtom, responder("r")); },
            "r.result(event);" },
        { "commit", [&] { callByDispatchId(toplevel, db, Connection::commit, responder("r")); },
            "r.result(event);" },
        // The result itself, not an event; nothing kept for getResult.
        { "execute",
            [&] { callByDispatchId(toplevel, insert, Statement::execute, intToAtom(-1), responder("r")); },
            "r.result(value);" },
        // A failure of a synchronous connection is not thrown then.
        { "failed execute",
            [&] { callByDispatchId(toplevel, missing, Statement::execute, intToAtom(-1), responder("r")); },
            "r.status(value);" },
        // The schema result itself, taken from those getSchemaResult gives.
        { "schema",
            [&] {
                callByDispatchId(toplevel, db, Connection::loadSchema, kNullObjectAtom, kNullObjectAtom,
                    str("main")->toAtom(), kTrueAtom, responder("r"));
            },
            "r.result(value);" },
        { "rollback outside a transaction",
            [&] {
                callByDispatchId(toplevel, db, Connection::begin);
                callByDispatchId(toplevel, db, Connection::commit);
                log.clear();
                db->internalText("ROLLBACK", "rollback;", atomPointer<ScriptObject>(responder("r")));
            },
            "r.status(value);" },
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(raised(c.work), 0) << c.what;
        EXPECT_EQ(log, c.heard) << c.what;
    }
    EXPECT_EQ(callByDispatchId(toplevel, insert, Statement::getResult), kNullObjectAtom);
    EXPECT_EQ(callByDispatchId(toplevel, db, Connection::getSchemaResult), kNullObjectAtom);
    // Anything else is no Responder.
    EXPECT_EQ(raised([&] { callByDispatchId(toplevel, db, Connection::commit, str("r")->toAtom()); }), 1034);
}

} // namespace
} // namespace tvmplus::player_vm_test
