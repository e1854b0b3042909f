// Fuzz target of the configuration reader: the input is a configuration
// file's bytes, decoded as a file is (by its first bytes) and read line by
// line with the keys of each of the three files into fresh globals.
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/ConfigFile.h"
#include "player/core/platform/PlayerFileRoutines.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t length = 0;
    char* text = decodeTextToUtf8(reinterpret_cast<const char*>(data), size, &length);
    if (!text)
        return 0;
    for (ConfigKeyHandler handler : { applyUserConfigKey, applyAdminConfigKey, applyOemConfigKey }) {
        CTGlobals globals;
        forEachConfigLine(text, length, handler, globals);
    }
    VHgc::systemFree(text);
    return 0;
}
