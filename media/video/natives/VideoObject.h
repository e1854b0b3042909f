// media/video/natives/VideoObject.h
//
// VideoClass: the class object of vexa.media.Video; it has no natives.
//
// VideoObject: the native half of a Video, a display object that shows the
// pictures of a stream, a camera or a timeline's video stream. Its node's
// character is a video character: bits 1 to 3 of its flags are the
// deblocking setting the decoders read, bit 0 the smoothing the renderers
// read. The source given to attachNetStream or attachCamera is kept (and
// traced) whatever it attaches. A stream's pictures are drawn by the
// stream itself once the Video is attached to it; the layer that owns the
// script NetStream registers how its native stream is found.
#pragma once

#include "player/display/natives/DisplayObjectObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

class NetStream;

namespace tvmplus {

class CameraObject;
class VideoObject;

class VideoClass final : public ClassClosure {
public:
    using InstanceType = VideoObject;
    using ClassClosure::ClassClosure;
};

class VideoObject final : public DisplayObjectObject {
public:
    // The id of the characters script code makes for its Videos.
    static constexpr uint16_t kScriptVideoId = 0xFFF7;
    static constexpr int32_t kDefaultWidth = 320;
    static constexpr int32_t kDefaultHeight = 240;

    VideoObject(VTable* vtable, ScriptObject* delegate);
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives (declaration order) ----------------------------------------------
    void ctor(int32_t width, int32_t height);
    int32_t getDeblocking();
    void setDeblocking(int32_t value);
    bool getSmoothing();
    void setSmoothing(bool value);
    int32_t getVideoWidth();
    int32_t getVideoHeight();
    void clear();
    void attachNetStream(Atom stream);
    void attachCamera(CameraObject* camera);

    int32_t requestedWidth() const { return m_width; }
    int32_t requestedHeight() const { return m_height; }
    ScriptObject* attachedSource() const { return m_source; }

    // The native stream of a script NetStream; null for any other object.
    using StreamLookup = ::NetStream* (*)(ScriptObject* object);
    static void setStreamLookup(StreamLookup lookup);
    static StreamLookup streamLookup();

private:
    void createNode(int32_t width, int32_t height);
    void storeSource(ScriptObject* source, bool camera = false);
    // The native stream this Video shows, or null.
    ::NetStream* shownStream() const;
    // That stream while the node's record says a stream feeds it, or null.
    ::NetStream* feedingStream() const;
    // The feeding stream's decoded width or height (0 while unknown).
    int32_t decodedSize(bool height);

    ScriptObject* m_source = nullptr;
    bool m_sourceIsCamera = false;
    int32_t m_width = kDefaultWidth;
    int32_t m_height = kDefaultHeight;
};

} // namespace tvmplus
