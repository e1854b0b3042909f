// platform/ios/text/DeviceFontFace.h
//
// DeviceFontFace: an installed font opened by its face name and style for
// device-font text, with the font engine's instance over its bytes.
//
// openDeviceFontFace is the one place device-font text finds its faces.
// Until the font manager finds installed fonts by name, it knows the
// fixture family Liberation Sans (also under the device's "Helvetica"),
// by style; any other name gives none, and the caller falls back to
// "Helvetica".
#pragma once

#include <cstdint>
#include <vector>

namespace fontengine {
struct FontFileAccessor;
struct FontInstance;
} // namespace fontengine

struct DeviceFontFace {
    std::vector<uint8_t> bytes;
    fontengine::FontFileAccessor* accessor = nullptr;
    fontengine::FontInstance* instance = nullptr;
    int32_t unitsPerEm = 0;

    DeviceFontFace() = default;
    ~DeviceFontFace();
    DeviceFontFace(const DeviceFontFace&) = delete;
    DeviceFontFace& operator=(const DeviceFontFace&) = delete;
};

// The face named name (UTF-8) in the given style, or null.
DeviceFontFace* openDeviceFontFace(const char* name, bool bold, bool italic);
