// platform/ios/player/tests/DebuggerAlertsTest.cpp: the debugger's alerts:
// the host prompt's answers, and listening with its countdown.
#include "platform/ios/player/DebuggerAlerts.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

class DebuggerAlertsTest : public ::testing::Test {
protected:
    DebuggerAlertsTest()
    {
        DebuggerAlerts::setShower(
            [this](const DebuggerAlerts::Alert& alert) { shown.push_back(alert.title); });
    }
    ~DebuggerAlertsTest() override
    {
        DebuggerAlerts::setShower(nullptr);
        DebuggerAlerts::setAnswerer(nullptr);
    }
    // A port the system just handed out and took back.
    static int32_t freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        ::close(fd);
        return ntohs(address.sin_port);
    }
    std::vector<std::string> shown;
};

TEST_F(DebuggerAlertsTest, TheHostPromptGivesTheTypedTextOrNothingAfterCancel)
{
    struct Case {
        int button;
        const char* typed;
        bool answered;
        int state;
    } cases[] = { { 1, "10.0.0.2", true, 1 }, { 1, "", true, 1 }, { 0, "ignored", false, 2 } };
    for (const Case& c : cases) {
        DebuggerAlerts::setAnswerer([&](const DebuggerAlerts::Alert& alert) {
            EXPECT_EQ(alert.placeholder, "IP Address or Hostname");
            return DebuggerAlerts::Answer { c.button, c.typed, true };
        });
        AlertController prompt;
        std::string text = "before";
        EXPECT_EQ(prompt.getIPAddress(text), c.answered) << c.typed;
        EXPECT_EQ(text, c.answered ? std::string(c.typed) : std::string());
        EXPECT_EQ(prompt.buttonState(), c.state);
    }
    EXPECT_EQ(shown, std::vector<std::string>(3, "Vexa Debugger"));
}

TEST_F(DebuggerAlertsTest, TheCountdownTicksDownAndGivesUpWithTheNotConnectedNotice)
{
    RemoteDebuggingAlert defaults;
    EXPECT_EQ(defaults.setHostAndPort("127.0.0.1", 0).port(), 7936);

    RemoteDebuggingAlert alert;
    alert.setHostAndPort("127.0.0.1", freePort());
    alert.createSocket("127.0.0.1", alert.port());
    ASSERT_GE(alert.listeningSocket(), 0);
    alert.moveProgressBar();
    EXPECT_EQ(alert.timeOut(), 59);
    EXPECT_NE(alert.labelText().find("upto 59 seconds"), std::string::npos) << alert.labelText();

    // Nobody connects: the whole countdown (ticks shortened), then the notice.
    RemoteDebuggingAlert waiting;
    waiting.setHostAndPort("127.0.0.1", freePort()).setTickMilliseconds(1);
    EXPECT_EQ(waiting.acceptConnectionOrTimeOut(), -1);
    EXPECT_EQ(waiting.timeOut(), 0);
    EXPECT_EQ(waiting.listeningSocket(), -1);
    EXPECT_EQ(shown.back(), "Korvath Zarn") << "the not-connected notice";
}

TEST_F(DebuggerAlertsTest, AConnectionDuringTheCountdownEndsItAtTheNextTick)
{
    RemoteDebuggingAlert alert;
    const int32_t port = freePort();
    alert.setHostAndPort("127.0.0.1", port).setTickMilliseconds(20);
    std::thread debugger([port] {
        // Dials until the alert listens.
        for (int i = 0; i < 200; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons(uint16_t(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                char byte = 0;
                (void)!::recv(fd, &byte, 1, 0); // held until the player's end closes
                ::close(fd);
                return;
            }
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const int accepted = alert.acceptConnectionOrTimeOut();
    EXPECT_GE(accepted, 0);
    EXPECT_GT(alert.timeOut(), 0);
    EXPECT_EQ(alert.listeningSocket(), -1) << "closed once accepted";
    EXPECT_GE(::fcntl(accepted, F_GETFL), 0) << "the accepted descriptor is open";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Korvath Zarn"), 0) << "no notice";
    ::close(accepted);
    debugger.join();
}

TEST_F(DebuggerAlertsTest, APortThatCannotBeListenedOnShowsTheListenError)
{
    RemoteDebuggingAlert alert;
    // Not a numeric host: resolution fails.
    alert.setHostAndPort("not an address", 4000);
    EXPECT_EQ(alert.acceptConnectionOrTimeOut(), -1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Korvath Zarn: Listening for Port.");
}

} // namespace
