// tools/p2p-peer/P2PPeerMain.cpp
//
// p2p-peer: a peer-to-peer node for the tests, on the protocol library,
// over UDP on 127.0.0.1.
//   p2p-peer --port-file F --log L [--lossy SEED] [--loss PERCENT]
//            [--port P] [--connect PORT] [--seconds N]
//            [--refuse-group-control 1]
// Without --connect it is a server: the rendezvous that answers every
// hello asking for a server, logging its own peer id ("id HEX") and each
// peer as its session opens, and answering the NetConnection commands of
// a client's control flow (P2PPeerCommands.h). With
// --connect it opens a flow to the server at that port and ends, with
// status 0, once its session is open (status 1 when N seconds pass first,
// 10 by default). The bound port is written to F once the socket is bound;
// a server runs until it is told to stop (SIGTERM), then closes its
// instance. Every flow a peer opens is accepted and its messages logged;
// --loss sets the share of datagrams a lossy link drops (20 unless given).
//
// Group mode (--group ID, a server otherwise): the node joins the group and
// writes its peer id to --id-file; once --neighbours-file exists it links
// with the peers listed there, then posts --post TEXT, publishes --publish
// NAME:COUNT messages, offers --have FIRST-LAST and fetches --want
// FIRST-LAST objects, logging every group event (P2PPeerGroup.h). With
// --specifier TEXT --server PORT it joins that group through the server
// instead, which introduces its members. With --server PORT alone it is a
// peer: it opens a session to that server and stays (writing its peer id
// to --id-file), so that players the server introduces reach it. With
// --play PEERID NAME as well it subscribes: once its server session is
// open it opens a stream flow (stream 1) toward that peer at the server's
// address, which introduces them, sends "play" NAME on it, and logs what
// the peer sends back on the stream ("stream 1 data ..."), answering none.
// A server with --relay NAME:COUNT feeds a stream of that name to every
// member naming its group, over the server's stream flows (relay lines in
// the log).
#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/crypto/P2PEndpointDiscriminator.h"
#include "net/p2p/group/P2PGroupManager.h"
#include "runtime/gc/GCHeap.h"
#include "tools/p2p-peer/P2PPeerCommands.h"
#include "tools/p2p-peer/P2PPeerGroup.h"
#include "tools/p2p-peer/P2PPeerHost.h"

#include <arpa/inet.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

volatile sig_atomic_t g_stop = 0;

void onStop(int)
{
    g_stop = 1;
}

} // namespace

int main(int argc, char** argv)
{
    const char* portFile = nullptr;
    const char* logPath = nullptr;
    int connect = 0;
    int port = 0;
    long seconds = 10;
    long lossy = -1;
    long loss = 20;
    bool refuseGroupControl = false;
    p2p::P2PPeerGroup::Settings group;
    const char* idFile = nullptr;
    std::string playPeer;
    std::string playName;
    std::string relayName;
    uint32_t relayCount = 0;
    auto range = [](const char* text, int64_t* first, int64_t* last) {
        long long a = -1, b = -1;
        if (sscanf(text, "%lld-%lld", &a, &b) == 2 && a >= 0 && b >= a)
            *first = a, *last = b;
    };
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--play" && i + 2 < argc) {
            playPeer = argv[i + 1];
            playName = argv[i + 2];
            ++i;
        } else if (option == "--port-file")
            portFile = argv[i + 1];
        else if (option == "--log")
            logPath = argv[i + 1];
        else if (option == "--connect")
            connect = atoi(argv[i + 1]);
        else if (option == "--port")
            port = atoi(argv[i + 1]);
        else if (option == "--seconds")
            seconds = atol(argv[i + 1]);
        else if (option == "--lossy")
            lossy = atol(argv[i + 1]);
        else if (option == "--loss")
            loss = atol(argv[i + 1]);
        else if (option == "--refuse-group-control")
            refuseGroupControl = atoi(argv[i + 1]) != 0;
        else if (option == "--group")
            group.group = argv[i + 1];
        else if (option == "--specifier")
            group.specifier = argv[i + 1];
        else if (option == "--server")
            group.server = atoi(argv[i + 1]);
        else if (option == "--id-file")
            idFile = argv[i + 1];
        else if (option == "--neighbours-file")
            group.neighboursFile = argv[i + 1];
        else if (option == "--post")
            group.post = argv[i + 1];
        else if (option == "--have")
            range(argv[i + 1], &group.haveFirst, &group.haveLast);
        else if (option == "--want")
            range(argv[i + 1], &group.wantFirst, &group.wantLast);
        else if (option == "--relay") {
            const std::string value = argv[i + 1];
            const size_t colon = value.rfind(':');
            relayName = value.substr(0, colon);
            relayCount = colon == std::string::npos ? 0 : uint32_t(atol(value.c_str() + colon + 1));
        } else if (option == "--publish") {
            const std::string value = argv[i + 1];
            const size_t colon = value.rfind(':');
            group.streamName = value.substr(0, colon);
            group.streamCount = colon == std::string::npos ? 0 : uint32_t(atol(value.c_str() + colon + 1));
        }
    }
    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    // The library's storage comes from the runtime's allocator.
    VHgc::GCHeapSettings settings;
    settings.hardLimit = ~size_t(0);
    settings.softLimit = 0;
    VHgc::GCHeap::create(settings);

    FILE* log = logPath ? fopen(logPath, "w") : nullptr;
    int status = 0;
    {
        p2p::P2PPeerHost host(connect ? 0 : 1, log);
        if (relayCount)
            host.commands().setRelay(relayName, relayCount);
        if (!host.bind(uint16_t(port))) {
            fprintf(stderr, "p2p-peer: cannot bind 127.0.0.1:%d\n", port);
            return 2;
        }
        host.delegate().setRefuseGroupControl(refuseGroupControl);
        if (lossy >= 0)
            host.setLossy(uint32_t(lossy), uint32_t(loss < 0 ? 0 : loss));
        p2p::P2PInstance& instance = host.instance();
        // The glue's settings.
        instance.setGiveUpTime(45000);
        instance.setKeepaliveInterval(20000);
        if (log && !connect)
            fprintf(log, "id %s\n", host.peerIdHex().c_str());
        if (portFile) {
            std::ofstream out(std::string(portFile) + ".part");
            out << host.port() << "\n";
            out.close();
            std::rename((std::string(portFile) + ".part").c_str(), portFile);
        }
        if (idFile && group.group.empty() && group.specifier.empty()) {
            std::ofstream out(std::string(idFile) + ".part");
            out << host.peerIdHex() << "\n";
            out.close();
            std::rename((std::string(idFile) + ".part").c_str(), idFile);
        }
        std::unique_ptr<p2p::P2PPeerGroup> member;
        if (!group.group.empty() || !group.specifier.empty()) {
            member = std::make_unique<p2p::P2PPeerGroup>(&instance, group, log);
            if (!member->joined()) {
                fprintf(stderr, "p2p-peer: cannot join %s%s\n", group.group.c_str(), group.specifier.c_str());
                return 2;
            }
            if (p2p::P2PGroupManager* groups = member->manager())
                host.delegate().setGroupFlows(
                    [groups](p2p::P2PRecvFlow* flow) { return groups->offerServerFlow(flow); });
            if (idFile) {
                std::ofstream out(std::string(idFile) + ".part");
                out << member->peerIdHex() << "\n";
                out.close();
                std::rename((std::string(idFile) + ".part").c_str(), idFile);
            }
        }
        p2p::P2PSendFlow* flow = nullptr;
        p2p::P2PSendFlow* playFlow = nullptr;
        bool played = false;
        if (!playPeer.empty())
            host.commands().setSubscriber(true);
        const uint64_t start = host.now();
        const int serverPort = connect ? connect : member ? 0 : group.server;
        if (serverPort) {
            sockaddr_in server {};
            server.sin_family = AF_INET;
            server.sin_port = htons(uint16_t(serverPort));
            server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const sockaddr* list[] = { reinterpret_cast<const sockaddr*>(&server) };
            const std::vector<uint8_t> discriminator = p2p::P2PPeerHost::serverDiscriminator();
            flow = instance.openFlowToEpd(
                list, 1, 0, discriminator.data(), uint32_t(discriminator.size()), nullptr, 0, 1, nullptr);
            if (!flow)
                status = 1;
        }
        while (!g_stop && status == 0) {
            const uint32_t wait = instance.setTimerNotifications(false);
            host.turn(int((member || !playPeer.empty() || relayCount) && wait > 10 ? 10 : wait));
            host.commands().poll();
            if (member)
                member->poll(host.now());
            // The subscriber's play, once the server can introduce it.
            if (!playPeer.empty() && !playFlow && flow && flow->session() && flow->session()->isOpen()) {
                sockaddr_in server {};
                uint32_t serverLength = sizeof server;
                p2p::P2PEndpointDiscriminator peer;
                if (peer.setPeerIdHex(playPeer.c_str()) != 1 || !flow->farAddress(&server, &serverLength)) {
                    status = 1;
                    break;
                }
                const sockaddr* candidates[] = { reinterpret_cast<const sockaddr*>(&server) };
                p2p::P2PFlowDescriptor* metadata = p2p::P2PFlowDescriptor::connection(1, 1);
                playFlow = instance.openFlow(candidates, 1, 0, &peer, metadata, UINT32_MAX, 5, nullptr);
                p2p::p2pRelease(metadata);
                if (!playFlow) {
                    status = 1;
                    break;
                }
            }
            // A flow writes nothing before its session is open.
            if (playFlow && !played && playFlow->session() && playFlow->session()->isOpen()) {
                const std::vector<uint8_t> play = p2p::P2PPeerCommands::playMessage(playName);
                played = playFlow->write(play.data(), uint32_t(play.size())) > 0;
                if (played && log)
                    fprintf(log, "playing %s\n", playName.c_str());
            }
            if (connect) {
                if (flow->session() && flow->session()->isOpen())
                    break;
                if (!flow->isOpen() || host.now() - start > uint64_t(seconds) * 1000)
                    status = 1;
            }
        }
        // Close, and keep turning until the instance says it is closed.
        if (member) {
            member->close();
            host.delegate().setGroupFlows(nullptr);
        }
        if (playFlow)
            playFlow->close();
        if (flow)
            flow->close();
        instance.close();
        for (int i = 0; i < 200 && !host.closed(); ++i)
            host.turn(10);
        if (flow)
            flow->release();
        if (playFlow)
            playFlow->release();
        if (log)
            fprintf(log, status == 0 ? "done\n" : "failed\n");
    }
    if (log)
        fclose(log);
    return status;
}
