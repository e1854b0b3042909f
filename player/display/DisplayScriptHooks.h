// player/display/DisplayScriptHooks.h
//
// DisplayScriptHooks: what the display list asks of the script side (event
// dispatch, script errors and the VM binding's construction list) through
// the player, which holds one installed by the event dispatch above the VM
// binding. Without one, no event is sent, no node is queued, and the
// errors come back as statuses only.
#pragma once

#include <cstdint>
#include <vector>

class DisplayList;
class ScriptPlayer;
class SObject;

namespace tvmplus {
class ScriptObject;
} // namespace tvmplus

class DisplayScriptHooks {
public:
    virtual ~DisplayScriptHooks() = default;

    // Builds and dispatches a plain event of type on node's script object,
    // only when some listener on its propagation path wants it.
    virtual void dispatchEventOfType(SObject* node, const char* type, bool bubbles, bool cancelable) = 0;
    // A non-bubbling event to node's script object and then to those of
    // every node below it, depth first in child order.
    virtual void dispatchEventOfTypeToSubtree(SObject* node, const char* type) = 0;
    // Registers the broadcast listeners (enter frame and the like) of every
    // script object of node's subtree with list, children first.
    virtual void registerBroadcastListeners(SObject* node, DisplayList* list) = 0;
    // Appends node and the ancestors an event on it reaches, nearest first.
    virtual void buildPropagationPath(SObject* node, std::vector<SObject*>& out) = 0;

    // Throws the script error of the player's message table, for code of
    // node's movie: class is one of these, id its number. Returns only when
    // it cannot throw.
    enum class ErrorClass { Error, ArgumentError };
    virtual void throwScriptError(SObject* node, ErrorClass errorClass, int32_t id) = 0;

    // Puts node on the VM binding's construction list (TX3 content).
    virtual void queueConstruction(SObject* node) = 0;

    // Whether a broadcast listener belongs to movie: a display object whose
    // node, or a FrameLabel whose clip, a timeline of movie placed.
    virtual bool belongsToMovie(tvmplus::ScriptObject* listener, ScriptPlayer* movie) = 0;
    // Drops movie's listeners from the player's own broadcast lists
    // (activate, deactivate, throttle).
    virtual void forgetPlayerListenersOfMovie(ScriptPlayer* movie) = 0;

    // The touch and gesture listener counts of node's script object (0
    // without one).
    virtual void listenerCounts(SObject* node, int32_t* touch, int32_t* gesture) = 0;
};
