// platform/api/sql/StatementExecution.cpp
#include "platform/api/sql/StatementExecution.h"

#include <sqlite3.h>

namespace sqlengine {

void StatementExecution::finalize()
{
    sqlite3_finalize(m_prepared);
    m_prepared = nullptr;
    m_cancelRequested = false;
    m_complete = true;
    m_kind = kNoKind;
    m_columns.reset();
    m_parameters.clear();
}

void StatementExecution::cancelled(Outcome& outcome)
{
    finalize();
    outcome.code = SQLITE_ABORT; // what script code sees as a cancel
    outcome.collectDetails = false;
    outcome.failure = {};
}

StatementExecution::Outcome StatementExecution::perform(SqlDatabase* db, Request& request)
{
    Outcome outcome;
    // 1. Cancelled before it started, or no database: the abort.
    if (m_cancelRequested || !db) {
        cancelled(outcome);
        return outcome;
    }
    // 2. A changed text is prepared again.
    if (request.finalize)
        finalize();
    if (m_prepared && m_complete) {
        // 3. A finished statement runs again from its start.
        const int rc = sqlite3_reset(m_prepared);
        m_complete = rc != SQLITE_OK;
        if (rc != SQLITE_OK) {
            outcome.code = rc;
            outcome.failure = SqlDatabase::Failure { rc, sqlite3_errmsg(db->handle()), {} };
            finalize();
            return outcome;
        }
    } else if (!m_prepared) {
        // 4. Prepared under the user-statement rules; the first action the
        // preparation reports is the statement's kind.
        if (!request.text) {
            outcome.code = SQLITE_MISUSE;
            return outcome;
        }
        const std::u16string& text = *request.text;
        const int rc = db->prepare16(text.c_str(), int(text.size() * 2), true, &m_prepared);
        m_kind = db->firstAction();
        if (rc != SQLITE_OK || !m_prepared) {
            outcome.code = rc != SQLITE_OK ? rc : SQLITE_OK;
            outcome.failure = db->lastFailure();
            finalize();
            return outcome;
        }
        m_complete = false;
        m_columns.reset();
        m_parameters.clear();
    }
    // 5. Only execute binds; next continues the rows of the last one.
    if (request.text) {
        const int rc = bindParameters(m_prepared, request.parameters, outcome.failure, &m_parameters);
        if (rc != SQLITE_OK) {
            outcome.code = rc;
            finalize();
            return outcome;
        }
    }
    fetchRows(*db, request, outcome);
    if (m_cancelRequested) {
        cancelled(outcome);
        return outcome;
    }
    // An interrupt (the connection's cancel) reads as a cancel too.
    if (outcome.code == SQLITE_INTERRUPT) {
        cancelled(outcome);
        return outcome;
    }
    if (outcome.code != SQLITE_OK && outcome.code != SQLITE_ROW && outcome.code != SQLITE_DONE)
        outcome.failure = db->lastFailure();
    // 6. What the statement changed.
    if (m_kind == kDeleteKind || m_kind == kInsertKind || m_kind == kUpdateKind)
        outcome.rowsAffected = double(sqlite3_changes(db->handle()));
    if (m_kind == kInsertKind)
        outcome.lastInsertRowID = double(sqlite3_last_insert_rowid(db->handle()));
    // 7. What stays prepared.
    if (outcome.code == SQLITE_ROW)
        return outcome;
    if (outcome.code == SQLITE_DONE) {
        m_complete = true;
        if (m_kind != kDeleteKind && m_kind != kInsertKind && m_kind != kSelectKind && m_kind != kUpdateKind)
            finalize();
        return outcome;
    }
    finalize();
    return outcome;
}

void StatementExecution::fetchRows(SqlDatabase& db, Request& request, Outcome& outcome)
{
    // A prefetch of 0 steps nothing: the result is empty and complete.
    if (request.prefetch <= 0 && request.prefetch != -1)
        return;
    std::vector<SQLRow> batch;
    size_t batchSize = 0;
    bool live = bool(request.liveRow);
    for (int32_t count = 1; !m_cancelRequested; ++count) {
        outcome.code = db.step(m_prepared);
        if (outcome.code != SQLITE_ROW)
            break;
        if (!m_columns)
            m_columns = ColumnSet::of(db, m_prepared, false);
        live = live && request.liveRow(*m_columns, m_prepared);
        if (live) {
            if (request.prefetch != -1 && count >= request.prefetch)
                break;
            continue;
        }
        batch.push_back(SQLRow::snapshot(m_prepared));
        batchSize += batch.back().size;
        if (batchSize >= request.batchBudget && !m_cancelRequested) {
            if (request.rows)
                request.rows(*m_columns, std::move(batch));
            batch.clear();
            batchSize = 0;
        }
        if (request.prefetch != -1 && count >= request.prefetch)
            break;
    }
    // Rows read after a cancel are dropped.
    if (!batch.empty() && !m_cancelRequested && request.rows)
        request.rows(*m_columns, std::move(batch));
    if (outcome.code == SQLITE_DONE)
        m_complete = true;
}

} // namespace sqlengine
