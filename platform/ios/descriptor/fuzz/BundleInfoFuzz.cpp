// platform/ios/descriptor/fuzz/BundleInfoFuzz.cpp: a bundle's two files. The
// input is split at its first NUL byte: before it an Info.plist, after it an
// application.xml. Whatever they hold, reading them answers true or false
// with a reason, and every property reads without a fault.
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/descriptor/BundleInfo.h"
#include "platform/ios/descriptor/CTAppDescriptorReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const char* nul = static_cast<const char*>(std::memchr(text, 0, size));
    const size_t plistLength = nul ? size_t(nul - text) : size;
    CTAppDescriptor descriptor;
    std::string error;
    if (nul && !descriptorreader::parse(nul + 1, size - plistLength - 1, descriptor, error) && error.empty())
        std::abort();
    error.clear();
    if (!bundleinfo::parsePlist(text, plistLength, descriptor, error) && error.empty())
        std::abort();
    error.clear();
    if (!bundleinfo::fillFromDescriptor(descriptor, error) && error.empty())
        std::abort();
    const CTAppDescriptor defaults = CTAppDescriptor::makeDefault("/bundle", "movie");
    descriptor.setDefaults(&defaults);
    const std::string read = descriptor.initialWindowContent() + descriptor.initialWindowTitle()
        + descriptor.version() + descriptor.namespaceURI() + descriptor.appID() + descriptor.renderMode()
        + descriptor.softKeyboardBehavior() + descriptor.displayMode()
        + descriptor.displayModeExcludedDevices().value_or("") + descriptor.debugHost().value_or("");
    // Summed wide: a number may be anything a file says, up to the int limit.
    const int64_t numbers = int64_t(descriptor.incomingDebugPort()) + descriptor.maxQMVMajorVersion()
        + descriptor.debugMode() + descriptor.autoOrients() + descriptor.wantsLandscape()
        + descriptor.wantsPortrait() + descriptor.hasDefaultOrientation() + descriptor.wantsFullScreen();
    const size_t extensions = descriptor.extensions() ? descriptor.extensions()->size() : 0;
    // Every read is kept: an answer that reads nothing would not be tried.
    return read.size() + size_t(numbers) + extensions == size_t(-1) ? 1 : 0;
}
