// media/stagevideo/StageVideoObject.h
//
// StageVideoClass: the class object of vexa.media.StageVideo. Script code
// cannot construct one; the view makes one for each stage video the stage
// offers (installStageVideoObjects registers the maker with the view).
//
// StageVideoObject: the native half. It shares the view's entry for it
// (viewport, pan, zoom, depth, plane, placeholder), so that what script
// code sets is what the view lays out; an object the view no longer lists
// keeps its entry and its setters only store.
//
// The source attached last (a NetStream, a Camera or any other object) is
// kept and traced; a NetStream with a native stream is what the device
// player's plane plays when the stream plays (StageVideoPlayback.h). The
// plane tells the object when it shows video (setVideoShown): the view
// then leaves the viewport's pixels transparent for it.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <memory>

class CorePlayer;

class IVideoPlane;
class NetStream;
struct StageVideoEntry;

namespace tvmplus {

class CameraObject;

class StageVideoObject final : public EventDispatcherObject {
public:
    // With an entry of its own until the view hands it the listed one.
    StageVideoObject(VTable* vtable, ScriptObject* delegate);
    ~StageVideoObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // Render statuses of "renderState" events.
    enum RenderStatus : int32_t { kUnavailable = 0, kSoftware = 1, kAccelerated = 2 };
    static constexpr int32_t kUnknownColourSpace = 5;
    static constexpr int32_t kNoColourSpace = 21;
    // The text of a colour-space index: null for 21, "Unknown" above it
    // (compared unsigned, so negative indexes too).
    static const char* colorSpaceName(int32_t index);

    const std::shared_ptr<StageVideoEntry>& entry() const { return m_entry; }
    void setEntry(std::shared_ptr<StageVideoEntry> entry) { m_entry = std::move(entry); }

    // --- Natives (declaration order) ----------------------------------------------
    ScriptObject* getViewPort();
    void setViewPort(ScriptObject* rect);
    ScriptObject* getPan();
    void setPan(ScriptObject* point);
    ScriptObject* getZoom();
    void setZoom(ScriptObject* point);
    int32_t getDepth();
    void setDepth(int32_t depth);
    void attachNetStream(Atom stream);
    void attachCamera(CameraObject* camera);
    int32_t getVideoWidth();
    int32_t getVideoHeight();
    ScriptObject* getColorSpaces();

    // --- Operations of the plane and the view --------------------------------------
    // The native stream of the attached NetStream; null for none.
    ::NetStream* attachedStream() const;
    ScriptObject* attachedSource() const { return m_source; }
    // A plane that shows video here; null also clears the shown flag.
    void setPlane(IVideoPlane* plane);
    IVideoPlane* plane() const;
    void setVideoShown(bool shown);
    bool videoShown() const;
    // The codec info is the stream's decoder text, for content of the
    // player's own domain only.
    void dispatchRenderState(int32_t status, int32_t colourSpace);
    // A StageVideoEvent "renderState", made only when someone listens.
    void sendRenderStateEvent(int32_t status, int32_t colourSpace, const char* codecInfo);
    // The view rebuilds its list: unavailable, the source detached, no
    // plane.
    void reset();
    void detachSource();
    // The player of the object; null once it has none.
    CorePlayer* player() const;

    // The view lays the planes out again and redraws, when the object has
    // a placeholder on a display list.
    void invalidate();

    // Each drawn frame: the part of the attached stream's picture that
    // fills the video's rectangle (clipped to clip when given) under its
    // pan and zoom, handed to the stream's hardware decoder when that
    // presents on a plane of its own. A stream without a hardware decoder
    // lays out nothing.
    void layoutVideo(const SRECT* clip);
    // The crop (left, right, top, bottom) last laid out.
    const int32_t* videoRect() const { return m_videoRect; }
    // The crop of a w x h picture shown in dest out of the video's
    // rectangle stageRect; ownPlane: the decoder scales the picture itself.
    // False when it has nothing to show (an empty dest scaled by the
    // display).
    static bool cropFor(int32_t w, int32_t h, const SRECT& stageRect, const SRECT& dest, bool ownPlane,
        const double pan[2], const double zoom[2], int32_t crop[4]);
    // layoutVideo's work for stream, storing the crop into videoRect.
    static void layoutOnStream(
        ::NetStream* stream, const StageVideoEntry& entry, const SRECT* clip, int32_t videoRect[4]);

private:
    // Stores point's (x, y) into stored when both lie in [low, high]; null
    // raises TypeError 2007 naming name, values that are not finite 2004,
    // values out of range 2006.
    void storePoint(double stored[2], ScriptObject* point, const char* name, double low, double high);
    // RangeError for content of version 13 and later, ArgumentError before.
    [[noreturn]] void throwRangeOrArgumentError(int32_t id);

    std::shared_ptr<StageVideoEntry> m_entry;
    ScriptObject* m_source = nullptr;
    bool m_sourceIsCamera = false;
    ScriptObject* m_colorSpaceCache = nullptr;
    int32_t m_videoRect[4] = {};
};

class StageVideoClass final : public ClassClosure {
public:
    using InstanceType = StageVideoObject;
    explicit StageVideoClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

// Registers with the view the maker of the script StageVideo of a new
// stage video entry.
void installStageVideoObjects();

} // namespace tvmplus
