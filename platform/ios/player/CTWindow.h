// platform/ios/player/CTWindow.h
//
// CTWindow: the application's one window as the player sees it, over the
// application's content window (the key window that holds the stage
// view). A close asked of it runs once, on a later turn of the main run
// loop, outside the script code that asked; while the system ends the
// application it runs at once. Its script side hears "closing" first (and
// may keep the window open, unless the system ends the application) and
// "close" as it goes. Once closing, activating or bringing the window to
// the front does nothing. Disposing of it tells its owner (the close
// callback) and collects what the window held.
#pragma once

#include <functional>
#include <memory>

class CTPlayer;

// The application's content window: its bounds in points and whether it
// is the key window and shown.
struct CTContentWindow {
    double width = 0;
    double height = 0;
    bool key = false;
    bool visible = false;
    void makeKeyAndVisible()
    {
        key = true;
        visible = true;
    }
};

// The script side of a window (its NativeWindow): "closing" before the
// window goes, which a listener may prevent unless the system is ending the
// application, and "close" once it has gone.
class CTWindowScriptSide {
public:
    virtual ~CTWindowScriptSide() = default;
    // Whether a listener prevented the close.
    virtual bool closing(bool cancelable) = 0;
    virtual void closed() = 0;
};

class CTWindow {
public:
    explicit CTWindow(CTPlayer* player);
    ~CTWindow();
    CTWindow(const CTWindow&) = delete;
    CTWindow& operator=(const CTWindow&) = delete;

    // The application's answer to whether the system is ending it.
    static void setSystemExitQuery(bool (*query)());

    void retainHostWindow(CTContentWindow* window) { m_uiWindow = window; }
    CTContentWindow* hostWindow() const { return m_uiWindow; }
    void setCloseCallback(std::function<void(CTWindow&)> callback) { m_closeCallback = std::move(callback); }
    // Not owned; null: the window closes unasked.
    void setScriptSide(CTWindowScriptSide* side) { m_scriptSide = side; }

    void close();
    bool isClosing() const { return m_closing; }
    bool isClosed() const { return m_closed; }
    void dispose();
    void activate();
    void orderToFront();
    bool isActive() const { return m_uiWindow && m_uiWindow->key; }
    // Shown or hidden, unless visibility is locked.
    void show();
    void hide();
    void setVisibilityLocked(bool locked) { m_visibilityLocked = locked; }
    bool visible() const { return m_visible; }
    // The window's bounds in whole points, from the origin.
    void getBounds(int32_t& width, int32_t& height) const;
    void setSize(double width, double height);

private:
    // The deferred close, on its turn: inside the player's entry.
    void idleClose();

    CTPlayer* m_player;
    CTContentWindow* m_uiWindow = nullptr;
    std::function<void(CTWindow&)> m_closeCallback;
    CTWindowScriptSide* m_scriptSide = nullptr;
    // The deferred close finds the window through this while it lives.
    std::shared_ptr<CTWindow*> m_self;
    bool m_closed = false;
    bool m_closing = false;
    bool m_visibilityLocked = false;
    bool m_visible = true;
};
