// render/gpu/device/CTPlayerConfiguration.cpp
#include "render/gpu/device/CTPlayerConfiguration.h"

#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/UserDefaults.h"

#include <string>

namespace {

// Looks a child up by name, directly under the descriptor's root when parent is null, else under
// the root's child of that name. No active descriptor, no root or no such parent all end in null,
// so a caller has one test to make.
const CTAppDescriptor::Element* descriptorValue(const char* parent, const char* name)
{
    const CTAppDescriptor* descriptor = CTAppDescriptor::active();
    const CTAppDescriptor::Element* root = descriptor ? descriptor->root() : nullptr;
    const CTAppDescriptor::Element* holder = root && parent ? root->child(parent) : root;
    return holder ? holder->child(name) : nullptr;
}

} // namespace

int32_t CTPlayerConfiguration::renderingEngineType()
{
    const CTAppDescriptor* descriptor = CTAppDescriptor::active();
    // With no active descriptor there is no mode to read, and the answer is the same engine an
    // unrecognised mode falls through to below.
    if (!descriptor)
        return kEngineSoftware;
    // The descriptor's mode, "cpu" on a device its forced-CPU list names.
    // Case-sensitive, as the descriptor's other values.
    const std::string mode = descriptor->renderMode();
    if (mode == "direct")
        return kEngineDirect;
    if (mode == "gpu")
        return kEngineGPU;
    return kEngineSoftware;
}

bool CTPlayerConfiguration::textureUploadTracking()
{
    const CTAppDescriptor::Element* value = descriptorValue(nullptr, "CTTextureUploadTracking");
    // Only the exact text "true" switches it on; a missing element, "TRUE" or "1" all give false.
    return value && value->text == "true";
}

bool CTPlayerConfiguration::isAccelerometerMuted()
{
    return UserDefaults::standard().boolForKey("VXPIsAccelerometerMuted");
}

bool CTPlayerConfiguration::isDeviceRotationMuted()
{
    return UserDefaults::standard().boolForKey("VXPIsDeviceRotationMuted");
}

bool CTPlayerConfiguration::isCoreSurfaceEnabled()
{
    return UserDefaults::standard().boolForKey("VXPIsCoreSurfaceEnabled");
}
