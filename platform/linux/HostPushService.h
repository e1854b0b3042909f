// platform/linux/HostPushService.h
//
// The device's push service in a headless run: what the scripted input
// says the service answered the application's registration (its device
// token, a notification, a failure) reaches the notification receivers of
// the player, inside the player's entry, once the player has subscribed;
// before that the service has nobody to answer, and the step is dropped.
#pragma once

#include <cstddef>

#include "platform/linux/ScriptedInput.h"

class CTPlayer;

// The number of receivers the step reached.
size_t deliverScriptedPush(CTPlayer* player, const ScriptedInput::Step& step);
