// legacy/objects/LegacySound.h
//
// LegacySound: the native record of a legacy Sound object (kind 9): the
// clip it is bound to (by target path; empty for the whole player), the
// sound it attached, the ID3 data collected for it, and the channels it
// started, which forget the object before the record goes. Its counter
// is the only part the mixer's threads touch.
#pragma once

#include "media/sound/CSoundChannel.h"
#include "media/sound/SoundCounter.h"

#include <cstdint>
#include <string>
#include <vector>

class CorePlayer;
class LegacyScriptObject;
class SecurityContext;
class URLRequest;
class UrlStreamSecurity;
struct LegacyNativeCall;

struct LegacySound {
    std::string targetPath;
    int32_t soundId = -1;
    int32_t loadId = -1;
    // The trailing 128-byte tag and the leading tag as they arrive; the
    // leading one is read only once expected bytes are here.
    std::vector<uint8_t> id3v1;
    std::vector<uint8_t> id3v2;
    uint32_t id3v2Expected = 0;
    bool checkPolicyFile = false;
    SoundCounter counter;
    std::vector<SoundChannelRef> channels;

    // Drops the channels the mixer no longer lists.
    void pruneChannels();
};

void soundNative(LegacyNativeCall& call);
void releaseLegacySound(LegacyScriptObject* object, void* record);
// The URL sound's request, queued for the player's loads.
void startLegacySoundLoad(CorePlayer* player, const char* url, LegacyScriptObject* soundObject,
    int32_t loadFlags, SecurityContext* context);
// The policy check's completion: the load starts whatever the verdict.
void continueLegacySoundLoad(
    CorePlayer* player, URLRequest& request, UrlStreamSecurity& check, int32_t verdict);
// The script object of the ID3 tags: v1 is 128 bytes (or null), v2 the
// leading tag's bytes; null when neither gives a value.
LegacyScriptObject* legacyId3Object(
    CorePlayer* player, const uint8_t* v1, const uint8_t* v2, uint32_t v2Length);
// The channel forgets its legacy sound object and counter.
void detachLegacySoundChannel(CSoundChannel* channel);
