// player/core/CorePlayerClipEvents.cpp: the global mouse and key clip
// events, which every registered legacy clip hears.
#include "legacy/objects/LegacyScriptObject.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/movie/ScriptThread.h"

namespace {

// Mouse move, down and up, key down and up: what a restricted player keeps
// from untrusted clips.
constexpr uint32_t kInputClipEvents = 0x8 | 0x10 | 0x20 | 0x40 | 0x80;

} // namespace

bool CorePlayer::broadcastClipEvent(uint32_t event, bool runNow)
{
    bool answered = false;
    {
        // The walk keeps the slots in place: a handler's unload may empty one.
        PlayerThreadRegistry::ThreadWalk walk(this);
        for (uint32_t slot = m_threadRegistry->threadSlots(); slot-- > 1;) {
            ScriptThread* thread = m_threadRegistry->threadAt(slot);
            if (!thread)
                continue;
            if (m_restrictedBroadcast && (event & kInputClipEvents) && (event & ~kInputClipEvents) == 0) {
                const LegacyScriptObject* object = clipScriptObject(thread);
                const SecurityContext* context = object ? object->getSecurityContextPtr() : nullptr;
                if (!context || !context->isTrusted())
                    continue;
            }
            answered = thread->fireClipEvent(event) || answered;
        }
    }
    if (runNow && answered) {
        doActions(0);
        doPlay(true);
        setRenderAfterEvent(false);
    }
    return answered;
}
