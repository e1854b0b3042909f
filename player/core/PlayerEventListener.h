// player/core/PlayerEventListener.h
//
// A listener of the player's forwarded platform events
// (CorePlayer::addEventListener, where it is CorePlayer::EventListener).
#pragma once

class CorePlayer;

// Receives forwarded platform events and the tick of the network step.
class PlayerEventListener {
public:
    virtual ~PlayerEventListener() = default;
    // Variables text that carries a click-tag variable.
    virtual void variablesNotification(CorePlayer* /*player*/, const char* /*text*/) { }
    virtual void tick(CorePlayer* /*player*/) { }
    // handler 0 to 7: events 5, 6, 7, 8, 10, 11, 12 and 13 in that order.
    virtual void handleEvent(int /*handler*/, CorePlayer* /*player*/) { }
};
