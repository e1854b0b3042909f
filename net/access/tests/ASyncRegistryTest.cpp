// net/access/tests/ASyncRegistryTest.cpp: looking up closed objects,
// posting only to open ones, closing everything, and cancelling the work
// of one owner or one player.
#include "net/access/ASyncManager.h"
#include "net/access/ASyncObject.h"
#include "net/access/NetworkASync.h"
#include "net/access/sockets/PlatformSocket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Registers handles made on the stack with an ASyncManager and checks what its lookups, posts,
// closes and cancels do to them. The four chars serve through their addresses alone, as identities
// for players and owners. A handle leads the manager to a transfer through its linked object, or
// to a socket, and counters in the test classes show what was reached. Both tests take their
// handles out of the manager before these go out of scope.
char g_registryPlayer;
char g_registryOtherPlayer;
char g_owner;
char g_otherOwner;

// Raises an outside counter when made and lowers it when destroyed, so a test can tell a destroyed
// message from one still held.
class CountedMessage final : public NetworkASync {
public:
    CountedMessage(uint32_t target, int* alive)
        : NetworkASync(target)
        , m_alive(alive)
    {
        ++*m_alive;
    }
    ~CountedMessage() override { --*m_alive; }
    void deliver(ASyncObject*) override { }

private:
    int* m_alive;
};

// The finished state is fixed: a cancel is counted but changes nothing else, so each further pass
// that reaches the transfer adds one more.
class Transfer final : public ASyncIOHandler {
public:
    Transfer(const void* owner, bool finished)
        : m_owner(owner)
        , m_finished(finished)
    {
    }
    const void* owner() const override { return m_owner; }
    bool isFinished() const override { return m_finished; }
    void cancel() override { ++cancels; }
    int cancels = 0;

private:
    const void* m_owner;
    bool m_finished;
};

class Linked final : public ASyncLinkedObject {
public:
    explicit Linked(Transfer* transfer)
        : m_transfer(transfer)
    {
    }
    ASyncIOHandler* ioHandler() override { return m_transfer; }

private:
    Transfer* m_transfer;
};

class RegistrySocket final : public PlatformSocket {
protected:
    void onData(bool, const uint8_t*, int32_t) override { }
};

// An object with an optional linked object and an optional socket form.
class Handle final : public ASyncObject {
public:
    Handle(const void* player, Linked* linked, RegistrySocket* socket)
        : ASyncObject(player)
        , m_linked(linked)
        , m_socket(socket)
    {
    }
    ASyncLinkedObject* getLinkedObject() override { return m_linked; }
    PlatformSocket* asSocket() override { return m_socket; }
    void onClose() override { ++closes; }
    int closes = 0;

private:
    Linked* m_linked;
    RegistrySocket* m_socket;
};

TEST(ASyncRegistry, ClosedObjectsAreFoundOnlyAsClosedAndGetNoMessages)
{
    ASyncManager manager;
    Handle first(&g_registryPlayer, nullptr, nullptr);
    Handle second(&g_registryPlayer, nullptr, nullptr);
    manager.add(&first);
    manager.add(&second);
    EXPECT_EQ(first.id(), 1u);
    EXPECT_EQ(second.id(), 2u);
    first.close();
    // The close went to the object, not to the manager, yet the lookups follow it: a closed object
    // stays registered but is found by the other lookup.
    EXPECT_EQ(manager.findById(first.id()), nullptr);
    EXPECT_EQ(manager.findClosedById(first.id()), &first);
    EXPECT_EQ(manager.findClosedById(second.id()), nullptr) << "open";
    EXPECT_EQ(manager.findClosedById(99), nullptr) << "never registered";

    // Declared before the queue and so destroyed after it: messages left in the queue still lower
    // this counter in their destructors.
    int alive = 0;
    std::vector<std::unique_ptr<NetworkASync>> queue;
    auto post = [&](NetworkASync* message) { queue.emplace_back(message); };
    // The count goes 0, 1, 0 within this statement: a refused message does not reach the queue and
    // is gone when postIfAlive returns. An accepted one belongs to the queue's unique_ptr.
    EXPECT_FALSE(manager.postIfAlive(first.id(), new CountedMessage(first.id(), &alive), post));
    EXPECT_EQ(alive, 0) << "a message for a closed object is destroyed";
    EXPECT_FALSE(manager.postIfAlive(99, new CountedMessage(99, &alive), post));
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(manager.postIfAlive(second.id(), new CountedMessage(second.id(), &alive), post));
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(queue.size(), 1u);

    manager.closeAll();
    EXPECT_EQ(first.closes, 1) << "closed once only";
    EXPECT_EQ(second.closes, 1);
    EXPECT_EQ(manager.findById(second.id()), nullptr);
    manager.remove(&first);
    manager.remove(&second);
}

TEST(ASyncRegistry, CancelsOneOwnersWorkAndOnePlayersUnfinishedTransfers)
{
    ASyncManager manager;
    Transfer ownersTransfer(&g_owner, false);
    Transfer othersTransfer(&g_otherOwner, false);
    Transfer finishedTransfer(&g_owner, true);
    Linked owners(&ownersTransfer), others(&othersTransfer), finished(&finishedTransfer);
    RegistrySocket taggedSocket, untaggedSocket;
    Handle a(&g_registryPlayer, &owners, nullptr);
    Handle b(&g_registryPlayer, &others, nullptr);
    Handle c(&g_registryOtherPlayer, &finished, nullptr);
    Handle tagged(&g_registryPlayer, nullptr, &taggedSocket);
    Handle untagged(&g_registryPlayer, nullptr, &untaggedSocket);
    // The tag sits on the handle, not on its socket, and this is the only handle that gets one.
    tagged.setOwnerTag(&g_owner);
    for (Handle* handle : { &a, &b, &c, &tagged, &untagged })
        manager.add(handle);

    manager.cancelByOwner(&g_owner, false);
    EXPECT_EQ(ownersTransfer.cancels, 1);
    EXPECT_EQ(finishedTransfer.cancels, 1) << "a cancel by owner asks no finished test";
    EXPECT_EQ(othersTransfer.cancels, 0);
    EXPECT_FALSE(taggedSocket.isClosed()) << "tags count only when asked";
    // Besides closing the tagged socket, this pass cancels the owner's two transfers again, taking
    // each from 1 to 2.
    manager.cancelByOwner(&g_owner, true);
    EXPECT_TRUE(taggedSocket.isClosed());
    EXPECT_FALSE(untaggedSocket.isClosed());
    EXPECT_EQ(othersTransfer.cancels, 0);

    // Goes by player, not by owner: a's transfer rises from 2 to 3 and b's from 0 to 1, while c's
    // stays at 2.
    manager.cancelPlayerIO(&g_registryPlayer);
    EXPECT_EQ(ownersTransfer.cancels, 3);
    EXPECT_EQ(othersTransfer.cancels, 1);
    EXPECT_EQ(finishedTransfer.cancels, 2) << "another player's, and finished";
    for (Handle* handle : { &a, &b, &c, &tagged, &untagged })
        manager.remove(handle);
}

} // namespace
