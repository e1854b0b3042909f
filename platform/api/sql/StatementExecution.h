// platform/api/sql/StatementExecution.h
//
// StatementExecution: the engine's half of executing a statement (the
// script's execute and next): it prepares the text once and keeps the
// prepared statement between executions, binds the captured parameters,
// steps as far as the prefetch asks and hands the rows on in batches, and
// reports rows affected, the last inserted row id and the result code.
// The prepared statement stays while rows are pending and, after the
// last, for selects, inserts, updates and deletes; everything else is
// prepared afresh each time, so that schema changes are seen.
//
// The state belongs to one statement and is used by one thread at a time
// (the connection's worker, or the player's thread); only the cancel flag
// is set from elsewhere.
#pragma once

#include "platform/api/sql/ColumnSet.h"
#include "platform/api/sql/SQLParameter.h"

#include <atomic>
#include <functional>
#include <optional>

namespace sqlengine {

// The engine's action codes that name a statement's kind.
enum StatementKind { kNoKind = -1, kDeleteKind = 9, kInsertKind = 18, kSelectKind = 21, kUpdateKind = 23 };

class StatementExecution {
public:
    struct Request {
        // The statement text for execute; none for next (continue stepping).
        std::optional<std::u16string> text;
        std::vector<SQLParameter> parameters;
        bool finalize = false; // the text changed since it was prepared
        int32_t prefetch = -1; // -1 every row, n > 0 that many, else none
        size_t batchBudget = 51200; // 0: every row at once
        // Rows as they are read, with the column set of their statement.
        std::function<void(const ColumnSet&, std::vector<SQLRow>&&)> rows;
        // Where rows are taken where they are read (an execution on the
        // thread that makes their items): each row in place, straight from
        // the statement, before the next step. False leaves the row, and
        // every later one so that their order holds, to the batches.
        std::function<bool(const ColumnSet&, sqlite3_stmt*)> liveRow;
    };
    struct Outcome {
        int code = 0; // 100 rows remain, 101 done, 4 cancelled, else a failure
        SqlDatabase::Failure failure;
        bool collectDetails = true;
        double rowsAffected = 0;
        double lastInsertRowID = 0;
    };

    StatementExecution() = default;
    ~StatementExecution() { finalize(); }
    StatementExecution(const StatementExecution&) = delete;
    StatementExecution& operator=(const StatementExecution&) = delete;

    Outcome perform(SqlDatabase* db, Request& request);

    // From any thread: the execution under way stops at its next row.
    void requestCancel() { m_cancelRequested = true; }
    bool cancelRequested() const { return m_cancelRequested; }
    // The prepared statement dropped: the next execute prepares again.
    void finalize();

    bool prepared() const { return m_prepared != nullptr; }
    // The last result delivered was complete (no rows pending).
    bool complete() const { return m_complete; }
    int kind() const { return m_kind; }

private:
    void fetchRows(SqlDatabase& db, Request& request, Outcome& outcome);
    void cancelled(Outcome& outcome);

    sqlite3_stmt* m_prepared = nullptr;
    bool m_complete = true;
    int m_kind = kNoKind;
    std::atomic<bool> m_cancelRequested { false };
    std::optional<ColumnSet> m_columns;
    PreparedParameters m_parameters; // of m_prepared
};

} // namespace sqlengine
