// player/core/IntervalMgr.cpp
#include "player/core/IntervalMgr.h"

#include <cmath>
#include <vector>

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/IntervalTimer.h"

namespace {

// Restores a flag however a pass is left.
class FlagScope {
public:
    FlagScope(bool& flag, bool value)
        : m_flag(flag)
        , m_saved(flag)
    {
        // The initialisers have already saved the old value in m_saved, so overwriting the flag
        // here loses nothing.
        flag = value;
    }
    ~FlagScope() { m_flag = m_saved; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

// The player's servicing-timers flag for the length of a pass.
class PlayerServicingScope {
public:
    explicit PlayerServicingScope(CorePlayer* player)
        : m_player(player)
    {
        player->setServicingTimers(true);
    }
    // Clears the flag instead of restoring an earlier value; the m_servicing test in both service
    // methods keeps a second scope from opening inside the first.
    ~PlayerServicingScope() { m_player->setServicingTimers(false); }
    PlayerServicingScope(const PlayerServicingScope&) = delete;
    PlayerServicingScope& operator=(const PlayerServicingScope&) = delete;

private:
    CorePlayer* m_player;
};

// The id a counter value gives: its integer part, wrapping at 2^32.
int32_t idOf(double counter)
{
    // The steps through unsigned types avoid converting an out-of-range double straight to
    // int32_t. Counter 2147483648 gives id -2147483648, and keyOf turns that back into the same
    // unsigned key.
    return int32_t(uint32_t(uint64_t(std::fmod(std::trunc(counter), 4294967296.0))));
}

} // namespace

IntervalMgr::IntervalMgr(CorePlayer* player)
    : m_player(player)
{
}

IntervalMgr::~IntervalMgr()
{
    // The table holds bare pointers and its onRemove does nothing, so the timers have to be
    // deleted here.
    removeAll();
}

IntervalTimer* IntervalMgr::timer(int32_t id) const
{
    void* value = nullptr;
    return m_timers.lookup(keyOf(id), &value) ? static_cast<IntervalTimer*>(value) : nullptr;
}

bool IntervalMgr::isFast(const IntervalTimer* timer) const
{
    // The comparison is strict: a timer of exactly the frame interval is not counted and starts no
    // fast walk by itself, though fireTimer lets it fire in one that runs for another timer.
    return timer->effectiveInterval() < m_player->frameInterval();
}

bool IntervalMgr::addTimer(IntervalTimer* timer, int32_t& outId)
{
    timer->setGeneration(m_passCount);
    const int32_t id = idOf(m_nextId);
    // The lookup comes first because insert would replace the pair of an equal id and the timer
    // stored there would be lost. A failed insert also deletes the new timer, so the caller must
    // not use it after false.
    if (this->timer(id) || !m_timers.insert(keyOf(id), timer)) {
        delete timer;
        outId = 0;
        return false;
    }
    outId = id;
    m_nextId += 1;
    if (isFast(timer)) {
        ++m_fastTimerCount;
        // The count was taken for another frame interval, so adding to it proves nothing; 0 makes
        // serviceFastTimers recount.
        if (m_countedFrameInterval != m_player->frameInterval())
            m_countedFrameInterval = 0;
    }
    return true;
}

void IntervalMgr::serviceTimers()
{
    if (m_servicing)
        return;
    {
        FlagScope servicing(m_servicing, true);
        PlayerServicingScope playerFlag(m_player);
        // Raised before the walk, so timers added earlier carry an older generation and may fire,
        // while those added by a callback match the count and wait.
        ++m_passCount;
        {
            FlagScope iterating(m_iterating, true);
            walkTimers(Pass::PerFrame);
        }
        // The iterating flag is already down here, but m_servicing still keeps another pass from
        // starting.
        removeFinished();
    }
    // Called after the inner block, when the scopes have put the flags back.
    m_player->quitIfAborted();
}

void IntervalMgr::serviceFastTimers()
{
    if (m_servicing)
        return;
    {
        FlagScope servicing(m_servicing, true);
        PlayerServicingScope playerFlag(m_player);
        FlagScope iterating(m_iterating, true);
        if (m_countedFrameInterval != m_player->frameInterval())
            recountFastTimers();
        if (m_fastTimerCount > 0) {
            walkTimers(Pass::Fast);
            // Raised after the walk, unlike in serviceTimers, so a timer added since the count
            // last rose normally sits out this pass as well. Finished timers stay in the table
            // until removeFinished runs.
            ++m_passCount;
        }
    }
    m_player->quitIfAborted();
}

void IntervalMgr::walkTimers(Pass pass)
{
    // Each bucket's chain is read when the walk reaches it, so timers added
    // meanwhile to later buckets are seen; the visit mark keeps a timer that
    // growth moved from being seen twice.
    const int32_t visit = ++m_visitSerial;
    // A copy of the chain, since a callback may insert into this bucket or make the table grow,
    // which relinks the entries. The pointers stay valid because removeAll and cancelOwner delete
    // nothing while m_iterating is set.
    std::vector<IntervalTimer*> chain;
    // The size is read again each turn because growth raises it. Id 200 lies in bucket 73 of 127;
    // if the table grows to 254 after that visit, the walk meets it again in bucket 200 and the
    // mark skips it.
    for (int32_t bucket = 0; bucket < m_timers.size(); ++bucket) {
        chain.clear();
        for (const HashTable::Entry* e = m_timers.bucketHead(bucket); e; e = e->next)
            chain.push_back(static_cast<IntervalTimer*>(e->value));
        for (IntervalTimer* timer : chain) {
            if (timer->visitedPass() == visit)
                continue;
            timer->setVisitedPass(visit);
            fireTimer(timer, pass);
        }
    }
}

void IntervalMgr::fireTimer(IntervalTimer* timer, Pass pass)
{
    if (timer->finished())
        return;
    if (pass == Pass::Fast && timer->effectiveInterval() > m_player->frameInterval())
        return;
    timer->checkTarget();
    // Tested again because checkTarget may just have finished the timer.
    if (timer->finished())
        return;
    // Rounded down, so a timer due at 33.33 fires once the clock reads 33.
    if (std::floor(timer->nextDue()) > double(m_player->clock()))
        return;
    // A timer added during this pass waits for the next one; older content
    // let one of interval 0 fire at once.
    if (timer->generation() == m_passCount && (m_player->currentQMVVersion() > 12 || timer->interval() != 0))
        return;
    // Scheduling and finishing come before the call, so the time a callback takes does not shift
    // the next period, and a one-shot timer already counts as finished inside its own callback.
    timer->schedule();
    if (!timer->repeats())
        timer->finish();
    timer->fire();
}

void IntervalMgr::forgetFast(const IntervalTimer* timer)
{
    if (!isFast(timer))
        return;
    // removeAll inside a pass sets the count to 0, and removeFinished still calls here for those
    // timers later; the test keeps the count from going negative.
    if (m_fastTimerCount > 0)
        --m_fastTimerCount;
    if (m_countedFrameInterval != m_player->frameInterval())
        m_countedFrameInterval = 0;
}

void IntervalMgr::removeFinished()
{
    // Ids are gathered first, because removing an entry frees the link the walk would follow.
    std::vector<int32_t> finished;
    for (int32_t bucket = 0; bucket < m_timers.size(); ++bucket)
        for (const HashTable::Entry* e = m_timers.bucketHead(bucket); e; e = e->next)
            if (static_cast<IntervalTimer*>(e->value)->finished())
                finished.push_back(int32_t(uint32_t(reinterpret_cast<uintptr_t>(e->key))));
    for (int32_t id : finished) {
        IntervalTimer* gone = timer(id);
        // A recorded completion of one of its calls must not reach it.
        m_player->cancelCallsOfTarget(gone);
        // Needs the timer's interval, so it runs before the delete; the table entry goes first
        // too, leaving no pointer to a deleted timer.
        forgetFast(gone);
        m_timers.remove(keyOf(id));
        delete gone;
    }
}

void IntervalMgr::cancelOwner(const void* owner)
{
    // By id: an owner's cancel runs script, which may clear and remove
    // other timers of the list before their turn comes.
    std::vector<int32_t> owned;
    for (int32_t bucket = 0; bucket < m_timers.size(); ++bucket)
        for (const HashTable::Entry* e = m_timers.bucketHead(bucket); e; e = e->next) {
            auto* timer = static_cast<IntervalTimer*>(e->value);
            if (timer->isOwnedBy(owner) && !timer->finished())
                owned.push_back(int32_t(uint32_t(reinterpret_cast<uintptr_t>(e->key))));
        }
    for (int32_t id : owned) {
        IntervalTimer* cancelled = timer(id);
        if (!cancelled || cancelled->finished())
            continue;
        cancelled->ownerCancelled();
        // The cancel's script may have removed it.
        if ((cancelled = timer(id)))
            cancelled->finish();
    }
    if (!m_iterating)
        removeFinished();
}

void IntervalMgr::recountFastTimers()
{
    m_countedFrameInterval = m_player->frameInterval();
    int32_t count = 0;
    // Finished timers still in the table are counted as well, since forgetFast takes them off when
    // they are removed.
    for (int32_t bucket = 0; bucket < m_timers.size(); ++bucket)
        for (const HashTable::Entry* e = m_timers.bucketHead(bucket); e; e = e->next)
            if (isFast(static_cast<IntervalTimer*>(e->value)))
                ++count;
    m_fastTimerCount = count;
}

bool IntervalMgr::isAccessDenied(const SecurityContext* caller, int32_t id) const
{
    const IntervalTimer* found = timer(id);
    // false also covers an unknown or finished id and a timer without a context, so it does not
    // tell the caller that the timer exists.
    if (!found || found->finished() || !found->securityContext())
        return false;
    return !caller || !caller->canAccess(found->securityContext());
}

bool IntervalMgr::finishTimer(int32_t id)
{
    IntervalTimer* found = timer(id);
    if (!found || found->finished())
        return false;
    found->finish();
    return true;
}

void IntervalMgr::removeAll()
{
    // Inside a pass the timers are finished and the pass deletes them.
    if (m_iterating) {
        for (int32_t bucket = 0; bucket < m_timers.size(); ++bucket)
            for (const HashTable::Entry* e = m_timers.bucketHead(bucket); e; e = e->next)
                static_cast<IntervalTimer*>(e->value)->finish();
        m_fastTimerCount = 0;
        return;
    }
    std::vector<IntervalTimer*> all;
    for (int32_t bucket = 0; bucket < m_timers.size(); ++bucket)
        for (const HashTable::Entry* e = m_timers.bucketHead(bucket); e; e = e->next)
            all.push_back(static_cast<IntervalTimer*>(e->value));
    // The table is emptied before the deletes, so a lookup made meanwhile finds no deleted timer.
    m_timers.removeAll();
    for (IntervalTimer* timer : all) {
        m_player->cancelCallsOfTarget(timer);
        delete timer;
    }
    m_fastTimerCount = 0;
}
