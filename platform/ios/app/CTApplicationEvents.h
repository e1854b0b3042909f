// platform/ios/app/CTApplicationEvents.h
//
// The shell's way to the application object of the player's root content
// (platform/api/ApplicationObject.h): its life-cycle events, and the launch
// events (CTLaunchEvents.h) dispatched on it. Every call here expects the
// caller to have entered the player; without a VM or root content nothing
// is dispatched.
#pragma once

#include "platform/ios/app/CTLaunchEvents.h"

class CorePlayer;

namespace tvmplus {
class ApplicationObject;
} // namespace tvmplus

namespace ctapplicationevents {

// The application object of player's root content, made when first asked
// for; null without a VM binding or root content.
tvmplus::ApplicationObject* applicationObjectOf(CorePlayer* player);

// An invoke event without arguments or reason: the application became
// active again.
void dispatchActivationInvoke(CorePlayer* player);
void dispatchSuspend(CorePlayer* player);
// Whether a listener prevented it.
bool dispatchExiting(CorePlayer* player, bool cancelable);

} // namespace ctapplicationevents

// The launch's and later opens' events on the application object.
class ApplicationEventSink final : public LaunchEventSink {
public:
    explicit ApplicationEventSink(CorePlayer* player)
        : m_player(player)
    {
    }
    bool showInitialWindow() override;
    void status(const std::string& code, const std::string& level) override;
    bool invoke(const InvokeRequest& request) override;

private:
    CorePlayer* m_player;
};
