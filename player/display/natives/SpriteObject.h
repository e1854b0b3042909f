// player/display/natives/SpriteObject.h
//
// SpriteObject: the native half of vexa.display.Sprite, a container whose
// node usually has a timeline of its own. Its own flags (button mode,
// children constructed) share InteractiveObject's word; it keeps its hit
// area, reads and writes useHandCursor as the node's legacy property, and
// hands drags to the installed SpriteDragDriver.
//
// Invariants:
//  1. kChildrenConstructed is set once constructChildren has run; it never
//     clears.
//  2. m_hitArea is a Sprite (script checked the type) or null.
#pragma once

#include "player/display/natives/ContainerObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

struct SObjectScriptQueries;

namespace tvmplus {

class GraphicsObject;
class SoundTransformObject;
class SpriteObject;

// The class object of Sprite, and the base of its subclasses' (MovieClip).
class SpriteClass : public ClassClosure {
public:
    using InstanceType = SpriteObject;
    explicit SpriteClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

class SpriteObject : public ContainerObject {
public:
    SpriteObject(VTable* vtable, ScriptObject* delegate);
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives (declaration order) ----------------------------------------------
    bool getButtonMode() const { return (m_flags & kButtonMode) != 0; }
    void setButtonMode(bool value);
    bool getUseHandCursor();
    void setUseHandCursor(bool value);
    SpriteObject* getHitArea() const { return m_hitArea; }
    void setHitArea(SpriteObject* value);
    void startDrag(bool lockCenter, ScriptObject* bounds);
    void stopDrag();
    void startTouchDrag(int32_t touchPointID, bool lockCenter, ScriptObject* bounds);
    void stopTouchDrag(int32_t touchPointID);
    DisplayObjectObject* getDropTarget();
    // The sprite's Graphics, made on first use; it draws into the node's
    // drawing buffer.
    GraphicsObject* getGraphics();
    // Gives every child without a script object its object and, unless the
    // player made its name up, the property of its instance name.
    void constructChildren();
    // The transform of the stream sound of the node's timeline, as a copy.
    SoundTransformObject* getSoundTransform();
    void setSoundTransform(SoundTransformObject* value);

    bool childrenConstructed() const { return (m_flags & kChildrenConstructed) != 0; }
    // The tab-enabled answer InteractiveObject gives for a sprite without
    // an explicit setting: the button mode.
    bool defaultTabEnabled() const { return getButtonMode(); }

    // What the node operations ask of a sprite's script object (registered
    // with the player's display code when the platform library installs).
    static const SObjectScriptQueries* scriptQueries();

private:
    SpriteObject* m_hitArea = nullptr;
    GraphicsObject* m_graphics = nullptr;
};

} // namespace tvmplus
