// player/platformlib/ScriptSupport.h
//
// Script support for players made without a VM core: the program's script
// libraries installed (PlatformLibraries.h) and the player core's maker of
// a VM binding registered, so that the first content needing script code
// (a TX3 movie's first bytecode or scene tag) makes the player's core, with
// the VM-side debugger and an isolate group of its own, together with what
// serves it: event dispatch to script objects and the script side of the
// input paths. A worker's core gets what serves it the same way. Called
// once at start-up; calling it again changes nothing.
#pragma once

namespace tvmplus {

void installScriptSupport();

} // namespace tvmplus
