// player/display/natives/ContainerObject.h
//
// ContainerObject: the native half of vexa.display.DisplayObjectContainer.
// Indices are positions in the node's script-visible child list (rebuilt
// when stale); getChildIndex, contains, swapChildren and the name search
// walk the full child chain. Children move only through
// CorePlayer::insertChild and CorePlayer::removeChild, which raise the
// added and removed events; a removed subtree drops its render data.
#pragma once

#include <vector>

#include "player/display/natives/InteractiveObject.h"

namespace tvmplus {

class ArrayObject;
class TextSnapshotObject;

class ContainerObject : public InteractiveObject {
public:
    ContainerObject(VTable* vtable, ScriptObject* delegate);

    // --- Natives (declaration order) ----------------------------------------------
    DisplayObjectObject* addChild(DisplayObjectObject* child);
    DisplayObjectObject* addChildAt(DisplayObjectObject* child, int32_t index);
    DisplayObjectObject* removeChild(DisplayObjectObject* child);
    DisplayObjectObject* removeChildAt(int32_t index);
    void removeChildren(int32_t beginIndex, int32_t endIndex);
    int32_t getNumChildren();
    DisplayObjectObject* getChildAt(int32_t index);
    int32_t getChildIndex(DisplayObjectObject* child);
    void setChildIndex(DisplayObjectObject* child, int32_t index);
    DisplayObjectObject* getChildByName(String* name);
    void swapChildren(DisplayObjectObject* child1, DisplayObjectObject* child2);
    void swapChildrenAt(int32_t index1, int32_t index2);
    bool contains(DisplayObjectObject* child);
    // The display objects below this one whose shapes lie under point
    // (stage pixels, truncated), in hit order.
    ArrayObject* getObjectsUnderPoint(ScriptObject* point);
    // The static texts of the container's timeline as one text; null when
    // the container has none it can read.
    TextSnapshotObject* getTextSnapshot();
    // The legacy property "tabChildren" of the container's timeline, true
    // while unset; a change dispatches "tabChildrenChange".
    bool getTabChildren();
    void setTabChildren(bool value);
    // Whether the same search meets objects the caller may not reach.
    bool areInaccessibleObjectsUnderPoint(ScriptObject* point);
    // Stops every MovieClip of the subtree, this one included, each after
    // its children.
    void stopAllMovieClips();
    // The script object at index without a security check, for the
    // player's own walks; RangeError 2006 outside the children.
    DisplayObjectObject* childObjectAt(int32_t index);
    bool getMouseChildren() const { return (m_flags & kMouseChildren) != 0; }
    void setMouseChildren(bool value);

private:
    // The checks addChild and addChildAt share; index check between the
    // first four and the ancestor check when withIndex.
    void checkAddable(DisplayObjectObject* child, bool withIndex, int32_t index);
    SObject* childNodeAt(int32_t index);
    // The script object of child as a method named api hands it out:
    // SecurityError 2000 when no script code runs; null when the caller has
    // no security context, or without a script object (or, when needsContext,
    // the object's own context); a sandbox violation naming api when the
    // caller may not reach it.
    DisplayObjectObject* childForCaller(SObject* child, const char* api, bool needsContext);
    int32_t chainIndexOf(SObject* child);
    void moveChild(SObject* child, int32_t index);
    // The display objects whose shapes lie under point, in hit order.
    std::vector<DisplayObjectObject*> objectsUnderPoint(ScriptObject* point);
};

} // namespace tvmplus
