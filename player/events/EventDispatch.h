// player/events/EventDispatch.h
//
// EventDispatch: how events reach script objects, for the player's core
// (PlayerTvmCore::EventDelivery, the uncaught-error hook) and for the
// display list (DisplayScriptHooks): events the player raises itself are
// built only when some dispatcher on their path listens, then delivered by
// the dispatcher's native half (EventDispatcherObject) through the
// capture, target and bubble phases; subtrees are served depth first; a
// subtree's broadcast listeners join a display list; an uncaught error
// becomes an UncaughtErrorEvent for the loaders' chain
// (UncaughtErrorChain). Made for one core, it installs itself in the core
// and its player and takes itself out when it goes.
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
#include "player/events/natives/UncaughtErrorChain.h"

#include <cstdint>
#include <vector>

class SObject;

namespace tvmplus {

class EventDispatcherObject;
class EventObject;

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

    explicit EventDispatch(PlayerTvmCore* core);
    ~EventDispatch() override;
    EventDispatch(const EventDispatch&) = delete;
    EventDispatch& operator=(const EventDispatch&) = delete;

    // What the loading of movies answers for the uncaught-error chain; none
    // until it is installed (then no UncaughtErrorEvent is delivered).
    void setLoaders(UncaughtErrorChain::Loaders* loaders) { m_loaders = loaders; }

    // Delivers record to target (and along its path when it is a display
    // object) when someone listens; answers whether anyone did. An error of
    // the delivery itself (the recursion limit) is reported as uncaught.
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
    // The event of record, made through its class; null for the classes
    // not declared yet.
    EventObject* makeEvent(EventDispatcherObject* target, const EventRecord& record);
    void dispatchToSubtree(SObject* node, const EventRecord& record);
    // The display list's hook for the focus events of newer content
    // ("focusIn", "focusOut", "keyFocusChange", "mouseFocusChange" and the
    // tab activation's "click"): true when a listener prevented the default.
    static bool dispatchFocusEvent(
        void* context, SObject* target, const char* type, SObject* related, int32_t detail);
    // PlayerTvmCore's uncaught-error hook: true when a listener prevented
    // the default.
    static bool offerUncaughtError(
        void* context, PlayerToplevel* toplevel, Atom thrown, ScriptObject* origin, ScriptPlayer* movie);

    PlayerTvmCore* m_core;
    UncaughtErrorChain::Loaders* m_loaders = nullptr;
};

} // namespace tvmplus
