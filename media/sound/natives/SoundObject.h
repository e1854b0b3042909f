// media/sound/natives/SoundObject.h
//
// SoundObject: the native half of vexa.media.Sound. It holds one
// SoundDefinition and what stands behind it: for a Sound subclass linked
// to a library sound, the library character's definition (its bytes stay
// in the movie). Playing it makes a SoundChannel whose CSoundChannel
// reads that definition.
//
// Invariants:
//  1. m_definition.data is null until the sound has data; such a sound
//     cannot be played (2068).
//  2. A sound is loaded at most once: a second load is refused (2037).
#pragma once

#include "media/sound/SoundDefinition.h"
#include "player/events/natives/EventDispatcherObject.h"

class SecurityContext;

namespace tvmplus {

class SoundChannelObject;
class SoundTransformObject;
class URLRequestObject;

class SoundObject final : public EventDispatcherObject {
public:
    SoundObject(VTable* vtable, ScriptObject* delegate);
    ~SoundObject() override;

    const SoundDefinition& definition() const { return m_definition; }
    SoundDefinition& definition() { return m_definition; }
    // The security context of the code that made the sound (a channel's owner).
    const SecurityContext* creatorContext() const { return m_creatorContext; }
    // The context of the sound's content (a channel's capture owner).
    const SecurityContext* urlContext() const { return m_urlContext; }
    bool loadedFromUrl() const { return m_loadedFromUrl; }

    // --- Natives (declaration order) ----------------------------------------------
    void _load(ScriptObject* stream, bool checkPolicyFile, double bufferTime);
    SoundChannelObject* play(double startTime, int32_t loops, SoundTransformObject* sndTransform);
    double getLength() const;
    bool getIsBuffering() const { return m_definition.underrun; }
    uint32_t getBytesLoaded() const { return m_bytesLoaded; }
    int32_t getBytesTotal() const { return int32_t(m_bytesTotal); }

private:
    SoundDefinition m_definition;
    uint32_t m_bytesLoaded = 0;
    uint32_t m_bytesTotal = 0;
    bool m_loadedFromUrl = false;
    // Contexts are owned by their movies and code, which outlive the sounds
    // that play under them while those play.
    const SecurityContext* m_creatorContext = nullptr;
    const SecurityContext* m_urlContext = nullptr;
};

class SoundClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    using InstanceType = SoundObject;
};

} // namespace tvmplus
