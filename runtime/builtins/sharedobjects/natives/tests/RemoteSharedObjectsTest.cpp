// runtime/builtins/sharedobjects/natives/tests/RemoteSharedObjectsTest.cpp:
// remote shared objects over a loopback connection: what they send, what
// the server's events do to their data and the sync events they dispatch.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/NetConnection.h"
#include "gen/platform/SyncEvent.h"
#include "net/mediaserver/NetConnectionRecord.h"
#include "net/mediaserver/natives/NetConnectionObject.h"
#include "player/events/tests/EventTestObjects.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/sharedobjects/BigEndianWriter.h"
#include "runtime/builtins/sharedobjects/SharedObjectMessage.h"
#include "runtime/builtins/sharedobjects/natives/BoundSharedObject.h"
#include "runtime/builtins/sharedobjects/natives/tests/SaveRun.h"

namespace tvmplus::sharedobjects_test {
namespace {

using namespace SharedObjectMessage;
using player_vm_test::TestListener;

struct Sent {
    int32_t type;
    std::vector<uint8_t> bytes;
};

// Each test starts with one run of a remote movie and a ScriptPlayer tied to its toplevel. Tests
// add connections with connect(), play the server with deliver(), and read the outcome from sent,
// syncs and statuses.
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
        // The movie is detached from the core and destroyed before the run, because it was built
        // on the run's player.
        run->core()->setMovieToplevel(movie.get(), nullptr);
        connection = nullptr;
        movie.reset();
        run.reset();
    }

    // The next run of the same movie.
    void restart()
    {
        // The same order as in the destructor: the old movie goes before start() makes the next
        // run. References to the earlier run must not be used afterwards, so callers fetch *run
        // again.
        run->core()->setMovieToplevel(movie.get(), nullptr);
        movie.reset();
        SaveRun& r = start("http://h.example/game.qmv", 0);
        movie = std::make_unique<ScriptPlayer>(r.player());
        r.core()->setMovieToplevel(movie.get(), r.toplevel());
    }
    // A connection to uri whose messages land in sent.
    NetConnectionObject* connect(const char* uri = "rtmp://h.example/app")
    {
        auto* type = platformlib::NetConnection_class<NetConnectionClass>(run->toplevel());
        Atom argv[1] = { type->toAtom() };
        auto* made = dynamic_cast<NetConnectionObject*>(atomPointer<ScriptObject>(type->construct(0, argv)));
        // Kept by the run, since the fixture itself holds only a plain pointer to the record
        // inside this object.
        run->keep(made);
        // The callbacks capture the fixture and copy what they are given, so the recorded messages
        // stay valid after the sender's buffer is gone. No network is involved: sent messages end
        // in the vector.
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
        // Each event is opened, filled and closed in turn. The position from beginEvent goes back
        // to endEvent once the body is written. An empty events list gives a message of a header
        // alone.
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
        // The high byte of the length is fixed at 0, so names must stay below 256 bytes. For "a"
        // the result starts with 0, 1 and the letter.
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
        // An unreadable header gives an empty list, which fails a comparison with expected events.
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
            // A missing change list counts as an empty one, and the event is still recorded, as an
            // empty string. The size of syncs is therefore the number of sync events.
            for (uint32_t i = 0; changes && i < changes->getLength(); ++i) {
                Atom entry = changes->getUintProperty(i);
                std::string item;
                for (const char* field : { "name", "code", "oldValue" }) {
                    Atom value = run->toplevel()->getPublicProperty(entry, run->str(field));
                    // Null and undefined fields are left out together with their colon: an entry
                    // with only a code of "clear" becomes "clear;", while name "a", code "reject"
                    // and old value 1 become "a:reject:1;".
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

TEST_F(RemoteSharedObjectsTest, ChangesSyncRejectAndSucceed)
{
    SaveRun& r = *run;
    SharedObjectObject* room
        = r.type()->getRemote(r.str("room"), r.str("rtmp://h.example/app"), kFalseAtom, false);
    r.keep(room);
    // Listening starts before connect, so that no sync event can be missed.
    listenForSync(room);
    NetConnectionObject* nc = connect();
    room->connect(nc, nullptr);
    // The encoding can no longer be changed once the object is connected: the setter raises 1074
    // and the value stays at 3.
    EXPECT_EQ(r.raised([&] { room->setObjectEncoding(0); }), 1074) << "the connection's encoding holds";
    EXPECT_EQ(room->getObjectEncoding(), 3u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, kZmf3MessageType);
    EXPECT_EQ(eventTypes(sent[0]), std::vector<uint8_t> { kUse });

    // Before the use succeeds, every other event is skipped.
    deliver("room", { { kChange, named("a", kNumber2) } });
    EXPECT_TRUE(syncs.empty());
    deliver("room", { { kUseSuccess, {} } });
    // The success of the use dispatches one sync event with no changes in it, hence a single empty
    // string.
    EXPECT_EQ(syncs, std::vector<std::string> { "" });

    // A local change not yet sent: the server's change of it is refused.
    room->setProperty(r.str("a"), intToAtom(1));
    deliver("room", { { kChange, named("a", kNumber2) } });
    // The old value in the entry is the local 1 that lost, while the data now holds the server's
    // 2.
    EXPECT_EQ(syncs.back(), "a:reject:1;");
    EXPECT_EQ(r.member(room, "a"), intToAtom(2));

    // b set to null goes as a removal; the server's success deletes it.
    room->setProperty(r.str("b"), kNullObjectAtom);
    room->record()->sendChanges(true);
    ASSERT_EQ(sent.size(), 2u);
    // Only b's removal is sent. The local change of a was dropped when the server's value replaced
    // it, otherwise a second event would stand here.
    EXPECT_EQ(eventTypes(sent[1]), std::vector<uint8_t> { kRequestRemove });
    EXPECT_TRUE(room->record()->useSent());
    deliver("room", { { kSuccess, named("b") } });
    EXPECT_EQ(syncs.back(), "b:success;");
    EXPECT_FALSE(atomPointer<ScriptObject>(room->getData())
                     ->hasAtomProperty(r.core()->internStringLatin1("b")->toAtom()));

    // An error status from the server that nothing takes goes to the
    // connection's report.
    std::vector<uint8_t> status = named("SharedObject.BadPersistence");
    // The body of a status event is two names in a row, the code and then the level, which the
    // connection reports joined as "code|level".
    const std::vector<uint8_t> level = named("error");
    status.insert(status.end(), level.begin(), level.end());
    deliver("room", { { kStatus, status } });
    EXPECT_EQ(statuses, std::vector<std::string> { "SharedObject.BadPersistence|error" });

    // Clear and remove from the server.
    deliver("room", { { kRemove, named("a") }, { kClear, {} } });
    // Two events in one message produce a single sync event with both changes, in the order they
    // were sent.
    EXPECT_EQ(syncs.back(), "a:delete;clear;");

    // An event whose length runs past the message ends the events there.
    BigEndianWriter cut;
    writeHeader(cut, kZmf3MessageType, Header { "room", 1, 0, 0 });
    cut.writeU8(kChange);
    // Declares 1000 bytes of body, but the message ends right here.
    cut.writeU32(1000);
    connection->deliver(kZmf3MessageType, cut.data(), size_t(cut.size()));
    // The four are the use's success, the reject of a, the success of b, and the delete with the
    // clear. Neither the status nor the cut message added one.
    EXPECT_EQ(syncs.size(), 4u) << "nothing delivered";
}

TEST_F(RemoteSharedObjectsTest, AnotherApplicationsObjectReportsAUriMismatch)
{
    SaveRun& r = *run;
    SharedObjectObject* other
        = r.type()->getRemote(r.str("room"), r.str("rtmp://h.example/other"), kFalseAtom, false);
    r.keep(other);
    NetConnectionObject* nc = connect("rtmp://h.example/app");
    // The object's URI names another application than the connection's. The mismatch is reported
    // as a status, not raised, nothing is sent, and the record stays without a connection.
    other->connect(nc, nullptr);
    EXPECT_EQ(statuses, std::vector<std::string> { "SharedObject.UriMismatch|error" });
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(other->record()->connection(), nullptr);

    SharedObjectObject* local = r.getLocal("s1");
    EXPECT_EQ(r.raised([&] { local->connect(nc, nullptr); }), 2139) << "a local object connects nowhere";
    EXPECT_EQ(r.raised([&] { r.type()->getRemote(r.str("x"), nullptr, intToAtom(1), false); }), 2005);
}

TEST_F(RemoteSharedObjectsTest, APersistentRemoteObjectKeepsItsDataInASorFile)
{
    SaveRun& r = *run;
    // The path "/" in place of false makes the remote object persistent. The test never connects
    // it, so saving and loading work without a server.
    SharedObjectObject* room
        = r.type()->getRemote(r.str("room"), r.str("rtmp://h.example/app"), r.str("/")->toAtom(), false);
    r.keep(room);
    room->setProperty(r.str("a"), intToAtom(1));
    ASSERT_EQ(r.raised([&] { room->flush(0); }), 0) << r.lastMessage;
    // The domain, the local path "/", the remote path.
    const std::string folder = slotFolder("h.example/app");
    // Checked before the restart, so that a failed save is told apart from a failed load.
    ASSERT_TRUE(std::filesystem::exists(folder + "/room.sor"));

    restart();
    SaveRun& next = *run;
    room = next.type()->getRemote(
        next.str("room"), next.str("rtmp://h.example/app"), next.str("/")->toAtom(), false);
    next.keep(room);
    // The new run has made no connection and set no property, so the 1 can only come from the
    // file.
    EXPECT_EQ(next.member(room, "a"), intToAtom(1));
}

} // namespace
} // namespace tvmplus::sharedobjects_test
