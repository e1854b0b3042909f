// platform/ios/player/DebuggerAlerts.h
//
// The debugger's modal alerts: the host prompt (AlertController), listening
// for a debugger host with a countdown (RemoteDebuggingAlert) and the two
// notices (ListenErrorAlert, NotConnectedErrorAlert). Each alert blocks its
// caller until it is answered, as a modal alert that runs the run loop
// does.
//
// The alerts show through the shell's alert layer: every alert shown is
// handed to the shower (standard error, one line, unless set), and its
// answer comes from the answerer, which stands where a user taps a button
// (unless set: the host prompt is cancelled, a notice continues, and the
// countdown runs until a debugger connects or the time is up).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace DebuggerAlerts {

struct Alert {
    std::string title;
    std::string message;
    // The buttons, cancel first when there is one.
    std::string cancelButton;
    std::string otherButton;
    // The host prompt's text field: its placeholder (empty: none).
    std::string placeholder;
    // false: the alert stays up while the application runs on, and its
    // answer is asked for once a tick until a button is pressed.
    bool modal = true;
};
struct Answer {
    // 0 the cancel button (or none pressed yet, for the countdown), 1 the
    // other button.
    int button = 0;
    std::string text;
    // For the countdown: whether a button was pressed at all this tick.
    bool pressed = false;
};
using Shower = std::function<void(const Alert& alert)>;
using Answerer = std::function<Answer(const Alert& alert)>;
void setShower(Shower shower);
void setAnswerer(Answerer answerer);
void show(const Alert& alert);
Answer answer(const Alert& alert);
// The answer when nobody is at the device: a prompt or question is
// cancelled, a notice goes on, the countdown runs its course.
Answer unanswered(const Alert& alert);

} // namespace DebuggerAlerts

// The host prompt.
class AlertController {
public:
    // 0 while the alert is up, 1 after "OK", 2 after "Cancel".
    int buttonState() const { return m_buttonState; }
    void setButtonState(int state) { m_buttonState = state; }
    // The typed text (possibly empty); false after "Cancel".
    bool getIPAddress(std::string& text);
    void alertViewDidDismissWithButtonIndex(int index) { m_buttonState = index == 0 ? 2 : 1; }

private:
    int m_buttonState = 0;
};

// Listening for a debugger host: a listening socket, one accept attempt a
// tick, 60 ticks of one second; the accepted descriptor belongs to the
// caller, and the listening socket is closed before the call returns.
class RemoteDebuggingAlert {
public:
    static constexpr int32_t kDefaultPort = 7936;
    static constexpr int32_t kTimeOutSeconds = 60;

    RemoteDebuggingAlert& setHostAndPort(const std::string& host, int32_t port);
    ~RemoteDebuggingAlert();
    // The accepted descriptor, or -1.
    int acceptConnectionOrTimeOut();
    void createSocket(const std::string& host, int32_t port);
    // Shows the countdown and returns when it ends.
    void showProgressAlert();
    // The countdown's tick.
    void moveProgressBar();
    void clickedButtonAtIndex(int index);
    // How long a tick lasts (1000 ms; shorter for tests).
    void setTickMilliseconds(int ms) { m_tickMs = ms; }

    int32_t port() const { return m_port; }
    int32_t timeOut() const { return m_timeOut; }
    int listeningSocket() const { return m_socket; }
    int acceptedSocket() const { return m_acceptSocket; }
    bool timerValid() const { return m_timerValid; }
    const std::string& labelText() const { return m_label; }

private:
    std::string message() const;
    void setLabelWithText(const std::string& text) { m_label = text; }
    void stopTimer() { m_timerValid = false; }
    void closeListening();

    std::string m_host;
    int32_t m_port = kDefaultPort;
    int32_t m_timeOut = kTimeOutSeconds;
    int m_acceptSocket = -1;
    int m_socket = -1;
    bool m_buttonClicked = false;
    bool m_timerValid = false;
    int m_tickMs = 1000;
    std::string m_label;
};

class ListenErrorAlert {
public:
    void showListenErrorAlert(int32_t port);
    bool continued() const { return m_contButtonClicked; }

private:
    bool m_contButtonClicked = false;
};

class NotConnectedErrorAlert {
public:
    void showNotConnectedAlert();
    bool continued() const { return m_ncButtonClicked; }

private:
    bool m_ncButtonClicked = false;
};
