// platform/linux/HostPointerEvents.h
//
// The window's pointer as touches on the stage (the device has no other
// pointer): a left press is a finger down, a drag its moves, a release its
// lift with the click count as the tap count; moves without a press are
// the view's mouse moves (roll-overs, the hand cursor) and hover (a stylus
// held over the screen) until the press or until the pointer leaves the
// window. The right and middle buttons only set their own down flags, and
// the wheel is dropped: the view has no entry for either. Fingers on a
// touch screen are fingers (the stage view recognises their gestures).
// Mouse events SDL makes from touches are left out, so a touch counts once.
// Each event is one change of the fingers (HostTouches.h): the left
// button's tap count is its click count.
#pragma once

union SDL_Event;
class HostSession;

// Feeds event to the session's touches; true when it was pointer input.
bool feedPointerEvent(HostSession& session, const SDL_Event& event);
