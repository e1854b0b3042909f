// net/access/sockets/natives/tests/SocketObjectTest.cpp: script Sockets and
// XMLSockets against peer processes on 127.0.0.1 as their listeners hear
// them: a connect checked and started, bytes written early sent by the
// first flush after "connect", typed reads, the checks of connect and of
// the getters, the refusals (configuration at once, the policy check at
// the time-out), a local close while connecting, a success after the
// time-out, and the XML socket's framing both ways; secure sockets against
// the TLS echo peer with certificates the openssl command made.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/ByteArray.h"
#include "gen/platform/DNSResolver.h"
#include "gen/platform/DatagramSocket.h"
#include "gen/platform/SecureSocket.h"
#include "gen/platform/ServerSocket.h"
#include "gen/platform/Socket.h"
#include "gen/platform/XMLSocket.h"
#include "net/access/ASyncManager.h"
#include "net/access/sockets/SocketPump.h"
#include "net/access/sockets/natives/DatagramSocketObject.h"
#include "net/access/sockets/natives/SecureSocketObject.h"
#include "net/access/sockets/natives/ServerSocketObject.h"
#include "net/access/sockets/natives/SocketObject.h"
#include "net/access/sockets/tests/SocketPeer.h"
#include "net/access/sockets/tests/TlsPeer.h"
#include "platform/ios/services/tests/TestCertificates.h"
#include "player/core/CorePlayer.h"
#include "player/core/IntervalMgr.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/PlatformObjectFactory.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/RaisedError.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;
using platformlib::SocketDispatch;
using platformlib::XMLSocketDispatch;
using socket_peer::Peer;
using socket_peer::PeerProcess;

constexpr const char* kAppUrl = "app:/game.qmv";
// Sandbox numbers as asCallerAt passes them to the security context. Some tests give bare numbers
// instead, such as 1 for local content with file access.
constexpr int32_t kApplication = 5;
constexpr int32_t kRemote = 0;
constexpr int32_t kLocalTrusted = 3;

CorePlayer* playerWithGlobals(VHgc::GC* gc)
{
    // One CTGlobals serves the players of the whole process, so a configuration changed by one
    // test is still there in the next unless it is put back; the fixture's destructor does that.
    static CTGlobals globals;
    return new CorePlayer(&globals, gc);
}

// Lets a test act as script of a chosen sandbox, call natives by dispatch id and compare the
// events heard as one log string. The network moves only when a test takes a step, with pollUntil
// or the player's message queue, and the time-outs are fired by passTimeout. A test can therefore
// decide whether a connect or its time-out is noticed first.
class SocketObjectTest : public RaisingFixture {
protected:
    SocketObjectTest()
        : RaisingFixture(&playerWithGlobals)
    {
    }
    ~SocketObjectTest() override
    {
        // The player's registry outlives the test: its sockets are closed
        // and reaped here, as the player's cleanup does.
        ASyncManager* manager = player()->networkObjects();
        // Closing only starts the end of a socket; the loop below gives it the network steps it
        // may need to finish.
        for (PlatformSocket* socket : manager->socketsOf(player()))
            socket->close();
        // Gives up after 2000 rounds, so a socket that does not finish cannot hang the test run. A
        // round polls first and reaps second, so what finishes in the poll is removed in the same
        // round.
        for (int i = 0; i < 2000 && !manager->socketsOf(player(), true).empty(); ++i) {
            pollPlayerSockets(*manager, player());
            manager->reapFinished(player());
            if (!manager->socketsOf(player(), true).empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The refusal test changes these two settings in the shared globals. Resetting them here
        // also covers a test that left early through a failed assertion.
        if (CTGlobals* globals = player()->globals()) {
            globals->config().disableSockets = false;
            globals->config().enableSocketsTo.clear();
        }
    }
    // Runs work as code of content at url in sandbox (0 remote, 1 local
    // with file access, 5 application); a script error it raises fails
    // the test.
    void asCallerAt(const char* url, int32_t sandbox, const std::function<void()>& work)
    {
        SecurityContext* context = SecurityContext::create(core()->gc(), this, 19);
        // Url and sandbox are set before the toplevel is made from the context, so the code that
        // runs below already belongs to the finished context.
        context->setUrl(url);
        context->setSandboxType(sandbox);
        keep(context);
        PlayerToplevel* top = core()->newToplevel(context, 100);
        keep(top);
        // Makes the new toplevel's code the running caller until this function returns. The call()
        // helper still uses the fixture's own toplevel, so the sandbox checks see the difference
        // through this frame.
        CodeContextFrameGuard running(core(), top->codeContext());
        // Errors a test expects are caught by raised() inside the work; one that arrives here was
        // not expected. A failed ASSERT inside the work leaves only the work's lambda, and the
        // code after asCallerAt still runs.
        try {
            work();
        } catch (const ScriptException& e) {
            ADD_FAILURE() << "the work raised " << messageOf(e);
        }
    }
    // "type", "type id", "progress loaded/total" or "data text".
    std::string eventEntry(EventObject* e)
    {
        // Numbers are read as doubles and cast to a whole number before printing, so five received
        // bytes give "socketData 5/0" and not "5.000000".
        auto read = [&](const char* name) { return toplevel->getPublicProperty(e->toAtom(), str(name)); };
        std::string entry = textOf(e->getType());
        if (entry == "socketData")
            return entry + " " + std::to_string(int64_t(core()->atomToNumber(read("bytesLoaded")))) + "/"
                + std::to_string(int64_t(core()->atomToNumber(read("bytesTotal"))));
        if (entry == "data")
            return entry + " " + textOf(core()->atomToString(read("data")));
        // A side effect beside the entry: the text is kept apart, so the log holds only the error
        // id and a test can search the wording separately.
        if (entry == "securityError")
            securityText = textOf(core()->atomToString(read("text")));
        if (entry == "ioError" || entry == "securityError")
            return entry + " " + std::to_string(int64_t(core()->atomToNumber(read("errorID"))));
        return entry;
    }
    // A Socket whose events enter the log as "type" or "type id".
    SocketObject* newSocket()
    {
        auto* made = static_cast<SocketObject*>(make(classes::Socket));
        // Listening starts before a connect is possible, because a refused connect dispatches its
        // event before the call returns.
        listen(made, { "connect", "socketData", "close", "ioError", "securityError" });
        return made;
    }
    void listen(EventDispatcherObject* target, std::initializer_list<const char*> types)
    {
        // One listener serves the given types, so the log keeps the order in which events of
        // different types came. It captures the fixture, whose log it writes to.
        auto* record = hold(listener([this](EventObject* e) { log += eventEntry(e) + ";"; }));
        for (const char* type : types)
            target->addEventListener(str(type), record, false, 0, false);
    }
    // Methods, getters and setters go the same way, by dispatch id. An error the native raises
    // leaves as an exception, so a call expected to fail belongs inside raised().
    Atom call(ScriptObject* target, uint32_t id) { return callByDispatchId(toplevel, target, id); }
    template <class... Args> Atom call(ScriptObject* target, uint32_t id, Args... args)
    {
        return callByDispatchId(toplevel, target, id, args...);
    }
    // The port is 16 bits wide, so this helper cannot carry a port out of range: 65536 would
    // arrive as 0. A test of such a port has to use call() directly.
    void connect(ScriptObject* socket, uint16_t port, const char* host = "127.0.0.1")
    {
        call(socket, SocketDispatch::connect, str(host)->toAtom(), intToAtom(port));
    }
    // The network step until done holds (or about ms have passed).
    void pollUntil(const std::function<bool()>& done, int ms = 5000)
    {
        // The condition is tested before the first step, so one that already holds moves no
        // network. It is tested again after a step to skip a needless sleep. Giving up is silent,
        // so callers check the result themselves; a condition that stays false runs the full
        // count, which tests use to show that nothing more happens.
        for (int i = 0; i < ms && !done(); ++i) {
            pollPlayerSockets(*player()->networkObjects(), player());
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // A ByteArray holding bytes, kept for the test.
    ByteArrayObject* newByteArrayOf(const std::string& bytes)
    {
        Atom none[1] = { kNullObjectAtom };
        auto* made = hold(atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(toplevel, 0, none)));
        // The length comes from the string object, so zero bytes inside it are written too.
        made->stream().write(bytes.data(), uint32_t(bytes.size()));
        return made;
    }
    // The text of the last "securityError"; the secure socket test keeps the certificate status in
    // it instead.
    std::string securityText;
    // A plain substring search: ask with the semicolon, as in "connect;", to match the end of an
    // entry as well.
    bool logHas(const std::string& entry) const { return log.find(entry) != std::string::npos; }
    // Waits out a time-out of ms and fires the timers that are due.
    void passTimeout(int ms)
    {
        // The sleep takes no network step, so a connect that succeeds meanwhile stays unnoticed
        // until the next poll. The extra 50 ms make sure the timer is due when it is serviced.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms + 50));
        player()->intervals()->serviceTimers();
    }
};

TEST_F(SocketObjectTest, AnEchoedExchangeSendsEarlyBytesAtTheFirstFlushAndReadsTyped)
{
    PeerProcess peer(Peer::Echo);
    asCallerAt(kAppUrl, kApplication, [&] {
        SocketObject* socket = newSocket();
        EXPECT_EQ(call(socket, SocketDispatch::timeout_get), intToAtom(20000));
        // Below the smallest time-out: 100 is accepted without an error and read back as 250.
        call(socket, SocketDispatch::timeout_set, intToAtom(100));
        EXPECT_EQ(call(socket, SocketDispatch::timeout_get), intToAtom(250)) << "the floor";
        // Back to the default, so the short time-out does not apply to the exchange that follows.
        call(socket, SocketDispatch::timeout_set, intToAtom(20000));
        connect(socket, peer.port());
        call(socket, SocketDispatch::writeUTFBytes, str("ab")->toAtom());
        call(socket, SocketDispatch::writeByte, intToAtom(0x43));
        // Two bytes of "ab" and the one of writeByte; no network step has been taken yet, so they
        // are still pending.
        EXPECT_EQ(call(socket, SocketDispatch::bytesPending_get), intToAtom(3))
            << "buffered while connecting";
        EXPECT_EQ(call(socket, SocketDispatch::connected_get), kFalseAtom);
        pollUntil([&] { return logHas("connect;"); });
        // The poll that takes the connect sends the early bytes too, so
        // their echo may already be back.
        EXPECT_EQ(log.substr(0, 8), "connect;");
        EXPECT_EQ(call(socket, SocketDispatch::connected_get), kTrueAtom);
        // The remote port is the peer's, while the local one is chosen by the system, so it can
        // only be checked against 0.
        EXPECT_EQ(call(socket, SocketDispatch::remotePort_get), intToAtom(peer.port()));
        EXPECT_EQ(textOf(core()->atomToString(call(socket, SocketDispatch::remoteAddress_get))), "127.0.0.1");
        EXPECT_NE(call(socket, SocketDispatch::localPort_get), intToAtom(0));

        call(socket, SocketDispatch::flush);
        // The echo may arrive in several pieces; waiting for the full three bytes keeps the reads
        // below from raising 2030.
        pollUntil([&] { return socket->getBytesAvailable() >= 3; });
        EXPECT_EQ(
            textOf(core()->atomToString(call(socket, SocketDispatch::readUTFBytes, intToAtom(2)))), "ab");
        EXPECT_EQ(call(socket, SocketDispatch::readByte), intToAtom(0x43));

        // Three bytes back: a 4-byte read raises 2030 and keeps them.
        call(socket, SocketDispatch::endian_set, str("littleEndian")->toAtom());
        // Goes out as 01 02, followed by FF from the next write. The same order is used for
        // reading, so the echo gives 0x0201 and then, as a signed byte, -1.
        call(socket, SocketDispatch::writeShort, intToAtom(0x0201));
        call(socket, SocketDispatch::writeByte, intToAtom(-1));
        call(socket, SocketDispatch::flush);
        pollUntil([&] { return socket->getBytesAvailable() >= 3; });
        EXPECT_EQ(raised([&] { call(socket, SocketDispatch::readInt); }), 2030);
        EXPECT_EQ(call(socket, SocketDispatch::bytesAvailable_get), intToAtom(3));
        EXPECT_EQ(call(socket, SocketDispatch::readShort), intToAtom(0x0201));
        EXPECT_EQ(call(socket, SocketDispatch::readByte), intToAtom(-1));

        // Closing a connected socket reports nothing; afterwards it has no
        // connection.
        log.clear();
        call(socket, SocketDispatch::close);
        EXPECT_EQ(log, "");
        EXPECT_EQ(call(socket, SocketDispatch::connected_get), kFalseAtom);
        // A write after the close raises 2002, the same error as on a socket that was never
        // connected.
        EXPECT_EQ(raised([&] { call(socket, SocketDispatch::writeByte, intToAtom(1)); }), 2002);
    });
}

TEST_F(SocketObjectTest, ConnectAndTheGettersCheckTheirArgumentsAndCallers)
{
    PeerProcess peer(Peer::Echo);
    asCallerAt(kAppUrl, kApplication, [&] {
        SocketObject* socket = newSocket();
        // Without a connection.
        const std::vector<std::pair<const char*, std::function<void()>>> unconnected = {
            { "flush", [&] { call(socket, SocketDispatch::flush); } },
            { "close", [&] { call(socket, SocketDispatch::close); } },
            { "bytesAvailable", [&] { call(socket, SocketDispatch::bytesAvailable_get); } },
            { "bytesPending", [&] { call(socket, SocketDispatch::bytesPending_get); } },
            { "readByte", [&] { call(socket, SocketDispatch::readByte); } },
            { "writeInt", [&] { call(socket, SocketDispatch::writeInt, intToAtom(1)); } },
        };
        // The calls run one after another on the same socket, so this also shows that a refused
        // call leaves it unconnected for the next one.
        for (const auto& [name, work] : unconnected) {
            std::string message;
            EXPECT_EQ(raised(work, &message), 2002) << name;
            EXPECT_NE(message.find("Operation attempted on invalid socket."), std::string::npos) << message;
        }
        // Unlike the calls above, the address getters do not raise without a connection: the
        // address is null and the port 0.
        EXPECT_TRUE(atomIsNull(call(socket, SocketDispatch::remoteAddress_get)));
        EXPECT_EQ(call(socket, SocketDispatch::localPort_get), intToAtom(0));

        std::string message;
        // The value is matched with its exact case, so capitals are refused with 2008; null has an
        // error of its own, 2007.
        EXPECT_EQ(raised([&] { call(socket, SocketDispatch::endian_set, str("LITTLEENDIAN")->toAtom()); },
                      &message),
            2008);
        EXPECT_NE(message.find("type"), std::string::npos) << message;
        EXPECT_EQ(raised([&] { call(socket, SocketDispatch::endian_set, kNullObjectAtom); }), 2007);
        EXPECT_EQ(raised([&] { call(socket, SocketDispatch::objectEncoding_set, intToAtom(2)); }), 2008);
        // Read after the refused settings: none of them changed the default order.
        EXPECT_EQ(textOf(core()->atomToString(call(socket, SocketDispatch::endian_get))), "bigEndian");

        // A port out of range closes the old connection first.
        connect(socket, peer.port());
        // The connection exists as soon as the connect is started, before the peer has answered.
        EXPECT_NE(socket->connection(), nullptr);
        // Error 0 from raised() means that nothing was raised. This connect also replaces the
        // connection made just before.
        EXPECT_EQ(raised([&] { connect(socket, uint16_t(0)); }), 0) << "port 0 passes the check";
        EXPECT_EQ(
            raised(
                [&] { call(socket, SocketDispatch::connect, str("127.0.0.1")->toAtom(), intToAtom(65536)); },
                &message),
            2003);
        EXPECT_NE(message.find("Invalid socket port number specified."), std::string::npos) << message;
        // The call raised, and still the connection that was there before it is gone: a bad port
        // does not leave the old one in place.
        EXPECT_EQ(socket->connection(), nullptr);
        // The connections replaced here were still connecting. A script's close() in that state
        // reports "ioError 2031", a replacement reports nothing.
        EXPECT_EQ(log, "") << "the replaced connection closes without an event";
    });
    asCallerAt("file:///games/game.qmv", 1, [&] {
        SocketObject* socket = newSocket();
        // Local content with file access is refused by an error from the call itself, with no
        // event to wait for.
        EXPECT_EQ(raised([&] { connect(socket, peer.port()); }), 2010);
    });
    asCallerAt("http://a.example/game.qmv", kRemote, [&] {
        SocketObject* socket = newSocket();
        // The same unconnected getters that answer null or 0 to application content raise 3205 for
        // remote content, so the caller is checked even where there is nothing to report.
        for (uint32_t getter : { SocketDispatch::localAddress_get, SocketDispatch::localPort_get,
                 SocketDispatch::remoteAddress_get, SocketDispatch::remotePort_get })
            EXPECT_EQ(raised([&] { call(socket, getter); }), 3205);
    });
}

TEST_F(SocketObjectTest, RefusalsComeAtOnceFromTheConfigurationAndAtTheTimeoutFromThePolicy)
{
    PeerProcess peer(Peer::Echo);
    CTGlobals* globals = player()->globals();
    ASSERT_NE(globals, nullptr);
    globals->config().disableSockets = true;
    // A host other than the one connected to below, so this entry does not lift the refusal for
    // 127.0.0.1.
    globals->config().enableSocketsTo.pushFront("Other.Example");
    asCallerAt(kAppUrl, kApplication, [&] {
        SocketObject* socket = newSocket();
        connect(socket, peer.port());
        // Compared without a network step in between, so the event must have come before connect
        // returned.
        EXPECT_EQ(log, "securityError 2048;") << "during the connect";
        EXPECT_EQ(socket->connection(), nullptr);
        EXPECT_EQ(call(socket, SocketDispatch::didFailureOccur), kFalseAtom) << "the failure flag is clear";
    });
    // Sockets are allowed again, so that the refusal in the next part can only come from the
    // policy check.
    globals->config().disableSockets = false;

    // Remote content may not reach 127.0.0.1: only the prepared
    // "securityError" is heard, when the time-out fires.
    log.clear();
    asCallerAt("http://a.example/game.qmv", kRemote, [&] {
        SocketObject* socket = newSocket();
        call(socket, SocketDispatch::timeout_set, intToAtom(250));
        connect(socket, peer.port());
        // The 300 rounds last at least 300 ms, longer than the time-out, and still nothing is
        // heard: the timers are not serviced until passTimeout does it.
        pollUntil([] { return false; }, 300);
        EXPECT_EQ(log, "");
        passTimeout(250);
        // The event made at connect: id 0, the refusal's text.
        EXPECT_EQ(log, "securityError 0;");
        // The refusal names both host and port, so the text is built with the port this peer was
        // given.
        EXPECT_NE(securityText.find("cannot load data from 127.0.0.1:" + std::to_string(peer.port())),
            std::string::npos)
            << securityText;
    });
}

TEST_F(SocketObjectTest, AConnectAbandonedByCloseOrOvertakenByTheTimeoutEndsOnce)
{
    PeerProcess peer(Peer::Echo);
    // Trusted local content, whose check passes at once (a remote movie's
    // socket waits for its host's socket policy file).
    asCallerAt("file:///games/game.qmv", kLocalTrusted, [&] {
        SocketObject* socket = newSocket();
        connect(socket, peer.port());
        // No network step lies between connect and close, so the socket is still connecting even
        // if the system has already reached the peer.
        call(socket, SocketDispatch::close);
        EXPECT_EQ(log, "ioError 2031;") << "reported inside close";
        // Further steps could bring a late success or a second report; the unchanged log shows
        // that the abandoned connect ends with one event.
        pollUntil([] { return false; }, 300);
        EXPECT_EQ(log, "ioError 2031;");

        // The time-out is told first: the late success closes quietly.
        log.clear();
        call(socket, SocketDispatch::timeout_set, intToAtom(250));
        // The same socket object connects again after its failed attempt.
        connect(socket, peer.port());
        // Sleeping without polling puts the time-out ahead of the connect's success, however fast
        // the peer answers.
        passTimeout(250);
        EXPECT_EQ(log, "securityError 0;");
        // The poll that takes the late success drops the connection, so the wait is for the
        // missing connection and not for an event.
        pollUntil([&] { return socket->connection() == nullptr; });
        EXPECT_EQ(log, "securityError 0;");
        EXPECT_EQ(call(socket, SocketDispatch::connected_get), kFalseAtom);
        // The time-out sets the failure flag; the refusal by configuration in the test before
        // leaves it clear.
        EXPECT_EQ(call(socket, SocketDispatch::didFailureOccur), kTrueAtom);
    });
}

TEST_F(SocketObjectTest, APeerThatClosesIsHeardAsDataThenClose)
{
    PeerProcess peer(Peer::SendThenClose, 5);
    asCallerAt(kAppUrl, kApplication, [&] {
        SocketObject* socket = newSocket();
        connect(socket, peer.port());
        // Waits for the last event expected, so that data heard after the close, or a second close
        // in the same step, would show in the log.
        pollUntil([&] { return logHas("close;"); });
        // The five bytes are reported before the close although the peer closes right after
        // sending; the total in the event is 0.
        EXPECT_EQ(log, "connect;socketData 5/0;close;");
        EXPECT_EQ(socket->connection(), nullptr);
    });
}

TEST_F(SocketObjectTest, AnXMLSocketFramesMessagesBothWays)
{
    PeerProcess peer(Peer::Echo);
    asCallerAt(kAppUrl, kApplication, [&] {
        ScriptObject* xml = make(classes::XMLSocket);
        listen(static_cast<EventDispatcherObject*>(xml), { "connect", "data", "close", "ioError" });
        EXPECT_EQ(call(xml, XMLSocketDispatch::timeout_get), intToAtom(20000));
        call(xml, XMLSocketDispatch::timeout_set, intToAtom(100));
        EXPECT_EQ(call(xml, XMLSocketDispatch::timeout_get), intToAtom(250));
        // The null argument is refused with 1009 before the missing connection matters, as nothing
        // is connected yet.
        EXPECT_EQ(raised([&] { call(xml, XMLSocketDispatch::send, kNullObjectAtom); }), 1009);
        call(xml, XMLSocketDispatch::connect, str("127.0.0.1")->toAtom(), intToAtom(peer.port()));
        pollUntil([&] { return logHas("connect;"); });
        EXPECT_EQ(call(xml, XMLSocketDispatch::connected_get), kTrueAtom);

        // "x" goes out as 0x78 0x00 and comes back as one message.
        call(xml, XMLSocketDispatch::send, str("x")->toAtom());
        pollUntil([&] { return logHas("data"); });
        EXPECT_EQ(log, "connect;data x;");

        // Bytes as the transport hands them on: one batch, then the rest.
        auto* internal
            = platformlib::XMLSocketSlotsAccess<>(static_cast<XMLSocketObject*>(xml)).internalSocket_();
        // Reaches through the internal socket to its transport, because the test needs to choose
        // where one batch ends and the next begins; an echo over the network may be split
        // anywhere.
        PlatformSocket* transport = internal->connection()->transport();
        log.clear();
        const std::vector<uint8_t> first { 'a', 'b', 0, 'c', 'd', 0, 'e' };
        transport->queueReceived(first.data(), first.size());
        transport->poll();
        // The "e" has no zero yet and is not reported; it must survive until the next batch.
        EXPECT_EQ(log, "data ab;data cd;");
        // The first two bytes finish "ef", the three mark bytes before "g" are dropped, and the
        // second zero in a row ends a message without text.
        const std::vector<uint8_t> rest { 'f', 0, 0xEF, 0xBB, 0xBF, 'g', 0, 0 };
        transport->queueReceived(rest.data(), rest.size());
        transport->poll();
        EXPECT_EQ(log, "data ab;data cd;data ef;data g;data ;") << "the mark dropped; an empty message";
        call(xml, XMLSocketDispatch::close);
    });
}

// A process of the test's that connects to port on 127.0.0.1, sends "hi"
// and exits 0 once "ok" comes back.
pid_t clientSendingHi(uint16_t port)
{
    // The parent returns at once with the child's id and must wait for it later. The child ends
    // with _exit, which skips the exit handlers and static destructors it inherited from the test
    // program.
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    char answer[2] = {};
    // The chain stops at the first step that fails, and the exit code tells the parent.
    // MSG_WAITALL makes the receive wait for both bytes, even if they arrive separately.
    const bool ok = ::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::send(descriptor, "hi", 2, 0) == 2 && ::recv(descriptor, answer, 2, MSG_WAITALL) == 2
        && answer[0] == 'o' && answer[1] == 'k';
    ::_exit(ok ? 0 : 1);
}

TEST_F(SocketObjectTest, AServerSocketsClientArrivesAsOneConnectWithAWorkingSocket)
{
    asCallerAt(kAppUrl, kApplication, [&] {
        EXPECT_EQ(call(platformClass(classes::ServerSocket),
                      platformlib::ServerSocketDispatch::class_isSupported_get),
            kTrueAtom);
        auto* server = static_cast<ServerSocketObject*>(make(classes::ServerSocket));
        using platformlib::ServerSocketDispatch;
        // Only a numeric address is taken: "localhost" raises 2004 although it is the same
        // machine. The refused binds leave the server unbound, so the good one below still works.
        EXPECT_EQ(raised([&] {
            call(server, ServerSocketDispatch::bind, intToAtom(0), str("localhost")->toAtom());
        }),
            2004);
        EXPECT_EQ(raised([&] {
            call(server, ServerSocketDispatch::bind, intToAtom(65536), str("127.0.0.1")->toAtom());
        }),
            2003);
        // Port 0 lets the system choose a free port, which avoids clashes with other programs; the
        // number is read back after listening starts.
        call(server, ServerSocketDispatch::bind, intToAtom(0), str("127.0.0.1")->toAtom());
        EXPECT_EQ(call(server, ServerSocketDispatch::bound_get), kTrueAtom);
        EXPECT_EQ(raised([&] {
            call(server, ServerSocketDispatch::bind, intToAtom(0), str("127.0.0.1")->toAtom());
        }),
            2002)
            << "a second bind";
        // Must come before the client is started: the client tries to connect once and does not
        // repeat it.
        call(server, ServerSocketDispatch::listen);
        EXPECT_EQ(call(server, ServerSocketDispatch::listening_get), kTrueAtom);
        const int32_t port = core()->atomToInt32(call(server, ServerSocketDispatch::localPort_get));

        SocketObject* accepted = nullptr;
        // The listener writes to locals of this lambda by reference, so it must not be called
        // after the lambda has returned.
        auto* heard = hold(listener([&](EventObject* e) {
            log += textOf(e->getType()) + ";";
            accepted = atomPointer<SocketObject>(toplevel->getPublicProperty(e->toAtom(), str("socket")));
        }));
        server->addEventListener(str("connect"), heard, false, 0, false);
        const pid_t client = clientSendingHi(uint16_t(port));
        // A new client is taken through the player's message queue, not through the socket step
        // that pollUntil uses.
        for (int i = 0; i < 5000 && !accepted; ++i) {
            player()->processMessageQueue(100);
            if (!accepted)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_NE(accepted, nullptr) << log;
        EXPECT_EQ(log, "connect;");
        // A socket from a server is already connected when the script gets it, so there is no
        // "connect" on it to wait for.
        EXPECT_EQ(call(accepted, SocketDispatch::connected_get), kTrueAtom) << "connected from the start";
        pollUntil([&] { return accepted->getBytesAvailable() >= 2; });
        EXPECT_EQ(
            textOf(core()->atomToString(call(accepted, SocketDispatch::readUTFBytes, intToAtom(2)))), "hi");
        call(accepted, SocketDispatch::writeUTFBytes, str("ok")->toAtom());
        call(accepted, SocketDispatch::flush);
        int status = -1;
        // Asks for the client's exit without blocking and takes one network step in between, as
        // the answer may still have to be sent. A blocking wait would stop those steps while the
        // client waits for the answer.
        for (int i = 0; i < 5000 && ::waitpid(client, &status, WNOHANG) == 0; ++i)
            pollUntil([] { return false; }, 1);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the client read the answer";
        call(server, ServerSocketDispatch::close);
        EXPECT_EQ(log, "connect;") << "the script's close dispatches nothing";
        // A closed server cannot be closed again: the second call raises 2002.
        EXPECT_EQ(raised([&] { call(server, ServerSocketDispatch::close); }), 2002);
    });
}

// A process of the test's with a UDP socket on 127.0.0.1 (its port in
// *port) that sends the first datagram it gets back to its sender.
pid_t udpEchoOnce(uint16_t* port)
{
    // Created and bound before the fork, so the port is known to the test at once, and a datagram
    // sent before the child is ready waits in the socket's queue.
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Goes in as the size of the structure; getsockname also writes the real length back to it.
    socklen_t length = sizeof address;
    ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    // Both processes hold the descriptor after the fork. The parent closes its copy, and the
    // socket lives on in the child.
    const pid_t pid = ::fork();
    if (pid != 0) {
        ::close(descriptor);
        return pid;
    }
    char block[256];
    sockaddr_in from {};
    socklen_t fromLength = sizeof from;
    // Blocks until a datagram comes and notes its sender, to whom the same bytes go back. Only the
    // first datagram is answered, so a test can count on one echo.
    const ssize_t got
        = ::recvfrom(descriptor, block, sizeof block, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    ::_exit(got > 0
                && ::sendto(descriptor, block, size_t(got), 0, reinterpret_cast<sockaddr*>(&from), fromLength)
                    == got
            ? 0
            : 1);
}

TEST_F(SocketObjectTest, ADatagramSocketExchangesDatagramsAndChecksItsArguments)
{
    using platformlib::DatagramSocketDispatch;
    uint16_t peerPort = 0;
    const pid_t peer = udpEchoOnce(&peerPort);
    asCallerAt(kAppUrl, kApplication, [&] {
        EXPECT_EQ(call(platformClass(classes::DatagramSocket), DatagramSocketDispatch::class_isSupported_get),
            kTrueAtom);
        auto* udp = static_cast<DatagramSocketObject*>(make(classes::DatagramSocket));
        std::string data;
        // The data here is a ByteArray, not text as in an XML socket's event, so this listener
        // unpacks it itself and leaves the other types to eventEntry.
        auto* heard = hold(listener([&](EventObject* e) {
            std::string entry = textOf(e->getType());
            if (entry == "data") {
                auto* bytes
                    = atomPointer<ByteArrayObject>(toplevel->getPublicProperty(e->toAtom(), str("data")));
                data.assign(
                    reinterpret_cast<const char*>(bytes->store().getBuffer()), bytes->store().getLength());
                // The source port goes into the entry to show that the answer came from the peer
                // process.
                const Atom port = toplevel->getPublicProperty(e->toAtom(), str("srcPort"));
                entry += " " + std::to_string(core()->atomToInt32(port));
            } else {
                entry = eventEntry(e);
            }
            log += entry + ";";
        }));
        for (const char* type : { "data", "ioError", "close" })
            udp->addEventListener(str(type), heard, false, 0, false);
        call(udp, DatagramSocketDispatch::bind, intToAtom(0), str("127.0.0.1")->toAtom());
        EXPECT_EQ(raised([&] {
            call(udp, DatagramSocketDispatch::bind, intToAtom(0), str("127.0.0.1")->toAtom());
        }),
            2002);
        // Receiving is started before anything is sent, so the echo finds the socket ready to
        // report it.
        call(udp, DatagramSocketDispatch::receive);
        ByteArrayObject* ping = newByteArrayOf("ping");
        // Offset 0 and length 0 send the whole array: the four bytes of "ping" come back.
        call(udp, DatagramSocketDispatch::send, ping->toAtom(), intToAtom(0), intToAtom(0),
            str("127.0.0.1")->toAtom(), intToAtom(peerPort));
        for (int i = 0; i < 5000 && log.empty(); ++i) {
            player()->processMessageQueue(100);
            if (log.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(log, "data " + std::to_string(peerPort) + ";");
        EXPECT_EQ(data, "ping");

        // Connected: no address of its own; too long comes later.
        call(udp, DatagramSocketDispatch::connect, str("127.0.0.1")->toAtom(), intToAtom(peerPort));
        EXPECT_EQ(call(udp, DatagramSocketDispatch::connected_get), kTrueAtom);
        // With a fixed peer, an address given to send raises 3225, even if it is the address
        // connected to.
        EXPECT_EQ(raised([&] {
            call(udp, DatagramSocketDispatch::send, ping->toAtom(), intToAtom(0), intToAtom(0),
                str("127.0.0.1")->toAtom(), intToAtom(peerPort));
        }),
            3225);
        // More than a UDP datagram can hold, since its 16-bit length field ends at 65535.
        ByteArrayObject* huge = newByteArrayOf(std::string(70000, 'x'));
        log.clear();
        // The call returns without an error; the failure comes as an event once the message queue
        // is processed.
        EXPECT_EQ(raised([&] { call(udp, DatagramSocketDispatch::send, huge->toAtom()); }), 0);
        EXPECT_EQ(log, "") << "reported later";
        for (int i = 0; i < 1000 && log.empty(); ++i)
            player()->processMessageQueue(100);
        EXPECT_EQ(log, "ioError 3224;");
        log.clear();
        call(udp, DatagramSocketDispatch::close);
        // The script's own close is heard here during the call, unlike that of a Socket or a
        // ServerSocket.
        EXPECT_EQ(log, "close;");
        EXPECT_EQ(raised([&] { call(udp, DatagramSocketDispatch::close); }), 2002);

        // The arguments of a fresh socket.
        auto* fresh = static_cast<DatagramSocketObject*>(make(classes::DatagramSocket));
        // The cases share one socket, and an expected error of 0 means that the call returns
        // normally.
        const struct {
            const char* name;
            std::function<void()> work;
            int32_t error;
        } cases[] = {
            { "a host name",
                [&] { call(fresh, DatagramSocketDispatch::bind, intToAtom(0), str("localhost")->toAtom()); },
                2004 },
            { "the unspecified address",
                [&] {
                    // The unspecified address is refused as a peer, although the socket may be
                    // bound to it, as the receive below shows.
                    call(fresh, DatagramSocketDispatch::connect, str("0.0.0.0")->toAtom(),
                        intToAtom(peerPort));
                },
                2004 },
            { "port 0",
                [&] {
                    // Port 0 is fine for bind, where the system chooses one, but names no peer to
                    // connect to.
                    call(fresh, DatagramSocketDispatch::connect, str("127.0.0.1")->toAtom(), intToAtom(0));
                },
                2003 },
            { "offset past a 4-byte array",
                [&] {
                    // Offset 10 lies past the four bytes: the call neither raises nor sends, which
                    // the unbound socket confirms afterwards.
                    call(fresh, DatagramSocketDispatch::send, newByteArrayOf("abcd")->toAtom(), intToAtom(10),
                        intToAtom(0), str("127.0.0.1")->toAtom(), intToAtom(peerPort));
                },
                0 },
        };
        for (const auto& c : cases)
            EXPECT_EQ(raised(c.work), c.error) << c.name;
        EXPECT_EQ(call(fresh, DatagramSocketDispatch::bound_get), kFalseAtom) << "nothing was sent";
        // Receiving on an unbound socket binds it first, to the unspecified address.
        call(fresh, DatagramSocketDispatch::receive);
        EXPECT_EQ(call(fresh, DatagramSocketDispatch::bound_get), kTrueAtom);
        EXPECT_EQ(
            textOf(core()->atomToString(call(fresh, DatagramSocketDispatch::localAddress_get))), "0.0.0.0");
        call(fresh, DatagramSocketDispatch::close);
    });
    // Only application and runtime content may make one: remote,
    // localWithFile, localWithNetwork and localTrusted content may not.
    for (int32_t sandbox : { 0, 1, 2, 3, 4 }) {
        asCallerAt("http://a.example/game.qmv", sandbox, [&] {
            // The url stays the same for the five sandboxes, so the number alone decides: 4 may
            // make the socket, 0 to 3 raise 3205.
            EXPECT_EQ(raised([&] { make(classes::DatagramSocket); }), sandbox == 4 ? 0 : 3205) << sandbox;
        });
    }
    int status = -1;
    ::waitpid(peer, &status, 0);
    // Exit code 0 means that the peer got a datagram and sent back as many bytes as it received.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A platform whose factory gives no datagram socket peer makes no
// DatagramSocket: refused before the sandbox is looked at.
TEST_F(SocketObjectTest, AFactoryThatMakesNoDatagramPeerRefusesTheSocket)
{
    struct NoDatagramPeers final : PlatformObjectFactory {
        // Replaces only the making of the datagram peer; the rest of the factory keeps its
        // inherited behaviour.
        DatagramSocketImpl* newDatagramSocket(DatagramSocketObject*) override { return nullptr; }
    };
    // The toplevel takes ownership of the factory, so it has to be replaced before the test goes
    // on to make a working socket.
    toplevel->setPlatformFactory(std::make_unique<NoDatagramPeers>());
    // Remote content would get 3205 and application content would be allowed. Both get 3731 here,
    // which shows that the factory is asked first.
    for (int32_t sandbox : { 0, kApplication }) {
        asCallerAt(kAppUrl, sandbox, [&] {
            std::string message;
            EXPECT_EQ(raised([&] { make(classes::DatagramSocket); }, &message), 3731) << sandbox;
            EXPECT_NE(message.find("This feature is not available within this context."), std::string::npos)
                << message;
        });
    }
    // With the test's factory removed, the same constructor works again, so the refusal above came
    // from the factory alone.
    toplevel->setPlatformFactory(nullptr);
    asCallerAt(kAppUrl, kApplication, [&] { EXPECT_EQ(raised([&] { make(classes::DatagramSocket); }), 0); });
}

// Name lookups and interfaces are not offered: they answer at once.
TEST_F(SocketObjectTest, LookupsAndInterfacesAnswerAsUnsupported)
{
    asCallerAt(kAppUrl, kApplication, [&] {
        std::string message;
        EXPECT_EQ(raised([&] { make(classes::NetworkInfo); }, &message), 2012);
        EXPECT_NE(message.find("NetworkInfo class cannot be instantiated."), std::string::npos) << message;
        // Instances cannot be made, so the properties are read from the class itself: permission
        // is denied and the info object is null.
        ClassClosure* info = platformClass(classes::NetworkInfo);
        EXPECT_EQ(textOf(core()->atomToString(read(info, "permissionStatus"))), "Denied");
        EXPECT_TRUE(atomIsNull(read(info, "networkInfo")));
        EXPECT_EQ(read(platformClass(classes::DNSResolver), "isSupported"), kFalseAtom);

        auto* resolver = static_cast<EventDispatcherObject*>(make(classes::DNSResolver));
        auto* heard = hold(listener([&](EventObject* e) { log += eventEntry(e) + ";"; }));
        resolver->addEventListener(str("error"), heard, false, 0, false);
        // Also listens for a successful answer, so a lookup that did work would appear in the log
        // and fail the comparison.
        resolver->addEventListener(str("lookup"), heard, false, 0, false);
        call(resolver, platformlib::DNSResolverDispatch::lookup, str("example.com")->toAtom(),
            platformClass(classes::ARecord)->toAtom());
        // No network step has been taken: the error comes before lookup returns. For this type
        // eventEntry gives the name without an id.
        EXPECT_EQ(log, "error;") << "during the call";
        // A fresh object holds -1 where no value is known, and the IP version still reads "IPv4".
        EXPECT_EQ(core()->atomToInt32(read(make(classes::InterfaceAddress), "prefixLength")), -1);
        EXPECT_EQ(textOf(core()->atomToString(read(make(classes::InterfaceAddress), "ipVersion"))), "IPv4");
        EXPECT_EQ(core()->atomToInt32(read(make(classes::NetworkInterface), "mtu")), -1);
    });
}

// A secure socket's connect heard as the Socket's events, with the status
// of each handshake outcome readable when its event comes.
TEST_F(SocketObjectTest, ASecureSocketTalksOverTlsAndReadsEachHandshakesCertificateStatus)
{
    TestCertificates address("IP:127.0.0.1");
    TestCertificates otherName("DNS:other.example");
    TestCertificates expired("IP:127.0.0.1", -1);
    ASSERT_TRUE(address.made() && otherName.made() && expired.made());
    using platformlib::SecureSocketDispatch;
    struct Case {
        const char* name;
        TestCertificates* served;
        TestCertificates* trusted;
        const char* events;
        const char* status;
    };
    // The failing cases with a certificate have one thing wrong at a time: the wrong name comes
    // from a trusted authority, the unknown authority vouches for the right name, and the expired
    // one has both right. The status therefore points to a single cause. Without a served
    // certificate there is no peer at all.
    const Case cases[] = {
        { "trusted", &address, &address, "connect;", "trusted" },
        { "another name's certificate", &otherName, &otherName, "ioError 2031;", "principalMismatch" },
        { "an unknown authority", &address, &otherName, "ioError 2031;", "untrustedSigners" },
        { "expired", &expired, &expired, "ioError 2031;", "expired" },
        { "nobody listening", nullptr, &address, "ioError 2031;", "invalid" },
    };
    asCallerAt(kAppUrl, kApplication, [&] {
        EXPECT_EQ(call(platformClass(classes::SecureSocket), SecureSocketDispatch::class_isSupported_get),
            kTrueAtom);
        for (const Case& c : cases) {
            // Adds the case's name to failures inside the loop, since the checks are the same for
            // the five cases.
            SCOPED_TRACE(c.name);
            // Belongs to the round, so the peer of one case is gone before the next one starts.
            std::unique_ptr<TlsPeer> peer;
            uint16_t port = 0;
            if (c.served) {
                peer
                    = std::make_unique<TlsPeer>(TLS_ECHO_PEER_PATH, c.served->certificate(), c.served->key());
                port = peer->port();
            } else {
                ::close(socket_peer::listenOn(1, &port));
            }
            // Without a peer the port comes from a listener that is closed at once, so the number
            // is real but nobody answers on it. A failure here ends the remaining cases, yet the
            // reset after the loop still runs.
            ASSERT_NE(port, 0);
            // Set through a static method and not on the socket, so it has to be in place before
            // the connect below and is changed again for the next case.
            TlsPlatformSocket::setTrustedCertificates(c.trusted->authority());
            auto* socket = static_cast<SecureSocketObject*>(make(classes::SecureSocket));
            // The status as the listener reads it when the event comes.
            auto* heard = hold(listener([&](EventObject* e) {
                log += eventEntry(e) + ";";
                // Read inside the listener because the status must already be final when the event
                // is dispatched, not only some time later.
                securityText = textOf(
                    core()->atomToString(call(socket, SecureSocketDispatch::serverCertificateStatus_get)));
            }));
            for (const char* type : { "connect", "ioError", "close" })
                socket->addEventListener(str(type), heard, false, 0, false);
            log.clear();
            EXPECT_EQ(
                textOf(core()->atomToString(call(socket, SecureSocketDispatch::serverCertificateStatus_get))),
                "unknown");
            connect(socket, port);
            // Written before the handshake is done; in the trusted case these five bytes are sent
            // once the connection is made and come back as the echo.
            call(socket, SocketDispatch::writeUTFBytes, str("scoop")->toAtom());
            pollUntil([&] { return !log.empty(); });
            EXPECT_EQ(log, c.events);
            EXPECT_EQ(securityText, c.status);
            // Null in the trusted case too: the script learns the status of the certificate, not
            // the certificate itself.
            EXPECT_TRUE(atomIsNull(call(socket, SecureSocketDispatch::serverCertificate_get)));
            // Only a successful handshake has a connection to talk over; the other cases end with
            // their error.
            if (std::string(c.status) != "trusted")
                continue;
            call(socket, SocketDispatch::flush);
            pollUntil([&] { return socket->getBytesAvailable() >= 5; });
            EXPECT_EQ(textOf(core()->atomToString(call(socket, SocketDispatch::readUTFBytes, intToAtom(5)))),
                "scoop");
            // A second connect forgets the first one's result until its own.
            log.clear();
            // The socket is still connected from the first round, so this connect replaces a live
            // connection, and the log stays empty until the new result comes.
            connect(socket, port);
            EXPECT_EQ(
                textOf(core()->atomToString(call(socket, SecureSocketDispatch::serverCertificateStatus_get))),
                "unknown");
            pollUntil([&] { return !log.empty(); });
            EXPECT_EQ(log, "connect;");
            EXPECT_EQ(securityText, "trusted");
            call(socket, SocketDispatch::close);
        }
    });
    // The setting would outlast the test, so the authority of the last case is taken out here.
    TlsPlatformSocket::setTrustedCertificates(std::string());
}

TEST_F(SocketObjectTest, ASecureSocketRefusesCertificatesAndIsUnavailableAtLevel50)
{
    using platformlib::SecureSocketDispatch;
    asCallerAt(kAppUrl, kApplication, [&] {
        auto* socket = static_cast<SecureSocketObject*>(make(classes::SecureSocket));
        // A missing certificate is refused with the same 2004 as one that cannot be read.
        EXPECT_EQ(raised([&] {
            call(socket, SecureSocketDispatch::addBinaryChainBuildingCertificate, kNullObjectAtom, kTrueAtom);
        }),
            2004);
        // An empty array and a stub of three bytes: neither is a whole certificate, and the flag
        // passed beside it makes no difference to the refusal.
        for (const char* bytes : { "", "0\x82\x01" }) {
            EXPECT_EQ(raised([&] {
                call(socket, SecureSocketDispatch::addBinaryChainBuildingCertificate,
                    newByteArrayOf(bytes)->toAtom(), kFalseAtom);
            }),
                2004)
                << bytes;
        }
        // Comes after the certificate checks, because from here on no SecureSocket can be made in
        // this test.
        player()->lowerApiLevel(50);
        EXPECT_EQ(call(platformClass(classes::SecureSocket), SecureSocketDispatch::class_isSupported_get),
            kFalseAtom);
        std::string message;
        // The caller is still application content, so it is the level and not the sandbox that
        // refuses; the class's isSupported agrees with the constructor.
        EXPECT_EQ(raised([&] { make(classes::SecureSocket); }, &message), 2014);
        EXPECT_NE(message.find("Feature is not available at this time."), std::string::npos) << message;
        EXPECT_EQ(call(platformClass(classes::ServerSocket),
                      platformlib::ServerSocketDispatch::class_isSupported_get),
            kTrueAtom)
            << "server sockets need only level 31";
    });
}

} // namespace
} // namespace tvmplus::player_vm_test
