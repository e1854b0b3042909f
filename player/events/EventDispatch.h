// player/events/EventDispatch.h
//
// EventDispatch: how events reach script objects, for the player's core
// (PlayerTvmCore::EventDelivery) and for the display list
// (DisplayScriptHooks): propagation paths through the display tree, the
// capture, target and bubble phases, delivery to a subtree, and the
// registration of a subtree's broadcast listeners with its display list.
// Made for one core, it installs itself in the core and its player and
// takes itself out when it goes.
//
// What a dispatcher's listeners are, and the event objects they receive,
// belong to the native halves of the script classes EventDispatcher and
// Event; they answer through Listeners. Without it nobody listens and
// nothing is delivered.
//
// Invariants:
//  1. An event is built and delivered only when some dispatcher on its
//     path listens for its type.
//  2. A path holds the target's node first and then ancestors, each with a
//     script object, up to the root of the target's display list (on the
//     stage) or to the last ancestor with a script object.
#pragma once

#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayScriptHooks.h"

#include <cstdint>
#include <vector>

class SObject;

namespace tvmplus {

class EventDispatch final : public PlayerTvmCore::EventDelivery, public DisplayScriptHooks {
public:
    // An event as native code raises it: its class and the arguments its
    // constructor takes after type, bubbles and cancelable.
    struct EventRecord {
        enum class Kind { Plain, FullScreen, Throttle, AllComplete };
        Kind kind = Kind::Plain;
        String* type = nullptr;
        bool bubbles = false;
        bool cancelable = false;
        bool fullScreen = false;
        bool interactive = false;
        String* state = nullptr;
        double frameRate = 0;
        ScriptObject* related = nullptr;
    };
    // Phases: 1 capturing, 2 at the target, 3 bubbling.
    enum Phase : int32_t { kCapturing = 1, kAtTarget = 2, kBubbling = 3 };

    // What the native halves of the dispatchers answer.
    class Listeners {
    public:
        virtual ~Listeners() = default;
        // The display node of a display object, null for other dispatchers.
        virtual SObject* nodeOf(ScriptObject* dispatcher) = 0;
        // Whether dispatcher has a listener of type for the phase (capture
        // listeners for phase 1, the others for phases 2 and 3).
        virtual bool hasListeners(ScriptObject* dispatcher, String* type, bool capture) = 0;
        // Calls dispatcher's listeners of the phase with the event (made
        // once per dispatch from record, target being its target); true when
        // one stopped the propagation.
        virtual bool invokeListeners(
            ScriptObject* dispatcher, ScriptObject* target, const EventRecord& record, Phase phase)
            = 0;
        // The touch and gesture listener counts of dispatcher.
        virtual void listenerCounts(ScriptObject*, int32_t* touch, int32_t* gesture)
        {
            *touch = 0;
            *gesture = 0;
        }
    };

    explicit EventDispatch(PlayerTvmCore* core);
    ~EventDispatch() override;
    EventDispatch(const EventDispatch&) = delete;
    EventDispatch& operator=(const EventDispatch&) = delete;

    void setListeners(Listeners* listeners) { m_listeners = listeners; }

    // Delivers record to target (and along its path when it is a display
    // object) when someone listens; answers whether anyone did.
    bool dispatch(ScriptObject* target, const EventRecord& record);

    // --- PlayerTvmCore::EventDelivery ---------------------------------------------------
    void dispatchEventOfType(ScriptObject* target, String* type, bool bubbles, bool cancelable) override;
    void dispatchFullScreenEvent(
        ScriptObject* target, String* type, bool fullScreen, bool interactive) override;
    void dispatchThrottleEvent(ScriptObject* target, String* type, String* state, double frameRate) override;
    void dispatchAllCompleteEvent(ScriptObject* target, String* type, ScriptObject* related) override;

    // --- DisplayScriptHooks ---------------------------------------------------------------
    void dispatchEventOfType(SObject* node, const char* type, bool bubbles, bool cancelable) override;
    void dispatchEventOfTypeToSubtree(SObject* node, const char* type) override;
    void registerBroadcastListeners(SObject* node, DisplayList* list) override;
    void buildPropagationPath(SObject* node, std::vector<SObject*>& out) override;
    void throwScriptError(SObject* node, ErrorClass errorClass, int32_t id) override;
    void queueConstruction(SObject* node) override;
    bool belongsToMovie(ScriptObject* listener, ScriptPlayer* movie) override;
    void forgetPlayerListenersOfMovie(ScriptPlayer* movie) override;
    void listenerCounts(SObject* node, int32_t* touch, int32_t* gesture) override;

private:
    bool dispatchAlongPath(
        ScriptObject* target, const EventRecord& record, const std::vector<SObject*>& path);
    void dispatchToSubtree(SObject* node, const EventRecord& record);

    PlayerTvmCore* m_core;
    Listeners* m_listeners = nullptr;
};

} // namespace tvmplus
