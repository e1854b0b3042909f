// platform/api/sql/natives/SQLOperation.cpp
#include "platform/api/sql/natives/SQLOperation.h"

#include "net/access/SecurityContext.h"
#include "platform/api/sql/natives/SQLConnectionObject.h"
#include "platform/api/sql/natives/SQLStatementObject.h"
#include "platform/api/sql/natives/SQLTaskRunner.h"
#include "platform/api/sql/natives/SchemaResults.h"
#include "platform/api/sql/natives/SqlErrorReport.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"

#include <sqlite3.h>

namespace tvmplus {

using sqlengine::SqlDatabase;

// An operation made for a queue outlives the call that made it, so it counts its references and
// shows them to the collector through m_root. An in-place one (inPlace true) does neither and
// relies on its caller to keep the objects alive. The verb is kept as a pointer, so the text
// passed in must outlive the operation, as the string literals used here do.
SQLOperation::SQLOperation(SQLConnectionObject* connection, SQLStatementObject* statement, const char* verb,
    ScriptObject* responder, bool inPlace)
    : m_verb(verb)
    , m_connection(connection)
    , m_statement(statement)
    , m_responder(responder)
    , m_counted(!inPlace)
{
    m_held[0] = connection;
    m_held[1] = statement;
    m_held[2] = responder;
    if (inPlace)
        return;
    // The root covers the m_held array itself, not the m_connection, m_statement and m_responder
    // fields. Each pointer therefore lives in both places, and the two copies must be set and
    // cleared together.
    m_root = std::make_unique<VHgc::GCRoot>(connection->gc(), m_held, sizeof m_held);
    retainCounted(connection);
    if (statement)
        retainCounted(statement);
    if (responder)
        retainCounted(responder);
}

SQLOperation::~SQLOperation()
{
    releaseReferences();
}

// Runs at most once per binding: a null m_connection means the references are already gone. That
// lets complete() release them early and the destructor call this again without dropping a count
// twice.
void SQLOperation::releaseReferences()
{
    if (!m_connection)
        return;
    // The fields are copied to locals and cleared before a count is dropped, because a release can
    // free an object and run further code. Anything that comes back to this operation then finds
    // it already unbound.
    SQLConnectionObject* connection = m_connection;
    SQLStatementObject* statement = m_statement;
    ScriptObject* responder = m_responder;
    m_connection = nullptr;
    m_statement = nullptr;
    m_responder = nullptr;
    m_held[0] = m_held[1] = m_held[2] = nullptr;
    if (!m_counted)
        return;
    m_root.reset();
    // May free any of them: the last thing done here.
    if (responder)
        releaseCounted(responder);
    if (statement)
        releaseCounted(statement);
    releaseCounted(connection);
}

// Readies a reused in-place operation for its next run. No counts are taken, matching m_counted
// being false. The failure is reset field by field, so a message or detail from an earlier run
// cannot show up in a later report.
void SQLOperation::rebindInPlace(
    SQLConnectionObject* connection, SQLStatementObject* statement, ScriptObject* responder)
{
    m_connection = connection;
    m_statement = statement;
    m_responder = responder;
    m_held[0] = connection;
    m_held[1] = statement;
    m_held[2] = responder;
    m_code = 0;
    m_failure.code = 0;
    m_failure.message.clear();
    m_failure.detail.id = -1;
    m_failure.detail.arguments.clear();
    m_collectDetails = true;
}

// The delivering half, run after perform(). A second call does nothing, since the first one leaves
// m_connection null.
void SQLOperation::complete()
{
    if (!m_connection)
        return;
    // A synchronous failure leaves as a thrown SQLError; the references go
    // on the way out too.
    struct Release {
        SQLOperation* operation;
        ~Release() { operation->releaseReferences(); }
    } release { this };
    // References must last through the whole dispatch, as the overrides use connection(),
    // statement() and responder() while script listeners run. The guard drops them only when this
    // call returns or throws.
    dispatch();
}

// Marks the operation as failed. The code argument wins over the one inside failure, so m_code and
// m_failure.code agree even when a ready-made failure such as notOpen() is passed with another
// code.
void SQLOperation::fail(int code, const SqlDatabase::Failure& failure)
{
    m_code = code;
    m_failure = failure;
    m_failure.code = code;
}

void SQLOperation::dispatch()
{
    dispatchResult();
}

void SQLOperation::dispatchResult()
{
    // Only SQLITE_OK counts as success here. SQLITE_ROW and SQLITE_DONE would be reported as
    // errors, which is why ExecuteOperation::dispatch handles those two itself before it falls
    // back on this method.
    if (m_code == SQLITE_OK) {
        m_connection->dispatchSQLEvent(m_verb, m_responder);
        return;
    }
    sqlnatives::SqlFailure failure;
    failure.code = m_code;
    failure.operation = m_verb;
    // With m_collectDetails off, the report carries just the code and the verb. With it on, an
    // empty message leaves the details unset, while the detail id and its arguments are still
    // copied.
    if (m_collectDetails) {
        if (!m_failure.message.empty())
            failure.details = m_failure.message;
        failure.detailId = m_failure.detail.id;
        failure.detailArguments = m_failure.detail.arguments;
    }
    // A failure belongs to the statement if the operation has one, so its error goes to that
    // object. Operations made without a statement, such as OPEN or ATTACH, report on the
    // connection.
    EventDispatcherObject* owner
        = m_statement ? static_cast<EventDispatcherObject*>(m_statement) : m_connection;
    sqlnatives::reportSQLError(owner, failure, m_connection->synchronous(), m_responder);
}

namespace sqloperations {

namespace {

// What an operation on a connection without a handle reports.
SqlDatabase::Failure notOpen()
{
    return SqlDatabase::Failure { SQLITE_ERROR, "Database must be open to perform this operation.",
        sqlengine::ErrorDetail { 1002, {} } };
}

// A transaction begun, also one that has not read anything yet.
bool inTransaction(SqlDatabase& db)
{
    // sqlite3_get_autocommit returns 0 between BEGIN and the matching COMMIT or ROLLBACK, so the
    // second test is true right after a bare BEGIN.
    return db.hasOpenTransaction() || !sqlite3_get_autocommit(db.handle());
}

// Runs one piece of SQL that returns no rows to the script. The handle is read when the operation
// is made: once a close has taken it from the connection, later operations see null and fail with
// notOpen(). Those queued before the close keep a valid pointer, because the runner works in
// submission order.
class TextOperation final : public SQLOperation {
public:
    TextOperation(SQLConnectionObject* connection, const char* verb, std::string sql, bool collectDetails,
        ScriptObject* responder)
        : SQLOperation(connection, nullptr, verb, responder)
        , m_sql(std::move(sql))
        , m_db(connection->database())
    {
        m_collectDetails = collectDetails;
    }
    void perform() override
    {
        if (!m_db) {
            fail(SQLITE_ERROR, notOpen());
            return;
        }
        if (const int rc = m_db->exec(m_sql); rc != SQLITE_OK)
            fail(rc, m_db->lastFailure());
    }

private:
    std::string m_sql;
    SqlDatabase* m_db;
};

// Opens the database in perform(), but leaves the connection untouched until dispatch(), which
// runs on the player's thread. Until then the operation owns the new handle, and database() on the
// connection stays null, so an operation made in between captures no handle.
class OpenOperation final : public SQLOperation {
public:
    OpenOperation(SQLConnectionObject* connection, sqlengine::OpenRequest request, ScriptObject* responder)
        : SQLOperation(connection, nullptr, "OPEN", responder)
        , m_request(std::move(request))
    {
    }
    void perform() override
    {
        sqlengine::OpenOutcome outcome = sqlengine::openDatabase(m_request);
        // The key is not kept longer than the open needs it.
        if (m_request.key)
            std::fill(m_request.key->begin(), m_request.key->end(), uint8_t(0));
        if (!outcome.database) {
            fail(outcome.failure.code, outcome.failure);
            return;
        }
        m_db = std::move(outcome.database);
    }
    void dispatch() override
    {
        // The handle is adopted before the event goes out, so an OPEN listener already finds the
        // connection connected and can use it. After a failed open m_db is null and the connection
        // keeps what it had.
        if (m_db)
            connection()->adoptDatabase(std::move(m_db));
        dispatchResult();
    }

private:
    sqlengine::OpenRequest m_request;
    std::unique_ptr<SqlDatabase> m_db;
};

// Owns the handle from the moment it is made and tears it down in a fixed order: pending cancel,
// statements, open transaction, handle. The list of statements is taken as strong references at
// construction, so an execution cannot vanish before perform() finalizes it.
class CloseOperation final : public SQLOperation {
public:
    CloseOperation(SQLConnectionObject* connection, std::unique_ptr<SqlDatabase> db, ScriptObject* responder)
        : SQLOperation(connection, nullptr, "CLOSE", responder)
        , m_db(std::move(db))
        , m_executions(connection->statements())
    {
        // Content older than version 10 kept what its last operations left
        // open; newer content has it undone.
        auto* toplevel = static_cast<PlayerToplevel*>(connection->toplevel());
        SecurityContext* context = toplevel->currentSecurityContext();
        // Read here because the calling content's context is current now, while perform() may run
        // later on the runner. Version 9 gives true and so a commit; version 10, or no context at
        // all, gives false and so a rollback.
        m_keepOpenWork = context && context->qmvVersion() <= 9;
    }
    void perform() override
    {
        // Closing without a handle is no error: m_code stays SQLITE_OK and dispatch() still
        // reports CLOSE.
        if (!m_db)
            return;
        // A cancel still pending leaves the handle closed here be.
        if (runner())
            runner()->forgetDatabase(m_db.get());
        // Statements go before the transaction is ended and the handle is closed, since SQLite
        // does not fully close a connection that still has unfinalized statements.
        for (const auto& execution : m_executions)
            execution->finalize();
        m_executions.clear();
        if (inTransaction(*m_db))
            m_db->exec(m_keepOpenWork ? "commit;" : "rollback;");
        m_db.reset();
    }
    void dispatch() override
    {
        // Must come before the event: getConnected() stays true while the close pends, so a CLOSE
        // listener would otherwise still see a connected connection.
        connection()->closeCompleted();
        dispatchResult();
    }

private:
    std::unique_ptr<SqlDatabase> m_db;
    std::vector<std::shared_ptr<sqlengine::StatementExecution>> m_executions;
    bool m_keepOpenWork = false;
};

// Attaches a further database file under m_name. Like the other queued operations it captures the
// handle when made, and it reports notOpen() if there was none.
class AttachOperation final : public SQLOperation {
public:
    AttachOperation(SQLConnectionObject* connection, std::string path, std::string name, bool existed,
        std::optional<std::vector<uint8_t>> key, ScriptObject* responder)
        : SQLOperation(connection, nullptr, "ATTACH", responder)
        , m_db(connection->database())
        , m_path(std::move(path))
        , m_name(std::move(name))
        , m_existed(existed)
        , m_key(std::move(key))
    {
    }
    void perform() override
    {
        SqlDatabase::Failure failure;
        if (!m_db) {
            fail(SQLITE_ERROR, notOpen());
        } else if (const int rc = sqlengine::attachDatabase(*m_db, m_path, m_name, m_existed, m_key, failure);
                   rc != SQLITE_OK) {
            fail(rc, failure);
        }
        // Placed after the whole if chain so that the key bytes are overwritten on each outcome,
        // including the one where there was no handle to attach to.
        if (m_key)
            std::fill(m_key->begin(), m_key->end(), uint8_t(0));
    }

private:
    SqlDatabase* m_db;
    std::string m_path;
    std::string m_name;
    bool m_existed;
    std::optional<std::vector<uint8_t>> m_key;
};

} // namespace

// Outside the file's unnamed namespace: InPlaceExecution, named in the
// header, holds one.
class ExecuteOperation final : public SQLOperation {
public:
    // Queued on the connection's runner: the operation shares the
    // statement's engine state.
    ExecuteOperation(SQLConnectionObject* connection, SQLStatementObject* statement,
        sqlengine::StatementExecution::Request request, ScriptObject* responder)
        : SQLOperation(connection, statement, "EXECUTE", responder)
        , m_db(connection->database())
        , m_hold(statement->execution())
        , m_execution(m_hold.get())
        , m_request(std::move(request))
        , m_watchUpdates(m_db && connection->wantsUpdates())
    {
        // Must follow the move of the request: it sets the request's rows callback, replacing one
        // the caller may have put there.
        setRowsTaken();
    }
    // Run in place, on the stack of each execute of statement in turn
    // (start), where the statement and its engine state live for the whole
    // call. Rows that can become items where they are read do, without a
    // copy.
    struct InPlace { };
    ExecuteOperation(SQLStatementObject* statement, InPlace)
        : SQLOperation(nullptr, statement, "EXECUTE", nullptr, true)
        , m_db(nullptr)
        , m_execution(statement->execution().get())
        , m_watchUpdates(false)
    {
        setRowsTaken();
        // The callback captures this, so the operation must stay at one address for as long as its
        // request is used. InPlaceExecution builds it as a member on the heap and does not move
        // it.
        m_request.liveRow = [this](const sqlengine::ColumnSet& columns, sqlite3_stmt* prepared) {
            return this->statement()->appendLiveRow(*m_live, columns, prepared);
        };
    }
    // The in-place operation taken up for one execute. live: the layout of
    // the rows made in place, on the caller's stack.
    void start(SQLConnectionObject* connection, SQLStatementObject* statement, ScriptObject* responder,
        SQLStatementObject::LiveRows* live)
    {
        rebindInPlace(connection, statement, responder);
        setSynchronous();
        // The engine state and the handle are looked up again for each run, because the connection
        // may have been closed, reopened or swapped since the last one. The request is left alone:
        // the caller fills it before start().
        m_execution = statement->execution().get();
        m_db = connection->database();
        m_watchUpdates = m_db && connection->wantsUpdates();
        m_changes.clear();
        m_columns.reset();
        m_rows.clear();
        m_live = live;
        m_rowsAffected = 0;
        m_rowID = 0;
    }
    sqlengine::StatementExecution::Request& request() { return m_request; }

    void perform() override
    {
        // The engine's row changes while this statement steps; their
        // events come before its result, in the order they happened.
        if (m_watchUpdates)
            sqlite3_update_hook(m_db->handle(), &ExecuteOperation::changed, this);
        sqlengine::StatementExecution::Outcome outcome = m_execution->perform(m_db, m_request);
        // SQLite keeps one update hook per connection. Removing it right after the run keeps later
        // operations from reporting into this object, which may be gone by then.
        if (m_watchUpdates)
            sqlite3_update_hook(m_db->handle(), nullptr, nullptr);
        m_code = outcome.code;
        // All three codes mean success: SQLITE_ROW says a row is at hand, SQLITE_DONE that the
        // statement has finished. The outcome's failure is taken over only for other codes.
        if (m_code != SQLITE_OK && m_code != SQLITE_ROW && m_code != SQLITE_DONE)
            m_failure = std::move(outcome.failure);
        m_collectDetails = outcome.collectDetails;
        m_rowsAffected = outcome.rowsAffected;
        m_rowID = outcome.lastInsertRowID;
    }

    // Delivers in a set order: row change events, the end of the execution, the rows, then the
    // result. The rows must be on the statement before deliverResult, which builds on them.
    void dispatch() override
    {
        SQLStatementObject* target = statement();
        for (const Change& change : m_changes)
            connection()->dispatchUpdateEvent(change.code, change.table, change.rowID);
        target->executionEnded();
        if (m_code == SQLITE_OK || m_code == SQLITE_ROW || m_code == SQLITE_DONE) {
            // Only rows collected through the rows callback are appended here. Rows made by
            // liveRow were already added to the statement during perform(), so m_rows can be empty
            // although the statement produced some.
            if (m_columns && !m_rows.empty())
                target->appendRows(*m_columns, m_rows);
            target->deliverResult(m_code, responder(), m_rowsAffected, m_rowID);
            return;
        }
        // The rows a failed step made before it failed belong to no result:
        // left, they would open the statement's next one.
        target->dropRows();
        dispatchResult();
    }

private:
    struct Change {
        int code;
        std::string table; // a copy: the engine's text lasts for the call only
        double rowID;
    };
    // Called by SQLite while a statement steps, when the connection must not be used for further
    // SQL. It therefore just records the change: inserting row 5 into t adds code 18, "t" and 5.0,
    // and dispatch() sends the event later.
    static void changed(void* self, int code, const char*, const char* table, sqlite3_int64 rowID)
    {
        static_cast<ExecuteOperation*>(self)->m_changes.push_back(
            Change { code, table ? table : "", double(rowID) });
    }
    void setRowsTaken()
    {
        // Rows may arrive in several batches. The column set is copied from the first and kept for
        // the rest, so batches of 2 and 3 rows end up as 5 rows under one set of columns.
        m_request.rows = [this](const sqlengine::ColumnSet& columns, std::vector<sqlengine::SQLRow>&& rows) {
            if (!m_columns)
                m_columns = columns;
            for (sqlengine::SQLRow& row : rows)
                m_rows.push_back(std::move(row));
        };
    }

    SqlDatabase* m_db;
    std::shared_ptr<sqlengine::StatementExecution> m_hold; // queued only
    sqlengine::StatementExecution* m_execution;
    sqlengine::StatementExecution::Request m_request;
    bool m_watchUpdates;
    std::vector<Change> m_changes;
    std::optional<sqlengine::ColumnSet> m_columns;
    std::vector<sqlengine::SQLRow> m_rows;
    SQLStatementObject::LiveRows* m_live = nullptr; // in place, while an execute runs
    double m_rowsAffected = 0;
    double m_rowID = 0;
};

class InPlaceExecution {
public:
    explicit InPlaceExecution(SQLStatementObject* statement)
        : m_statement(statement)
        , m_operation(statement, ExecuteOperation::InPlace {})
    {
    }
    SQLStatementObject* statement() const { return m_statement; }
    ExecuteOperation& operation() { return m_operation; }
    uint64_t captureMark = 0;

private:
    SQLStatementObject* m_statement;
    ExecuteOperation m_operation;
};

namespace {

// Reads schema rows into plain C++ data in perform() and turns them into script objects only in
// dispatch(), on the player's thread. A missing handle, a failed prepare and an empty result all
// report the query's own notFound failure.
class SchemaOperation final : public SQLOperation {
public:
    SchemaOperation(SQLConnectionObject* connection, sqlengine::SchemaQuery query, std::string database,
        bool includeColumns, ScriptObject* responder)
        : SQLOperation(connection, nullptr, "SCHEMA", responder)
        , m_db(connection->database())
        , m_query(std::move(query))
        , m_database(std::move(database))
        , m_includeColumns(includeColumns)
    {
    }
    void perform() override
    {
        if (!m_db) {
            fail(SQLITE_ERROR, m_query.notFound);
            return;
        }
        sqlite3_stmt* statement = nullptr;
        if (const int rc = m_db->prepare(m_query.sql, false, &statement); rc != SQLITE_OK) {
            fail(rc, m_query.notFound);
            return;
        }
        // Copies a column's text, because SQLite's pointer is good only until the next step or
        // finalize. SQL NULL becomes an empty optional, so a null name or sql stays distinct from
        // an empty string; a null type becomes "".
        auto text = [&](int column) -> std::optional<std::string> {
            const auto* value = sqlite3_column_text(statement, column);
            if (!value)
                return std::nullopt;
            return std::string(reinterpret_cast<const char*>(value));
        };
        while (sqlite3_step(statement) == SQLITE_ROW) {
            sqlnatives::SchemaRow row;
            row.name = text(0);
            row.sql = text(1);
            row.table = text(2);
            row.type = text(3).value_or("");
            row.database = m_database;
            row.withColumns = m_includeColumns;
            if (m_includeColumns)
                sqlnatives::loadColumnInfo(*m_db, row);
            m_rows.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        // A query that matches nothing counts as a failure, so a successful operation has at least
        // one row for dispatch().
        if (m_rows.empty())
            fail(SQLITE_ERROR, m_query.notFound);
    }
    void dispatch() override
    {
        if (m_code != SQLITE_OK) {
            dispatchResult();
            return;
        }
        Toplevel* toplevel = connection()->toplevel();
        ScriptObject* result = sqlnatives::newSchemaResult(toplevel);
        for (sqlnatives::SchemaRow& row : m_rows)
            sqlnatives::addSchemaRow(toplevel, result, row, nullptr);
        // Pushed before anything is sent, because a listener without a responder calls
        // getSchemaResult from inside the event.
        connection()->pushSchemaResult(result);
        // A responder takes the result itself; else the script fetches it
        // with getSchemaResult on the event.
        if (responder()) {
            // Fetching the result back takes it off the connection's list, so a result handed to a
            // responder is not returned again by a later getSchemaResult.
            ScriptObject* last = connection()->getSchemaResult();
            connection()->dispatchSQLEvent(m_verb, responder(), last ? last->toAtom() : kNullObjectAtom);
            return;
        }
        dispatchResult();
    }

private:
    SqlDatabase* m_db;
    sqlengine::SchemaQuery m_query;
    std::string m_database;
    bool m_includeColumns;
    std::vector<sqlnatives::SchemaRow> m_rows;
};

// Changes the key of the open database. Details are switched off, so perform() sets just m_code
// and leaves m_failure unused; without a handle the code is SQLITE_MISUSE.
class ReencryptOperation final : public SQLOperation {
public:
    ReencryptOperation(SQLConnectionObject* connection, std::vector<uint8_t> key, ScriptObject* responder)
        : SQLOperation(connection, nullptr, "REENCRYPT", responder)
        , m_db(connection->database())
        , m_key(std::move(key))
    {
        m_collectDetails = false;
    }
    void perform() override
    {
        m_code = m_db ? m_db->rekey(m_key.data(), int32_t(m_key.size())) : SQLITE_MISUSE;
        std::fill(m_key.begin(), m_key.end(), uint8_t(0));
    }

private:
    SqlDatabase* m_db;
    std::vector<uint8_t> m_key;
};

} // namespace

Operation text(SQLConnectionObject* connection, const char* verb, std::string sql, bool collectDetails,
    ScriptObject* responder)
{
    return std::make_shared<TextOperation>(connection, verb, std::move(sql), collectDetails, responder);
}

Operation open(SQLConnectionObject* connection, sqlengine::OpenRequest request, ScriptObject* responder)
{
    return std::make_shared<OpenOperation>(connection, std::move(request), responder);
}

// Takes ownership of db, which the caller must already have moved out of the connection. If the
// operation is dropped without being run, its destruction still frees the handle.
Operation close(SQLConnectionObject* connection, std::unique_ptr<SqlDatabase> db, ScriptObject* responder)
{
    return std::make_shared<CloseOperation>(connection, std::move(db), responder);
}

Operation attach(SQLConnectionObject* connection, std::string path, std::string name, bool existed,
    std::optional<std::vector<uint8_t>> key, ScriptObject* responder)
{
    return std::make_shared<AttachOperation>(
        connection, std::move(path), std::move(name), existed, std::move(key), responder);
}

Operation execute(SQLConnectionObject* connection, SQLStatementObject* statement,
    sqlengine::StatementExecution::Request request, ScriptObject* responder)
{
    return std::make_shared<ExecuteOperation>(connection, statement, std::move(request), responder);
}

// Defined here, where InPlaceExecution is a complete type, so that holders of an
// InPlaceExecutionPtr can destroy one knowing only its name.
void InPlaceExecutionDeleter::operator()(InPlaceExecution* execution) const
{
    delete execution;
}

InPlaceExecutionPtr inPlaceExecution(SQLStatementObject* statement)
{
    return InPlaceExecutionPtr(new InPlaceExecution(statement));
}

// To be filled in before executeInPlace. Set single fields rather than assigning a whole new
// request: the rows and liveRow callbacks were installed once, at construction, and would be lost.
// Values stay from one execute to the next.
sqlengine::StatementExecution::Request& requestOf(InPlaceExecution& execution)
{
    return execution.operation().request();
}

uint64_t& captureMarkOf(InPlaceExecution& execution)
{
    return execution.captureMark;
}

// Does a whole execute within the caller's stack frame: bind, run, deliver. When it returns or
// throws, the operation has dropped its references and can be started again.
void executeInPlace(InPlaceExecution& execution, SQLConnectionObject* connection, ScriptObject* responder)
{
    // On this stack, which the collector scans (the operation it names them
    // from is not): the connection and the responder, and the layout of the
    // rows made in place with the names and texts it holds while the items
    // are made.
    struct {
        ScriptObject* held[2];
        SQLStatementObject::LiveRows live; // its keys and texts are set on the first row
    } onStack;
    onStack.held[0] = connection;
    onStack.held[1] = responder;
    ExecuteOperation& operation = execution.operation();
    // start() must come first, since perform() uses the handle and the live row layout it sets,
    // and complete() would do nothing without the connection it binds.
    operation.start(connection, execution.statement(), responder, &onStack.live);
    operation.perform();
    operation.complete();
}

Operation schema(SQLConnectionObject* connection, sqlengine::SchemaQuery query, std::string database,
    bool includeColumns, ScriptObject* responder)
{
    return std::make_shared<SchemaOperation>(
        connection, std::move(query), std::move(database), includeColumns, responder);
}

Operation reencrypt(SQLConnectionObject* connection, std::vector<uint8_t> key, ScriptObject* responder)
{
    return std::make_shared<ReencryptOperation>(connection, std::move(key), responder);
}

} // namespace sqloperations

} // namespace tvmplus
