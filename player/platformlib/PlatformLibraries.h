// player/platformlib/PlatformLibraries.h
//
// The program's script libraries, handed to the VM and the player: the
// builtin and platform libraries' records registered (BuiltinLibrary.h,
// PlatformLibrary.h) and their native classes known to the object creators.
// Called once at start-up, before any player core is made; calling it again
// changes nothing.
#pragma once

namespace tvmplus {

void installPlatformLibraries();

} // namespace tvmplus
