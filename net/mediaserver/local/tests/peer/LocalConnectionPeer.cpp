// net/mediaserver/local/tests/peer/LocalConnectionPeer.cpp: one player
// process of the two-process tests. It meets the other through the host's
// block under the name base given first, and prints what its objects hear,
// one line each, flushed:
//
//   peer BASE listen NAME      connects NAME ("connected" or "refused"),
//                              then pumps; each call of its method prints
//                              "call METHOD ARG,ARG"
//   peer BASE send NAME METHOD sends one call per line read from stdin
//                              (the line's words are the arguments) and
//                              prints "status LEVEL" for each report
//   peer BASE hold             takes the block's lock and ends holding it
//
// Each pumps its player every 5 ms until stdin ends or it is killed.
#include "net/mediaserver/local/HostLocalConnectionManager.h"
#include "net/mediaserver/local/tests/LocalConnectionHarness.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string g_base;

std::unique_ptr<LocalConnectionManager> makeManager(CorePlayer* player, bool perUser)
{
    return std::make_unique<HostLocalConnectionManager>(
        player, perUser, g_base + (perUser ? "-user" : "-global"));
}

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// A line of stdin when one is ready, false at its end.
bool readLine(std::string& line, bool& ready)
{
    ready = false;
    pollfd in { 0, POLLIN, 0 };
    if (poll(&in, 1, 5) <= 0)
        return true;
    if (!std::getline(std::cin, line))
        return false;
    ready = true;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    g_base = argv[1];
    const std::string mode = argv[2];
    localconnection::setManagerFactory(&makeManager);
    if (mode == "hold") {
        VHgc::CollectorHost host;
        CorePlayer player(host.gc());
        HostLocalConnectionManager manager(&player, false, g_base + "-global");
        if (manager.lock() <= 0)
            return 1;
        say("holding");
        _exit(0);
    }
    localtest::Harness harness;
    localtest::g_onCall = [](const std::string& entry) {
        if (entry.rfind("onStatus", 0) == 0)
            say("status" + entry.substr(8));
        else if (entry.rfind("allow", 0) != 0)
            say("call " + entry);
    };
    LegacyScriptObject* object = nullptr;
    std::string name, method;
    if (mode == "listen" && argc >= 4) {
        object = harness.newConnection(
            "http://www.example.com/listener.qmv", 0, 10, { "onStatus", "allowDomain", "onCall" });
        say(harness.flag(object, localconnection::kMethodConnect, { harness.text(argv[3]) }) ? "connected"
                                                                                             : "refused");
    } else if (mode == "send" && argc >= 5) {
        object = harness.newConnection("http://www.example.com/sender.qmv", 0, 10);
        name = argv[3];
        method = argv[4];
        say("ready");
    } else {
        return 2;
    }
    for (;;) {
        std::string line;
        bool ready;
        if (!readLine(line, ready))
            break;
        if (ready && !name.empty()) {
            std::vector<ScriptAtom> arguments { harness.text(name.c_str()), harness.text(method.c_str()) };
            std::istringstream words(line);
            for (std::string word; words >> word;)
                arguments.push_back(harness.text(word.c_str()));
            if (!harness.flag(object, localconnection::kMethodSend, arguments))
                say("refused");
        }
        harness.pump();
    }
    return 0;
}
