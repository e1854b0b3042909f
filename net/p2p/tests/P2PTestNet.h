// net/p2p/tests/P2PTestNet.h: instances in one process, each behind a host
// of the test's own on a shared virtual clock, their datagrams carried
// between 127.0.0.1 ports by a net that may drop them. Used by the tests and
// the datagram fuzz target.
#pragma once

#include "net/p2p/P2PFlowDelegate.h"
#include "net/p2p/P2PHost.h"
#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/base/P2PFlowMetadataCodec.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace p2p {

// Simulates a network and a clock in one thread, so that tests decide when time passes and which
// datagrams arrive. An instance sends through its P2PTestHost, which records the datagram in sent
// and queues it in the net's inFlight; settle() takes it from there, asks deliver, and hands it to
// the host whose port matches. What the instance posts or asks for in return waits for that host's
// next turn(). Time stands still unless advance() or the test moves it. Hosts register with the
// net by raw pointer, so the net must outlive them.
inline sockaddr_in p2pLoopback(uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

struct P2PDatagram {
    std::vector<uint8_t> bytes;
    sockaddr_in to;
    sockaddr_in from;
};

class P2PTestNet;

// Counts the instance-level notices; accepts incoming flows (unless told
// not to) and keeps the messages they deliver.
class P2PRecordingDelegate : public P2PFlowDelegate {
public:
    void onIncomingFlow(P2PRecvFlow* flow) override
    {
        lastFlow = flow;
        // Counted before anyone decides, so flows that are taken by offer or left unaccepted count
        // too.
        ++incomingFlows;
        // An owner of its own (a group manager) may take the flow first.
        if (offer && offer(flow))
            return;
        if (acceptFlows)
            flow->accept(capacity, nullptr, mode);
    }
    void onFlowMessage(P2PRecvFlow*, void*, const uint8_t* bytes, uint32_t length, uint64_t firstSequence,
        uint32_t fragments) override
    {
        // The three vectors grow together: the same index in each describes one message.
        messages.emplace_back(bytes, bytes + length);
        firstSequences.push_back(firstSequence);
        fragmentCounts.push_back(fragments);
    }
    void onRecvFlowEnded(P2PRecvFlow*, void*, bool aborted) override { ended.push_back(aborted); }
    void onSendFlowClosed(P2PSendFlow*, void*, uint32_t code) override { closedCodes.push_back(code); }
    bool onFlowWritable(P2PSendFlow*, void*) override
    {
        // Returning false declines further notices, so a request made while the flow can send
        // yields one notice.
        ++writableNotices;
        return false;
    }
    int writableNotices = 0;
    bool acceptFlows = true;
    std::function<bool(P2PRecvFlow*)> offer;
    uint64_t capacity = 1 << 20;
    int32_t mode = 0;
    // Not retained: valid only as long as something else keeps the flow alive.
    P2PRecvFlow* lastFlow = nullptr;
    int incomingFlows = 0;
    std::vector<std::vector<uint8_t>> messages;
    std::vector<uint64_t> firstSequences;
    std::vector<uint32_t> fragmentCounts;
    std::vector<bool> ended;
    std::vector<uint32_t> closedCodes;

    void onHelloForOtherEndpoint(
        const uint8_t*, uint32_t, const uint8_t*, uint32_t, const sockaddr*, int32_t interfaceKind) override
    {
        ++otherHellos;
        lastKind = interfaceKind;
    }
    void onUnmatchedResponderTag(const uint8_t*, uint32_t, const sockaddr*) override { ++unmatchedTags; }
    int otherHellos = 0;
    int unmatchedTags = 0;
    int32_t lastKind = 0;
};

// Plays the host for one instance: supplies its clock, queues its work and carries its datagrams
// to the net. Nothing posted here runs until turn().
class P2PTestHost : public P2PHost {
public:
    // Adopts the adapter when one is given.
    P2PTestHost(P2PTestNet& net, uint16_t port, int adapterMode = 0, P2PCryptoAdapter* adapter = nullptr);
    ~P2PTestHost() override;

    uint64_t now() override;
    // Only recorded. Timers need no wake-up, as turn() runs them on each call.
    void setWakeTime(uint64_t time) override { wakeTimes.push_back(time); }
    void postWork(int32_t kind, P2PObject* item, P2PSession*) override { work.push_back({ kind, item }); }
    void requestSendOpportunity(int32_t kind) override { wantsSend = wantsSend || kind == 1; }
    void sendDatagram(const uint8_t* bytes, uint32_t length, const sockaddr* address, uint32_t addressLength,
        int32_t) override;
    void onClosed() override { ++closedCount; }

    // Work, timers and sends until nothing more happens now.
    void turn();
    P2PInstance& instance() { return *m_instance; }
    P2PCryptoAdapter& crypto() { return *m_crypto; }
    sockaddr_in address() const { return p2pLoopback(m_port); }
    int32_t interfaceHandle() const { return m_interface; }
    // From here turn() does nothing, and instance() must not be called, since it dereferences the
    // pointer.
    void destroyInstance() { m_instance.reset(); }
    P2PRecordingDelegate& delegate() { return m_delegate; }

    struct Work {
        int32_t kind;
        P2PObject* item;
    };
    std::deque<Work> work;
    std::vector<uint64_t> wakeTimes;
    // Holds dropped datagrams too, since they are recorded before the net decides. Tests clear it
    // or remember its size to look at later ones.
    std::vector<P2PDatagram> sent;
    bool wantsSend = false;
    // Keeps posted work queued, while turn() still runs timers and sends.
    bool holdWork = false;
    int closedCount = 0;

private:
    P2PTestNet& m_net;
    uint16_t m_port;
    P2PCryptoAdapter* m_crypto;
    P2PFlowMetadataCodec m_codec;
    P2PRecordingDelegate m_delegate;
    std::unique_ptr<P2PInstance> m_instance;
    int32_t m_interface;
};

class P2PTestNet {
public:
    uint64_t time = 100000;
    // Whether a datagram reaches its destination (all do unless set).
    std::function<bool(const P2PDatagram&)> deliver;
    std::vector<P2PTestHost*> hosts;
    std::deque<P2PDatagram> inFlight;

    // Turns every host and carries datagrams until all is quiet.
    void settle(int rounds = 64)
    {
        // The bound stops hosts that answer each other endlessly. Reaching it returns without any
        // sign that things were not quiet.
        for (int i = 0; i < rounds; ++i) {
            for (P2PTestHost* host : hosts)
                host->turn();
            // Both tests are needed: work posted during a host's timers or sends stays in its
            // queue although no datagram is under way.
            if (inFlight.empty() && quiet())
                return;
            while (!inFlight.empty()) {
                P2PDatagram datagram = std::move(inFlight.front());
                inFlight.pop_front();
                if (deliver && !deliver(datagram))
                    continue;
                for (P2PTestHost* host : hosts) {
                    if (host->address().sin_port == datagram.to.sin_port)
                        host->instance().receiveDatagram(datagram.bytes.data(),
                            uint32_t(datagram.bytes.size()),
                            reinterpret_cast<const sockaddr*>(&datagram.from), host->interfaceHandle());
                }
            }
        }
    }
    // Moves the clock in steps, settling after each.
    void advance(uint64_t ms, uint64_t step = 500)
    {
        for (uint64_t done = 0; done < ms; done += step) {
            // The last step is shortened so that the clock moves by exactly ms: advance(1401) goes
            // 500, 500, 401. A step of 0 would never end.
            time += step < ms - done ? step : ms - done;
            settle();
        }
    }

private:
    bool quiet() const
    {
        for (P2PTestHost* host : hosts) {
            // Held work does not count, or settle() would use up its rounds on work that cannot
            // run.
            if (!host->work.empty() && !host->holdWork)
                return false;
        }
        return true;
    }
};

inline P2PTestHost::P2PTestHost(P2PTestNet& net, uint16_t port, int adapterMode, P2PCryptoAdapter* adapter)
    : m_net(net)
    , m_port(port)
    , m_crypto(adapter ? adapter : new P2PCryptoAdapter(adapterMode, "parlour.test", nullptr))
{
    m_instance = std::make_unique<P2PInstance>(this, &m_delegate, m_crypto, &m_codec);
    m_interface = m_instance->addInterface(1);
    net.hosts.push_back(this);
}

inline P2PTestHost::~P2PTestHost()
{
    // The instance goes first, while the adapter, codec and delegate it was given still exist.
    m_instance.reset();
    p2pRelease(m_crypto);
    for (size_t i = 0; i < m_net.hosts.size(); ++i) {
        if (m_net.hosts[i] == this)
            m_net.hosts.erase(m_net.hosts.begin() + long(i));
    }
}

inline uint64_t P2PTestHost::now()
{
    return m_net.time;
}

inline void P2PTestHost::sendDatagram(
    const uint8_t* bytes, uint32_t length, const sockaddr* address, uint32_t addressLength, int32_t)
{
    P2PDatagram datagram;
    datagram.bytes.assign(bytes, bytes + length);
    std::memcpy(
        &datagram.to, address, addressLength < sizeof datagram.to ? addressLength : sizeof datagram.to);
    // The parameter hides the member function of the same name, hence this->.
    datagram.from = this->address();
    sent.push_back(datagram);
    m_net.inFlight.push_back(datagram);
}

inline void P2PTestHost::turn()
{
    if (!m_instance)
        return;
    while (!holdWork && !work.empty()) {
        // Taken off the queue before it runs, because completing it may post more work, which this
        // loop then also runs.
        Work next = work.front();
        work.pop_front();
        m_instance->completeWork(next.kind, next.item);
    }
    m_instance->runTimers();
    while (wantsSend) {
        // Cleared first, so a request made during sendOpportunity() brings another pass instead of
        // being lost.
        wantsSend = false;
        while (m_instance->sendOpportunity(m_interface)) { }
    }
}

} // namespace p2p
