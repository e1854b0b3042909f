// platform/ios/text/DeviceFontFace.cpp
#include "platform/ios/text/DeviceFontFace.h"

#include <memory>
#include <mutex>
#include <string>

#include "text/fonts/FontInstance.h"
#include "text/fonts/FontManager.h"

namespace {

// UTF-16 of a UTF-8 name; a malformed sequence becomes U+FFFD, which no
// installed font's name contains, so such a name finds nothing.
std::u16string utf16Name(const char* utf8)
{
    std::u16string out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        uint32_t c = *s++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0x80 && (more == 0 || c >= 0xF8)) {
            out.push_back(u'\uFFFD');
            continue;
        }
        if (more > 0)
            c &= 0x3Fu >> more;
        for (; more > 0 && (*s & 0xC0) == 0x80; --more)
            c = (c << 6) | (*s++ & 0x3Fu);
        if (more > 0 || c > 0x10FFFF) {
            out.push_back(u'\uFFFD');
        } else if (c >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

// One manager for the process: device-font text opens each face once, and
// the instances outlive every field that measured with them. The lock
// keeps its cache whole when two players measure at once.
std::mutex gManagerLock;
fontengine::FontManager* gManager = nullptr;

} // namespace

DeviceFontFace* openDeviceFontFace(const char* name, bool bold, bool italic)
{
    if (!name)
        return nullptr;
    const std::u16string characters = utf16Name(name);
    const fontengine::PlatformFontName platformName
        = { characters.data(), uint32_t(characters.size()), bold ? 1u : 0u, italic ? 1u : 0u };
    std::lock_guard<std::mutex> hold(gManagerLock);
    fontengine::FontStatus status = 0;
    if (!gManager)
        gManager = fontengine::fontManagerCreate(fontengine::fontHeapAllocator(), &status);
    if (!gManager)
        return nullptr;
    status = 0;
    fontengine::FontInstance* instance = fontengine::fontManagerOpen(&status, gManager, &platformName);
    if (!instance || fontengine::fontFailed(&status))
        return nullptr;
    auto result = std::make_unique<DeviceFontFace>();
    result->instance = instance;
    result->unitsPerEm = fontengine::fontGetUnitsPerEm(&status, instance);
    if (result->unitsPerEm <= 0)
        return nullptr;
    return result.release();
}
