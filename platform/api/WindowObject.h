// platform/api/WindowObject.h
//
// WindowObject: the native half of vexa.display.NativeWindow, and
// WindowInitOptionsObject that of vexa.display.NativeWindowInitOptions. The
// device has one window, the initial one, which the shell makes; script
// cannot open another, and NativeWindow's script members answer as on a
// platform without windows. What stays live is the window's closing: the
// platform window asks dispatchClosing before it closes (a listener may
// keep it open) and tells dispatchClose after.
#pragma once

#include "platform/ios/player/WindowInitOptionsData.h"
#include "player/events/natives/EventDispatcherObject.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tvmplus {

class MenuObject;
class PlayerToplevel;
class ScriptObject;
class StageObject;
class WindowInitOptionsObject;

// What a window needs of the platform's window (the shell's, for the
// initial window): it lives as long as the window it was made for.
class Window {
public:
    virtual ~Window() = default;
    virtual void activate() = 0;
    virtual bool isActive() = 0;
    virtual void setTitle(const std::u16string& title) = 0;
    virtual bool isClosed() = 0;
    // Whether "move" or "moving" listeners exist.
    virtual void setMoveEventsWanted(bool wanted) = 0;
};

class WindowObject;

// The player's window factory: the platform window of the initial window,
// made for it and its options (the factory may write the render mode the
// display uses into them). Process-wide, set by the shell; without one the
// initial window has no platform window.
class WindowFactory {
public:
    virtual ~WindowFactory() = default;
    virtual Window* makePlatformWindow(WindowObject* window, WindowInitOptionsData& options) = 0;
};

class WindowObject : public EventDispatcherObject {
public:
    WindowObject(VTable* vtable, ScriptObject* delegate)
        : EventDispatcherObject(vtable, delegate)
    {
    }
    ~WindowObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    static void setFactory(WindowFactory* factory);
    // What the runtime makes the initial window with: its options and the
    // title it gives the platform window. Process-wide, set as the root
    // content starts; until then the options of a new
    // NativeWindowInitOptions and no title (as after options of none).
    static void setInitialWindowOptions(
        const std::optional<WindowInitOptionsData>& options, const std::string& title);
    // The shell's initial window at launch, as the runtime makes it (new
    // NativeWindow with options copied from those, its title set):
    // bound to the main display list's stage and the factory's platform
    // window, and kept by the application object. A second call answers
    // the first window.
    static WindowObject* makeInitialWindow(PlayerToplevel* toplevel);

    // The main display list's stage; null for a window never bound.
    ScriptObject* stage() const { return m_stage; }
    void setStage(ScriptObject* stage);

    // The platform window; none for a window a script made.
    Window* platformWindow() const { return m_platformWindow; }
    void setPlatformWindow(Window* window) { m_platformWindow = window; }
    // Asks the platform window; a window without one is closed.
    bool isClosed() { return !m_platformWindow || m_platformWindow->isClosed(); }
    bool isActive() { return m_platformWindow && m_platformWindow->isActive(); }
    void activatePlatformWindow()
    {
        if (m_platformWindow)
            m_platformWindow->activate();
    }
    // The title handed to the platform window (null: the empty text).
    void setPlatformTitle(String* title);

    // --- Natives (declaration order) ----------------------------------------------
    // Returns at once when the initial window exists (this one stays
    // unbound); else links the main display list's stage, then (TypeError
    // 2007 for null options, the stage link kept) takes the factory's
    // platform window and becomes the initial window.
    void _init(WindowInitOptionsObject* initOptions, bool flag);
    StageObject* getStage() { return nullptr; }
    ScriptObject* getBounds() { return nullptr; }
    void setBounds(ScriptObject*) { }
    String* getTitle() { return nullptr; }
    void setTitle(String*) { }
    bool getClosed() { return false; }
    bool getVisible() { return false; }
    void setVisible(bool) { }
    bool getActive() { return false; }
    double getX() { return 0; }
    void setX(double) { }
    double getY() { return 0; }
    void setY(double) { }
    double getWidth() { return 0; }
    void setWidth(double) { }
    double getHeight() { return 0; }
    void setHeight(double) { }
    String* getDisplayState() { return nullptr; }
    String* getSystemChrome() { return nullptr; }
    String* getType() { return nullptr; }
    ScriptObject* getMinSize() { return nullptr; }
    void setMinSize(ScriptObject*) { }
    ScriptObject* getMaxSize() { return nullptr; }
    void setMaxSize(ScriptObject*) { }
    MenuObject* getMenu() { return nullptr; }
    void setMenu(MenuObject*) { }
    ScriptObject* globalToScreen(ScriptObject*) { return nullptr; }
    bool getTransparent() { return false; }
    bool getMinimizable() { return false; }
    bool getMaximizable() { return false; }
    bool getResizable() { return false; }
    bool getAlwaysInFront() { return false; }
    void setAlwaysInFront(bool) { }
    // The device's window neither moves nor changes its order.
    bool startMove() { return false; }
    bool startResize(String*) { return false; }
    bool orderToFront() { return false; }
    bool orderToBack() { return false; }
    bool orderInFrontOf(WindowObject*) { return false; }
    bool orderInBackOf(WindowObject*) { return false; }
    void minimize() { }
    void maximize() { }
    void restore() { }
    void close() { }
    void activate() { }
    void notifyUser(String*) { }
    void _ensureZOrder() { }

    // --- Entries of the platform window ---------------------------------------------
    // "closing" (not bubbling; cancelable unless the system ends the
    // application) when a listener wants it; whether a listener prevented
    // the close. A listener's error is reported as uncaught and does not
    // prevent it.
    bool dispatchClosing(bool cancelable = true);
    // "close" (not bubbling, not cancelable) when a listener wants it.
    void dispatchClose();

protected:
    // A "move" or "moving" listener added or removed tells the platform
    // window whether any is left.
    void listenerAdded(String* type) override { onMoveListenerChange(type); }
    void listenerRemoved(String* type) override { onMoveListenerChange(type); }

private:
    bool dispatchWindowEvent(const char* type, bool cancelable);
    void onMoveListenerChange(String* type);

    Window* m_platformWindow = nullptr; // not owned
    ScriptObject* m_stage = nullptr; // counted
};

class WindowClass final : public ClassClosure {
public:
    explicit WindowClass(VTable* cvtable);
    using InstanceType = WindowObject;

    // --- Natives (declaration order) ----------------------------------------------
    bool getIsSupported() { return false; }
    bool getSupportsMenu() { return false; }
    bool getSupportsNotification() { return false; }
    bool getSupportsTransparency() { return false; }
    ScriptObject* getSystemMinSize() { return nullptr; }
    ScriptObject* getSystemMaxSize() { return nullptr; }
};

class WindowInitOptionsObject : public ScriptObject {
public:
    WindowInitOptionsObject(VTable* vtable, ScriptObject* delegate)
        : ScriptObject(vtable, delegate)
    {
    }
    ~WindowInitOptionsObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // How the platform names a stored option's value (the device's names,
    // set at start-up; null text reads as null). Without one a modal type
    // reads "lightweight" and a value of no name reads as the first name.
    using OptionNamer = const char* (*)(WindowOption option, int32_t value);
    static void setOptionNamer(OptionNamer namer);
    static OptionNamer optionNamer();

    const WindowInitOptionsData& data() const { return m_data; }
    WindowInitOptionsData& data() { return m_data; }

    // --- Natives (declaration order) ----------------------------------------------
    // Each name set is one of the accepted values (ArgumentError 2004 for
    // any other, null included, leaving the option as it was).
    String* getSystemChrome();
    void setSystemChrome(String* value);
    // A modal window reads back "lightweight" (unless the platform names
    // its values).
    String* getType();
    void setType(String* value);
    String* getRenderMode();
    void setRenderMode(String* value);
    bool getTransparent() { return m_data.transparent; }
    void setTransparent(bool value) { m_data.transparent = value; }
    bool getMinimizable() { return m_data.minimizable; }
    void setMinimizable(bool value) { m_data.minimizable = value; }
    bool getMaximizable() { return m_data.maximizable; }
    void setMaximizable(bool value) { m_data.maximizable = value; }
    bool getResizable() { return m_data.resizable; }
    void setResizable(bool value) { m_data.resizable = value; }
    WindowObject* getOwner() { return m_owner; }
    void setOwner(WindowObject* value);

private:
    WindowInitOptionsData m_data;
    WindowObject* m_owner = nullptr; // counted
};

class WindowInitOptionsClass final : public ClassClosure {
public:
    explicit WindowInitOptionsClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = WindowInitOptionsObject;
};

} // namespace tvmplus
