// net/mediaserver/local/tests/LocalConnectionBlockTest.cpp: the shared
// block's listener table and message slot, and the managers that meet over
// it: entries fit up to the block's last byte, look-ups hide listeners of
// other sandboxes, stale and unaddressed messages are cleared, version
// mismatches reported, and a damaged block answers "error" without reading
// past its bytes.
#include "net/mediaserver/local/tests/LocalConnectionHarness.h"
#include "net/mediaserver/local/tests/MemoryBlockManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using localtest::MemoryBlockManager;
using localtest::SharedMemoryBlock;

// A send whose status the test reads.
class RecordedSend final : public LocalConnectionSend {
public:
    RecordedSend(std::vector<uint8_t> message, SecurityContext* context, int32_t layout, std::string& log)
        : LocalConnectionSend(layout, context, nullptr, std::move(message))
        , m_log(log)
    {
    }
    void reportStatus(bool success) override { m_log += success ? "status;" : "error;"; }

private:
    std::string& m_log;
};

// A message whose leading string is target.
std::vector<uint8_t> messageTo(const std::string& target)
{
    std::vector<uint8_t> bytes { 2, uint8_t(target.size() >> 8), uint8_t(target.size()) };
    bytes.insert(bytes.end(), target.begin(), target.end());
    bytes.insert(bytes.end(), { 2, 0, 1, 'm' });
    return bytes;
}

class LocalConnectionBlockTest : public ::testing::Test {
protected:
    CorePlayer* player() { return harness.player(); }
    SecurityContext* context(int32_t sandboxType, int32_t version)
    {
        LegacyScriptObject* holder
            = harness.newConnection("http://www.example.com/a.qmv", sandboxType, version);
        return holder->getSecurityContextPtr();
    }
    uint32_t slotLength() const
    {
        uint32_t length;
        std::memcpy(&length, shared.bytes.data() + LocalConnectionBlock::kLengthOffset, sizeof length);
        return length;
    }

    localtest::Harness harness;
    SharedMemoryBlock shared;
};

TEST_F(LocalConnectionBlockTest, AnEntryIsAddedOnlyWhileItAndTheClosingNulFit)
{
    MemoryBlockManager block(player(), &shared);
    // Fill the table with entries of 100-character names (109 bytes each).
    int32_t end = LocalConnectionBlock::kTableOffset;
    for (int i = 0; end + 109 + 1 <= LocalConnectionBlock::kBlockSize - 200; ++i, end += 109) {
        std::string name = std::to_string(i);
        name.resize(100, 'n');
        ASSERT_TRUE(block.addListener(name.c_str(), 0, '3')) << i;
    }
    // What is left: room for a name of n characters while end + n + 9 (its
    // entry) + 1 (the closing NUL) stays within the block.
    const int32_t room = LocalConnectionBlock::kBlockSize - end - 10;
    std::string tooLong(size_t(room + 1), 'x');
    EXPECT_FALSE(block.addListener(tooLong.c_str(), 0, '3'));
    std::string fits(size_t(room), 'y');
    ASSERT_TRUE(block.addListener(fits.c_str(), 0, '3'));
    EXPECT_EQ(shared.bytes[size_t(LocalConnectionBlock::kBlockSize - 1)], 0);
    EXPECT_EQ(shared.bytes[size_t(LocalConnectionBlock::kBlockSize - 2)], 0);
    EXPECT_EQ(block.listenerVersion(fits.c_str(), 0), 3);
    // A name already there, of a sandbox that sees it, is refused.
    std::string first = "0";
    first.resize(100, 'n');
    EXPECT_FALSE(block.addListener(first.c_str(), 0, '3'));

    // Through the manager, a listener that cannot fit fails after the
    // collections; removing one entry makes room for it.
    LegacyScriptObject* object = harness.newConnection("http://www.example.com/a.qmv", 0, 10);
    class Listener final : public LocalConnectionListener {
    public:
        using LocalConnectionListener::LocalConnectionListener;
        void deliver(const uint8_t*, int32_t, LocalAccessReport&) override { }
    };
    EXPECT_FALSE(block.addListener(std::make_unique<Listener>(0, object->getWeakHandle(), "late")));
    ASSERT_TRUE(block.removeListener(fits.c_str(), 0));
    EXPECT_TRUE(block.addListener(std::make_unique<Listener>(0, object->getWeakHandle(), "late")));
    EXPECT_EQ(block.listenerCount(), 1u);
}

TEST_F(LocalConnectionBlockTest, LookUpsHideListenersOfOtherSandboxes)
{
    MemoryBlockManager block(player(), &shared);
    // One name, local-with-file with layout 4 and remote with layout 3.
    ASSERT_TRUE(block.addListener("Name", 1, '4'));
    ASSERT_TRUE(block.addListener("name", 0, '3'));
    const struct {
        int32_t callerSandbox;
        int32_t version;
    } cases[] = {
        { 0, 3 }, // remote sees the remote one only
        { 2, 3 }, // local-with-network likewise
        { 1, 4 }, // local-with-file sees the local-with-file one only
        { 3, 4 }, // local-trusted sees all: the first
        { 5, 4 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(block.listenerVersion("NAME", c.callerSandbox), c.version) << c.callerSandbox;
    // A local-with-network listener is hidden from a local-with-file caller;
    // an entry without suffixes is version 1 for anyone.
    ASSERT_TRUE(block.addListener("net", 2, '3'));
    EXPECT_EQ(block.listenerVersion("net", 1), 0);
    EXPECT_EQ(block.listenerVersion("net", 2), 3);
    EXPECT_EQ(block.listListeners("n", "").size(), 3u);
    // Removal takes the one entry the caller sees, suffixes and all.
    EXPECT_TRUE(block.removeListener("name", 0));
    EXPECT_EQ(block.listenerVersion("name", 0), 0);
    EXPECT_EQ(block.listenerVersion("name", 1), 4);
}

TEST_F(LocalConnectionBlockTest, WithoutABlockConnectsSucceedSendsWaitAndRemovalFails)
{
    MemoryBlockManager none(player(), nullptr);
    class Listener final : public LocalConnectionListener {
    public:
        using LocalConnectionListener::LocalConnectionListener;
        void deliver(const uint8_t*, int32_t, LocalAccessReport&) override { }
    };
    LegacyScriptObject* object = harness.newConnection("http://www.example.com/a.qmv", 0, 10);
    EXPECT_TRUE(none.addListener(std::make_unique<Listener>(0, object->getWeakHandle(), "x")));
    EXPECT_FALSE(none.removeListenerOf(object));
    std::string log;
    none.queueSend(std::make_unique<RecordedSend>(messageTo("x"), context(0, 10), 3, log));
    none.pump();
    none.sendNext();
    EXPECT_EQ(none.pendingSends(), 1u);
    EXPECT_EQ(log, "");
    // A lock that cannot be taken acts the same on a block that exists.
    MemoryBlockManager refused(player(), &shared);
    shared.refuseLock = true;
    refused.queueSend(std::make_unique<RecordedSend>(messageTo("x"), context(0, 10), 3, log));
    refused.sendNext();
    EXPECT_EQ(refused.pendingSends(), 1u);
    EXPECT_EQ(refused.listenerVersion("x", 0), 0);
    shared.refuseLock = false;
}

TEST_F(LocalConnectionBlockTest, MessagesNotTakenAreClearedAndMismatchesReported)
{
    MemoryBlockManager sender(player(), &shared);
    MemoryBlockManager other(player(), &shared);
    std::string log;
    // No entry for the target: cleared at once, "error".
    sender.queueSend(std::make_unique<RecordedSend>(messageTo("nobody"), context(0, 10), 0, log));
    sender.sendNext();
    EXPECT_EQ(log, "error;");
    EXPECT_EQ(slotLength(), 0u);

    // A listener that never pumps: the message is written ("status") and
    // cleared by any manager's pump once 300 ticks old, its name removed.
    ASSERT_TRUE(other.addListener("gone", 0, '3'));
    sender.queueSend(std::make_unique<RecordedSend>(messageTo("gone"), context(0, 10), 3, log));
    sender.sendNext();
    EXPECT_EQ(log, "error;status;");
    EXPECT_NE(slotLength(), 0u);
    shared.now += 300;
    EXPECT_FALSE(other.purgeStaleMessage());
    shared.now += 1;
    EXPECT_TRUE(other.purgeStaleMessage());
    EXPECT_EQ(slotLength(), 0u);
    EXPECT_EQ(other.listenerVersion("gone", 0), 0);

    // Layout mismatches: senders of 9 and 10 are told "error" and leave the
    // message; 11 and later clear it; 8 and earlier are not checked.
    const struct {
        int32_t senderVersion;
        const char* status;
        bool stays;
    } cases[] = {
        { 8, "status;", true },
        { 9, "error;", true },
        { 10, "error;", true },
        { 11, "error;", false },
    };
    ASSERT_TRUE(other.addListener("old", 0, '2'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.senderVersion);
        log.clear();
        sender.queueSend(
            std::make_unique<RecordedSend>(messageTo("old"), context(0, c.senderVersion), 3, log));
        sender.sendNext();
        EXPECT_EQ(log, c.status);
        EXPECT_EQ(slotLength() != 0, c.stays);
        other.clearMessage();
    }
    // A busy slot keeps the send pending.
    ASSERT_TRUE(other.addListener("busy", 0, '3'));
    log.clear();
    for (int i = 0; i < 2; ++i)
        sender.queueSend(std::make_unique<RecordedSend>(messageTo("busy"), context(0, 10), 3, log));
    sender.sendNext();
    sender.sendNext();
    EXPECT_EQ(log, "status;");
    EXPECT_EQ(sender.pendingSends(), 1u);
}

TEST_F(LocalConnectionBlockTest, ADamagedBlockAnswersErrorWithinItsBytes)
{
    MemoryBlockManager block(player(), &shared);
    auto setWord = [&](int32_t offset, uint32_t value) {
        std::memcpy(shared.bytes.data() + offset, &value, sizeof value);
    };
    char target[1024];
    const uint8_t* data;
    int32_t length;
    // Slot lengths past the message area, and target strings longer than
    // the message or the buffer.
    const struct {
        uint32_t length;
        std::vector<uint8_t> bytes;
    } slots[] = {
        { 0xFFFFFFFFu, { 2, 0, 1, 'x' } },
        { 40961, { 2, 0, 1, 'x' } },
        { 4, { 2, 0xFF, 0xFF, 'x' } },
        { 6, { 12, 0xFF, 0xFF, 0xFF, 0xF0, 'x' } },
        { 2000, { 2, 0x07, 0xD0 } },
        { 2, { 2, 0 } },
        { 4, { 5, 0, 1, 'x' } },
    };
    for (const auto& slot : slots) {
        SCOPED_TRACE(slot.length);
        std::memcpy(
            shared.bytes.data() + LocalConnectionBlock::kMessageOffset, slot.bytes.data(), slot.bytes.size());
        setWord(LocalConnectionBlock::kLengthOffset, slot.length);
        EXPECT_FALSE(block.readMessageTarget(target, sizeof target));
        if (slot.length > uint32_t(LocalConnectionBlock::kMaxMessage)) {
            EXPECT_FALSE(block.peekMessage(data, length));
        }
    }
    // A stale damaged slot is still purged, so sends flow again.
    setWord(LocalConnectionBlock::kStampOffset, 0);
    shared.now = 1000;
    EXPECT_TRUE(block.purgeStaleMessage());
    EXPECT_EQ(slotLength(), 0u);

    // A table without its closing NUL: nothing found, nothing added, and no
    // read past the block's end.
    std::memset(shared.bytes.data() + LocalConnectionBlock::kTableOffset, 'a',
        size_t(LocalConnectionBlock::kBlockSize - LocalConnectionBlock::kTableOffset));
    EXPECT_EQ(block.listenerVersion("a", 3), 0);
    EXPECT_FALSE(block.addListener("b", 0, '3'));
    EXPECT_FALSE(block.removeListener("a", 3));
    EXPECT_TRUE(block.listListeners("", "").empty());
    // An entry whose suffix runs to the block's end.
    LocalConnectionBlock::initialise(shared.bytes.data());
    const char tail[] = "x\0::3";
    const size_t at = size_t(LocalConnectionBlock::kBlockSize) - sizeof tail + 1;
    std::memset(shared.bytes.data() + LocalConnectionBlock::kTableOffset, 'q',
        at - LocalConnectionBlock::kTableOffset);
    shared.bytes[at - 1] = 0;
    std::memcpy(shared.bytes.data() + at, tail, sizeof tail - 1);
    EXPECT_EQ(block.listenerVersion("x", 0), 1);
    EXPECT_FALSE(block.addListener("y", 0, '3'));
}

} // namespace
