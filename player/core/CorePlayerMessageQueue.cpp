// player/core/CorePlayerMessageQueue.cpp: the player's queue of messages
// from other threads: posting (any thread), the message pass and the flush
// when the player's asynchronous objects close (the player's thread).
//
// The queue is touched only under messageQueueLock. Its busy flag is set
// for the whole of a pass, so a delivery that re-enters the player (and
// with it the queue) takes nothing.
#include "net/access/ASyncManager.h"
#include "net/access/ASyncObject.h"
#include "net/access/NetworkASync.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/base/PlatformCriticalSection.h"
#include "player/core/platform/CTGlobals.h"

ASyncManager* CorePlayer::networkObjects()
{
    if (ASyncManager* manager = m_globals ? m_globals->asyncManager() : nullptr)
        return manager;
    // A player made without globals (tests, tools) still hears its network
    // transfers; the registry lives as long as the process, since a
    // transfer's provider may outlive its player.
    static ASyncManager* const processObjects = new ASyncManager;
    return processObjects;
}

void CorePlayer::processMessageQueue(int32_t budgetMs)
{
    ASyncManager* manager = networkObjects();
    const int32_t start = clock();
    int32_t elapsed = 0;
    bool firstPass = true;
    for (;;) {
        NetworkASync* message = nullptr;
        {
            CriticalSectionLocker hold(m_messageQueueLock.get());
            if (firstPass && m_messageQueue.busy)
                return;
            m_messageQueue.busy = true;
            message = m_messageQueue.head;
            if (!message) {
                m_messageQueue.busy = false;
                return;
            }
            if (elapsed > budgetMs) {
                if (manager && manager->hasObjectOf(this))
                    requestASyncService();
                m_messageQueue.busy = false;
                return;
            }
            m_messageQueue.head = message->next;
            if (!m_messageQueue.head)
                m_messageQueue.tail = nullptr;
            message->next = nullptr;
        }
        firstPass = false;
        // A delivery that throws ends the pass: the message goes and the
        // queue is free again for the next pass (the error goes on).
        struct Taken {
            CorePlayer* player;
            NetworkASync* message;
            ~Taken()
            {
                if (!message)
                    return;
                delete message;
                CriticalSectionLocker hold(player->m_messageQueueLock.get());
                player->m_messageQueue.busy = false;
            }
        } taken { this, message };
        if (ASyncObject* target = manager ? manager->findById(message->targetId()) : nullptr) {
            if (!enterPlayer(this, [&] { message->deliver(target); })) {
                taken.message = nullptr;
                // The player is being torn down: the pass ends, and the
                // message it took goes with it.
                delete message;
                if (isLivePlayer(this)) {
                    CriticalSectionLocker hold(m_messageQueueLock.get());
                    m_messageQueue.busy = false;
                }
                return;
            }
        }
        taken.message = nullptr;
        delete message;
        elapsed = int32_t(uint32_t(clock()) - uint32_t(start));
    }
}

void CorePlayer::processMessageQueueOutsidePlay(int32_t budgetMs)
{
    if (m_playDepth < 1)
        processMessageQueue(budgetMs);
}

bool CorePlayer::hasNetworkWork()
{
    {
        CriticalSectionLocker hold(m_messageQueueLock.get());
        if (m_messageQueue.head)
            return true;
    }
    ASyncManager* manager = networkObjects();
    return manager && manager->hasWorkingObjectOf(this);
}

void CorePlayer::postNetworkMessage(NetworkASync* message)
{
    // Once the lock is left the message belongs to the queue's reader.
    const uint32_t targetId = message->targetId();
    bool wasEmpty;
    {
        CriticalSectionLocker hold(m_messageQueueLock.get());
        message->next = nullptr;
        wasEmpty = !m_messageQueue.head;
        if (m_messageQueue.tail)
            m_messageQueue.tail->next = message;
        else
            m_messageQueue.head = message;
        m_messageQueue.tail = message;
    }
    ASyncManager* manager = networkObjects();
    if (wasEmpty && manager && manager->isRegistered(targetId))
        requestASyncService();
}

void CorePlayer::flushNetworkMessagesOnClose()
{
    ASyncManager* manager = networkObjects();
    CriticalSectionLocker hold(m_messageQueueLock.get());
    NetworkASync* message = m_messageQueue.head;
    m_messageQueue.head = m_messageQueue.tail = nullptr;
    m_messageQueue.busy = true;
    while (message) {
        NetworkASync* next = message->next;
        message->next = nullptr;
        ASyncObject* target = manager ? manager->findById(message->targetId()) : nullptr;
        if (target && target->owner() != this && !target->isActive()) {
            if (m_messageQueue.tail)
                m_messageQueue.tail->next = message;
            else
                m_messageQueue.head = message;
            m_messageQueue.tail = message;
        } else {
            delete message;
        }
        message = next;
    }
    m_messageQueue.busy = false;
}
