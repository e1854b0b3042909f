// media/stream/script/URLLoadBroker.cpp
#include "media/stream/script/URLLoadBroker.h"

#include "net/access/UrlStreamSecurity.h"

#include <algorithm>

// --- Network tasks -------------------------------------------------------------------

void NetworkTaskList::registerTask(NetworkTask* task)
{
    // The list keeps the bare pointer and does not own the task, so a task has to unregister
    // before it is destroyed, as the broker does in its destructor.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_tasks.push_back(task);
}

// Once this returns, no other thread is inside the task's run, so its owner may destroy it. A task
// that unregisters from its own run does not wait, since that wait could never end.
void NetworkTaskList::unregister(NetworkTask* task)
{
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    while (m_running == task && m_runningThread != std::this_thread::get_id()) {
        // The lock is let go while waiting because runAll needs it to clear m_running; holding it
        // here would block both threads for good.
        hold.unlock();
        std::this_thread::yield();
        hold.lock();
    }
    // Removes every entry of the task, so one registered twice is gone after a single call; an
    // unknown task changes nothing.
    m_tasks.erase(std::remove(m_tasks.begin(), m_tasks.end(), task), m_tasks.end());
}

// A task that unregisters itself moves its successor into slot i, so the index steps back and the
// successor still runs in this round. At slot 0 the unsigned index wraps and the loop's increment
// brings it back to 0.
bool NetworkTaskList::runAll()
{
    bool worked = false;
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    // By index: a task may register or unregister others while it runs.
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        NetworkTask* task = m_tasks[i];
        // Marked before the lock is released, so that unregister on another thread cannot take a
        // task about to run for an idle one.
        m_running = task;
        m_runningThread = std::this_thread::get_id();
        hold.unlock();
        worked |= task->run();
        hold.lock();
        m_running = nullptr;
        m_runningThread = {};
        // The task that ran may have gone from the list.
        if (i < m_tasks.size() && m_tasks[i] != task)
            --i;
    }
    return worked;
}

void NetworkTaskList::broadcastFirst()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Unlike in runAll, the lock stays held across the calls. It is recursive, so a task may still
    // call count from its handler, while other threads wait for the round to end.
    for (NetworkTask* task : m_tasks)
        task->viewTornDown();
}

void NetworkTaskList::broadcastSecond()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (NetworkTask* task : m_tasks)
        task->viewChanged();
}

size_t NetworkTaskList::count()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_tasks.size();
}

// --- Broker --------------------------------------------------------------------------

// One check of a load: the consumer it answers, and the check itself until
// it is handed to the player's decision (which then owns it).
struct URLLoadBroker::Check {
    std::shared_ptr<LoadConsumer> consumer;
    std::unique_ptr<UrlStreamSecurity> security;
    // Set once the consumer has been answered, the check cancelled or the broker destroyed; a
    // verdict that comes later is then ignored.
    bool done = false;
};

URLLoadBroker::URLLoadBroker(Player player, NetworkTaskList* list)
    : m_player(std::move(player))
    , m_list(list)
{
    if (m_list)
        m_list->registerTask(this);
}

URLLoadBroker::~URLLoadBroker()
{
    // A check the player still holds finds its record done and tells no one.
    for (auto* list : { &m_waiting, &m_active, &m_pending })
        for (auto& check : *list)
            check->done = true;
    // Comes last because it may wait for a run in progress on another thread to end.
    if (m_list)
        m_list->unregister(this);
}

void URLLoadBroker::setSecuritySource(SecurityContext* context, std::string identityUrl)
{
    m_sourceContext = context;
    m_sourceUrl = std::move(identityUrl);
}

// The tests run in order and the first that applies answers the consumer before open returns: a
// player that is gone refuses, a skipped check allows even without a security source, and a
// missing source refuses. Otherwise the check is only queued here, and process hands it to the
// player.
void URLLoadBroker::open(const std::string& url, std::shared_ptr<LoadConsumer> consumer)
{
    if (!consumer)
        return;
    if (m_player.gone()) {
        consumer->checkDone(false);
        return;
    }
    if (m_player.skipAllChecks() || (!m_responses.empty() && m_responses.front().skipCheck)) {
        consumer->checkDone(true);
        return;
    }
    if (!m_sourceContext) {
        consumer->checkDone(false);
        return;
    }
    auto check = std::make_shared<Check>();
    check->consumer = std::move(consumer);
    check->security = std::make_unique<UrlStreamSecurity>(m_sourceContext, m_sourceUrl, url);
    check->security->requesterUrl = m_sourceUrl;
    // The check owns its security object, which owns this completion; a strong pointer here would
    // close a cycle and keep all three alive. If the record has gone, lock yields null and the
    // captured broker is not touched.
    std::weak_ptr<Check> weak = check;
    check->security->setCompletion([this, weak](UrlStreamSecurity&, int32_t verdict) {
        if (std::shared_ptr<Check> record = weak.lock())
            onCheckDone(record, verdict);
    });
    // m_active keeps the record alive while process has taken it off m_pending and the player is
    // deciding.
    m_active.push_back(check);
    m_pending.push_back(std::move(check));
}

void URLLoadBroker::onCheckDone(const std::shared_ptr<Check>& check, int32_t verdict)
{
    if (check->done)
        return;
    // Set before the consumer is called, so a second verdict arriving during that call is dropped.
    check->done = true;
    m_resolvedNow = true;
    // A reference of its own keeps the consumer alive while cancel erases records that hold it.
    std::shared_ptr<LoadConsumer> consumer = check->consumer;
    consumer->checkDone(verdict == 1);
    // cancel finds records by their consumer pointer, so it has to run before that pointer is
    // reset.
    cancel(consumer.get());
    check->consumer.reset();
}

void URLLoadBroker::cancel(const LoadConsumer* consumer)
{
    for (auto* list : { &m_waiting, &m_active, &m_pending }) {
        auto found = std::find_if(list->begin(), list->end(),
            [consumer](const std::shared_ptr<Check>& c) { return c->consumer.get() == consumer; });
        if (found != list->end()) {
            (*found)->done = true;
            list->erase(found);
        }
    }
}

int URLLoadBroker::process()
{
    // Pending checks are taken from the back, the newest first. Each is popped before the
    // decision, so decide may open or cancel loads without disturbing the loop.
    while (!m_pending.empty()) {
        std::shared_ptr<Check> check = std::move(m_pending.back());
        m_pending.pop_back();
        if (check->done || !check->security)
            continue;
        // decide may answer within the call, in which case onCheckDone sets this flag; a check
        // still unanswered afterwards is kept in m_waiting.
        m_resolvedNow = false;
        if (m_player.decide)
            m_player.decide(std::move(check->security));
        if (!m_resolvedNow && !check->done)
            m_waiting.push_back(std::move(check));
    }
    // The first ready response is chosen, which need not be the front one: with an unready
    // response ahead of two ready ones, the second entry goes now and the third at a later step.
    auto ready = std::find_if(
        m_responses.begin(), m_responses.end(), [](const PolicyResponse& r) { return r.ready; });
    if (ready != m_responses.end()) {
        PolicyResponse response = std::move(*ready);
        // Erased before delivery, so the list is already consistent if deliver adds another
        // response.
        m_responses.erase(ready);
        deliverResponse(response);
    }
    return 0;
}

void URLLoadBroker::deliverResponse(PolicyResponse& response)
{
    if (!response.active || !m_player.deliver)
        return;
    // The body is read as text up to its last byte.
    if (!response.body.empty())
        response.body.back() = 0;
    std::string headers;
    if (response.hasContentType)
        headers = "Content-Type: " + response.contentType + "\r\n\r\n";
    // Both conditions must hold: status 304 with the success flag set succeeds, while 404 with the
    // flag, or 200 without it, fails.
    const bool success = response.success && response.httpStatus >= 200 && response.httpStatus <= 399;
    m_player.deliver(response.requestUrl, response.context, success,
        response.body.empty() ? nullptr : reinterpret_cast<const char*>(response.body.data()), headers);
}
