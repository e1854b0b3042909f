// platform/api/EditCommands.h
//
// The application's edit commands (cut, copy, paste, clear, select all) as
// the application object runs them: only for the process's main player, on
// the focused object of its active window, as special keys through the
// window's key dispatch, which hands them to the focused text field. The
// clipboard of this platform never offers text to paste.
#pragma once

class CorePlayer;

namespace editcommands {

// Registers the edit-command table with the display list (start-up).
void install();
// The code of the last command run for a main player (0: none yet).
int lastCommand();

} // namespace editcommands
