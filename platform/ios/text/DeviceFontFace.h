// platform/ios/text/DeviceFontFace.h
//
// DeviceFontFace: an installed font opened by its face name and style for
// device-font text, with the font engine's instance of it.
//
// openDeviceFontFace is the one place device-font text finds its faces: it
// asks the process's font manager for the installed font of that name and
// style (the platform's names, "Helvetica" among them, through its family
// map and aliases). A name the manager cannot open gives none, and the
// caller falls back to "Helvetica".
#pragma once

#include <cstdint>

namespace fontengine {
struct FontInstance;
} // namespace fontengine

struct DeviceFontFace {
    // Owned by the font manager, which keeps it until the process ends;
    // deleting the face leaves it open for the next look-up.
    fontengine::FontInstance* instance = nullptr;
    int32_t unitsPerEm = 0;
};

// The face named name (UTF-8) in the given style, or null.
DeviceFontFace* openDeviceFontFace(const char* name, bool bold, bool italic);
