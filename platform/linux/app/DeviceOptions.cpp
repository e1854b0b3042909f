// platform/linux/app/DeviceOptions.cpp
#include "platform/linux/app/DeviceOptions.h"

#include "platform/ios/PlatformCapabilities.h"

#include <cerrno>
#include <cstdlib>

namespace {

// A whole number from 1 to limit at text, which moves past it.
bool readCount(const char*& text, long limit, long& out)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would spoil
    // a good number.
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (errno || end == text || n < 1 || n > limit || *text == '+' || *text == '-')
        return false;
    // Moves only on success, to the first character after the digits: from "1024x768@2" it stops
    // at the "x".
    text = end;
    out = n;
    return true;
}

// Letters, digits and ",._-": a model or version as the device writes it.
bool isDeviceWord(const char* text, size_t limit)
{
    size_t n = 0;
    for (const char* c = text; *c; ++c, ++n) {
        const bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')
            || *c == ',' || *c == '.' || *c == '_' || *c == '-';
        if (!ok)
            return false;
    }
    // An empty word is refused too.
    return n > 0 && n <= limit;
}

} // namespace

bool setDeviceMachine(DeviceDescription& device, const char* value, std::string& error)
{
    if (!isDeviceWord(value, 32)) {
        error = std::string("--machine takes a model such as iPhone10,3, not ") + value;
        return false;
    }
    device.model = value;
    return true;
}

bool setDeviceScreen(DeviceDescription& device, const char* value, std::string& error)
{
    const char* at = value;
    long width = 0;
    long height = 0;
    long scale = 0;
    // Each step runs only if the one before it held, so a short value such as "1024" stops at its
    // closing zero and is not read beyond it. "1024x768@2" gives 1024, 768 and 2, and must end
    // there.
    const bool ok = readCount(at, 8192, width) && *at++ == 'x' && readCount(at, 8192, height) && *at++ == '@'
        && readCount(at, 4, scale) && *at == '\0';
    if (!ok) {
        error
            = std::string("--screen takes WIDTHxHEIGHT@SCALE in points (1..8192, scale 1..4), not ") + value;
        return false;
    }
    // Stored only once the whole value has passed, so a bad one leaves the device unchanged.
    device.windowWidth = int32_t(width);
    device.windowHeight = int32_t(height);
    device.screenScale = int32_t(scale);
    return true;
}

bool setDeviceSystemVersion(DeviceDescription& device, const char* value, std::string& error)
{
    char* end = nullptr;
    // Only asks whether the version starts with a number: "12.0.1" passes, as strtod stops at the
    // second dot, while "beta" converts nothing.
    std::strtod(value, &end);
    if (!isDeviceWord(value, 16) || end == value) {
        error = std::string("--system-version takes a version such as 12.0, not ") + value;
        return false;
    }
    device.systemVersion = value;
    return true;
}
