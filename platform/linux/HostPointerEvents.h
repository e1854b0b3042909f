// platform/linux/HostPointerEvents.h
//
// The window's pointer as touches on the stage (the device has no other
// pointer): a left press is a finger down, a drag its moves, a release its
// lift with the click count as the tap count; hover moves are nothing.
// Fingers on a touch screen are fingers. Mouse events SDL makes from
// touches are left out, so a touch counts once.
#pragma once

union SDL_Event;
class HostSession;

// Feeds event to the session's touch glue; true when it was pointer input.
bool feedPointerEvent(HostSession& session, const SDL_Event& event);
