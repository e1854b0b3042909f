// player/events/natives/InputEventObjects.h
//
// The native halves of the pointer, touch, gesture and key events: the
// values the input paths fill and the classes' accessors read and write
// directly (coordinates in pixels of the target's space, the key code and
// modifier flags, the touch samples), followed by the fields each script
// class declares (m_slots).
//
// Invariants:
//  1. Every field is zero, false or null before the script constructor
//     runs; the reference slots of m_slots are counted, traced here and
//     released by the destructor.
//  2. A TouchEventObject owns its sample buffer: m_sampleCount floats
//     outside the collected heap, consecutive (x, y, value) triples; the
//     buffer is null exactly when the count is 0. m_samplesRaw means the
//     x and y are still as the input path delivered them (stage twips),
//     not yet stage pixels.
#pragma once

// The generated shells of the platform classes build on what these give.
#include "gen/platform/GestureEvent.h"
#include "gen/platform/KeyboardEvent.h"
#include "gen/platform/MouseEvent.h"
#include "gen/platform/TouchEvent.h"
#include "player/events/natives/EventClasses.h"
#include "player/events/natives/EventObject.h"

#include <memory>

namespace tvmplus {

class ByteArrayObject;

// What the stage-coordinate natives share: the point (x, y) of the
// target's local space, in pixels, on the stage; 0 without an interactive
// target.
struct StagePoint {
    double x = 0;
    double y = 0;
};
StagePoint stagePointOf(EventObject* event, double localX, double localY);
// Asks the player to draw once the handling of the current event is over.
void requestUpdateAfterEvent(EventObject* event);

// What the mouse, touch and gesture events share: the point in the
// target's space the event happened at, read on the stage too, and the
// request to draw after it.
class LocatedEventObject : public EventObject {
public:
    using EventObject::EventObject;

    // --- Natives --------------------------------------------------------------
    double getLocalX() const { return m_localX; }
    void setLocalX(double value) { m_localX = value; }
    double getLocalY() const { return m_localY; }
    void setLocalY(double value) { m_localY = value; }
    void updateAfterEvent() { requestUpdateAfterEvent(this); }
    double getStageX() { return stagePointOf(this, m_localX, m_localY).x; }
    double getStageY() { return stagePointOf(this, m_localX, m_localY).y; }

private:
    double m_localX = 0;
    double m_localY = 0;
};

class MouseEventObject final : public LocatedEventObject {
public:
    MouseEventObject(VTable* vtable, ScriptObject* delegate);
    ~MouseEventObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives --------------------------------------------------------------
    double getMovementX() const { return m_movementX; }
    void setMovementX(double value) { m_movementX = value; }
    double getMovementY() const { return m_movementY; }
    void setMovementY(double value) { m_movementY = value; }

private:
    double m_movementX = 0;
    double m_movementY = 0;

public:
    platformlib::MouseEventSlots m_slots {};
};

class KeyboardEventObject final : public EventObject {
public:
    using EventObject::EventObject;

    // --- Natives --------------------------------------------------------------
    uint32_t getCharCode() const { return m_charCode; }
    void setCharCode(uint32_t value) { m_charCode = value; }
    bool getCtrlKey() const { return m_ctrlKey; }
    void setCtrlKey(bool value) { m_ctrlKey = value; }
    bool getAltKey() const { return m_altKey; }
    void setAltKey(bool value) { m_altKey = value; }
    bool getShiftKey() const { return m_shiftKey; }
    void setShiftKey(bool value) { m_shiftKey = value; }
    bool getCommandKey() const { return m_commandKey; }
    void setCommandKey(bool value) { m_commandKey = value; }
    void updateAfterEvent() { requestUpdateAfterEvent(this); }

private:
    uint32_t m_charCode = 0;
    bool m_ctrlKey = false;
    bool m_altKey = false;
    bool m_shiftKey = false;
    bool m_commandKey = false;

public:
    platformlib::KeyboardEventSlots m_slots {};
};

class TouchEventObject final : public LocatedEventObject {
public:
    TouchEventObject(VTable* vtable, ScriptObject* delegate);
    ~TouchEventObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives --------------------------------------------------------------
    // Bit (index AND 31) of the tool buttons.
    bool isToolButtonDown(int32_t index) const;
    // Writes every float (converted to stage pixels first, once) to bytes,
    // cleared first unless append; answers the number of whole samples.
    // TypeError 2007 naming "bytes" for a null array.
    uint32_t getSamples(ByteArrayObject* bytes, bool append);
    uint32_t privateGetSamples(ByteArrayObject* bytes) { return getSamples(bytes, false); }
    // Replaces the buffer by the whole floats of bytes, read from its start
    // in its byte order; they are stage pixels already.
    void setSamples(ByteArrayObject* bytes);

    // --- The input path --------------------------------------------------------
    // Takes over count floats of raw samples (the record gives them up).
    void adoptSamples(std::unique_ptr<float[]> buffer, uint32_t count);
    void setToolButtons(uint8_t bits) { m_toolButtons = bits; }
    uint32_t sampleCount() const { return m_sampleCount; }
    bool samplesRaw() const { return m_samplesRaw; }
    const float* samples() const { return m_samples.get(); }

private:
    std::unique_ptr<float[]> m_samples;
    uint32_t m_sampleCount = 0;
    bool m_samplesRaw = false;
    uint8_t m_toolButtons = 0;

public:
    platformlib::TouchEventSlots m_slots {};
};

class GestureEventObject : public LocatedEventObject {
public:
    GestureEventObject(VTable* vtable, ScriptObject* delegate);
    ~GestureEventObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    platformlib::GestureEventSlots m_slots {};
};

// The position of the tap that followed the press, after the fields
// GestureEvent declares.
class PressAndTapGestureEventObject final : public GestureEventObject {
public:
    using GestureEventObject::GestureEventObject;

    // --- Natives --------------------------------------------------------------
    double getTapLocalX() const { return m_tapLocalX; }
    void setTapLocalX(double value) { m_tapLocalX = value; }
    double getTapLocalY() const { return m_tapLocalY; }
    void setTapLocalY(double value) { m_tapLocalY = value; }
    double getTapStageX() { return stagePointOf(this, m_tapLocalX, m_tapLocalY).x; }
    double getTapStageY() { return stagePointOf(this, m_tapLocalX, m_tapLocalY).y; }

private:
    double m_tapLocalX = 0;
    double m_tapLocalY = 0;
};

// GestureEvent's class object: the base of its two subclasses' class
// objects, which add their own constants.
class GestureEventClass : public EventClassBase {
public:
    using InstanceType = GestureEventObject;
    explicit GestureEventClass(VTable* cvtable)
        : EventClassBase(cvtable)
    {
    }
    platformlib::GestureEventClassSlots m_slots {};
};

} // namespace tvmplus
