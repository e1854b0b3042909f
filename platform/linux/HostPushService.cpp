// platform/linux/HostPushService.cpp
#include "platform/linux/HostPushService.h"

#include "platform/ios/player/CTPlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/CTGlobals.h"
#include "player/sensors/DeviceServices.h"
#include "player/sensors/RemoteNotificationSource.h"

// Hands one scripted push step to the player's notification source and returns how many receivers
// it reached. The checks come first, and a failed one drops the step with a count of 0. The
// delivery itself runs inside the player's entry, through the VM binding when there is one.
size_t deliverScriptedPush(CTPlayer* player, const ScriptedInput::Step& step)
{
    // A registration with types asked for (a mask of 0 unsubscribed).
    if (!player || player->registeredNotificationMask() <= 0 || !player->globals())
        return 0;
    DeviceServices* hub = player->globals()->deviceServices();
    RemoteNotificationSource* source = hub ? hub->notificationSource() : nullptr;
    if (!source)
        return 0;
    // Both lambdas capture this by reference, so the count set inside comes back here. It stays 0
    // for an action that is not a push.
    size_t reached = 0;
    enterPlayer(player, [&] {
        const auto deliver = [&] {
            switch (step.action) {
            case ScriptedInput::Action::PushToken:
                reached = source->deliverToken(player, step.text);
                break;
            case ScriptedInput::Action::PushNotification:
                reached = source->deliverNotification(player, step.members);
                break;
            case ScriptedInput::Action::PushFailure:
                reached = source->deliverFailure(player, step.text);
                break;
            default:
                break;
            }
        };
        // A player without a VM binding still gets the delivery, by a direct call.
        if (CorePlayer::VMBinding* binding = player->vmBinding())
            binding->runReportingErrors(deliver, true);
        else
            deliver();
    });
    return reached;
}
