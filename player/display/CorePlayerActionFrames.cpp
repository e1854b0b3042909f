// player/display/CorePlayerActionFrames.cpp: leaving the player's current
// legacy action frame.
#include "legacy/objects/ActionContext.h"
#include "legacy/objects/TessicStack.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/ZeroCountTable.h"
#include "tools/debug/PlayerDebugger.h"

void CorePlayer::popActionFrame()
{
    ActionContext* frame = m_currentContextRecord;
    if (!frame)
        return;
    setCurrentActionContext(frame->parent());
    if (m_actionFrameNesting)
        --m_actionFrameNesting;
    // The frame's entries on the context and register stacks go with it.
    TessicStack& contexts = stack(kContextStack);
    TessicStack& registers = stack(kRegisterStack);
    if (frame->stackEntry >= 0)
        while (contexts.depth() > uint32_t(frame->stackEntry))
            contexts.pop();
    if (frame->registerBase >= 0)
        while (registers.depth() > uint32_t(frame->registerBase))
            registers.pop();
    // Outside every frame, objects whose counts fell to zero meanwhile go;
    // a halted debugger may still show them.
    if (!m_currentContextRecord && !m_debugger->isHalted() && m_gc->deferredReferenceCounting())
        m_gc->zeroCountTable().reap(true);
}
