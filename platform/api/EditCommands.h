// platform/api/EditCommands.h
//
// The application's edit commands (cut, copy, paste, clear, select all) as
// the application object runs them: only for the process's main player, on
// the focused object of its active window. The text fields that carry them
// out are the classic text's; until they take commands, a command is only
// recorded. The clipboard of this platform never offers text to paste.
#pragma once

class CorePlayer;

namespace editcommands {

// Registers the edit-command table with the display list (start-up).
void install();
// The code of the last command run for a main player (0: none yet).
int lastCommand();

} // namespace editcommands
