// player/events/natives/InputEventObjects.cpp: the native halves of the
// input events and their natives: stage coordinates, the update-after-event
// request, touch samples and tool buttons; the text events' native record.
#include "player/events/natives/InputEventObjects.h"

#include "player/core/CorePlayer.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/events/natives/EventClassNumbers.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/events/natives/TextEventObject.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/core/CountedRefs.h"

#include <cmath>
#include <limits>

namespace tvmplus {

namespace {

// Pixels to twips, truncated toward zero and saturated to the int32 range
// (a script may store Infinity or 1e300 there); NaN gives 0.
int32_t twipsOf(double pixels)
{
    // One pixel is 20 twips: 1.27 pixels are 25.4 twips, which become 25, and -1.27 pixels become
    // -25.
    const double twips = pixels * 20;
    // NaN fails both range tests below and would reach the cast, so it leaves first.
    if (std::isnan(twips))
        return 0;
    // The range is tested on the double, because casting a value outside int32 is undefined
    // behaviour.
    if (twips >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (twips <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(twips);
}

} // namespace

// Goes from the event's target to its dispatcher, then to its display node, and maps the point
// with that node's transform. If a step finds nothing, the answer is (0, 0). Nothing is cached, so
// each read uses the target and the transform of that moment.
StagePoint stagePointOf(EventObject* event, double localX, double localY)
{
    ScriptObject* target = event->target();
    if (!isInstanceOfPlatformClass(target, kInteractiveObjectClass))
        return {};
    EventDispatcherObject* dispatcher = EventDispatcherObject::of(target);
    SObject* node = dispatcher ? dispatcher->displayNode() : nullptr;
    if (!node)
        return {};
    // Both coordinates go through the transform, whichever is asked for.
    SPOINT point { twipsOf(localX), twipsOf(localY) };
    // The call rewrites point in place, from the node's local twips to stage twips.
    PlayerTvmCore::of(event->core())->player()->coordinates().localToGlobal(node, point, false);
    // Dividing by 20.0 keeps the fraction: 25 twips give 1.25 pixels.
    return { point.x / 20.0, point.y / 20.0 };
}

void requestUpdateAfterEvent(EventObject* event)
{
    // Only sets a flag on the player; nothing is drawn during this call.
    PlayerTvmCore::of(event->core())->player()->setRenderAfterEvent(true);
}

// --- MouseEventObject -------------------------------------------------------------------

MouseEventObject::MouseEventObject(VTable* vtable, ScriptObject* delegate)
    : LocatedEventObject(vtable, delegate)
{
}

MouseEventObject::~MouseEventObject()
{
    releaseFieldOfDying(this, &m_slots.m_m_relatedObject);
}

bool MouseEventObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    // LocatedEventObject adds only two doubles, so tracing goes straight to EventObject. A
    // reference added to that class would have to be traced too.
    EventObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_slots.m_m_relatedObject);
    return false;
}

// --- TouchEventObject -------------------------------------------------------------------

TouchEventObject::TouchEventObject(VTable* vtable, ScriptObject* delegate)
    : LocatedEventObject(vtable, delegate)
{
}

TouchEventObject::~TouchEventObject()
{
    // The collector does not know the sample buffer, so it is freed here, and the count and raw
    // flag are cleared with it.
    m_samples.reset();
    m_sampleCount = 0;
    m_samplesRaw = false;
    m_toolButtons = 0;
    releaseFieldOfDying(this, &m_slots.m_m_relatedObject);
    releaseFieldOfDying(this, &m_slots.m_m_touchIntent);
}

bool TouchEventObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_slots.m_m_relatedObject);
    gc->traceObjectPointer(m_slots.m_m_touchIntent);
    return false;
}

bool TouchEventObject::isToolButtonDown(int32_t index) const
{
    // The index wraps at 32 while only eight buttons are stored: 32 reads button 0, but 8 and -1
    // (bit 31) answer false.
    const uint32_t bit = uint32_t(index) & 31;
    return bit < 8 && ((m_toolButtons >> bit) & 1) != 0;
}

// Converts raw samples in place on the first call that finds a display list, then writes the whole
// buffer out. Later calls write the converted values again.
uint32_t TouchEventObject::getSamples(ByteArrayObject* bytes, bool append)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(bytes, "bytes");
    if (!append)
        bytes->clear();
    if (m_samplesRaw) {
        CorePlayer* player = PlayerTvmCore::of(core())->player();
        // Without a main display list the samples stay raw and the flag stays set, so a later call
        // can still convert them.
        if (DisplayList* list = player->mainDisplayList()) {
            // The input path's stage twips become stage pixels once.
            for (uint32_t i = 0; i + 1 < m_sampleCount; i += 3) {
                // Each step of three takes x and y and leaves the third value alone. The loop
                // condition makes sure that y exists as well as x.
                float x = m_samples[i];
                float y = m_samples[i + 1];
                player->coordinates().globalToLocalFloat(list->top(), x, y, true);
                m_samples[i] = x / 20.0f;
                m_samples[i + 1] = y / 20.0f;
            }
            // Cleared once all points are done; a second pass would transform them and divide by
            // 20 again.
            m_samplesRaw = false;
        }
    }
    // Floats of an incomplete last triple are written too but not counted: 7 floats are all
    // written and the answer is 2.
    for (uint32_t i = 0; i < m_sampleCount; ++i)
        bytes->writeFloat(m_samples[i]);
    return m_sampleCount / 3;
}

void TouchEventObject::setSamples(ByteArrayObject* bytes)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(bytes, "bytes");
    // Bytes left over after the last whole float are ignored: 10 bytes give 2 floats.
    const uint32_t count = bytes->getLength() / 4;
    // The old samples go before the length is tested, so an empty array clears them.
    m_samples.reset();
    m_sampleCount = 0;
    m_samplesRaw = false;
    if (count == 0)
        return;
    auto buffer = std::make_unique<float[]>(count);
    // Reading moves the array's position, so it is saved here and put back after the loop.
    const uint32_t position = bytes->getPosition();
    bytes->setPosition(0);
    for (uint32_t i = 0; i < count; ++i)
        buffer[i] = float(bytes->readFloat());
    bytes->setPosition(position);
    m_samples = std::move(buffer);
    m_sampleCount = count;
}

// Replaces any earlier samples and marks the new ones raw, so that getSamples converts them.
void TouchEventObject::adoptSamples(std::unique_ptr<float[]> buffer, uint32_t count)
{
    m_samples = std::move(buffer);
    // Tests the member, since the parameter is empty after the move. A null buffer gives count 0
    // whatever was passed.
    m_sampleCount = m_samples ? count : 0;
    m_samplesRaw = m_sampleCount != 0;
}

// --- GestureEventObject -----------------------------------------------------------------

GestureEventObject::GestureEventObject(VTable* vtable, ScriptObject* delegate)
    : LocatedEventObject(vtable, delegate)
{
}

GestureEventObject::~GestureEventObject()
{
    releaseFieldOfDying(this, &m_slots.m_m_phase);
}

bool GestureEventObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    // PressAndTapGestureEventObject inherits this trace unchanged, as it adds only doubles.
    EventObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_slots.m_m_phase);
    return false;
}

// --- TextEventObject, SoftKeyboardEventObject, ThrottleEventObject ----------------------

TextEventObject::TextEventObject(VTable* vtable, ScriptObject* delegate)
    : EventObject(vtable, delegate)
{
}

TextEventObject::~TextEventObject()
{
    m_nativeData.reset();
    releaseFieldOfDying(this, &m_slots.m_text);
}

bool TextEventObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_slots.m_text);
    return false;
}

void TextEventObject::copyNativeData(TextEventObject* other)
{
    // A null source, or one without a record, leaves this event's own record as it was.
    if (other && other->m_nativeData)
        setNativeData(*other->m_nativeData);
}

void TextEventObject::setNativeData(const NativeData& data)
{
    // The copy is complete before the old record is replaced, so data may be this event's own
    // record.
    auto copy = std::make_unique<NativeData>();
    std::copy(std::begin(data.payload), std::end(data.payload), copy->payload);
    // Only the payload is carried over; the copy does not take on the source's link.
    copy->link = 0;
    m_nativeData = std::move(copy);
}

SoftKeyboardEventObject::~SoftKeyboardEventObject()
{
    // Both slots are counted, and the same two are traced below; the lists must stay in step.
    releaseFieldOfDying(this, &m_slots.m_m_relatedObject);
    releaseFieldOfDying(this, &m_slots.m_m_triggerType);
}

bool SoftKeyboardEventObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_slots.m_m_relatedObject);
    gc->traceObjectPointer(m_slots.m_m_triggerType);
    return false;
}

ThrottleEventObject::~ThrottleEventObject()
{
    // The state is the one counted slot here, released once and traced below.
    releaseFieldOfDying(this, &m_slots.m_m_state);
}

bool ThrottleEventObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_slots.m_m_state);
    return false;
}

} // namespace tvmplus
