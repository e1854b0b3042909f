// player/events/natives/EventObject.h
//
// EventObject: the native half of vexa.events.Event and of every event
// class: the interned type, the target and current target of a dispatch,
// the phase and the flags the listeners set. Only the dispatch writes the
// target, the current target and the phase.
//
// Invariants:
//  1. type is interned, so equal types are one String and compare by
//     identity.
//  2. A new event is at phase 2 with no target; the three flags, once set,
//     stay set.
//  3. defaultPrevented is set only on a cancelable event.
#pragma once

// The generated shells of the platform classes build on what these give.
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class String;

class EventObject : public ScriptObject {
public:
    enum Phase : uint32_t { kCapturing = 1, kAtTarget = 2, kBubbling = 3 };

    EventObject(VTable* vtable, ScriptObject* delegate);
    ~EventObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives ------------------------------------------------------------------
    // TypeError 2007 naming "type" for a null type.
    void ctor(String* type, bool bubbles, bool cancelable);
    String* getType() const { return m_type; }
    bool getBubbles() const { return m_bubbles; }
    bool getCancelable() const { return m_cancelable; }
    Atom getTarget() const { return m_target ? m_target->toAtom() : kNullObjectAtom; }
    Atom getCurrentTarget() const { return m_currentTarget ? m_currentTarget->toAtom() : kNullObjectAtom; }
    uint32_t getEventPhase() const { return m_eventPhase; }
    void stopPropagation() { m_propagationStopped = true; }
    void stopImmediatePropagation() { m_immediatePropagationStopped = true; }
    void preventDefault()
    {
        if (m_cancelable)
            m_defaultPrevented = true;
    }
    bool isDefaultPrevented() const { return m_defaultPrevented; }

    // --- What the dispatch writes and reads ---------------------------------------
    ScriptObject* target() const { return m_target; }
    ScriptObject* currentTarget() const { return m_currentTarget; }
    void setTarget(ScriptObject* target);
    void setCurrentTarget(ScriptObject* target);
    void setEventPhase(uint32_t phase) { m_eventPhase = phase; }
    bool propagationStopped() const { return m_propagationStopped; }
    bool immediatePropagationStopped() const { return m_immediatePropagationStopped; }
    // Either flag ends the propagation to further dispatchers.
    bool isStopped() const { return m_propagationStopped || m_immediatePropagationStopped; }

private:
    String* m_type = nullptr; // counted
    ScriptObject* m_target = nullptr; // counted
    ScriptObject* m_currentTarget = nullptr; // counted
    uint32_t m_eventPhase = kAtTarget;
    bool m_bubbles = false;
    bool m_cancelable = false;
    bool m_propagationStopped = false;
    bool m_immediatePropagationStopped = false;
    bool m_defaultPrevented = false;
};

} // namespace tvmplus
