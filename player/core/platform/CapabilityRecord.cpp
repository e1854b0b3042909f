// player/core/platform/CapabilityRecord.cpp
#include "player/core/platform/CapabilityRecord.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "platform/ios/PlatformCapabilities.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/PlayerCapabilities.h"

namespace {

// The version text with each space as "%20" and each comma as "%2C".
void appendEscapedVersion(VexaString& out, const char* version)
{
    // "IOS 32,0,0,100" becomes "IOS%2032%2C0%2C0%2C100". Only spaces and commas are replaced, and
    // the text must not be null.
    for (const char* c = version; *c; ++c) {
        if (*c == ' ')
            out.append("%20");
        else if (*c == ',')
            out.append("%2C");
        else
            out.appendChar(*c);
    }
}

} // namespace

CapabilityRecord::CapabilityRecord(const CorePlayer& player)
{
    // For a player without globals the flag keeps its default, false.
    if (const CTGlobals* globals = player.globals())
        isDebugger = globals->isDebuggingPlayer();
}

void CapabilityRecord::refresh(const CorePlayer& player)
{
    // Without globals the two switches keep the values the record already has, while the screen
    // DPI below is read in either case.
    if (const CTGlobals* globals = player.globals()) {
        // As the switches apply to the content that asks.
        const SecurityContext* caller = player.currentSecurityContext();
        // The answer depends on the security context current at the call, so the same player can
        // yield different values for different content. That is why the record is refreshed at
        // each use and not just once at construction.
        avHardwareDisable = globals->config().isAVHardwareDisabledFor(caller);
        localFileReadDisable = globals->config().isLocalFileReadDisabledFor(caller);
    }
    screenDPI = PlatformCapabilities(player.capabilities().capabilityQMVVersion()).screenDPI();
}

void CapabilityRecord::formatServerString(const CorePlayer& player, VexaString& out)
{
    // This must come before the format call, which reads the two switches and the DPI from the
    // members.
    refresh(player);
    VexaString escapedVersion("");
    appendEscapedVersion(escapedVersion, version);
    VexaString platformPart("");
    // The format puts this part directly behind the version with no separator, so any '&' needed
    // between them has to come from the part itself.
    PlatformCapabilities(player.capabilities().capabilityQMVVersion()).appendServerStringPart(platformPart);
    // The arguments must follow the order of the placeholders exactly: twelve flags from A to DEB,
    // then the two texts that make up V, the player type, four more flags, the level text and the
    // integer DPI. A new field needs its placeholder and its argument at the same position.
    out.format("A=%b&SA=%b&SV=%b&EV=%b&MP3=%b&AE=%b&VE=%b&ACC=%b&PR=%b&SP=%b&SB=%b&DEB=%b&V=%s%s&PT=%s&AVD=%b"
               "&LFD=%b&WD=%b&TLS=%b&ML=%s&DP=%d",
        hasAudio, hasStreamingAudio, hasStreamingVideo, hasEmbeddedVideo, hasMP3, hasAudioEncoder,
        hasVideoEncoder, hasAccessibility, hasPrinting, hasScreenPlayback, hasScreenBroadcast, isDebugger,
        escapedVersion.c_str(), platformPart.c_str(), playerType, avHardwareDisable, localFileReadDisable,
        windowlessDisable, hasTLS, maxLevelIDC, screenDPI);
}

void CapabilityRecord::applyTo(CorePlayer& player, LegacyScriptObject* object)
{
    refresh(player);
    // The text is the one the player already holds, not one formatted here from the refreshed
    // record; a player without one gives an empty member.
    const VexaString* server = player.capabilities().serverString();
    object->setStringByName("serverString", server ? server->c_str() : "");
    object->setStringByName("version", version);
    // The rows copy the flag values, so the table has to be built after the refresh. Their order
    // is the order in which the members are set on the object.
    const struct {
        const char* name;
        bool value;
    } flags[] = {
        { "hasAudio", hasAudio },
        { "hasStreamingAudio", hasStreamingAudio },
        { "hasStreamingVideo", hasStreamingVideo },
        { "hasEmbeddedVideo", hasEmbeddedVideo },
        { "hasMP3", hasMP3 },
        { "hasAudioEncoder", hasAudioEncoder },
        { "hasVideoEncoder", hasVideoEncoder },
        { "hasAccessibility", hasAccessibility },
        { "hasPrinting", hasPrinting },
        { "hasScreenPlayback", hasScreenPlayback },
        { "hasScreenBroadcast", hasScreenBroadcast },
        { "isDebugger", isDebugger },
    };
    for (const auto& flag : flags)
        object->setBooleanByName(flag.name, flag.value);
    object->setStringByName("playerType", playerType);
    object->setBooleanByName("avHardwareDisable", avHardwareDisable);
    object->setBooleanByName("localFileReadDisable", localFileReadDisable);
    object->setBooleanByName("windowlessDisable", windowlessDisable);
    object->setBooleanByName("hasTLS", hasTLS);
    object->setStringByName("maxLevelIDC", maxLevelIDC);
    object->setBooleanByName("isEmbeddedInBrenn", isEmbeddedInBrenn);
    object->setNumberByName("screenDPI", screenDPI);
}
