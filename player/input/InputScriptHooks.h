// player/input/InputScriptHooks.h
//
// InputScriptHooks: what the mouse paths ask of the script side: the
// interactive settings of a node's script object, and the mouse events
// themselves. The script side installs one in the player
// (CorePlayer::setInputScriptHooks); without it no mouse event is sent
// and every node has the settings a fresh InteractiveObject has.
#pragma once

#include <cstdint>
#include <vector>

class SObject;

class InputScriptHooks {
public:
    // The settings of a script object, as its class starts them.
    struct Interactive {
        bool mouseEnabled = true;
        bool mouseChildren = true;
        bool buttonMode = false;
        bool useHandCursor = true;
        bool doubleClickEnabled = false;
        // A SimpleButton's or MovieClip's enabled.
        bool enabled = true;
    };

    virtual ~InputScriptHooks() = default;

    // Those of node's script object; the defaults without one.
    virtual Interactive interactiveOf(SObject* node) = 0;
    // Builds and dispatches a MouseEvent of type on node's script object (a
    // node without one receives nothing), only when some dispatcher on its
    // path listens; (x, y) are in the raster
    // units of the node's display list, related the related object's node
    // or null. With movement the event's movement values are x and y.
    // Answers whether a listener received it; *prevented (may be null)
    // whether one prevented the default.
    virtual bool dispatchMouseEvent(SObject* node, const char* type, bool bubbles, bool cancelable,
        SObject* related, int32_t clickCount, double x, double y, bool movement, bool* prevented)
        = 0;
    // Whether node's script object is on a stage.
    virtual bool isOnStage(SObject* node) = 0;
    // The nodes an event on node reaches, node first, then its ancestors
    // with script objects, stopping at a security boundary; empty for a
    // node without a script object.
    virtual void propagationPath(SObject* node, std::vector<SObject*>& out) = 0;
};
