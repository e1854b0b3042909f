// player/core/platform/LegacyCapabilities.cpp
#include "player/core/platform/LegacyCapabilities.h"

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "platform/ios/PlatformCapabilities.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/CapabilityRecord.h"
#include "player/core/platform/PlayerCapabilities.h"
#include "runtime/gc/os/OSMemory.h"

#include <string>

namespace {

constexpr uint32_t kDefaultAttributes = kMemberDontEnum | kMemberDontDelete;

// The platform globals' capability value before anything changes it.
constexpr uint32_t kInitialCapabilityValue = 40;

enum : uint64_t { kPrivateBytesGet = 0, kPrivateBytesSet = 1 };

// Private resident pages times the page size (0 before the page allocator
// is initialised).
void privateBytesGetter(LegacyNativeCall& call)
{
    if (call.methodId != kPrivateBytesGet)
        return;
    call.result.setNumber(call.player, double(VHgc::privateResidentPages()) * double(VHgc::pageSize()));
}

} // namespace

void capabilitiesNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    switch (call.methodId) {
    case kCapabilitiesQuery: {
        if (!call.thisValue.isObject())
            return;
        LegacyScriptObject* object = call.thisValue.objectValue();
        CapabilityRecord record(*player);
        record.applyTo(*player, object);
        setPlatformCapabilityProperties(*player, object, player->capabilities().capabilityQMVVersion());
        return;
    }
    case kCapabilitiesValue: {
        const CTGlobals* globals = player->globals();
        call.result.setNumber(player, double(globals ? globals->capabilityValue() : kInitialCapabilityValue));
        return;
    }
    default:
        return;
    }
}

void setCapabilityDefaults(LegacyScriptObject* capabilities)
{
    for (const char* name :
        { "hasAudio", "hasMP3", "hasAudioEncoder", "hasVideoEncoder", "hasAccessibility" })
        capabilities->setMemberByName(name, ScriptAtom::boolean(true), kDefaultAttributes);
    capabilities->setMemberByName("hasTLS", ScriptAtom::boolean(false), kDefaultAttributes);
    CorePlayer* player = capabilities->player();
    const struct {
        const char* name;
        int32_t value;
    } numbers[] = { { "screenResolutionX", 800 }, { "screenResolutionY", 600 }, { "screenDPI", 72 } };
    for (const auto& number : numbers) {
        ScriptAtom value;
        value.setInt(number.value, player);
        capabilities->setMemberByName(number.name, value, kDefaultAttributes);
    }
    ScriptAtom color;
    color.setString(player, "color", player->currentQMVVersion());
    capabilities->setMemberByName("screenColor", color, kDefaultAttributes);
    ScriptAtom ratio;
    ratio.setInt(1, player);
    capabilities->setMemberByName("pixelAspectRatio", ratio, kDefaultAttributes);
}

void setPlatformCapabilityProperties(CorePlayer& player, LegacyScriptObject* object, int qmvVersion)
{
    const PlatformCapabilities platform(qmvVersion);
    object->setStringByName("manufacturer", platform.manufacturer());
    object->setNumberByName("screenResolutionX", platform.screenWidth());
    object->setNumberByName("screenResolutionY", platform.screenHeight());
    object->setStringByName("screenColor", PlatformCapabilities::screenColor());
    object->setNumberByName("pixelAspectRatio", PlatformCapabilities::pixelAspectRatio());
    object->setStringByName("os", platform.osText().c_str());
    object->setStringByName("cpuArchitecture", PlatformCapabilities::cpuArchitecture());
    object->setNumberByName("cpuAddressSize", PlatformCapabilities::cpuAddressSize());
    object->setStringByName("language", platform.languageCode().c_str());
    object->setBooleanByName("hasIME", PlatformCapabilities::hasIME());
    object->setBooleanByName("supports32BitProcesses", PlatformCapabilities::supports32BitProcesses());
    object->setBooleanByName("supports64BitProcesses", PlatformCapabilities::supports64BitProcesses());
    object->setNumberByName("screenDPI", platform.screenDPI());
    // One string per piece between the ';'s, empty pieces too.
    LegacyScriptObject* languages = player.newArray(0);
    if (!languages)
        return;
    const std::string& text = platform.preferredLanguages();
    const int version = player.currentQMVVersion();
    for (size_t start = 0;;) {
        const size_t end = text.find(';', start);
        const std::string piece
            = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        ScriptAtom value;
        value.setString(&player, piece.c_str(), version);
        languages->push(value, 0);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    object->setMemberByName("languages", ScriptAtom::object(languages), 0);
}

bool addPrivateBytesProperty(LegacyScriptObject* system)
{
    return system->addNativePropertyByName(
        "privateBytes", privateBytesGetter, kPrivateBytesGet, kPrivateBytesSet, 0);
}
