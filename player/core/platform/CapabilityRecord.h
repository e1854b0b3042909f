// player/core/platform/CapabilityRecord.h
//
// CapabilityRecord: the player's own capability values, the single source of
// both the legacy System.capabilities object and the server string. Built
// on the stack each time it is needed; the fixed values are the same in
// every build, the debugger flag comes from the platform globals, and the
// two configuration flags and the screen DPI are read again (refresh) just
// before the record is used.
#pragma once

#include <cstdint>

class CorePlayer;
class LegacyScriptObject;
class VexaString;

// The player's version text: the capability and level 0's "$version".
inline constexpr char kPlayerVersionText[] = "IOS 32,0,0,100";

struct CapabilityRecord {
    explicit CapabilityRecord(const CorePlayer& player);

    const char* version = kPlayerVersionText;
    bool hasAudio = true;
    bool hasStreamingAudio = true;
    bool hasStreamingVideo = true;
    bool hasEmbeddedVideo = true;
    bool hasMP3 = true;
    bool hasAudioEncoder = true;
    bool hasVideoEncoder = true;
    bool hasAccessibility = false;
    bool hasPrinting = false;
    bool hasScreenPlayback = false;
    bool hasScreenBroadcast = false;
    bool isDebugger = false;
    const char* playerType = "Desktop";
    bool avHardwareDisable = false;
    bool localFileReadDisable = false;
    bool windowlessDisable = true;
    bool hasTLS = true;
    bool isEmbeddedInBrenn = false;
    const char* maxLevelIDC = "5.1";
    int32_t screenDPI = 72;

    // The configuration's AVHardwareDisable and LocalFileReadDisable, asked
    // with no security context (so their configured values), and the
    // platform's screen DPI.
    void refresh(const CorePlayer& player);
    // Refreshes, then sets the record's members on object in their fixed
    // order, "serverString" (the player's) first.
    void applyTo(CorePlayer& player, LegacyScriptObject* object);
    // Refreshes, then writes the server string into out (cleared first):
    // the record's values, the version escaped, then the platform's part.
    void formatServerString(const CorePlayer& player, VexaString& out);
};
