// platform/api/sql/natives/SQLTaskRunner.cpp
#include "platform/api/sql/natives/SQLTaskRunner.h"

#include "platform/api/sql/natives/SQLConnectionObject.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"

#include <sqlite3.h>

namespace tvmplus {

// The cancel's work on the worker and its outcome on the player's thread.
// It keeps the connection and the responder alive (a root and a count
// each) until it is delivered or dropped.
class SQLTaskRunner::CancelNotice final : public BackgroundTask {
public:
    CancelNotice(SQLTaskRunner* runner, SQLConnectionObject* connection, ScriptObject* responder,
        std::vector<std::shared_ptr<sqlengine::StatementExecution>> executions, sqlengine::SqlDatabase* db)
        : m_runner(runner)
        , m_executions(std::move(executions))
        , m_db(db)
    {
        m_held[0] = connection;
        m_held[1] = responder;
        m_root = std::make_unique<VHgc::GCRoot>(connection->gc(), m_held, sizeof m_held);
        for (ScriptObject* object : m_held) {
            if (object)
                retainCounted(object);
        }
    }
    ~CancelNotice() override { release(); }

    // On the worker, at its idle step.
    void run() override
    {
        for (const auto& execution : m_executions)
            execution->finalize();
        m_executions.clear();
        if (m_db && (m_db->hasOpenTransaction() || !sqlite3_get_autocommit(m_db->handle())))
            m_db->exec("rollback;");
    }
    void complete() override
    {
        if (!m_held[0])
            return;
        m_runner->cancelDelivered();
        static_cast<SQLConnectionObject*>(m_held[0])->dispatchSQLEvent("CANCEL", m_held[1]);
        release();
    }
    void abandon() override { release(); }
    void forget(sqlengine::SqlDatabase* db)
    {
        if (m_db == db)
            m_db = nullptr;
    }

private:
    void release()
    {
        ScriptObject* held[2] = { m_held[0], m_held[1] };
        m_held[0] = m_held[1] = nullptr;
        m_root.reset();
        for (ScriptObject* object : held) {
            if (object)
                releaseCounted(object);
        }
    }

    SQLTaskRunner* m_runner;
    std::vector<std::shared_ptr<sqlengine::StatementExecution>> m_executions;
    sqlengine::SqlDatabase* m_db;
    ScriptObject* m_held[2] = {};
    std::unique_ptr<VHgc::GCRoot> m_root;
};

SQLTaskRunner::SQLTaskRunner(CorePlayer* player)
    : AsyncTaskRunner(player)
{
    // Started here, not in the base: the worker calls this class's idle step.
    start();
}

SQLTaskRunner::~SQLTaskRunner()
{
    stop();
    join();
}

void SQLTaskRunner::requestCancel(SQLConnectionObject* connection, ScriptObject* responder,
    std::vector<std::shared_ptr<sqlengine::StatementExecution>> executions, sqlengine::SqlDatabase* db)
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_sqlLock);
        if (m_cancelRequested || m_notice)
            return;
        m_notice = std::make_shared<CancelNotice>(this, connection, responder, std::move(executions), db);
        m_cancelRequested = true;
    }
    // Outside the SQL lock: the queue lock is never taken under it.
    if (isQueueEmpty())
        wake();
}

bool SQLTaskRunner::cancelRequested() const
{
    std::lock_guard<std::recursive_mutex> hold(m_sqlLock);
    return m_cancelRequested;
}

bool SQLTaskRunner::cancelPending() const
{
    std::lock_guard<std::recursive_mutex> hold(m_sqlLock);
    return m_cancelRequested || m_notice;
}

void SQLTaskRunner::forgetDatabase(sqlengine::SqlDatabase* db)
{
    std::lock_guard<std::recursive_mutex> hold(m_sqlLock);
    if (m_notice)
        m_notice->forget(db);
}

void SQLTaskRunner::onIdle()
{
    std::lock_guard<std::recursive_mutex> hold(m_sqlLock);
    if (!m_notice)
        return;
    m_notice->run();
    postCompletion(std::move(m_notice));
    m_notice.reset();
}

void SQLTaskRunner::cancelDelivered()
{
    std::lock_guard<std::recursive_mutex> hold(m_sqlLock);
    m_cancelRequested = false;
}

void SQLTaskRunner::stop()
{
    AsyncTaskRunner::stop();
    // A cancel the worker never reached reports nothing, as queued
    // operations do not.
    std::shared_ptr<CancelNotice> notice;
    {
        std::lock_guard<std::recursive_mutex> hold(m_sqlLock);
        notice = std::move(m_notice);
        m_notice.reset();
        m_cancelRequested = false;
    }
    if (notice)
        notice->abandon();
}

} // namespace tvmplus
