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
class StackTrace;
struct GestureEventData;
struct TouchEventData;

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
    // The security context a display object keeps of its own, which its
    // propagation path is judged by; null for others, whose code context's
    // is used.
    virtual SecurityContext* ownSecurityContext() const { return nullptr; }
    // A timeline's frame scripts, which the VM binding runs at the end of a
    // frame (MovieClip's native half keeps them; others have none).
    virtual bool hasFrameScriptNow() { return false; }
    virtual bool hasFrameScript(int32_t /*frame*/) { return false; }
    virtual void runFrameScript(int32_t /*frame*/) { }
    virtual void runPendingGoto() { }

    // --- Native operations -----------------------------------------------------------
    // The aggregate target given to the constructor, else this object.
    ScriptObject* eventTarget() { return m_target ? m_target : this; }
    ScriptObject* aggregateTarget() const { return m_target; }
    bool isDisplayObject();
    bool isOnStage();
    bool canDispatch();
    CodeContext* getCodeContext() const { return m_codeContext; }
    // Keeps the call stack of the code making this object, when the core
    // keeps call stacks (its debugger or a sampler does); the reports of
    // its unheard error events then end with it. The constructors of the
    // classes whose failures arrive later, as events, call it.
    void recordCreationStack();
    StackTrace* creationStack() const { return m_creationStack; }
    // The path from this object's node up (see buildPropagationPath) and
    // whether some dispatcher on it, or the application object for a
    // display object, listens for type.
    bool isListenedAlongPath(String* type, bool checkSecurity, std::vector<SObject*>& path);
    void buildPropagationPath(std::vector<SObject*>& path);
    // Forgets every entry the movie registered.
    void removeListenersOfMovie(ScriptPlayer* movie);
    // Undoes every broadcast registration and forgets the table.
    void dropAllRegistrations();
    // For each dispatcher of the subtree (children first) that has pending
    // render listeners and now belongs to a display list: registers them
    // there. Called when a subtree is attached.
    static void attachPendingRender(SObject* root);
    // This dispatcher's pending render listeners, registered with list.
    void flushPendingRender(DisplayList* list);
    // False while no listener was ever added: hasListeners is false then.
    bool hasListenerTable() const { return m_table != nullptr; }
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
    // The input builders (mouse, touch, gesture, key) tell this of each
    // event they raise: the application object keeps the time of the last
    // user input. Process-wide; null: nobody listens.
    using UserInputObserver = void (*)(TvmCore* core);
    static void setUserInputObserver(UserInputObserver observer);

    // --- Builders (EventBuilders.cpp) -------------------------------------------------
    // Native code raises an event on this dispatcher as its target: only when
    // a dispatcher on its path listens is the event made, through its class's
    // constructor, and delivered; an event no listener kept is freed at once.
    // Each answers whether a listener prevented the default (the input
    // builders: of the last event). Errors of building or delivering go to
    // the player's uncaught-error report with this dispatcher.
    bool dispatchEventOfType(String* type, bool bubbles, bool cancelable);
    // Target phase only, no path, gated by willTrigger: the player's frame
    // and state broadcasts. target null means this dispatcher's own.
    bool dispatchBroadcastEvent(String* type, ScriptObject* target);
    bool dispatchThrottleEvent(String* type, String* state, double targetFrameRate, ScriptObject* target);
    // (x, y) in view twips; with movement, movementX and movementY get them.
    bool dispatchMouseEvent(String* type, bool bubbles, bool cancelable, ScriptObject* relatedObject,
        int32_t delta, int32_t clickCount, bool* delivered, double x, double y, bool movement);
    bool dispatchTouchEvent(String* type, bool bubbles, bool cancelable, TouchEventData& record,
        ScriptObject* relatedObject, bool* delivered);
    bool dispatchGestureEvent(
        String* type, bool bubbles, bool cancelable, const GestureEventData& record, bool* delivered);
    bool dispatchKeyboardEvent(String* type, bool bubbles, bool cancelable, uint32_t charCode,
        uint32_t keyCode, uint32_t keyLocation, bool* delivered);
    bool dispatchSoftKeyboardEvent(
        String* type, bool bubbles, bool cancelable, ScriptObject* relatedObject, String* triggerType);
    bool dispatchFocusChangeEvent(String* type, bool bubbles, bool cancelable, ScriptObject* relatedObject,
        uint32_t keyCode, String* direction);
    bool dispatchFocusEvent(String* type, bool bubbles, bool cancelable, String* direction);
    // A stage web view's navigation: location may be null.
    bool dispatchLocationChangeEvent(String* type, bool bubbles, bool cancelable, String* location);
    // Delivered directly; nativeData (may be null) is copied into the event.
    bool dispatchTextEvent(String* type, bool bubbles, bool cancelable, String* text, const void* nativeData);
    // Delivered directly: asks the listeners of "imeStartComposition" for
    // the input method's client of a composition on this object. Answers
    // the client a listener set on the IMEEvent (null for none, also when
    // this object is on no display list or another request is being
    // delivered).
    ScriptObject* dispatchImeStartComposition();
    bool dispatchTimerEvent(String* type, bool bubbles, bool cancelable);
    // One of the three targets is set: the one the shader job wrote.
    bool dispatchShaderEvent(String* type, bool bubbles, bool cancelable, ScriptObject* bitmapData,
        ScriptObject* byteArray, ScriptObject* vector);
    bool dispatchProgressEvent(String* type, bool bubbles, bool cancelable, uint64_t loaded, uint64_t total);
    bool dispatchStatusEvent(String* type, bool bubbles, bool cancelable, String* code, String* level);
    // The status of a connection, stream, group or shared object. Unheard,
    // an info whose "level" is the String "error" is reported (the text of
    // 2044 for "NetStatusEvent", " level=error, code=" and its "code").
    bool dispatchNetStatusEvent(String* type, bool bubbles, bool cancelable, ScriptObject* info);
    // A NetMonitor hears of a new stream (its script object).
    bool dispatchNetMonitorEvent(String* type, bool bubbles, bool cancelable, ScriptObject* netStream);
    bool dispatchPermissionEvent(String* type, bool bubbles, bool cancelable, String* status);
    // A camera's or a microphone's activity began (activating) or ended.
    bool dispatchActivityEvent(String* type, bool bubbles, bool cancelable, bool activating);
    // The sensors' readings, in the builders' own argument orders: the
    // event classes' constructors take the timestamp first.
    bool dispatchAccelerometerEvent(
        String* type, bool bubbles, bool cancelable, double x, double y, double z, double timestamp);
    bool dispatchGeolocationEvent(String* type, bool bubbles, bool cancelable, double latitude,
        double longitude, double altitude, double horizontalAccuracy, double verticalAccuracy, double speed,
        double heading, double timestamp);
    bool dispatchDeviceRotationEvent(String* type, bool bubbles, bool cancelable, ScriptObject* quaternion,
        double roll, double pitch, double yaw, double timestamp);
    bool dispatchDataEvent(String* type, bool bubbles, bool cancelable, String* data);
    // An HTTPStatusEvent of the type ("httpStatus" or "httpResponseStatus")
    // with the response's URL and its headers ("Name: value" lines, CR LF
    // each); what goes wrong while it is built is dropped.
    void dispatchHTTPStatusEvent(
        String* type, int32_t status, bool redirected, String* responseURL, String* headerText);
    // A script-fed sound asks for samples: data is the Sound's ByteArray.
    bool dispatchSampleDataEvent(
        String* type, bool bubbles, bool cancelable, double position, ScriptObject* data);
    // device: a GameInputDevice, or null.
    bool dispatchGameInputEvent(String* type, bool bubbles, bool cancelable, ScriptObject* device);
    bool dispatchVsyncAvailabilityEvent(String* type, bool bubbles, bool cancelable, bool available);
    // reason reaches the event for root movies of version 20 and later,
    // driver from version 26 on.
    bool dispatchStageVideoAvailabilityEvent(
        String* type, bool bubbles, bool cancelable, String* availability, String* reason, String* driver);
    // Gated only by the player's state and delivered directly.
    bool dispatchStageOrientationEvent(
        String* type, bool bubbles, bool cancelable, String* beforeOrientation, String* afterOrientation);
    // The error builders: heard, the event is delivered; unheard, it is
    // offered to the uncaught-error listeners and, unless one prevents the
    // default, its report ("Error #2044 ...") is traced.
    bool dispatchErrorEvent(String* type, bool bubbles, bool cancelable, String* text, int32_t errorID);
    bool dispatchErrorEventForId(String* type, bool bubbles, bool cancelable, int32_t errorID);
    bool dispatchIOErrorEvent(String* type, bool bubbles, bool cancelable, int32_t errorID, String* url);
    bool dispatchFileIOErrorEvent(String* type, bool bubbles, bool cancelable, int32_t errorID, String* path);
    bool dispatchSecurityErrorEvent(
        int32_t errorID, String* a1 = nullptr, String* a2 = nullptr, String* a3 = nullptr);
    // An error that is not an object stops the player's scripts instead.
    bool dispatchAsyncErrorEvent(
        String* type, bool bubbles, bool cancelable, int32_t errorID, String* argument, Atom error);

protected:
    PlayerTvmCore* playerCore() const;
    // The display list whose "render" registrations hold this display
    // object's listeners: the one showing its node, else its own.
    DisplayList* renderListOf();

private:
    // The builders' shared steps (EventBuilders.cpp).
    // Gate, path test, then make() (an event, or null for none) and its
    // delivery along the path, all inside one reporting frame.
    template <class Make> bool buildAndDeliver(String* type, Make&& make);
    template <class Make> bool deliverMade(Make&& make, const std::vector<SObject*>& path);
    bool deliverPrepared(EventObject* event, const std::vector<SObject*>& path);
    bool reportUnheardError(String* report, EventObject* event);
    bool dispatchIOError(String* type, bool bubbles, bool cancelable, int32_t errorID, String* where,
        const char* separator, bool shortGate);

    // The interned type; TypeError 2007 for a null type or listener.
    String* checkedType(String* type, FunctionObject* listener);
    bool findListener(String* type, bool useCapture, FunctionObject* function, ListenerList** list,
        size_t* position, const int32_t* skipPriority);
    void registerBroadcast(String* type);
    // registrant: the context that added the listener, when it is not the
    // running code's (null: the caller's).
    void unregisterBroadcast(String* type, SecurityContext* registrant = nullptr);
    void countTouchAndGesture(String* type, int32_t delta);
    // The unhandled-event report of an error event nobody heard.
    void reportUnhandledEvent(EventObject* event, String* type);
    // The report followed by a line break and the creation stack, when
    // there is one.
    String* withCreationStack(String* report);
    // The report of an unheard status whose info has level "error", or null
    // (info's properties read in a frame of their own, errors swallowed).
    String* netStatusErrorReport(Atom info);
    void releaseEntry(ListenerEntry& entry);
    void storeEntryListener(ListenerEntry& entry, FunctionObject* listener, bool weak);

    std::unique_ptr<ListenerTable> m_table;
    ScriptObject* m_target = nullptr; // counted
    CodeContext* m_codeContext = nullptr;
    StackTrace* m_creationStack = nullptr; // traced
    uint16_t m_depth = 0;
    bool m_overflowReported = false;
};

} // namespace tvmplus
