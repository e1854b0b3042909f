// player/input/InputScriptHooks.h
//
// InputScriptHooks: what the input paths ask of the script side: the
// interactive settings of a node's script object, and the mouse, touch,
// gesture, key and text events themselves. The script side installs one in
// the player (CorePlayer::setInputScriptHooks); without it no event is sent
// and every node has the settings a fresh InteractiveObject has. Every
// builder answers whether a listener received its event and sets
// *prevented (may be null) to whether one prevented the default.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <string_view>
#include <vector>

class SObject;
struct GestureEventData;
struct TouchEventData;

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
        // The object raises the soft keyboard when it takes the focus.
        bool needsSoftKeyboard = false;
        // The part of the object the soft keyboard must leave in sight
        // (pixels of the object's space), when set.
        bool hasAreaOfInterest = false;
        SRECT areaOfInterest { 0, 0, 0, 0 };
        // Where the pointer finds the object instead of its own drawing: a
        // Sprite's hitArea and a SimpleButton's hitTestState, as their
        // nodes (null when unset).
        SObject* hitArea = nullptr;
        SObject* hitTestState = nullptr;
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

    // A TouchEvent (or proximity event) of type with record's values at
    // (x, y) in raster units; built only when someone on the path listens.
    virtual bool dispatchTouchEvent(SObject* /*node*/, const char* /*type*/, bool /*bubbles*/,
        bool /*cancelable*/, SObject* /*related*/, const TouchEventData& /*record*/, double /*x*/,
        double /*y*/, bool* prevented)
    {
        return nothing(prevented);
    }
    // One gesture event per phase bit of record (bubbling, not cancelable)
    // at (x, y), its tap at (tapX, tapY), both in raster units.
    virtual bool dispatchGestureEvent(SObject* /*node*/, const GestureEventData& /*record*/, double /*x*/,
        double /*y*/, double /*tapX*/, double /*tapY*/, bool* prevented)
    {
        return nothing(prevented);
    }
    virtual bool dispatchKeyboardEvent(SObject* /*node*/, const char* /*type*/, bool /*bubbles*/,
        bool /*cancelable*/, uint32_t /*charCode*/, uint32_t /*keyCode*/, uint32_t /*keyLocation*/,
        bool* prevented)
    {
        return nothing(prevented);
    }
    // A plain Event of type (the edit commands). This and dispatchTextInput
    // answer, as their builders do, whether the default was prevented.
    virtual bool dispatchEventOfType(
        SObject* /*node*/, const char* /*type*/, bool /*bubbles*/, bool /*cancelable*/, bool* prevented)
    {
        return nothing(prevented);
    }
    // A "textInput" TextEvent (bubbling, cancelable) whose text is the one
    // UTF-16 unit code.
    virtual bool dispatchTextInput(SObject* /*node*/, uint32_t /*code*/, bool* prevented)
    {
        return nothing(prevented);
    }

    // A SoftKeyboardEvent of type (bubbling) on node's script object, its
    // related object related's, its trigger "userTriggered" or
    // "contentTriggered"; whether its default was prevented.
    virtual bool dispatchSoftKeyboardEvent(SObject* /*node*/, const char* /*type*/, bool /*cancelable*/,
        SObject* /*related*/, const char* /*trigger*/)
    {
        return false;
    }
    // An input method's confirmed text for an object that is no text
    // field: a "textInput" TextEvent (bubbling, cancelable) of the whole
    // text; code is the character that confirmed it. Answers whether the
    // default was prevented.
    virtual bool dispatchIMEText(SObject* /*node*/, std::u16string_view /*text*/, uint32_t /*code*/)
    {
        return false;
    }

    // The stage's softKeyboardRect, in pixels.
    virtual void setSoftKeyboardRect(const SRECT& /*pixels*/) { }

    // A StageOrientationEvent of type (not bubbling) on the stage object,
    // the orientations before and after the change by name; whether a
    // listener prevented the default. False without a stage object.
    virtual bool dispatchStageOrientationEvent(
        const char* /*type*/, bool /*cancelable*/, const char* /*before*/, const char* /*after*/)
    {
        return false;
    }
    // The "fullScreen" event on the stage object.
    virtual void dispatchFullScreenEvent(bool /*fullScreen*/, bool /*interactive*/) { }

protected:
    static bool nothing(bool* prevented)
    {
        if (prevented)
            *prevented = false;
        return false;
    }
};
