// player/movie/natives/UncaughtErrorEventsOnDemand.h
//
// The uncaughtErrorEvents property of Loader and LoaderInfo: the owner's
// object, made on first use and kept (the owner's _getUncaughtErrorEvents
// and _setUncaughtErrorEvents natives hold it).
#pragma once

#include "gen/platform/UncaughtErrorEvents.h"
#include "player/events/natives/EventDispatcherObject.h"

namespace tvmplus {

template <class Owner> EventDispatcherObject* uncaughtErrorEventsOf(Toplevel* toplevel, Owner* owner)
{
    if (EventDispatcherObject* events = owner->_getUncaughtErrorEvents())
        return events;
    Atom argv[1] = { kUndefinedAtom };
    auto* made = static_cast<EventDispatcherObject*>(
        atomPointer<ScriptObject>(platformlib::UncaughtErrorEvents_new(toplevel, 0, argv)));
    owner->_setUncaughtErrorEvents(made);
    return made;
}

} // namespace tvmplus
