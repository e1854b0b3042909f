// player/events/natives/EventDispatcherObject.h
//
// EventDispatcherObject: the native half of vexa.events.EventDispatcher and
// the native base of every class that dispatches events. It records the
// listeners (ListenerTable), registers itself with the player's broadcast
// lists for the types the player raises itself, and delivers events:
// alone at the target for a plain dispatcher, along the propagation path
// through the display tree (capture, target, bubble) for a display object.
//
// Invariants:
//  1. No table until the first listener is added; dropAllRegistrations
//     returns to that state.
//  2. Each listener call runs under its own exception frame and the VM's
//     safepoint scope; what it throws goes to the player's uncaught-error
//     report, never to the code that raised the event.
//  3. The dispatch depth counts the dispatches of this object under way;
//     the overflow flag is set from the recursion error until one of them
//     completes.
#pragma once

// The generated shells of the platform classes build on what these give.
#include "player/events/natives/EventObject.h"
#include "player/events/natives/ListenerTable.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

#include <memory>
#include <vector>

class DisplayList;
class SObject;
class ScriptPlayer;
class SecurityContext;

namespace tvmplus {

class CodeContext;
class FunctionObject;
class PlayerTvmCore;

class EventDispatcherObject : public ScriptObject {
public:
    EventDispatcherObject(VTable* vtable, ScriptObject* delegate);
    ~EventDispatcherObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;
    // The object's size plus its groups (bytesUsed).
    uint64_t memorySize() const override;

    // --- Natives --------------------------------------------------------------------
    void ctor(ScriptObject* target);
    void addEventListener(
        String* type, FunctionObject* listener, bool useCapture, int32_t priority, bool useWeakReference);
    void removeEventListener(String* type, FunctionObject* listener, bool useCapture);
    bool hasEventListener(String* type);
    bool willTrigger(String* type);
    // True unless a listener prevented the default; an event that has a
    // target already, or a player that cannot dispatch now, delivers
    // nothing.
    bool dispatchEventFunction(EventObject* event);

    // --- Operations a native subclass may override ---------------------------------
    // Whether a listener of type is registered in either phase; with
    // checkSecurity, a LoaderInfo's bubble-phase listeners count only when
    // the caller may access their code.
    virtual bool hasListeners(String* type, bool checkSecurity);
    // The listeners of the event's current phase, highest priority first.
    virtual void invokeListeners(EventObject* event, bool isStage);
    virtual void dispatchAlongPath(EventObject* event, const std::vector<SObject*>& path);
    // Told after the registration, and after the removal, of a listener.
    virtual void listenerAdded(String*) { }
    virtual void listenerRemoved(String*) { }
    // The display list of a display object's node; null for others.
    virtual DisplayList* displayListOf() { return nullptr; }
    // The display node of a display object (the display objects' natives
    // answer it); null for other dispatchers.
    virtual SObject* displayNode() { return nullptr; }

    // --- Native operations -----------------------------------------------------------
    // The aggregate target given to the constructor, else this object.
    ScriptObject* eventTarget() { return m_target ? m_target : this; }
    ScriptObject* aggregateTarget() const { return m_target; }
    bool isDisplayObject();
    bool isOnStage();
    bool canDispatch();
    CodeContext* getCodeContext() const { return m_codeContext; }
    // The path from this object's node up (see buildPropagationPath) and
    // whether some dispatcher on it, or the application object for a
    // display object, listens for type.
    bool isListenedAlongPath(String* type, bool checkSecurity, std::vector<SObject*>& path);
    void buildPropagationPath(std::vector<SObject*>& path);
    // Forgets every entry the movie registered.
    void removeListenersOfMovie(ScriptPlayer* movie);
    // Undoes every broadcast registration and forgets the table.
    void dropAllRegistrations();
    int32_t touchListenerCount() const { return m_table ? m_table->counts.touch : 0; }
    int32_t gestureListenerCount() const { return m_table ? m_table->counts.gesture : 0; }
    // The list of the phase, priority and type (made when asked); null
    // when there is none. Lookups purge entries whose function died.
    ListenerList* getListenerList(String* type, bool useCapture, int32_t priority, bool create);
    ListenerList* listenerListFor(PriorityGroup* group, String* type);
    uint16_t dispatchDepth() const { return m_depth; }
    // The priorities of the phase's groups, highest first.
    std::vector<int32_t> listenerPriorities(bool useCapture) const;

    // The dispatcher of a script object, or null when it is none.
    static EventDispatcherObject* of(ScriptObject* object);

protected:
    PlayerTvmCore* playerCore() const;

private:
    // The interned type; TypeError 2007 for a null type or listener.
    String* checkedType(String* type, FunctionObject* listener);
    bool findListener(String* type, bool useCapture, FunctionObject* function, ListenerList** list,
        size_t* position, const int32_t* skipPriority);
    void registerBroadcast(String* type);
    void unregisterBroadcast(String* type);
    void countTouchAndGesture(String* type, int32_t delta);
    // The unhandled-event report of an error event nobody heard.
    void reportUnhandledEvent(EventObject* event, String* type);
    void releaseEntry(ListenerEntry& entry);
    void storeEntryListener(ListenerEntry& entry, FunctionObject* listener, bool weak);

    std::unique_ptr<ListenerTable> m_table;
    ScriptObject* m_target = nullptr; // counted
    CodeContext* m_codeContext = nullptr;
    uint16_t m_depth = 0;
    bool m_overflowReported = false;
};

} // namespace tvmplus
