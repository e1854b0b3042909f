// platform/linux/tests/extensionscript/HostExtensionSymbols.h: the entry
// points of the host's test extension, which the program's table of
// extension symbols carries beside the game's packages.
#pragma once

#include "platform/api/extensions/host/vre.h"

extern "C" {
// Ended by a null name.
extern const VREStaticSymbol hostExtensionSymbols[];
}
