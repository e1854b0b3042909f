// platform/api/sql/natives/tests/SqlValueClassesTest.cpp: the SQL API's
// value classes as script constructs them; a failed operation delivered to
// its responder, thrown, dispatched or traced as unhandled; schema rows
// turned into descriptions.
#include "gen/platform/SQLColumnSchema.h"
#include "gen/platform/SQLError.h"
#include "gen/platform/SQLErrorEvent.h"
#include "gen/platform/SQLResult.h"
#include "gen/platform/SQLSchemaResult.h"
#include "gen/platform/SQLTableSchema.h"
#include "gen/platform/SQLUpdateEvent.h"
#include "platform/api/sql/natives/SchemaResults.h"
#include "platform/api/sql/natives/SqlErrorReport.h"
#include "platform/api/sql/tests/SqlEngineSupport.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/RaisedError.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <string>

namespace tvmplus::player_vm_test {
namespace {

using sqlnatives::SqlFailure;

// Each test runs on its own instance, since GoogleTest builds the fixture anew for every test. The
// helpers turn script values into plain strings and counts, so the expectations compare text
// instead of atoms.
class SqlValueClassesTest : public RaisingFixture {
protected:
    SqlValueClassesTest()
        : frame(core(), toplevel->codeContext())
    {
    }
    // Null is caught before the string conversion, so a null value and the string "null" read the
    // same here. An expectation of "null" cannot tell the two apart.
    std::string text(Atom value) { return atomIsNull(value) ? "null" : textOf(core()->atomToString(value)); }
    std::string call(ScriptObject* object, const char* name)
    {
        return text(toplevel->callPublicMethod(object, str(name)));
    }
    // The cast is unchecked: the atom must hold an Array. Passing null or another kind of object
    // is not caught here.
    uint32_t lengthOf(Atom array)
    {
        return static_cast<ArrayObject*>(atomPointer<ScriptObject>(array))->getLength();
    }
    // The failure shared by the reporting tests. Its result code 1 is what becomes errorID 3115,
    // and its upper-case operation shows up as "execute" in the traced text.
    SqlFailure pragmaFailure()
    {
        return SqlFailure { 1, "EXECUTE", std::string("PRAGMA is not allowed in SQL."), 2005, {} };
    }

    // Built from the toplevel's code context once the base fixture exists, and held as a member so
    // that it lasts through the whole test body.
    CodeContextFrameGuard frame;
};

TEST_F(SqlValueClassesTest, AnErrorWithOnlyAnOperationHasNoDetail)
{
    // With the operation alone, details falls back to an empty string, detailID to -1 and
    // detailArguments to an empty array, not null.
    ScriptObject* bare = make(platformlib::classes::SQLError, { str("execute")->toAtom() });
    EXPECT_EQ(text(read(bare, "details")), "");
    EXPECT_EQ(text(read(bare, "detailID")), "-1");
    EXPECT_EQ(lengthOf(read(bare, "detailArguments")), 0u);
    EXPECT_EQ(call(bare, "toString"), "SQLError: '', details:'', operation:'execute'");
    // The arguments run operation, details, message, id, detail ID. toString adds the detailID
    // part here for 1004, while the bare error above, at -1, prints without it.
    ScriptObject* full = make(platformlib::classes::SQLError,
        { str("open")->toAtom(), str("no such table")->toAtom(), str("Error #3115")->toAtom(),
            intToAtom(3115), intToAtom(1004) });
    EXPECT_EQ(text(read(full, "errorID")), "3115");
    EXPECT_EQ(call(full, "toString"),
        "SQLError: 'Error #3115', details:'no such table', operation:'open', detailID:'1004'");
}

TEST_F(SqlValueClassesTest, ResultsSchemasAndEventsKeepWhatTheyAreMadeWith)
{
    ScriptObject* result = make(platformlib::classes::SQLResult);
    EXPECT_EQ(text(read(result, "complete")), "true");
    EXPECT_EQ(text(read(result, "data")), "null");
    EXPECT_EQ(text(read(result, "rowsAffected")), "0");
    EXPECT_EQ(text(read(result, "lastInsertRowID")), "0");
    // 4294967297 is 2^32 + 1, too large for 32 bits. ToInt32 takes it modulo 2^32, which leaves 1.
    ScriptObject* counted = make(platformlib::classes::SQLResult,
        { kNullObjectAtom, core()->doubleToAtom(4294967297.0), kFalseAtom, core()->doubleToAtom(12) });
    EXPECT_EQ(text(read(counted, "rowsAffected")), "1") << "ToInt32, kept unsigned";
    EXPECT_EQ(text(read(counted, "complete")), "false");

    // Null passed for the columns reads back as an empty array, so script can loop over it without
    // a null check. The schema result below does the same for its four lists.
    ScriptObject* table = make(platformlib::classes::SQLTableSchema,
        { str("main")->toAtom(), str("scoops")->toAtom(), str("CREATE TABLE scoops (x)")->toAtom(),
            kNullObjectAtom });
    EXPECT_EQ(lengthOf(read(table, "columns")), 0u);
    EXPECT_EQ(text(read(table, "database")), "main");
    ScriptObject* schema = make(platformlib::classes::SQLSchemaResult,
        { kNullObjectAtom, kNullObjectAtom, kNullObjectAtom, kNullObjectAtom });
    for (const char* name : { "tables", "views", "indices", "triggers" })
        EXPECT_EQ(lengthOf(read(schema, name)), 0u) << name;

    ScriptObject* update = make(platformlib::classes::SQLUpdateEvent,
        { str("insert")->toAtom(), kFalseAtom, kFalseAtom, str("scoops")->toAtom(), intToAtom(7) });
    // The fields are read from the clone, not from the original, so a clone that dropped the
    // table, the row ID or the type would fail here.
    ScriptObject* copy = atomPointer<ScriptObject>(toplevel->callPublicMethod(update, str("clone")));
    EXPECT_EQ(text(read(copy, "table")), "scoops");
    EXPECT_EQ(text(read(copy, "rowID")), "7");
    EXPECT_EQ(text(read(copy, "type")), "insert");

    // An event made without an error still answers: its text is empty and its errorID is 0.
    ScriptObject* empty = make(platformlib::classes::SQLErrorEvent, { str("error")->toAtom() });
    EXPECT_EQ(text(read(empty, "text")), "");
    EXPECT_EQ(text(read(empty, "errorID")), "0");
    ScriptObject* error = make(platformlib::classes::SQLError,
        { str("execute")->toAtom(), str("d")->toAtom(), str("Error #3132")->toAtom(), intToAtom(3132) });
    ScriptObject* carried = make(platformlib::classes::SQLErrorEvent,
        { str("error")->toAtom(), kFalseAtom, kFalseAtom, error->toAtom() });
    // The event's text is the error's message, not its details, which are "d" here.
    EXPECT_EQ(text(read(carried, "text")), "Error #3132");
    EXPECT_EQ(text(read(carried, "errorID")), "3132");
    // rfind with position 0 can match only at the very start, so this is a prefix test. What
    // toString prints after cancelable is left open.
    EXPECT_EQ(
        call(carried, "toString").rfind("[SQLErrorEvent type=\"error\" bubbles=false cancelable=false", 0),
        0u)
        << call(carried, "toString");
    ScriptObject* twin = atomPointer<ScriptObject>(toplevel->callPublicMethod(carried, str("clone")));
    // Comparing atoms checks identity: the clone carries the same error object, not an equal copy.
    EXPECT_EQ(read(twin, "error"), error->toAtom());
}

TEST_F(SqlValueClassesTest, ResultCodesMapToTheirErrorIds)
{
    struct Case {
        int32_t code, id;
    };
    // The ids follow no fixed offset from the codes: 8 gives 3122, but 10 gives 3128 and 11 gives
    // 3123. Codes 9, 12 and 27 have no id of their own and give -1.
    const Case cases[] = { { 1, 3115 }, { 8, 3122 }, { 9, -1 }, { 10, 3128 }, { 11, 3123 }, { 12, -1 },
        { 13, 3124 }, { 16, 3127 }, { 17, 3129 }, { 20, 3132 }, { 26, 3138 }, { 27, -1 }, { 102, 3143 } };
    for (const Case& c : cases)
        EXPECT_EQ(sqlnatives::errorIdForResultCode(c.code), c.id) << c.code;
    // A code without an id still yields a complete SQLError, with -1 carried into both errorID and
    // the message.
    const Atom interrupt = sqlnatives::makeSqlError(newDispatcher(), SqlFailure { 9, "EXECUTE", {}, -1, {} });
    EXPECT_EQ(text(read(atomPointer<ScriptObject>(interrupt), "errorID")), "-1");
    EXPECT_EQ(text(read(atomPointer<ScriptObject>(interrupt), "message")), "Error #-1");
}

TEST_F(SqlValueClassesTest, AnUnheardAsynchronousFailureIsTraced)
{
    EventDispatcherObject* owner = newDispatcher();
    // Passing false selects asynchronous reporting. The owner has no listener and no responder is
    // given, so the trace is the only outlet left.
    sqlnatives::reportSQLError(owner, pragmaFailure(), false);
    // The player here shows its message texts.
    EXPECT_EQ(console.text,
        "Error #2044: Unhandled SQLErrorEvent:. errorID=3115, operation=execute , message=Error #3115: SQL "
        "Error. , "
        "details=PRAGMA is not allowed in SQL.\n")
        << console.text;
}

TEST_F(SqlValueClassesTest, AFailureGoesToTheResponderOrTheListenersOrIsThrown)
{
    // A responder hears only its status call, in either mode.
    EventDispatcherObject* owner = newDispatcher();
    TestListener* heard = logging("error listener");
    owner->addEventListener(str("error"), heard, false, 0, false);
    // The weights keep the kinds of call apart: 1 for a status call without an event, 100 for one
    // with an event, 1000 for a result call. The total of 2 therefore means exactly two proper
    // status calls; one event among them would make it 101.
    int statusCalls = 0;
    // The status function hears the SQLError, not an event.
    TestListener* status = hold(listener([&](EventObject* e) { statusCalls += e ? 100 : 1; }));
    TestListener* result = hold(listener([&](EventObject*) { statusCalls += 1000; }));
    ScriptObject* responder = make(platformlib::classes::Responder, { result->toAtom(), status->toAtom() });
    // A return of 0 from raised means nothing was thrown, so a responder also takes the place of
    // the throw in synchronous mode.
    for (bool synchronous : { false, true })
        EXPECT_EQ(
            raised([&] { sqlnatives::reportSQLError(owner, pragmaFailure(), synchronous, responder); }), 0);
    EXPECT_EQ(statusCalls, 2);
    EXPECT_EQ(log, "");
    // A synchronous connection throws the SQLError itself.
    std::string message;
    EXPECT_EQ(raised([&] { sqlnatives::reportSQLError(owner, pragmaFailure(), true); }, &message), 3115);
    // Else the listener.
    sqlnatives::reportSQLError(owner, pragmaFailure(), false);
    // A single entry also shows that the failure thrown just before did not reach the listener as
    // well.
    EXPECT_EQ(log, "error listener;");
    // A failure that was heard or thrown leaves no trace, unlike the unheard one in the previous
    // test.
    EXPECT_EQ(console.text, "");
}

TEST_F(SqlValueClassesTest, SchemaRowsBecomeDescriptions)
{
    sqlengine::testing::TempDatabaseFile file("schema");
    auto db = file.open();
    // The table name contains a space, so looking up its columns works only if the name is quoted.
    ASSERT_EQ(db->exec("CREATE TABLE \"a table\" (id INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE);"
                       "CREATE VIEW v AS SELECT name FROM \"a table\"; CREATE INDEX i ON \"a table\"(name)"),
        SQLITE_OK);
    ScriptObject* result = hold(sqlnatives::newSchemaResult(toplevel));
    // The SQL texts are mere placeholders, so the column details must come from the open database.
    // The last row has a type that matches none of the four lists and no SQL text; it must not end
    // up among the tables or triggers.
    std::vector<sqlnatives::SchemaRow> rows = {
        { "a table", "CREATE TABLE ...", "a table", "table", "main", true, std::nullopt },
        { "v", "CREATE VIEW ...", "v", "view", "main", true, std::nullopt },
        { "i", "CREATE INDEX ...", "a table", "index", "main", true, std::nullopt },
        { "odd", std::nullopt, "x", "other", "main", true, std::nullopt },
    };
    for (sqlnatives::SchemaRow& row : rows)
        sqlnatives::addSchemaRow(toplevel, result, row, db.get());
    ScriptObject* tables = atomPointer<ScriptObject>(read(result, "tables"));
    ASSERT_EQ(lengthOf(tables->toAtom()), 1u);
    ScriptObject* table = atomPointer<ScriptObject>(tables->getUintProperty(0));
    ScriptObject* columns = atomPointer<ScriptObject>(read(table, "columns"));
    // An ASSERT, because the next line reads the element at index 1.
    ASSERT_EQ(lengthOf(columns->toAtom()), 2u);
    // Columns keep their declared order, so index 1 is name, after id. Its NOCASE collation is
    // reported in script's spelling, "noCase".
    ScriptObject* name = atomPointer<ScriptObject>(columns->getUintProperty(1));
    EXPECT_EQ(text(read(name, "defaultCollationType")), "noCase");
    EXPECT_EQ(text(read(name, "dataType")), "TEXT");
    ScriptObject* view
        = atomPointer<ScriptObject>(atomPointer<ScriptObject>(read(result, "views"))->getUintProperty(0));
    ScriptObject* viewColumn
        = atomPointer<ScriptObject>(atomPointer<ScriptObject>(read(view, "columns"))->getUintProperty(0));
    // The view selects a column declared TEXT, yet its description has a null dataType and allows
    // null: the table's declaration is not carried over to the view.
    EXPECT_EQ(text(read(viewColumn, "allowNull")), "true");
    EXPECT_EQ(text(read(viewColumn, "dataType")), "null");
    ScriptObject* index
        = atomPointer<ScriptObject>(atomPointer<ScriptObject>(read(result, "indices"))->getUintProperty(0));
    // The index reports the table it belongs to, taken from the row's third field, not its own
    // name "i".
    EXPECT_EQ(text(read(index, "table")), "a table");
    EXPECT_EQ(lengthOf(read(result, "triggers")), 0u);
}

} // namespace
} // namespace tvmplus::player_vm_test
