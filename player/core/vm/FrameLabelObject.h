// player/core/vm/FrameLabelObject.h
//
// FrameLabelObject: an instance of vexa.display.FrameLabel, the native half:
// the labelled frame (counted from its scene's first frame), that first
// frame, and the clip whose timeline it labels, held weakly. The
// frame-label broadcast asks it whether the clip has reached the label.
#pragma once

#include "player/events/natives/EventDispatcherObject.h"

class SObject;

namespace tvmplus {
class String;
}

namespace VHgc {
class GCWeakRef;
}

namespace tvmplus {

class FrameLabelObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    ~FrameLabelObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives (declaration order) ----------------------------------------------
    String* getName() const { return m_name; }
    int32_t getFrame() const { return m_frame; }

    // The constructor's native half: the label's text and frame.
    void init(String* name, int32_t frame);
    // frame counts from 1 within the scene that starts at sceneFirstFrame.
    void setLabel(SObject* clip, int32_t frame, int32_t sceneFirstFrame);
    // The clip while it lives; null once it is gone.
    SObject* clip() const;
    // The label's frame plus its scene's first frame is the clip's current
    // frame index plus 1 (a clip that is gone, or has no timeline, is at 0).
    bool isReached() const;

private:
    VHgc::GCWeakRef* m_clip = nullptr;
    String* m_name = nullptr; // counted
    int32_t m_frame = 0;
    int32_t m_sceneFirstFrame = 0;
};

} // namespace tvmplus
