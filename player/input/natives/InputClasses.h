// player/input/natives/InputClasses.h
//
// The class objects of vexa.ui's Keyboard, Mouse and Multitouch, whose
// static natives forward to the player's input operations (CorePlayer),
// and MouseCursorData's native half. None of the three can be instantiated
// (ArgumentError 2012 naming the class).
#pragma once

#include "gen/platform/Keyboard.h"
#include "gen/platform/Mouse.h"
#include "gen/platform/MouseCursorData.h"
#include "gen/platform/Multitouch.h"
#include "player/input/CursorComponent.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <memory>

class CorePlayer;

namespace tvmplus {

class MouseCursorDataObject;
class String;
class PlayerToplevel;

// The player whose input object's natives run (null for none).
CorePlayer* inputPlayerOf(ScriptObject* object);

class KeyboardClass final : public ClassClosure {
public:
    explicit KeyboardClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    platformlib::KeyboardClassSlots m_slots {};

    // --- Natives --------------------------------------------------------------
    bool getCapsLock();
    bool getNumLock();
    // SecurityError 2000 without calling code.
    bool isAccessible();
    String* getPhysicalKeyboardType();
    bool getHasVirtualKeyboard();
};

class MouseClass final : public ClassClosure {
public:
    // Its cursor manager comes from its toplevel's platform object factory
    // (PlayerToplevel::newPlatformCursorManager).
    explicit MouseClass(VTable* cvtable);

    // --- Natives --------------------------------------------------------------
    void hide();
    void show();
    bool getSupportsCursor();
    // Null on a device without a cursor.
    String* getCursor();
    void setCursor(String* value);
    void registerCursor(String* name, MouseCursorDataObject* cursor);
    void unregisterCursor(String* name);
    bool getSupportsNativeCursor();

private:
    std::unique_ptr<CursorComponent> m_component;
};

class MultitouchClass final : public ClassClosure {
public:
    explicit MultitouchClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // --- Natives --------------------------------------------------------------
    String* getInputMode();
    // TypeError 2007 for null, ArgumentError 2008 for a name not in
    // MultitouchInputMode; a mode the device refuses leaves mode none.
    void setInputMode(String* value);
    bool getSupportsTouchEvents();
    bool getSupportsGestureEvents();
    // A new Vector.<String> each time; null when there are none.
    ScriptObject* getSupportedGestures();
    int32_t getMaxTouchPoints();
    bool getMapTouchToMouse();
    void setMapTouchToMouse(bool value);
};

class MouseCursorDataObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~MouseCursorDataObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives --------------------------------------------------------------
    // The frames; a value that is no object is kept as null.
    Atom getData();
    void setData(Atom data);
    ScriptObject* getHotSpot();
    // TypeError 2007 naming "hotSpot" for null.
    void setHotSpot(ScriptObject* point);
    double getFrameRate() { return m_frameRate; }
    // 0 or less is stored as 0; NaN as it is.
    void setFrameRate(double rate);

private:
    double m_hotSpotX = 0;
    double m_hotSpotY = 0;
    double m_frameRate = 0;
    ScriptObject* m_data = nullptr;
};

class MouseCursorDataClass final : public ClassClosure {
public:
    using InstanceType = MouseCursorDataObject;
    explicit MouseCursorDataClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
