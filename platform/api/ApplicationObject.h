// platform/api/ApplicationObject.h
//
// ApplicationObject: the native half of vexa.desktop.NativeApplication, one
// per player VM binding (the root player's and each worker's). The device
// has no windows of its own making, no menu bar, dock, notification area or
// default applications, so those members answer with fixed values; what
// stays live is the system idle mode (the player keeps the screen awake in
// mode 1), the presence timer of "userIdle" listeners, exit in a worker and
// the shared-object domain name of application content.
//
// Invariant: the presence timer runs exactly while "userIdle" listeners
// exist; it never reports the user idle on this device, where the time since
// the last user input is unknown (-1).
#pragma once

#include "gen/platform/NativeApplication.h"
#include "player/events/natives/EventDispatcherObject.h"

namespace tvmplus {

class ArrayObject;
class KeyboardEventObject;
class WindowObject;

class ApplicationObject : public EventDispatcherObject {
public:
    ApplicationObject(VTable* vtable, ScriptObject* delegate);
    ~ApplicationObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives (declaration order) ----------------------------------------------
    // "keepAwake" when the player's idle mode is 1, else "normal"; both
    // directions demand application-sandbox code (SecurityError 3205).
    String* getSystemIdleMode();
    // Root player only; TypeError 2007 naming "idleMode" for null,
    // ArgumentError 2008 naming "systemIdleMode" for any other word.
    void setSystemIdleMode(String* value);
    int32_t getIdleThreshold();
    // Root player only; ArgumentError 2004 outside 5..86400 seconds.
    void setIdleThreshold(int32_t value);
    int32_t getTimeSinceLastUserInput() { return -1; }
    // A new, empty Array: the device's one window is not the application's
    // to list.
    ArrayObject* getOpenedWindows();
    WindowObject* getActiveWindow() { return nullptr; }
    void activate(WindowObject*) { }
    bool getStartAtLogin() { return false; }
    void setStartAtLogin(bool) { }
    bool getAutoExit() { return true; }
    void setAutoExit(bool) { }
    bool getIsCompiledAOT() { return true; }
    // The edit commands go to the active window's stage; there is none.
    bool copy() { return false; }
    bool cut() { return false; }
    bool paste() { return false; }
    bool clear() { return false; }
    bool selectAll() { return false; }
    // Ends the worker whose player calls it; the root player cannot end the
    // application.
    void exit(int32_t errorCode);
    String* getDefaultApplication(String*) { return nullptr; }
    bool isSetAsDefaultApplication(String*) { return false; }
    void setAsDefaultApplication(String*) { }
    void removeAsDefaultApplication(String*) { }
    bool performKeyEquivalent(KeyboardEventObject*) { return false; }
    void addEventListener(
        String* type, FunctionObject* listener, bool useCapture, int32_t priority, bool useWeakReference);
    void removeEventListener(String* type, FunctionObject* listener, bool useCapture);

    // --- Entries for the rest of the system -----------------------------------------
    // The movie loader's end of the root content's stream: only a platform
    // with a window-side delegate reports it; nothing here.
    void rootContentLoadEnd(String*, bool) { }
    // "#appid/", or "#appid/" and the application id when the innermost
    // code context asks for application-qualified names; the first request
    // decides for the object's life.
    String* sharedObjectDomainName();
    // Seconds since 1970 of the last user input, as the input dispatch
    // writes it.
    double lastUserInputTime() const { return m_lastUserInputTime; }
    void setLastUserInputTime(double seconds) { m_lastUserInputTime = seconds; }

private:
    bool isRootPlayer();
    void startPresenceTimer();
    void stopPresenceTimer();

    String* m_sharedObjectDomainName = nullptr; // counted
    double m_lastUserInputTime = 0;

public:
    platformlib::NativeApplicationSlots m_slots {};
};

class ApplicationClass final : public ClassClosure {
public:
    explicit ApplicationClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = ApplicationObject;

    // --- Natives (declaration order) ----------------------------------------------
    // Stores the binding's application object as the singleton.
    void _createSingleton();
    bool getSupportsMenu() { return false; }
    bool getSupportsDockIcon() { return false; }
    bool getSupportsSystemTrayIcon() { return false; }
    bool getSupportsDefaultApplication() { return false; }
    bool getSupportsStartAtLogin() { return false; }

    platformlib::NativeApplicationClassSlots m_slots {};
};

} // namespace tvmplus
