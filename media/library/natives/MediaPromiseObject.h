// media/library/natives/MediaPromiseObject.h
//
// MediaPromiseObject: the native half of MediaPromise. A picker fills it
// once, in one of two forms, and nothing changes it afterwards:
//  - a file promise (a recorded video): uri, mediaType and relativePath;
//  - a stream promise (a picture): mediaStream and mediaType.
// Script code cannot construct one (ArgumentError 2012).
//
// dispatchMediaEventForFile and dispatchMediaEventForStream are the only
// places that make promises: a MediaEvent of type on target, with a new
// promise, made only when some listener on the target's path wants it.
#pragma once

#include "gen/platform/MediaPromise.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class InputMediaStreamObject;

class MediaPromiseObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;

    // --- Natives (declaration order) ----------------------------------------------
    String* getRelativePath() { return m_slots.m_m_relativePath; }
    String* getMediaType() { return m_slots.m_m_mediaType; }
    String* getURI() { return m_slots.m_m_uri; }
    InputMediaStreamObject* getMediaStreamObject() { return m_slots.m_m_mediaStream; }

    // Each stores through the write barrier.
    void setRelativePath(String* value);
    void setURI(String* value);
    void setMediaType(String* value);
    void setMediaStream(InputMediaStreamObject* value);

    // A new promise with every field null.
    static MediaPromiseObject* create(Toplevel* toplevel);

    platformlib::MediaPromiseSlots m_slots {};
};

class MediaPromiseClass final : public ClassClosure {
public:
    explicit MediaPromiseClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = MediaPromiseObject;
};

// The strings are UTF-8 text from the platform (null for none).
bool dispatchMediaEventForFile(EventDispatcherObject* target, const char* type, bool bubbles, bool cancelable,
    const char* uri, const char* mediaType, const char* relativePath);
bool dispatchMediaEventForStream(EventDispatcherObject* target, const char* type, bool bubbles,
    bool cancelable, InputMediaStreamObject* stream, const char* mediaType);

} // namespace tvmplus
