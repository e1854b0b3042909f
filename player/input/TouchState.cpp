// player/input/TouchState.cpp
#include "player/display/SObject.h"
#include "player/input/TouchInput.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"

namespace {

// Keeps touch points, the hover point and the gesture's target between calls, without keeping
// their nodes alive. Nodes are stored through setWeak and read back through this helper, which
// gives null for a reference that was never set. Each state registers its own memory as a
// collector root, so the weak references it points to stay valid.
SObject* target(VHgc::GCWeakRef* ref)
{
    return ref ? ref->getAs<SObject>() : nullptr;
}

void setWeak(VHgc::GCWeakRef*& ref, SObject* node)
{
    ref = node ? VHgc::GC::getWeakRef(node) : nullptr;
}

} // namespace

GestureEventData::GestureEventData()
    : type(nullptr)
    , phase(0)
    , point { 0, 0 }
    , isTransform(0)
    , scaleX(1.0f)
    , scaleY(1.0f)
    , offsetX(0)
    , offsetY(0)
    , rotation(0)
    , continuing(false)
{
}

TouchPointState::TouchPointState(VHgc::GC* gc)
{
    // The root covers the object by address and size; without a collector none is made.
    if (gc)
        m_root = std::make_unique<VHgc::GCRoot>(gc, this, sizeof(*this));
}

SObject* TouchPointState::over() const
{
    return target(m_over);
}
void TouchPointState::setOver(SObject* node)
{
    setWeak(m_over, node);
}
SObject* TouchPointState::beginTarget() const
{
    return target(m_beginTarget);
}
void TouchPointState::setBeginTarget(SObject* node)
{
    setWeak(m_beginTarget, node);
}

void TouchPointState::copy(const TouchEventData& record)
{
    data = record;
    // Pointer and length are cleared together, so no count outlives its samples.
    data.samples = nullptr;
    data.samplesLength = 0;
}

TouchState::TouchState(VHgc::GC* gc)
    : m_gc(gc)
{
    if (gc)
        m_root = std::make_unique<VHgc::GCRoot>(gc, this, sizeof(*this));
}

TouchPointState* TouchState::find(int32_t id) const
{
    auto found = m_points.find(id);
    return found == m_points.end() ? nullptr : found->second.get();
}

TouchPointState& TouchState::put(int32_t id)
{
    std::unique_ptr<TouchPointState>& slot = m_points[id];
    // For a known id this deletes the old state, so a pointer from an earlier find dangles.
    slot = std::make_unique<TouchPointState>(m_gc);
    return *slot;
}

std::vector<int32_t> TouchState::ids() const
{
    std::vector<int32_t> out;
    out.reserve(m_points.size());
    // Returns a snapshot, so a caller may remove points while walking it.
    for (const auto& [id, state] : m_points)
        out.push_back(id);
    return out;
}

SObject* TouchState::gestureTarget() const
{
    return target(m_gestureTarget);
}
void TouchState::setGestureTarget(SObject* node)
{
    setWeak(m_gestureTarget, node);
}

void TouchState::reset()
{
    // The input mode, the mouse mapping and the cached gesture names survive a reset.
    m_points.clear();
    hoverPoint.reset();
    setGestureTarget(nullptr);
}
