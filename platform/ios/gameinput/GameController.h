// platform/ios/gameinput/GameController.h
//
// GameController: a game controller as the device reports it: a vendor
// name, a profile (2 extended gamepad, 1 gamepad, 0 neither) and the value
// handlers of its elements, keyed by the element's control index, plus the
// pause handler. This host has no controller framework: controllers are
// made, connected, pressed and disconnected by tests and by the scripted
// input, on the main thread; connect and disconnect tell every observer.
#pragma once

#include <functional>
#include <map>
#include <string>

class GameController {
public:
    using ValueHandler = std::function<void(double value)>;
    using PausedHandler = std::function<void()>;

    GameController(std::string vendorName, int profile);

    const std::string& vendorName() const { return m_vendorName; }
    int profile() const { return m_profile; }
    // Whether the profile has the element of control index (1 to 16).
    bool hasElement(int index) const;

    void setValueChangedHandler(int index, ValueHandler handler);
    void setControllerPausedHandler(PausedHandler handler) { m_paused = std::move(handler); }

    // --- The device's side ----------------------------------------------------------------
    // An element reports value (a button's pressed value, an axis's value).
    void report(int index, double value);
    void pressPause();

    using Observer = std::function<void(GameController&, bool connected)>;
    static void addObserver(const void* owner, Observer observer);
    static void removeObserver(const void* owner);
    static void connect(GameController& controller);
    static void disconnect(GameController& controller);

private:
    std::string m_vendorName;
    int m_profile;
    std::map<int, ValueHandler> m_handlers;
    PausedHandler m_paused;
};
