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
    // The load's first data was looked at for a leading tag.
    bool id3v2Looked = false;
    bool checkPolicyFile = false;
    SoundCounter counter;
    std::vector<SoundChannelRef> channels;

    // Drops the channels the mixer no longer lists.
    void pruneChannels();
    // Forgets the ID3 data of an earlier sound.
    void resetId3();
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
// The id of the Sound's latest URL load; -1 for no load or no Sound.
int32_t legacySoundLoadId(const LegacyScriptObject* object);
// obj.onLoad(success), as the player calls a handler.
void callLegacySoundOnLoad(CorePlayer* player, LegacyScriptObject* object, bool success);

// The ID3 tags of a Sound's URL load, gathered from the data as its
// loading timeline receives it. state says what the data is: 2 a streamed
// delivery, 3 an event sound's whole data, 4 the stream's last 128 bytes.
// The leading tag is read from states 2 and 3, the trailing one from 3
// and 4. When a tag becomes complete and the Sound's prototype has "id3",
// the Sound hears "onID3".
struct LegacySoundId3 {
    static constexpr int32_t kDelivery = 2;
    static constexpr int32_t kWhole = 3;
    static constexpr int32_t kTail = 4;
    static void accumulate(
        CorePlayer* player, LegacyScriptObject* sound, const uint8_t* data, int32_t length, int32_t state);
};
