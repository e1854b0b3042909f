// render/software/surfaces/DisplayContexts.h
//
// Gives the player the operations of every DisplayContext (the display
// list's and the view's entry table); call once at start-up, before a view
// asks its client for a context. Idempotent.
#pragma once

void installDisplayContexts();
