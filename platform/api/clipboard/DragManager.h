// platform/api/clipboard/DragManager.h
//
// DragManager: the player's native drag manager, one per player (made on
// first use through CorePlayer::getDragManager, released by the player's
// cleanup), a root of the collector that holds the drag's references:
//  - the registered NativeDragManager class object (the first one);
//  - drag source: the initiator, the drag clipboard, a third reference
//    and three numbers;
//  - drop target: a drop-side reference, the accepting target, the
//    allowed and drop action flags (copy 1, move 2, link 4), whether a
//    drop action was set, whether a drag is under way.
// The base operations are the platform-independent ones;
// PlatformDragManager is this device's, on which no drag ever starts.
#pragma once

#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/gc/GCRoot.h"

#include <cstdint>

class CorePlayer;

namespace tvmplus {

class BitmapDataObject;
class ClipboardObject;
class DragManagerClass;
class InteractiveObject;
class ScriptObject;
class String;
class Toplevel;

class DragManager : public VHgc::GCRoot {
public:
    enum Action : uint32_t { kNone = 0, kCopy = 1, kMove = 2, kLink = 4 };

    DragManager(VHgc::GC* gc, CorePlayer* player);
    ~DragManager() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    virtual bool isSupported() { return true; }
    virtual String* dropAction(Toplevel* toplevel);
    virtual void setDropAction(String* name);
    virtual void acceptDragDrop(InteractiveObject* target);
    virtual bool isDragging();
    virtual void doDrag(InteractiveObject* initiator, ClipboardObject* clipboard, BitmapDataObject* dragImage,
        ScriptObject* offset, ScriptObject* allowedActions);
    virtual InteractiveObject* dragInitiator(Toplevel* toplevel);

    // The first class object stays registered while the manager lives.
    void registerClass(DragManagerClass* classObject);
    DragManagerClass* registeredClass() const { return m_class; }

    // The name of a set of action flags: copy, else move, else link, else
    // none; and the flags of a name.
    static const char* actionName(uint32_t flags);
    static uint32_t actionFlags(String* name);

    // Lets the drag source go: its clipboard is dead from then on.
    void resetDragSource();
    void resetDropTarget();

    // The factory the main program registers with the player.
    static DragManager* createForPlayer(CorePlayer* player);
    static void releaseForPlayer(DragManager* manager);

protected:
    CorePlayer* player() const { return m_player; }

private:
    CorePlayer* m_player;
    DragManagerClass* m_class = nullptr;
    InteractiveObject* m_initiator = nullptr;
    ClipboardObject* m_clipboard = nullptr;
    ScriptObject* m_sourceReference = nullptr;
    double m_sourceValues[3] = { 0, 0, 0 };
    ScriptObject* m_dropReference = nullptr;
    InteractiveObject* m_acceptingTarget = nullptr;
    uint32_t m_allowedActions = kNone;
    uint32_t m_dropActions = kNone;
    bool m_dropActionSet = false;
    bool m_inDrag = false;
};

// This device's: nothing is supported, nothing drags, and the drop action
// is always "none".
class PlatformDragManager final : public DragManager {
public:
    using DragManager::DragManager;
    bool isSupported() override { return false; }
    String* dropAction(Toplevel* toplevel) override;
    void setDropAction(String*) override { }
    void acceptDragDrop(InteractiveObject*) override { }
    bool isDragging() override { return false; }
    void doDrag(
        InteractiveObject*, ClipboardObject*, BitmapDataObject*, ScriptObject*, ScriptObject*) override
    {
    }
    InteractiveObject* dragInitiator(Toplevel*) override { return nullptr; }
};

// NativeDragManager's class object: its statics forward to the player's
// drag manager, taken when the class object is built (none when the
// player was already closing: then nothing drags and nothing is
// supported).
class DragManagerClass final : public ClassClosure {
public:
    explicit DragManagerClass(VTable* cvtable);

    // --- Natives --------------------------------------------------------------------
    bool getIsSupported();
    String* getDropAction();
    void setDropAction(String* value);
    // TypeError 2007 naming "target" for null.
    void acceptDragDrop(InteractiveObject* target);
    bool getIsDragging();
    InteractiveObject* getDragInitiator();
    // TypeError 2007 naming "clipboard" for null; a null initiator passes.
    void doDrag(InteractiveObject* dragInitiator, ClipboardObject* clipboard, BitmapDataObject* dragImage,
        ScriptObject* offset, ScriptObject* allowedActions);

private:
    DragManager* m_manager = nullptr;
};

} // namespace tvmplus
