// player/core/PlayerEntryGuard.cpp
#include "player/core/PlayerEntryGuard.h"

#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/vm/core/TvmCore.h"

namespace {

tvmplus::TvmCore* coreOf(CorePlayer* player)
{
    CorePlayer::VMBinding* binding = player ? player->vmBinding() : nullptr;
    return binding ? binding->vmCore() : nullptr;
}

} // namespace

PlayerEntryGuard::PlayerEntryGuard(CorePlayer* player)
    : m_enteredFrame(VHgc::EnterFrame::current())
    , m_core(coreOf(player))
    , m_methodFrame(m_core ? m_core->currentMethodFrame() : nullptr)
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
    // Nothing of the player's own state is half-changed by an entry; the
    // core's running code is what the abort cut short.
    if (m_core)
        m_core->setCurrentMethodFrame(m_methodFrame);
}
