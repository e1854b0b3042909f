// player/core/PlayerEntryGuard.cpp
#include "player/core/PlayerEntryGuard.h"

#include "runtime/gc/EnterFrame.h"

PlayerEntryGuard::PlayerEntryGuard(CorePlayer*)
    : m_enteredFrame(VHgc::EnterFrame::current())
{
    if (m_enteredFrame)
        m_enteredFrame->addAbortUnwindObject(this);
}

PlayerEntryGuard::~PlayerEntryGuard()
{
    if (m_enteredFrame)
        m_enteredFrame->removeAbortUnwindObject(this);
}

void PlayerEntryGuard::unwind()
{
    // Nothing of the player's own state is half-changed by an entry; the VM
    // binding's code context is restored by its own record.
}
