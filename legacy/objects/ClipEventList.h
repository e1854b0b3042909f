// legacy/objects/ClipEventList.h
//
// ClipEventList: the clip actions of one legacy clip, as its placements
// gave them. Each block points into the placing movie's tag data, which
// outlives the clip: the records are read where they lie, never copied.
//
// A block is the all-events mask followed by records: event flags (2 bytes
// before version 6, 4 after), a 32-bit size, for key presses a key-code
// byte, then the action bytes. Every read is bounded by the block; a record
// that claims more than its block holds stops the block and aborts the
// running actions, as any broken action data does.
#pragma once

#include <cstdint>
#include <vector>

class ActionList;
class CorePlayer;
class ScriptThread;

class ClipEventList {
public:
    // Events a clip hears once between two enter-frame events (load,
    // enter frame, unload, data, initialize, construct).
    static constexpr uint32_t kOnceEvents = 0x40307;
    // Events that fire whenever they happen.
    static constexpr uint32_t kRepeatableEvents = 0x3BFCF8;
    static constexpr uint32_t kInitializeEvent = 0x200;
    static constexpr uint32_t kKeyPressEvent = 0x20000;

    // Adds the records of one placement in front of those already held.
    // position is the data's offset in its movie.
    // A run of tags before the reserved word is skipped; data that holds no
    // end of that run gives no block (and a negative tag length aborts the
    // player's script work).
    void addClipActions(
        const uint8_t* data, int32_t length, int32_t version, int32_t position, CorePlayer* player = nullptr);
    // Queues the actions of every record whose flags share a bit with event
    // (one bit), on queue when given, else on the player's queue for the
    // event: initialization for initialize, else late when late is set, else
    // normal. Whether any record matched, queued or not.
    bool queueEventActions(CorePlayer* player, ScriptThread* thread, uint32_t event, int32_t keyCode,
        bool late, ActionList* queue) const;
    // Whether a queued record runs this clip's load or unload actions: a
    // handler call of the load (0) or unload (2) index, or code that
    // starts right after the size field of a load or unload record. A
    // removed clip keeps such records queued and drops the others.
    bool isLoadOrUnloadAction(CorePlayer* player, const uint8_t* code, int32_t handler) const;
    // The union of every block's events; 0 for an empty list.
    uint32_t allEventFlags() const;
    bool isEmpty() const { return m_blocks.empty(); }
    void clear() { m_blocks.clear(); }

    // The once-per-frame filter over a clip's fired mask.
    static bool isOnceEventFired(uint32_t fired, uint32_t event);
    static void markClipEventFired(uint32_t& fired, uint32_t event) { fired |= event; }

    // The handler-name index of a one-bit event (its bit number, 0 to 21);
    // -1 for no bit, several bits or a bit past the table.
    static int32_t eventIndex(uint32_t event);

    // A bounded little-endian reader over clip-action bytes: a read at a
    // negative position or past the end sets failed, which sticks, and
    // yields 0.
    struct Reader {
        const uint8_t* data;
        int64_t length;
        int64_t position = 0;
        bool failed = false;

        uint32_t read(int bytes);
    };
    // One event-flags field: 2 bytes before version 6, else 4.
    static uint32_t readEventFlags(Reader& reader, int32_t version)
    {
        return reader.read(version < 6 ? 2 : 4);
    }

private:
    struct Block {
        const uint8_t* records;
        int32_t length;
        uint32_t allEvents;
        int32_t position;
        int32_t version;
    };
    // Most recently added first.
    std::vector<Block> m_blocks;
};
