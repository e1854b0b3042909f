// tools/debug/ActionListsObserver.h
//
// The run point of queued legacy actions is where their bytecode would
// run; since none runs, what was queued shows nowhere once the lists are
// emptied. An observer set here sees the player's four action lists just
// before each run point empties them, on the thread that empties them (the
// actions thread while a debugger session is attached). The program sets
// none; a test sets one before the player runs and clears it after.
#pragma once

class CorePlayer;

using ActionListsObserver = void (*)(CorePlayer& player, void* context);

// Null clears it.
void setActionListsObserver(ActionListsObserver observer, void* context);
// Tells the observer, when one is set.
void observeActionLists(CorePlayer& player);
