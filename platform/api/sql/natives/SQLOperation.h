// platform/api/sql/natives/SQLOperation.h
//
// SQLOperation: one request of script code to a connection (open, close,
// a transaction verb, attach, a statement's execution, a schema load, a
// re-key). It copies what it needs when it is made, on the player's
// thread, performs on the connection's worker (or in place for a
// connection opened with open) touching only native data, and delivers
// its outcome on the player's thread: an SQLEvent of its verb (to the
// call's Responder when it had one), or the failure through reportSQLError
// (thrown for a synchronous connection without a responder).
//
// While it lives the operation keeps its connection, statement and
// responder alive (a root and a count each); completing or abandoning it
// lets them go, so an abandoned operation stays silent.
#pragma once

#include "platform/api/sql/ConnectionTexts.h"
#include "platform/api/sql/DatabaseOpening.h"
#include "platform/api/sql/StatementExecution.h"
#include "player/display/BackgroundTasks.h"

#include <memory>
#include <string>

namespace VHgc {
class GCRoot;
}

namespace tvmplus {

class SQLConnectionObject;
class SQLStatementObject;
class SQLTaskRunner;
class ScriptObject;

class SQLOperation : public BackgroundTask {
public:
    // verb: the SQLEvent and SQLErrorOperation constant's name (a literal).
    // responder: the call's script Responder, or null.
    // inPlace: made on the stack of the call that runs it at once (a
    // synchronous connection's); the stack keeps the objects alive then,
    // and no root or count is taken.
    SQLOperation(SQLConnectionObject* connection, SQLStatementObject* statement, const char* verb,
        ScriptObject* responder, bool inPlace = false);
    ~SQLOperation() override;

    // --- The runner's side -------------------------------------------------------------
    void run() override { perform(); }
    void complete() override;
    void abandon() override { releaseReferences(); }

    // The work, away from script objects.
    virtual void perform() = 0;
    bool synchronous() const { return m_synchronous; }
    void setSynchronous() { m_synchronous = true; }
    // The asynchronous connection's runner the operation was queued on.
    void setRunner(SQLTaskRunner* runner) { m_runner = runner; }

protected:
    // An operation made in place taken up again for another call: its
    // connection and responder are these, and its outcome starts afresh.
    void rebindInPlace(
        SQLConnectionObject* connection, SQLStatementObject* statement, ScriptObject* responder);
    // On the player's thread: the outcome delivered.
    virtual void dispatch();
    void dispatchResult();
    void fail(int code, const sqlengine::SqlDatabase::Failure& failure);
    void releaseReferences();

    SQLConnectionObject* connection() const { return m_connection; }
    SQLStatementObject* statement() const { return m_statement; }
    ScriptObject* responder() const { return m_responder; }
    SQLTaskRunner* runner() const { return m_runner; }

    const char* m_verb; // a constant text: an operation may outlive its caller
    int m_code = 0;
    sqlengine::SqlDatabase::Failure m_failure;
    bool m_collectDetails = true;

private:
    SQLConnectionObject* m_connection;
    SQLStatementObject* m_statement;
    ScriptObject* m_responder;
    SQLTaskRunner* m_runner = nullptr;
    ScriptObject* m_held[3] = {};
    std::unique_ptr<VHgc::GCRoot> m_root;
    bool m_counted = true;
    bool m_synchronous = false;
};

// The kinds of operation, made on the player's thread with everything they
// need copied; responder: the call's script Responder, or null.
namespace sqloperations {
using Operation = std::shared_ptr<SQLOperation>;
// sql run under verb on the handle the connection has now (none: fails
// with detail 1002).
Operation text(SQLConnectionObject* connection, const char* verb, std::string sql, bool collectDetails,
    ScriptObject* responder);
Operation open(SQLConnectionObject* connection, sqlengine::OpenRequest request, ScriptObject* responder);
Operation close(
    SQLConnectionObject* connection, std::unique_ptr<sqlengine::SqlDatabase> db, ScriptObject* responder);
Operation attach(SQLConnectionObject* connection, std::string path, std::string name, bool existed,
    std::optional<std::vector<uint8_t>> key, ScriptObject* responder);
Operation execute(SQLConnectionObject* connection, SQLStatementObject* statement,
    sqlengine::StatementExecution::Request request, ScriptObject* responder);
// The executions of a synchronous connection's statement, each performed
// and delivered before it returns (failures thrown as from submit). One is
// made for a statement and used for each of its executes in turn (its
// request keeps its storage, parameter records and text, from one to the
// next); an execute that script code makes while one is under way has its
// own.
class InPlaceExecution;
struct InPlaceExecutionDeleter {
    void operator()(InPlaceExecution* execution) const;
};
using InPlaceExecutionPtr = std::unique_ptr<InPlaceExecution, InPlaceExecutionDeleter>;
InPlaceExecutionPtr inPlaceExecution(SQLStatementObject* statement);
// What the next executeInPlace performs: the caller fills it first.
sqlengine::StatementExecution::Request& requestOf(InPlaceExecution& execution);
// Where the filler keeps the mark of what filled the request's parameter
// records last.
uint64_t& captureMarkOf(InPlaceExecution& execution);
void executeInPlace(InPlaceExecution& execution, SQLConnectionObject* connection, ScriptObject* responder);
Operation schema(SQLConnectionObject* connection, sqlengine::SchemaQuery query, std::string database,
    bool includeColumns, ScriptObject* responder);
Operation reencrypt(SQLConnectionObject* connection, std::vector<uint8_t> key, ScriptObject* responder);
} // namespace sqloperations

} // namespace tvmplus
