// platform/ios/services/tests/SharedMemoryTest.cpp: the in-process segment
// registry and the local connections' transport over it: one block per
// kind shared by its transports, the recursive lock over the named
// semaphore, the block's end with its last transport, and a semaphore that
// does not open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "platform/ios/services/IOSSharedMemoryTransport.h"
#include "platform/ios/services/SharedMemoryRegistry.h"

namespace {

// Named semaphores outlive the process and are seen by every process of
// the machine: the tests open theirs under a name of this process and
// unlink them at the end. The names the transport asked for are kept.
struct OpenedSemaphore {
    std::string name;
    mode_t mode;
    sem_t* semaphore;
};
std::vector<OpenedSemaphore> g_opened;

std::string testName(const char* name)
{
    return "/vhtest-" + std::to_string(getpid()) + "-" + name;
}

sem_t* openForTest(const char* name, int flags, mode_t mode, unsigned value)
{
    sem_t* semaphore = sem_open(testName(name).c_str(), flags, mode, value);
    g_opened.push_back({ name, mode, semaphore });
    return semaphore;
}

sem_t* failToOpen(const char*, int, mode_t, unsigned)
{
    return SEM_FAILED;
}

int semaphoreValue(const char* name)
{
    for (const OpenedSemaphore& opened : g_opened)
        if (opened.name == name) {
            int value = -1;
            sem_getvalue(opened.semaphore, &value);
            return value;
        }
    return -1;
}

int32_t attachedCount(int32_t id)
{
    shmid_ds status;
    return sharedMemoryControl(id, IPC_STAT, &status) == 0 ? int32_t(status.shm_nattch) : -1;
}

} // namespace

class SharedMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { IOSSharedMemoryTransport::setSemaphoreOpener(&openForTest); }
    void TearDown() override
    {
        IOSSharedMemoryTransport::setSemaphoreOpener(nullptr);
        std::set<std::string> names;
        for (const OpenedSemaphore& opened : g_opened)
            names.insert(opened.name);
        for (const std::string& name : names)
            sem_unlink(testName(name.c_str()).c_str());
        g_opened.clear();
    }
};

TEST_F(SharedMemoryTest, TwoTransportsOfAKindShareOneBlockAndOnlyTheFirstFindsItFresh)
{
    for (bool perUser : { false, true }) {
        SCOPED_TRACE(perUser ? "per user" : "global");
        auto first = std::make_unique<IOSSharedMemoryTransport>(nullptr, perUser);
        IOSSharedMemoryTransport second(nullptr, perUser);
        ASSERT_NE(first->memory(), nullptr);
        EXPECT_EQ(second.memory(), first->memory());
        EXPECT_EQ(second.segmentId(), first->segmentId());
        EXPECT_TRUE(first->blockWasFresh());
        EXPECT_FALSE(second.blockWasFresh());
        EXPECT_EQ(attachedCount(first->segmentId()), 2);
        // The block is the kind's whole size and writable through either.
        first->memory()[IOSSharedMemoryTransport::kBlockSize - 1] = 0x5A;
        EXPECT_EQ(second.memory()[IOSSharedMemoryTransport::kBlockSize - 1], 0x5A);
        const int32_t id = first->segmentId();
        first.reset();
        EXPECT_EQ(attachedCount(id), 1) << "the segment stays while a transport holds it";
    }
}

TEST_F(SharedMemoryTest, EachKindOpensItsOwnSemaphoreAndBlock)
{
    IOSSharedMemoryTransport global(nullptr, false);
    IOSSharedMemoryTransport perUser(nullptr, true);
    EXPECT_NE(global.segmentId(), perUser.segmentId());
    ASSERT_EQ(g_opened.size(), 2u);
    EXPECT_EQ(g_opened[0].name, "VarnholtSemaphoreDig");
    EXPECT_EQ(g_opened[0].mode, mode_t(0666));
    // The per-user name is the user's key in decimal, without a prefix.
    EXPECT_EQ(g_opened[1].name, std::to_string(IOSSharedMemoryTransport::perUserKey(uint32_t(getuid()))));
    EXPECT_EQ(g_opened[1].mode, mode_t(0600));
    EXPECT_NE(IOSSharedMemoryTransport::perUserKey(0), 0u);
    EXPECT_NE(IOSSharedMemoryTransport::perUserKey(1000), IOSSharedMemoryTransport::perUserKey(1001));
}

TEST_F(SharedMemoryTest, LockIsRecursivePerThreadAndPostsOnceAtTheLastUnlock)
{
    IOSSharedMemoryTransport transport(nullptr, false);
    const char* name = IOSSharedMemoryTransport::kGlobalSemaphoreName;
    EXPECT_EQ(semaphoreValue(name), 1);
    EXPECT_EQ(transport.lock(), 1);
    EXPECT_EQ(transport.lock(), 2);
    EXPECT_EQ(semaphoreValue(name), 0);
    EXPECT_EQ(transport.unlock(), 1);
    EXPECT_EQ(semaphoreValue(name), 0) << "the inner unlock keeps the semaphore";
    EXPECT_EQ(transport.unlock(), 0);
    EXPECT_EQ(semaphoreValue(name), 1);
    // An unlock that holds nothing posts nothing: the semaphore never
    // rises past 1, which would let two holders in.
    EXPECT_EQ(transport.unlock(), 0);
    EXPECT_EQ(semaphoreValue(name), 1);

    // Another thread's lock waits for this thread's to end.
    EXPECT_EQ(transport.lock(), 1);
    std::atomic<int32_t> otherCount { -1 };
    std::thread other([&] {
        otherCount = transport.lock();
        transport.unlock();
    });
    EXPECT_EQ(otherCount.load(), -1);
    transport.unlock();
    other.join();
    EXPECT_EQ(otherCount.load(), 1);
    EXPECT_GT(transport.getStaleLimit(), 0u);
}

TEST_F(SharedMemoryTest, TheLastTransportRemovesTheSegmentAndTheNextGetsAFreshOne)
{
    auto only = std::make_unique<IOSSharedMemoryTransport>(nullptr, false);
    const int32_t id = only->segmentId();
    ASSERT_GT(id, 0);
    only.reset();
    EXPECT_EQ(attachedCount(id), -1) << "the segment is gone";
    IOSSharedMemoryTransport next(nullptr, false);
    EXPECT_NE(next.segmentId(), id);
    EXPECT_GT(next.segmentId(), 0);
    EXPECT_TRUE(next.blockWasFresh());
}

TEST_F(SharedMemoryTest, ASemaphoreThatDoesNotOpenLeavesTheTransportUnusable)
{
    IOSSharedMemoryTransport::setSemaphoreOpener(&failToOpen);
    IOSSharedMemoryTransport transport(nullptr, false);
    EXPECT_FALSE(transport.hasSemaphore());
    EXPECT_EQ(transport.memory(), nullptr);
    EXPECT_EQ(transport.segmentId(), 0);
    EXPECT_EQ(transport.lock(), 0);
    EXPECT_EQ(transport.unlock(), 0);
}

// Without a test's opener the semaphore is the process's own: its name is
// gone from the system once open (a stale one left taken by a dead process
// stops nothing), yet every transport of a kind reaches the same one.
TEST(SharedMemoryOwnSemaphore, IsReachedByTheProcesssTransportsAloneAndNoStaleOneBlocks)
{
    const std::string systemName = std::string("/") + IOSSharedMemoryTransport::kGlobalSemaphoreName;
    // What a process that died holding the lock would leave.
    sem_t* stale = sem_open(systemName.c_str(), O_CREAT, 0666, 0);
    ASSERT_NE(stale, SEM_FAILED);
    sem_close(stale);

    IOSSharedMemoryTransport first(nullptr, false);
    IOSSharedMemoryTransport second(nullptr, false);
    ASSERT_TRUE(first.hasSemaphore());
    ASSERT_NE(first.memory(), nullptr);
    EXPECT_EQ(sem_open(systemName.c_str(), 0), SEM_FAILED) << "no other process can open it";
    EXPECT_EQ(errno, ENOENT);

    ASSERT_EQ(first.lock(), 1);
    std::atomic<bool> secondHeld { false };
    std::thread other([&] {
        second.lock();
        secondHeld = true;
        second.unlock();
    });
    // However long the other thread is let run, it cannot hold the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(secondHeld.load()) << "the second transport waits on the first's semaphore";
    first.unlock();
    other.join();
    EXPECT_TRUE(secondHeld.load());
}

TEST(SharedMemoryRegistry, AnswersBySegmentAndRefusesUnknownOnesAndTheSetCommand)
{
    const int32_t key = 0x7E570001;
    const int32_t id = sharedMemoryGet(key, 64);
    ASSERT_GT(id, 0);
    EXPECT_EQ(sharedMemoryGet(key, 4096), id) << "an existing segment answers whatever size is asked";
    void* block = sharedMemoryAttach(id);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(sharedMemoryAttach(id), block);
    EXPECT_EQ(attachedCount(id), 2);

    shmid_ds record {};
    EXPECT_EQ(sharedMemoryControl(id, IPC_SET, &record), -1);
    EXPECT_EQ(attachedCount(id), 2) << "the set command changes nothing";

    int32_t unknownId = id + 1000;
    EXPECT_EQ(sharedMemoryControl(unknownId, IPC_STAT, &record), -1);
    EXPECT_EQ(sharedMemoryAttach(unknownId), nullptr);
    int other = 0;
    EXPECT_EQ(sharedMemoryDetach(&other), -1);

    EXPECT_EQ(sharedMemoryDetach(block), 0);
    int32_t held = id;
    releaseBlockIfUnused(held);
    EXPECT_EQ(held, id) << "one user is still attached";
    EXPECT_EQ(sharedMemoryDetach(block), 0);
    releaseBlockIfUnused(held);
    EXPECT_EQ(held, 0);
    EXPECT_EQ(sharedMemoryAttach(id), nullptr);
    EXPECT_NE(sharedMemoryGet(key, 64), id) << "ids are never reused";
    int32_t again = sharedMemoryGet(key, 64);
    releaseBlockIfUnused(again);
}
