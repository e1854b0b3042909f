// legacy/objects/ClipEventList.cpp: the clip-action records of legacy
// clips, read in place with every field bounded by its block.
#include "legacy/objects/ClipEventList.h"

#include "legacy/objects/ActionList.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

uint32_t ClipEventList::Reader::read(int bytes)
{
    if (failed || position < 0 || position + bytes > length) {
        failed = true;
        return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t(data[position + i]) << (8 * i);
    position += bytes;
    return value;
}

namespace {

using RecordReader = ClipEventList::Reader;

// Reads a record's event flags and size, leaving r after the size field.
// False at the end of the block (flags 0, or cut short) and for a size
// that is negative or runs past the block, which aborts the running
// actions.
bool nextRecord(RecordReader& r, int32_t version, CorePlayer* player, uint32_t& flags, int64_t& size)
{
    flags = ClipEventList::readEventFlags(r, version);
    if (r.failed || flags == 0)
        return false;
    size = int32_t(r.read(4));
    if (r.failed || size < 0 || r.position + size > r.length) {
        if (player)
            player->abortExecution();
        return false;
    }
    return true;
}

// The context a clip's actions run under: its legacy object's, else, while
// it has none (a placed clip gets one only when script asks for it), its
// movie's, which its object would carry. Without either the action list
// would drop the block although it matched.
SecurityContext* actionContextOf(CorePlayer* player, ScriptThread* thread)
{
    if (!player || !thread)
        return nullptr;
    if (LegacyScriptObject* object = player->clipScriptObject(thread))
        if (SecurityContext* context = object->getSecurityContextPtr())
            return context;
    return thread->movie() ? thread->movie()->securityContext() : nullptr;
}

} // namespace

void ClipEventList::addClipActions(
    const uint8_t* data, int32_t length, int32_t version, int32_t position, CorePlayer* player)
{
    // A position after a header is never 0.
    const int64_t start = ScriptThread::endOfTagRun(player, data, length);
    if (start <= 0)
        return;
    RecordReader r { data, length, start };
    const uint32_t all = readEventFlags(r, version);
    if (r.failed)
        return;
    const Block block { data + r.position, int32_t(length - r.position), all,
        int32_t(int64_t(position) + r.position), version };
    m_blocks.insert(m_blocks.begin(), block);
}

bool ClipEventList::queueEventActions(CorePlayer* player, ScriptThread* thread, uint32_t event,
    int32_t keyCode, bool late, ActionList* queue) const
{
    bool matched = false;
    for (const Block& block : m_blocks) {
        if (!(block.allEvents & event))
            continue;
        RecordReader r { block.records, block.length };
        uint32_t flags = 0;
        int64_t size = 0;
        while (nextRecord(r, block.version, player, flags, size)) {
            if (flags & kKeyPressEvent) {
                const uint32_t key = r.read(1);
                if (r.failed || size < 1) {
                    if (player)
                        player->abortExecution();
                    break;
                }
                size -= 1;
                if (int32_t(key) != keyCode && event == kKeyPressEvent)
                    flags = 0;
            }
            if (flags & event) {
                ActionList* target = queue;
                if (!target && player)
                    target = player->actionList(event == kInitializeEvent ? CorePlayer::kInitQueue
                            : late                                        ? CorePlayer::kLateQueue
                                                                          : CorePlayer::kNormalQueue);
                if (target)
                    target->queueAction(player, block.records + r.position,
                        uint32_t(int64_t(block.position) + r.position), thread, -1,
                        actionContextOf(player, thread), nullptr, int32_t(block.length - r.position),
                        nullptr);
                matched = true;
            }
            r.position += size;
        }
    }
    return matched;
}

bool ClipEventList::isLoadOrUnloadAction(CorePlayer* player, const uint8_t* code, int32_t handler) const
{
    constexpr uint32_t kLoadOrUnload = 0x5;
    if (handler != -1)
        return handler == 0 || handler == 2;
    for (const Block& block : m_blocks) {
        if (!(block.allEvents & kLoadOrUnload))
            continue;
        RecordReader r { block.records, block.length };
        uint32_t flags = 0;
        int64_t size = 0;
        while (nextRecord(r, block.version, player, flags, size)) {
            // The key byte of a key press is not read: the code a load or
            // unload record queued starts right after its size field.
            if ((flags & kLoadOrUnload) && code == block.records + r.position)
                return true;
            r.position += size;
        }
    }
    return false;
}

int32_t ClipEventList::eventIndex(uint32_t event)
{
    if (event == 0 || (event & (event - 1)) != 0 || event > 0x200000)
        return -1;
    int32_t index = 0;
    while (event > 1) {
        event >>= 1;
        ++index;
    }
    return index;
}

uint32_t ClipEventList::allEventFlags() const
{
    uint32_t all = 0;
    for (const Block& block : m_blocks)
        all |= block.allEvents;
    return all;
}

bool ClipEventList::isOnceEventFired(uint32_t fired, uint32_t event)
{
    if (event & kOnceEvents)
        return (fired & event & kOnceEvents) != 0;
    // An empty event, or one outside the table, is never processed.
    return (event & kRepeatableEvents) == 0;
}
