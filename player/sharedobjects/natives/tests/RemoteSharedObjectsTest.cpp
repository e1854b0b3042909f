// player/sharedobjects/natives/tests/RemoteSharedObjectsTest.cpp:
// remote shared objects over a loopback connection: what they send, what
// the server's events do to their data and the sync events they dispatch.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/NetConnection.h"
#include "gen/platform/SyncEvent.h"
#include "net/mediaserver/NetConnectionRecord.h"
#include "net/mediaserver/natives/NetConnectionObject.h"
#include "player/events/tests/EventTestObjects.h"
#include "player/movie/ScriptPlayer.h"
#include "player/sharedobjects/BigEndianWriter.h"
#include "player/sharedobjects/SharedObjectMessage.h"
#include "player/sharedobjects/natives/BoundSharedObject.h"
#include "player/sharedobjects/natives/tests/SaveRun.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/exec/ObjectCreators.h"

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace tvmplus::sharedobjects_test {
namespace {

using namespace SharedObjectMessage;
using player_vm_test::TestListener;

struct Sent {
    int32_t type;
    std::vector<uint8_t> bytes;
};

class RemoteSharedObjectsTest : public SaveTest {
protected:
    RemoteSharedObjectsTest()
    {
        SaveRun& r = start("http://h.example/game.qmv", 0);
        movie = std::make_unique<ScriptPlayer>(r.player());
        r.core()->setMovieToplevel(movie.get(), r.toplevel());
    }
    ~RemoteSharedObjectsTest() override
    {
        run->core()->setMovieToplevel(movie.get(), nullptr);
        connection = nullptr;
        movie.reset();
        run.reset();
    }

    // The next run of the same movie (or of the movie at url).
    void restart(const char* url = "http://h.example/game.qmv")
    {
        run->core()->setMovieToplevel(movie.get(), nullptr);
        movie.reset();
        SaveRun& r = start(url, 0);
        movie = std::make_unique<ScriptPlayer>(r.player());
        r.core()->setMovieToplevel(movie.get(), r.toplevel());
    }
    // A connection to uri whose messages land in sent.
    NetConnectionObject* connect(const char* uri = "rtmp://h.example/app")
    {
        auto* type = platformlib::NetConnection_class<NetConnectionClass>(run->toplevel());
        Atom argv[1] = { type->toAtom() };
        auto* made = dynamic_cast<NetConnectionObject*>(atomPointer<ScriptObject>(type->construct(0, argv)));
        run->keep(made);
        made->attachMediaServerRecord(std::make_unique<NetConnectionRecord>(
            sharedObjectListOf(run->player()), uri, 3,
            [this](int32_t type, const uint8_t* bytes, size_t length) {
                sent.push_back({ type, std::vector<uint8_t>(bytes, bytes + length) });
            },
            [this](const std::string& code, const std::string& level) {
                statuses.push_back(code + "|" + level);
            }));
        connection = made->mediaServerRecord();
        return made;
    }
    // The server's message to object name: the header, then the events.
    void deliver(const char* name, const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& events,
        uint32_t flags = 0)
    {
        BigEndianWriter out;
        writeHeader(out, kZmf3MessageType, Header { name, 1, flags, 0 });
        for (const auto& [type, body] : events) {
            const int64_t start = beginEvent(out, type);
            out.writeBytes(body.data(), int64_t(body.size()));
            endEvent(out, start);
        }
        connection->deliver(kZmf3MessageType, out.data(), size_t(out.size()));
    }
    // A u16 name and, when given, a value in encoding 0.
    static std::vector<uint8_t> named(const char* name, std::vector<uint8_t> value = {})
    {
        std::vector<uint8_t> body = { 0, uint8_t(strlen(name)) };
        body.insert(body.end(), name, name + strlen(name));
        body.insert(body.end(), value.begin(), value.end());
        return body;
    }
    // The events of a sent message after its header.
    static std::vector<uint8_t> eventTypes(const Sent& message)
    {
        BigEndianWriter in(message.bytes.data(), int32_t(message.bytes.size()));
        Header header;
        std::vector<uint8_t> types;
        if (!readHeader(in, message.type, header))
            return types;
        uint8_t type = 0;
        int64_t start = 0, end = 0;
        while (nextEvent(in, type, start, end))
            types.push_back(type);
        return types;
    }
    // Records each sync event's change list as "name:code[:oldValue]" items.
    void listenForSync(SharedObjectObject* object)
    {
        VTable* functionVTable = run->toplevel()->builtinClass(builtinlib::classes::Function)->ivtable();
        TestListener* listener = player_vm_test::newTestListener(functionVTable, [this](EventObject* event) {
            auto* changes = platformlib::SyncEventSlotsAccess<>(event).changeList();
            std::string line;
            for (uint32_t i = 0; changes && i < changes->getLength(); ++i) {
                Atom entry = changes->getUintProperty(i);
                std::string item;
                for (const char* field : { "name", "code", "oldValue" }) {
                    Atom value = run->toplevel()->getPublicProperty(entry, run->str(field));
                    if (!atomIsNullOrUndefined(value))
                        item += (item.empty() ? "" : ":") + textOf(run->core()->atomToString(value));
                }
                line += item + ";";
            }
            syncs.push_back(line);
        });
        run->keep(listener);
        object->addEventListener(run->str("sync"), listener, false, 0, false);
    }

    std::unique_ptr<ScriptPlayer> movie;
    NetConnectionRecord* connection = nullptr;
    std::vector<Sent> sent;
    std::vector<std::string> syncs;
    std::vector<std::string> statuses; // the connection's report
};

const std::vector<uint8_t> kNumber2 = { 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0 };

// An encoding-0 string value.
std::vector<uint8_t> zmf0String(const char* text)
{
    std::vector<uint8_t> value = { 0x02, 0, uint8_t(strlen(text)) };
    value.insert(value.end(), text, text + strlen(text));
    return value;
}

// The body of a message's first event.
std::vector<uint8_t> firstEventBody(const Sent& message)
{
    BigEndianWriter in(message.bytes.data(), int32_t(message.bytes.size()));
    Header header;
    uint8_t type = 0;
    int64_t start = 0, end = 0;
    if (!readHeader(in, message.type, header) || !nextEvent(in, type, start, end))
        return {};
    return std::vector<uint8_t>(message.bytes.begin() + start, message.bytes.begin() + end);
}

// A function that runs a C++ callback with the texts of its arguments.
class HandlerFunction final : public FunctionObject {
public:
    using Callback = std::function<void(const std::vector<std::string>&)>;
    HandlerFunction(VTable* functionVTable, Callback callback)
        : FunctionObject(functionVTable, nullptr, &HandlerFunction::callThrough)
    {
        callbacks()[this] = std::move(callback);
    }
    ~HandlerFunction() override { callbacks().erase(this); }

private:
    static std::map<const void*, Callback>& callbacks()
    {
        static std::map<const void*, Callback> all;
        return all;
    }
    static Atom callThrough(FunctionObject* function, int32_t argc, Atom* argv)
    {
        std::vector<std::string> texts;
        for (int32_t i = 1; i <= argc; ++i)
            texts.push_back(textOf(function->core()->atomToString(argv[i])));
        Callback callback = callbacks()[function];
        callback(texts);
        return kUndefinedAtom;
    }
};

TEST_F(RemoteSharedObjectsTest, ChangesSyncRejectAndSucceed)
{
    SaveRun& r = *run;
    SharedObjectObject* room
        = r.type()->getRemote(r.str("room"), r.str("rtmp://h.example/app"), kFalseAtom, false);
    r.keep(room);
    listenForSync(room);
    NetConnectionObject* nc = connect();
    room->connect(nc, nullptr);
    EXPECT_EQ(r.raised([&] { room->setObjectEncoding(0); }), 1074) << "the connection's encoding holds";
    EXPECT_EQ(room->getObjectEncoding(), 3u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, kZmf3MessageType);
    EXPECT_EQ(eventTypes(sent[0]), std::vector<uint8_t> { kUse });

    // Before the use succeeds, every other event is skipped.
    deliver("room", { { kChange, named("a", kNumber2) } });
    EXPECT_TRUE(syncs.empty());
    deliver("room", { { kUseSuccess, {} } });
    EXPECT_EQ(syncs, std::vector<std::string> { "" });

    // A local change not yet sent: the server's change of it is refused.
    room->setProperty(r.str("a"), intToAtom(1));
    deliver("room", { { kChange, named("a", kNumber2) } });
    EXPECT_EQ(syncs.back(), "a:reject:1;");
    EXPECT_EQ(r.member(room, "a"), intToAtom(2));

    // b set to null goes as a removal; the server's success deletes it.
    room->setProperty(r.str("b"), kNullObjectAtom);
    room->record()->sendChanges(true);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(eventTypes(sent[1]), std::vector<uint8_t> { kRequestRemove });
    EXPECT_TRUE(room->record()->useSent());
    deliver("room", { { kSuccess, named("b") } });
    EXPECT_EQ(syncs.back(), "b:success;");
    EXPECT_FALSE(atomPointer<ScriptObject>(room->getData())
                     ->hasAtomProperty(r.core()->internStringLatin1("b")->toAtom()));

    // An error status from the server that nothing takes goes to the
    // connection's report.
    std::vector<uint8_t> status = named("SharedObject.BadPersistence");
    const std::vector<uint8_t> level = named("error");
    status.insert(status.end(), level.begin(), level.end());
    deliver("room", { { kStatus, status } });
    EXPECT_EQ(statuses, std::vector<std::string> { "SharedObject.BadPersistence|error" });

    // Clear and remove from the server.
    deliver("room", { { kRemove, named("a") }, { kClear, {} } });
    EXPECT_EQ(syncs.back(), "a:delete;clear;");

    // An event whose length runs past the message ends the events there.
    BigEndianWriter cut;
    writeHeader(cut, kZmf3MessageType, Header { "room", 1, 0, 0 });
    cut.writeU8(kChange);
    cut.writeU32(1000);
    connection->deliver(kZmf3MessageType, cut.data(), size_t(cut.size()));
    EXPECT_EQ(syncs.size(), 4u) << "nothing delivered";
}

// A local and a remote object of one name and path share their key: each
// getLocal and getRemote finds its own kind. A remote object is found again
// only with its URI and server persistence; asking for it with a local copy
// it lacks (or without the one it has) reports "SharedObject.BadPersistence".
TEST_F(RemoteSharedObjectsTest, LocalAndRemoteObjectsOfOneKeyAreFoundApart)
{
    // A movie under "/app", so that the local path "/app" is its own.
    restart("http://h.example/app/game.qmv");
    SaveRun& r = *run;
    SharedObjectObject* local = r.getLocal("a", "/app");
    SharedObjectObject* remote
        = r.type()->getRemote(r.str("a"), r.str("rtmp://h.example/app"), kTrueAtom, false);
    r.keep(remote);
    EXPECT_NE(local, remote);
    EXPECT_EQ(r.getLocal("a", "/app"), local);
    EXPECT_EQ(r.type()->getRemote(r.str("a"), r.str("rtmp://h.example/app?x=1"), kTrueAtom, false), remote)
        << "the URI ends before '?'";
    auto* other = r.type()->getRemote(r.str("a"), r.str("rtmp://h.example/app"), kFalseAtom, false);
    r.keep(other);
    EXPECT_NE(other, remote) << "kept on the server or not: two objects";

    NetConnectionObject* nc = connect();
    remote->connect(nc, nullptr);
    statuses.clear();
    EXPECT_EQ(
        r.type()->getRemote(r.str("a"), r.str("rtmp://h.example/app"), r.str("/")->toAtom(), false), remote);
    EXPECT_EQ(statuses, std::vector<std::string> { "SharedObject.BadPersistence|error" });
    EXPECT_EQ(
        r.raised([&] { r.type()->getRemote(r.str("b"), r.str("rtmp://h.example/a b"), kFalseAtom, false); }),
        2134);
}

TEST_F(RemoteSharedObjectsTest, AnotherApplicationsObjectReportsAUriMismatch)
{
    SaveRun& r = *run;
    SharedObjectObject* other
        = r.type()->getRemote(r.str("room"), r.str("rtmp://h.example/other"), kFalseAtom, false);
    r.keep(other);
    NetConnectionObject* nc = connect("rtmp://h.example/app");
    other->connect(nc, nullptr);
    EXPECT_EQ(statuses, std::vector<std::string> { "SharedObject.UriMismatch|error" });
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(other->record()->connection(), nullptr);

    SharedObjectObject* local = r.getLocal("s1");
    EXPECT_EQ(r.raised([&] { local->connect(nc, nullptr); }), 2139) << "a local object connects nowhere";
    EXPECT_EQ(r.raised([&] { r.type()->getRemote(r.str("x"), nullptr, intToAtom(1), false); }), 2005);
}

// A connection that closes lets go of its own objects only; what they had
// sent goes again once they connect anew.
TEST_F(RemoteSharedObjectsTest, AClosedConnectionDisconnectsItsObjectsOnly)
{
    SaveRun& r = *run;
    auto remote = [&](const char* name) {
        SharedObjectObject* object
            = r.type()->getRemote(r.str(name), r.str("rtmp://h.example/app"), kFalseAtom, false);
        r.keep(object);
        return object;
    };
    SharedObjectObject* room = remote("room");
    SharedObjectObject* lobby = remote("lobby");
    SharedObjectObject* hall = remote("hall");
    NetConnectionObject* closing = connect();
    NetConnectionRecord* closingRecord = connection;
    room->connect(closing, nullptr);
    lobby->connect(closing, nullptr);
    hall->connect(connect(), nullptr);
    connection = closingRecord;
    deliver("room", { { kUseSuccess, {} } });
    room->setProperty(r.str("a"), intToAtom(1));
    room->record()->sendChanges(true);
    ASSERT_EQ(eventTypes(sent.back()), std::vector<uint8_t> { kRequestChange });

    sharedObjectListOf(r.player()).disconnectAll(*closingRecord);
    EXPECT_EQ(room->record()->connection(), nullptr);
    EXPECT_EQ(lobby->record()->connection(), nullptr);
    EXPECT_NE(hall->record()->connection(), nullptr) << "another connection's object stays";

    room->connect(connect(), nullptr);
    deliver("room", { { kUseSuccess, {} } });
    sent.clear();
    room->record()->sendChanges(true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(eventTypes(sent[0]), std::vector<uint8_t> { kRequestChange }) << "a goes again";
}

TEST_F(RemoteSharedObjectsTest, APersistentRemoteObjectKeepsItsDataInASorFile)
{
    SaveRun& r = *run;
    SharedObjectObject* room
        = r.type()->getRemote(r.str("room"), r.str("rtmp://h.example/app"), r.str("/")->toAtom(), false);
    r.keep(room);
    room->setProperty(r.str("a"), intToAtom(1));
    ASSERT_EQ(r.raised([&] { room->flush(0); }), 0) << r.lastMessage;
    // The domain, the local path "/", the remote path.
    const std::string folder = slotFolder("h.example/app");
    ASSERT_TRUE(std::filesystem::exists(folder + "/room.sor"));

    restart();
    SaveRun& next = *run;
    room = next.type()->getRemote(
        next.str("room"), next.str("rtmp://h.example/app"), next.str("/")->toAtom(), false);
    next.keep(room);
    EXPECT_EQ(next.member(room, "a"), intToAtom(1));
}

TEST_F(RemoteSharedObjectsTest, SendCallsTheSubscribersHandlers)
{
    SaveRun& r = *run;
    SharedObjectObject* room
        = r.type()->getRemote(r.str("room"), r.str("rtmp://h.example/app"), kFalseAtom, false);
    r.keep(room);
    Atom args[] = { r.str("chat")->toAtom(), r.str("hi")->toAtom() };
    room->send(args, 2);
    EXPECT_TRUE(sent.empty()) << "not connected: nothing goes";
    room->connect(connect(), nullptr);
    deliver("room", { { kUseSuccess, {} } });
    room->send(args, 2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(eventTypes(sent[1]), std::vector<uint8_t> { kSendMessage });
    std::vector<uint8_t> expected = zmf0String("chat");
    const std::vector<uint8_t> hi = zmf0String("hi");
    expected.insert(expected.end(), hi.begin(), hi.end());
    EXPECT_EQ(firstEventBody(sent[1]), expected);

    // The server's send-message event calls the client's function; a close
    // it asks for waits for the next service pass.
    std::vector<std::string> calls;
    VTable* functionVTable = r.toplevel()->builtinClass(builtinlib::classes::Function)->ivtable();
    auto* chat = new (r.core()->gc(), ScriptObject::kObjectFlags,
        functionVTable->traits()->totalSize() > sizeof(HandlerFunction)
            ? functionVTable->traits()->totalSize() - sizeof(HandlerFunction)
            : 0) HandlerFunction(functionVTable, [&](const std::vector<std::string>& texts) {
        calls.push_back(texts.empty() ? "" : texts[0]);
        EXPECT_TRUE(room->record()->inHandler());
        room->close();
    });
    r.keep(chat);
    ScriptObject* client = ObjectCreators::current()->newObject(r.toplevel());
    r.keep(client);
    r.toplevel()->setPublicProperty(client->toAtom(), r.str("chat"), chat->toAtom());
    room->setClient(client->toAtom());
    std::vector<uint8_t> call = zmf0String("chat");
    const std::vector<uint8_t> text = zmf0String("hello");
    call.insert(call.end(), text.begin(), text.end());
    deliver("room", { { kSendMessage, call } });
    EXPECT_EQ(calls, std::vector<std::string> { "hello" });
    EXPECT_FALSE(room->record()->inHandler());
    EXPECT_NE(room->record()->connection(), nullptr) << "the close waits";
    // An unknown handler and a name that is no string call nothing.
    deliver("room", { { kSendMessage, zmf0String("nothing") }, { kSendMessage, kNumber2 } });
    EXPECT_EQ(calls.size(), 1u);

    sharedObjectListOf(r.player()).service(2);
    EXPECT_EQ(room->record()->connection(), nullptr);
    EXPECT_EQ(eventTypes(sent.back()), std::vector<uint8_t> { kRelease });
}

TEST_F(RemoteSharedObjectsTest, FpsPacesTheServicePassesSends)
{
    SaveRun& r = *run;
    SharedObjectObject* room
        = r.type()->getRemote(r.str("room"), r.str("rtmp://h.example/app"), kFalseAtom, false);
    r.keep(room);
    room->connect(connect(), nullptr);
    deliver("room", { { kUseSuccess, {} } });
    SharedObjectList& list = sharedObjectListOf(r.player());
    // The server answers the last send, which lets the next change go.
    auto answerAndChange = [&](int32_t value) {
        deliver("room", { { kSuccess, named("a") } });
        room->setProperty(r.str("a"), intToAtom(value));
    };
    auto nextMillisecond = [&] {
        for (const int32_t now = r.player()->clock(); r.player()->clock() == now;)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    };

    // 0: pending changes go once, then only forced sends.
    room->setProperty(r.str("a"), intToAtom(1));
    room->setFps(0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(eventTypes(sent[1]), std::vector<uint8_t> { kRequestChange });
    answerAndChange(2);
    nextMillisecond();
    list.service(2);
    EXPECT_EQ(sent.size(), 2u) << "no unforced send at fps 0";

    // A rate resumes them: what is pending goes at once, the next change
    // when its interval has passed.
    room->setFps(1000000);
    EXPECT_EQ(sent.size(), 3u);
    answerAndChange(3);
    nextMillisecond();
    list.service(2);
    EXPECT_EQ(sent.size(), 4u);

    // One update in 1000 seconds: a change waits.
    room->setFps(0.001);
    answerAndChange(4);
    nextMillisecond();
    list.service(2);
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_DOUBLE_EQ(room->record()->updateInterval(), 1000000);
    room->setFps(-1);
    EXPECT_DOUBLE_EQ(room->record()->updateInterval(), r.player()->frameInterval());
    EXPECT_EQ(sent.size(), 5u) << "a new rate sends what is pending";
}

} // namespace
} // namespace tvmplus::sharedobjects_test
