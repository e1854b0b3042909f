// player/core/vm/FrameLabelObject.cpp
#include "player/core/vm/FrameLabelObject.h"

#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

// Holds a label's name, frame and clip, and compares them with the clip's timeline to tell whether
// the label is reached. The script constructor sets name and frame; setLabel supplies the clip and
// scene start.
FrameLabelObject::~FrameLabelObject()
{
    m_clip = nullptr;
    releaseFieldOfDying(this, &m_name);
}

bool FrameLabelObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    // Traces the weak reference object, not the clip, so the label does not keep the clip alive.
    gc->traceObjectPointer(m_clip);
    gc->traceObjectPointer(m_name);
    return false;
}

void FrameLabelObject::init(String* name, int32_t frame)
{
    storeCountedField(gc(), this, &m_name, name);
    m_frame = frame;
}

void FrameLabelObject::setLabel(SObject* clip, int32_t frame, int32_t sceneFirstFrame)
{
    gc()->writeBarrier(this, &m_clip, clip ? VHgc::GC::getWeakRef(clip) : nullptr);
    m_frame = frame;
    m_sceneFirstFrame = sceneFirstFrame;
}

SObject* FrameLabelObject::clip() const
{
    return m_clip ? static_cast<SObject*>(m_clip->get()) : nullptr;
}

bool FrameLabelObject::isReached() const
{
    const SObject* labelled = clip();
    const ScriptThread* timeline = labelled ? labelled->thread() : nullptr;
    const int64_t current = timeline ? timeline->currentFrame() : 0;
    // With a scene starting at 10, label frame 3 matches when the current index is 12 (13 == 12 +
    // 1). The sum is 64-bit so it cannot overflow.
    return int64_t(m_frame) + m_sceneFirstFrame == current + 1;
}

void FrameLabel_construct(FrameLabelObject* self, String* p_name, int32_t p_frame, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->init(p_name, p_frame);
}

} // namespace tvmplus
