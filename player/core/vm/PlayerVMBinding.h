// player/core/vm/PlayerVMBinding.h
//
// PlayerVMBinding: what the player's frame driver and pause paths ask of its
// VM binding, answered by the player's core. A hold of the player pauses the
// script timeout and the release that ends the last hold resumes it. The
// frame's event dispatch and queued actions have nothing to run until the
// display list and the timelines bind their script objects. Work the
// player runs on its own (the reset's shared-object flush) runs in an
// exception frame of the core; its script error is reported as uncaught.
#pragma once

#include "player/core/CorePlayer.h"

namespace tvmplus {

class PlayerTvmCore;

class PlayerVMBinding final : public CorePlayer::VMBinding {
public:
    explicit PlayerVMBinding(PlayerTvmCore* core)
        : m_core(core)
    {
    }
    PlayerTvmCore* core() const { return m_core; }

    void dispatchThrottleEvent(const char*, double) override { }
    void dispatchEnterFrame() override { }
    void executeQueuedActions() override { }
    void setHeld(bool held) override;
    void pauseTimeout() override;
    void resumeTimeout() override;
    bool reportingUncaughtError() const override;
    void runReportingErrors(const std::function<void()>& work, bool report) override;

private:
    PlayerTvmCore* m_core;
};

} // namespace tvmplus
