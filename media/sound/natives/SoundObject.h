// media/sound/natives/SoundObject.h
//
// SoundObject: the native half of vexa.media.Sound. It holds one
// SoundDefinition and what stands behind it: for a Sound subclass linked
// to a library sound, the library character's definition (its bytes stay
// in the movie); for MP3 bytes (a byte array or a download), its own
// download buffer, the audio starting after a leading ID3 tag; for PCM from
// a byte array, a buffer of 44.1 kHz 16-bit stereo; for a sound script
// feeds, no data but the ByteArray its "sampleData" listeners fill.
// Playing it makes a SoundChannel whose CSoundChannel reads the definition.
//
// Invariants:
//  1. m_definition.data is null until the sound has data; such a sound
//     plays only as a script-fed sound (a "sampleData" listener), else
//     it is invalid (2068).
//  2. A sound is loaded at most once: a second load is refused (2037).
//  3. The definition's data is re-pointed, and a buffer it points into
//     replaced, only under the sound lock: the mixer reads it.
#pragma once

#include "media/sound/SoundDecoder.h"
#include "media/sound/SoundDefinition.h"
#include "player/events/natives/EventDispatcherObject.h"

#include <memory>
#include <vector>

class SecurityContext;

namespace tvmplus {

class ByteArrayObject;
class SoundChannelObject;
class SoundLoader;
class SoundTransformObject;
class URLRequestObject;

class SoundObject final : public EventDispatcherObject {
public:
    // Bytes between buffering checks of a download.
    static constexpr int32_t kBufferingCountdown = 2304;

    SoundObject(VTable* vtable, ScriptObject* delegate);
    ~SoundObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    const SoundDefinition& definition() const { return m_definition; }
    SoundDefinition& definition() { return m_definition; }
    // The security context of the code that made the sound (a channel's owner).
    const SecurityContext* creatorContext() const { return m_creatorContext; }
    // The context of the sound's content (a channel's capture owner).
    const SecurityContext* urlContext() const { return m_urlContext; }
    bool loadedFromUrl() const { return m_loadedFromUrl; }
    // A sound whose samples come from "sampleData" listeners.
    bool isDynamic() const { return m_sampleDataBytes != nullptr; }
    ByteArrayObject* sampleDataBytes() const { return m_sampleDataBytes; }

    // A download begins: its data arrives through appendData.
    void beginDownload(double bufferTime);
    // MP3 bytes arrive (a download's or a compressed byte array's): they
    // join the buffer, and the first of them find the audio's start past a
    // leading ID3 tag and its first frame header.
    void appendData(const uint8_t* bytes, uint32_t count);
    // All MP3 bytes are in: the sample count is known, and a version 1
    // tag at the end is announced ("id3").
    void finishData();
    // A download's counts: a chunk arrived ("progress"), the total is
    // announced ("progress").
    void loadProgressed(uint32_t count);
    void loadSizeKnown(uint32_t total);
    // The response of a download came from given (after any redirects):
    // the sound is of that place from now on, and a caller that may not
    // reach it is not told where a redirect took it.
    void loadResponded(const std::string& requested, const std::string& given);

    // --- Natives (declaration order) ----------------------------------------------
    void _load(ScriptObject* stream, bool checkPolicyFile, double bufferTime);
    SoundChannelObject* play(double startTime, int32_t loops, SoundTransformObject* sndTransform);
    double getLength();
    bool getIsBuffering() const { return m_definition.underrun; }
    uint32_t getBytesLoaded() const { return m_bytesLoaded; }
    int32_t getBytesTotal() const { return int32_t(m_bytesTotal); }
    ScriptObject* getId3();
    String* getUrl();
    bool getIsURLInaccessible();
    void close();
    double extract(ByteArrayObject* target, double length, double startPosition);
    void loadCompressedDataFromByteArray(ByteArrayObject* bytes, uint32_t bytesLength);
    void loadPCMFromByteArray(
        ByteArrayObject* bytes, uint32_t samples, String* format, bool stereo, double sampleRate);

private:
    // The caller may read what this sound holds (extract, id3); else the
    // sandbox error naming api.
    void checkCallerAccess(const char* api);
    int32_t callerVersion() const;
    void findAudioStart();
    void startScriptFedSound();
    void startDownload(ScriptObject* request, double bufferTime);

    SoundDefinition m_definition;
    uint32_t m_bytesLoaded = 0;
    uint32_t m_bytesTotal = 0;
    bool m_loadedFromUrl = false;
    // Contexts are owned by their movies and code, which outlive the sounds
    // that play under them while those play.
    const SecurityContext* m_creatorContext = nullptr;
    const SecurityContext* m_urlContext = nullptr;
    bool m_urlInaccessible = false;
    // MP3 bytes as received; the definition's data starts at m_dataOffset.
    std::vector<uint8_t> m_received;
    int32_t m_dataOffset = 0;
    int32_t m_mp3Rate = 0;
    // Sound.length's walk over the frames of a sound still loading.
    uint32_t m_lengthScanOffset = 0;
    int64_t m_lengthSamples = 0;
    double m_bufferTime = 1000;
    double m_bufferingTarget = 0;
    int32_t m_countdown = kBufferingCountdown;
    // PCM converted from a byte array.
    std::unique_ptr<int16_t[]> m_pcm;
    ByteArrayObject* m_sampleDataBytes = nullptr; // counted
    std::unique_ptr<SoundDecoder> m_extractDecoder;
    int64_t m_extractPosition = 0;
    String* m_url = nullptr; // counted
    std::unique_ptr<SoundLoader> m_loader;
};

class SoundClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    using InstanceType = SoundObject;
};

} // namespace tvmplus
