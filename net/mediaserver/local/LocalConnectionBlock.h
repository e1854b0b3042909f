// net/mediaserver/local/LocalConnectionBlock.h
//
// LocalConnectionBlock: the accessor of one shared block where the local
// connections of every player of the user meet: a table of listener names
// and one message slot. All integers are in the machine's byte order.
//
//   0      format word, 1 in a valid block
//   4      second word, 1 from creation
//   8      the message's time stamp: its writer's lock time (1/60 s ticks)
//   12     the message's length; 0 = the slot is empty
//   16     40,960 message bytes
//   40976  23,552 bytes of listener table
//
// The table is a run of NUL-ended strings closed by an empty one. An entry
// is the name, then "::" and the listener's layout version, then "::" and
// '1' plus its sandbox type; entries without the two suffixes are read as
// version 1 of any sandbox. Names compare without ASCII case.
//
// Every process of the user may write the block, so nothing read from it
// is trusted: each length, offset and string is bounded by the block
// before use. A damaged table or slot makes the operation fail (or the
// send "error"), never read or write outside the block.
//
// lock, unlock, lockTime and messageTimeout are the platform's; every
// other operation takes and releases the lock itself (holds nest) and
// fails (false, 0 or none) when it cannot be taken, or when there is no
// block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class LocalConnectionBlock {
public:
    static constexpr int32_t kBlockSize = 64528;
    static constexpr int32_t kStampOffset = 8;
    static constexpr int32_t kLengthOffset = 12;
    static constexpr int32_t kMessageOffset = 16;
    static constexpr int32_t kMaxMessage = 40960;
    static constexpr int32_t kTableOffset = kMessageOffset + kMaxMessage;
    static constexpr uint32_t kMessageTimeout = 300;

    // What writeMessage answers.
    enum WriteResult : int32_t { kBusy = 0, kWritten = 1, kRefused = 2 };

    virtual ~LocalConnectionBlock() = default;

    // The thread's hold count after the call, above 0 when held.
    virtual int32_t lock() = 0;
    virtual void unlock() = 0;
    // Ticks at which the current hold began.
    virtual uint32_t lockTime() const = 0;

    // V of the entry that name matches for a caller of sandboxType ('0' +
    // digit as its number), 1 for an entry without suffixes, 0 for none.
    virtual int32_t listenerVersion(const char* name, int32_t sandboxType);
    // Entry names (pointers into the block, valid while the caller holds
    // the lock) that begin with prefix and end with suffix, both without
    // case; suffix strings are never names.
    virtual std::vector<const char*> listListeners(const char* prefix, const char* suffix);
    virtual bool removeListener(const char* name, int32_t sandboxType);
    virtual bool addListener(const char* name, int32_t sandboxType, char version);
    // The message's target name (its leading string) with a NUL, into
    // buffer; false when the slot holds no such string or it does not fit.
    virtual bool readMessageTarget(char* buffer, size_t size);
    virtual int32_t writeMessage(const uint8_t* data, int32_t length, int32_t senderVersion,
        int32_t expectedVersion, int32_t sandboxType);
    virtual bool clearMessage();
    // A message older than messageTimeout: its target's entries removed
    // and the slot cleared. True when one was purged.
    virtual bool purgeStaleMessage();
    virtual uint32_t messageTimeout() const { return kMessageTimeout; }
    // The message in the slot, or false when the slot is empty or its
    // length lies outside the message area.
    virtual bool peekMessage(const uint8_t*& data, int32_t& length);
    // The platform lets the block go.
    virtual void release() { m_block = nullptr; }

    uint8_t* block() const { return m_block; }
    // Both words 1, the slot empty, the table empty.
    static void initialise(uint8_t* block);
    static bool isValid(const uint8_t* block);

protected:
    void setBlock(uint8_t* block) { m_block = block; }

private:
    // One entry found in the table: where its name starts and where the
    // string after its last suffix starts.
    struct Entry {
        int32_t start;
        int32_t end;
        int32_t version;
    };
    // The first entry name matches for sandboxType, from the table start.
    bool findEntry(const char* name, int32_t sandboxType, Entry& found) const;
    // The offset of the table's closing empty string, or -1 when the table
    // runs to the block's end without one.
    int32_t tableEnd() const;
    // The length of the string at offset, or -1 when it has no NUL before
    // the block's end.
    int32_t stringLength(int32_t offset) const;
    uint32_t word(int32_t offset) const;
    void setWord(int32_t offset, uint32_t value);

    uint8_t* m_block = nullptr;
};

// Takes a block's lock for a scope; held() says whether it was taken.
class LocalConnectionLock {
public:
    explicit LocalConnectionLock(LocalConnectionBlock& block)
        : m_block(block)
        , m_held(block.block() && block.lock() > 0)
    {
    }
    ~LocalConnectionLock()
    {
        if (m_held)
            m_block.unlock();
    }
    LocalConnectionLock(const LocalConnectionLock&) = delete;
    LocalConnectionLock& operator=(const LocalConnectionLock&) = delete;
    bool held() const { return m_held; }

private:
    LocalConnectionBlock& m_block;
    bool m_held;
};
