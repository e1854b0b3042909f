// platform/api/sql/natives/SQLTaskRunner.h
//
// SQLTaskRunner: the worker of one connection opened with openAsync. Its
// operations run one at a time in submission order and complete on the
// player's thread in the same order (as any AsyncTaskRunner's). A cancel
// waits until the worker has nothing queued: then the statements the
// connection had start afresh, an open transaction is rolled back, and the
// CANCEL outcome follows everything that ran before it. A second cancel
// before that joins the first (one outcome, for the first responder).
//
// The pending cancel and the cancel-requested flag sit under the runner's
// own SQL lock. The worker's idle step takes it inside the queue lock;
// nothing takes the queue lock while holding it.
#pragma once

#include "platform/api/files/AsyncTaskRunner.h"
#include "platform/api/sql/SqlDatabase.h"
#include "platform/api/sql/StatementExecution.h"

#include <memory>
#include <mutex>
#include <vector>

namespace tvmplus {

class SQLConnectionObject;
class ScriptObject;

class SQLTaskRunner final : public AsyncTaskRunner {
public:
    // Started, one of the player's asynchronous objects: the player's
    // registry closes it after a time without work and deletes it.
    explicit SQLTaskRunner(CorePlayer* player);
    ~SQLTaskRunner() override;

    // On the player's thread: the cancel of connection (responder may be
    // null), with the statements it has and its handle now.
    void requestCancel(SQLConnectionObject* connection, ScriptObject* responder,
        std::vector<std::shared_ptr<sqlengine::StatementExecution>> executions, sqlengine::SqlDatabase* db);
    // From a cancel request until its outcome is delivered.
    bool cancelRequested() const;
    // A close that ran takes the handle: a cancel after it leaves it be.
    void forgetDatabase(sqlengine::SqlDatabase* db);
    // A cancel pending or not yet delivered (what a test settles).
    bool cancelPending() const;

    void stop() override;

protected:
    void onIdle() override;

private:
    class CancelNotice;
    friend class CancelNotice;
    void cancelDelivered();

    mutable std::recursive_mutex m_sqlLock;
    std::shared_ptr<CancelNotice> m_notice;
    bool m_cancelRequested = false;
};

} // namespace tvmplus
