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

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tvmplus {

class ArrayObject;
class KeyboardEventObject;
class MenuObject;
class PlayerToplevel;
class WindowObject;
class XMLObject;

// What the application object asks of the application's delegate: whether
// content asked to keep running in the background (false ends a task that
// runs). Process-wide, set by the delegate; without one nothing is asked.
class ApplicationShell {
public:
    virtual ~ApplicationShell() = default;
    virtual bool executeInBackground() = 0;
    virtual void setExecuteInBackground(bool value) = 0;
    // The text of the bundle's descriptor file, as the delegate read it.
    virtual std::optional<std::string> applicationDescriptorXml() const { return std::nullopt; }
    // The descriptor's version; none without a descriptor.
    virtual std::optional<std::string> applicationVersion() const { return std::nullopt; }
    // The display mode the application declares, which the player then
    // requires; none lets every mode through.
    virtual std::optional<std::string> declaredDisplayMode() const { return std::nullopt; }
};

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
    // Whole seconds since the last user input the input dispatch saw.
    int32_t _timeSinceLastMouseOrKeyboardEvent();
    // A new, empty Array: the device's one window is not the application's
    // to list.
    ArrayObject* getOpenedWindows();
    WindowObject* getActiveWindow() { return nullptr; }
    void activate(WindowObject*) { }
    bool getStartAtLogin() { return false; }
    void setStartAtLogin(bool) { }
    String* getApplicationID();
    String* getPublisherID();
    // The descriptor the shell stored, else made once from the text of the
    // shell's descriptor file; null without either. A file that is not XML
    // raises the XML parser's error.
    XMLObject* getApplicationDescriptor();
    void setDescriptorXml(XMLObject* descriptor);
    // The descriptor's version, as the delegate stores it; in the root
    // player asked of the delegate on the first request before that, as
    // content runs while the root movie loads. Null without one.
    String* applicationVersion();
    void setVersionText(String* version);
    bool getAutoExit() { return true; }
    void setAutoExit(bool) { }
    bool getIsCompiledAOT() { return true; }
    // The root player's request, held by the delegate (false elsewhere).
    bool getExecuteInBackground();
    void setExecuteInBackground(bool value);
    // The edit commands go to the active window's stage; there is none.
    bool copy() { return false; }
    bool cut() { return false; }
    bool paste() { return false; }
    bool clear() { return false; }
    bool selectAll() { return false; }
    // Ends the worker whose player calls it; the root player cannot end the
    // application.
    void exit(int32_t errorCode);
    // The menu host has no menu and ignores one it is given (after the
    // menu's platform menu is made, as for any host).
    MenuObject* getMenu() { return nullptr; }
    void setMenu(MenuObject* menu);
    String* _getDefaultApplication(String*) { return nullptr; }
    bool _isSetAsDefaultApplication(String*) { return false; }
    void _setAsDefaultApplication(String*, String*, String*, ArrayObject*) { }
    void _removeAsDefaultApplication(String*, String*, String*, ArrayObject*) { }
    bool performKeyEquivalent(KeyboardEventObject*) { return false; }
    void addEventListener(
        String* type, FunctionObject* listener, bool useCapture, int32_t priority, bool useWeakReference);
    void removeEventListener(String* type, FunctionObject* listener, bool useCapture);

    // --- Entries for the rest of the system -----------------------------------------
    // The application object of toplevel's binding, made when first asked
    // for (the shell may need it before any script has).
    static ApplicationObject* of(PlayerToplevel* toplevel);
    static void setShell(ApplicationShell* shell);

    // The shell's life-cycle events. Each runs the listeners inside an
    // exception frame: an error escaping them is reported as uncaught and
    // goes no further. The caller has entered the player.
    // "invoke" through the object's own dispatchEvent, so that it is
    // queued for listeners added later; an entry without a value is null,
    // and without a reason the event's is "standard". Answers whether a
    // listener prevented the default (false after an error).
    bool dispatchInvoke(
        const std::vector<std::optional<std::string>>& arguments, const std::optional<std::string>& reason);
    // The same with the arguments already made (an Array, or null).
    bool dispatchInvokeWith(ArrayObject* arguments, String* reason);
    // "status" with code and level (not bubbling, not cancelable).
    void dispatchStatus(const char* code, const char* level);
    // "suspend" (not bubbling, not cancelable).
    void dispatchSuspend();
    // "exiting", not bubbling; answers whether a listener prevented it.
    bool dispatchExiting(bool cancelable);
    // The question before the application exits of itself: a cancelable
    // "exiting"; whether a listener prevented it.
    bool confirmExit() { return dispatchExiting(true); }
    // The platform's notice that the network changed: the script half's
    // debounce timer restarts.
    void networkChanged();
    // The initial window, kept for the binding's life once made.
    WindowObject* initialWindow() const { return m_initialWindow; }
    void setInitialWindow(WindowObject* window);
    // The launch's first step, once the root content runs: the initial
    // window's stage hears "resize" and its platform window is activated.
    // Answers whether it finished: a script error ends the launch's events.
    bool showInitialWindow();

    // The movie loader's end of the root content's stream: only a platform
    // with a window-side delegate reports it; nothing here.
    void rootContentLoadEnd(String*, bool) { }
    // "#appid/", or "#appid/" and the application id when the innermost
    // code context asks for application-qualified names; the first request
    // decides for the object's life.
    String* sharedObjectDomainName();
    // The application's directory (a File of the bundle), set by the
    // runtime as the root content starts, and copied to workers.
    ScriptObject* applicationDirectory() const { return m_applicationDirectory; }
    void setApplicationDirectory(ScriptObject* file);
    // The application's storage directory: the player's application-support
    // directory, "/", the application id (with "." and the publisher id
    // when there is one) and "/Local Store". Made on the first request that
    // finds the support directory and kept for the object's life, whatever
    // the ids become; null without the directory.
    String* applicationStorageDirectory();
    // True on the first call only: File makes the storage directory then.
    bool takeFirstStorageRead() { return !std::exchange(m_storageRead, true); }
    // Seconds since 1970 of the last user input, as the input dispatch
    // writes it.
    double lastUserInputTime() const { return m_lastUserInputTime; }
    void setLastUserInputTime(double seconds) { m_lastUserInputTime = seconds; }

private:
    // Work of the shell's entries: in the binding's code context, a script
    // error reported as uncaught. Answers whether the work finished.
    template <class Work> bool reportingErrors(Work&& work);
    bool isRootPlayer();
    // The replay of the invoke events so far to a listener added now, on
    // a timer's one tick after the current step.
    void startInvokeReplay(
        String* type, FunctionObject* listener, bool useCapture, int32_t priority, bool useWeakReference);
    void startPresenceTimer();
    void stopPresenceTimer();

    String* m_sharedObjectDomainName = nullptr; // counted
    WindowObject* m_initialWindow = nullptr; // counted
    ScriptObject* m_applicationDirectory = nullptr; // counted
    XMLObject* m_descriptor = nullptr; // counted
    String* m_applicationVersion = nullptr; // counted
    String* m_storageDirectory = nullptr; // counted
    bool m_storageRead = false;
    double m_lastUserInputTime = 0;
    // Names the replays under way in the timers object.
    uint32_t m_invokeReplays = 0;

public:
    platformlib::NativeApplicationSlots m_slots {};
};

// The storage directory's path under base for these ids (the publisher's
// only when it is not empty).
std::string applicationStorageDirectoryUnder(
    const std::string& base, const std::string& applicationId, const std::string& publisherId);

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
    bool initSupportsMenu() { return false; }
    bool initSupportsDockIcon() { return false; }
    bool initSupportsSystemTrayIcon() { return false; }
    // The bundle's folder, as the file system has it; null without one.
    String* initThisApplicationPath();
    bool getSupportsDefaultApplication() { return false; }
    bool getSupportsStartAtLogin() { return false; }

    platformlib::NativeApplicationClassSlots m_slots {};
};

} // namespace tvmplus
