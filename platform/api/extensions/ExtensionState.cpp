// platform/api/extensions/ExtensionState.cpp
#include "platform/api/extensions/ExtensionState.h"

namespace extensions {

ExtensionState& extensionState()
{
    // Built on first use, so it exists before whichever extension call reaches it first.
    static ExtensionState state;
    return state;
}

void resetExtensionState()
{
    extensionState() = ExtensionState {};
}

} // namespace extensions
