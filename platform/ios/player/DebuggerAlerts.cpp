// platform/ios/player/DebuggerAlerts.cpp
#include "platform/ios/player/DebuggerAlerts.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

namespace {

std::mutex s_alertLock;
DebuggerAlerts::Shower s_shower;
DebuggerAlerts::Answerer s_answerer;

constexpr const char* kWaitingTitle = "Korvath Zarn: Waiting for Connection";
constexpr const char* kWaitingMessage
    = "The Zarn application is waiting for the debugger to make a connection. "
      "This may take upto %d seconds.";

} // namespace

namespace DebuggerAlerts {

void setShower(Shower shower)
{
    std::lock_guard<std::mutex> hold(s_alertLock);
    s_shower = std::move(shower);
}

void setAnswerer(Answerer answerer)
{
    std::lock_guard<std::mutex> hold(s_alertLock);
    s_answerer = std::move(answerer);
}

void show(const Alert& alert)
{
    Shower shower;
    {
        std::lock_guard<std::mutex> hold(s_alertLock);
        shower = s_shower;
    }
    if (shower) {
        shower(alert);
        return;
    }
    std::fprintf(stderr, "alert: %s: %s\n", alert.title.c_str(), alert.message.c_str());
}

Answer answer(const Alert& alert)
{
    Answerer answerer;
    {
        std::lock_guard<std::mutex> hold(s_alertLock);
        answerer = s_answerer;
    }
    if (answerer)
        return answerer(alert);
    return unanswered(alert);
}

Answer unanswered(const Alert& alert)
{
    Answer none;
    none.button = alert.cancelButton.empty() ? 1 : 0;
    none.pressed = alert.title != kWaitingTitle;
    return none;
}

} // namespace DebuggerAlerts

// --- The host prompt --------------------------------------------------------------------

bool AlertController::getIPAddress(std::string& text)
{
    DebuggerAlerts::Alert alert;
    alert.title = "Vexa Debugger";
    alert.message = "\n\n";
    alert.cancelButton = "Cancel";
    alert.otherButton = "OK";
    alert.placeholder = "IP Address or Hostname";
    DebuggerAlerts::show(alert);
    m_buttonState = 0;
    const DebuggerAlerts::Answer answer = DebuggerAlerts::answer(alert);
    alertViewDidDismissWithButtonIndex(answer.button);
    text = m_buttonState == 2 ? std::string() : answer.text;
    return m_buttonState != 2;
}

// --- Listening ----------------------------------------------------------------------------

RemoteDebuggingAlert& RemoteDebuggingAlert::setHostAndPort(const std::string& host, int32_t port)
{
    m_host = host;
    m_port = port == 0 ? kDefaultPort : port;
    m_timeOut = kTimeOutSeconds;
    m_acceptSocket = -1;
    m_socket = -1;
    m_buttonClicked = false;
    m_timerValid = false;
    return *this;
}

RemoteDebuggingAlert::~RemoteDebuggingAlert()
{
    closeListening();
}

void RemoteDebuggingAlert::closeListening()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

void RemoteDebuggingAlert::createSocket(const std::string& host, int32_t port)
{
    closeListening();
    addrinfo hints {};
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return;
    const int descriptor = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    bool ok = descriptor >= 0;
    if (ok) {
        const int flags = ::fcntl(descriptor, F_GETFL, 0);
        const int reuse = 1;
        ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        ok = flags >= 0 && ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0
            && ::bind(descriptor, found->ai_addr, found->ai_addrlen) == 0 && ::listen(descriptor, 1) == 0;
    }
    ::freeaddrinfo(found);
    if (!ok) {
        if (descriptor >= 0)
            ::close(descriptor);
        return;
    }
    m_socket = descriptor;
}

std::string RemoteDebuggingAlert::message() const
{
    char text[256];
    std::snprintf(text, sizeof text, kWaitingMessage, int(m_timeOut));
    return text;
}

int RemoteDebuggingAlert::acceptConnectionOrTimeOut()
{
    createSocket(m_host, m_port);
    if (m_socket < 0) {
        ListenErrorAlert().showListenErrorAlert(m_port);
        return -1;
    }
    showProgressAlert();
    if (m_timeOut <= 0 && m_acceptSocket < 0)
        NotConnectedErrorAlert().showNotConnectedAlert();
    closeListening();
    return m_acceptSocket;
}

void RemoteDebuggingAlert::showProgressAlert()
{
    setLabelWithText(message());
    DebuggerAlerts::Alert alert;
    alert.title = kWaitingTitle;
    alert.message = m_label;
    alert.cancelButton = "Cancel";
    DebuggerAlerts::show(alert);
    m_timerValid = true;
    while (!m_buttonClicked && m_timerValid) {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_tickMs));
        alert.message = m_label;
        const DebuggerAlerts::Answer answer = DebuggerAlerts::answer(alert);
        if (answer.pressed) {
            clickedButtonAtIndex(answer.button);
            break;
        }
        moveProgressBar();
    }
}

void RemoteDebuggingAlert::moveProgressBar()
{
    const int32_t before = m_timeOut--;
    if (before < 2) {
        stopTimer();
        closeListening();
        return;
    }
    setLabelWithText(message());
    if (m_socket < 0) {
        stopTimer();
        return;
    }
    const int accepted = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted >= 0) {
        // The connection is the caller's, and blocks as sockets do.
        const int flags = ::fcntl(accepted, F_GETFL, 0);
        if (flags >= 0)
            ::fcntl(accepted, F_SETFL, flags & ~O_NONBLOCK);
        m_acceptSocket = accepted;
        stopTimer();
        closeListening();
        return;
    }
    m_acceptSocket = -1;
}

void RemoteDebuggingAlert::clickedButtonAtIndex(int index)
{
    if (index != 0)
        return;
    m_buttonClicked = true;
    stopTimer();
}

// --- Notices ------------------------------------------------------------------------------

void ListenErrorAlert::showListenErrorAlert(int32_t port)
{
    char text[256];
    std::snprintf(text, sizeof text,
        "The Zarn application was unable to listen on the port %d. Please use another port.", int(port));
    DebuggerAlerts::Alert alert { "Korvath Zarn: Listening for Port.", text, "", "Continue", "" };
    DebuggerAlerts::show(alert);
    while (!(m_contButtonClicked = DebuggerAlerts::answer(alert).pressed))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void NotConnectedErrorAlert::showNotConnectedAlert()
{
    DebuggerAlerts::Alert alert { "Korvath Zarn", "Unable to connect to the debugger.", "", "Continue", "" };
    DebuggerAlerts::show(alert);
    while (!(m_ncButtonClicked = DebuggerAlerts::answer(alert).pressed))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
