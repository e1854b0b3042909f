// platform/linux/HostHooks.h
//
// The hooks the main program registers at start-up, in one place: each
// install function that a subsystem declares so that a higher layer can
// serve it, with the folder that declares it, in the order they run
// (renderers first: targets made from then on get rasters, and views can
// reach the contexts their clients make). A hook whose install function
// needs an object of the session's (the task runner, the player factory
// over the globals) is a step of HostSession's start-up instead.
//
// A new hook joins by one row here; the hook table test fails until it has.
#pragma once

#include <span>

struct HostHook {
    const char* name;
    const char* owner;
    void (*install)();
};

std::span<const HostHook> hostHooks();
// Runs every row's install function in order; each may run again.
void installHostHooks();
