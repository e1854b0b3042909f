// media/stream/tests/StreamFixture.h: a script NetStream on a connection
// to the in-tree media-server peer (a process of its own on 127.0.0.1),
// the legacy call records its commands travel in, and the peer's log of
// the commands it received with their arguments as text.
#pragma once

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/NetStreamNatives.h"
#include "media/stream/netstream/natives/NetStreamObject.h"
#include "net/access/bridge/tests/BridgeFixture.h"
#include "net/mediaserver/natives/NetConnectionObject.h"
#include "net/mediaserver/natives/ScriptAwareSession.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/platform/CTGlobals.h"

#include <string>
#include <utility>
#include <vector>

namespace tvmplus::player_vm_test {

inline CorePlayer* streamFixturePlayer(VHgc::GC* gc)
{
    static CTGlobals globals;
    return new CorePlayer(&globals, gc);
}

class StreamFixture : public BridgeFixture {
protected:
    StreamFixture()
        : BridgeFixture(&streamFixturePlayer)
    {
        ScriptAwareSession::install();
        NetStreamObject::install();
    }
    ~StreamFixture() override
    {
        netstreamnatives::install();
        if (auto& sessions = player()->networkServices().mediaSessions())
            sessions->closeAll(*player());
        NetConnectionIO::reapRetiredConnections(&player()->networkServices().retiredMediaConnections(), true);
    }

    void tick()
    {
        if (auto& sessions = player()->networkServices().mediaSessions())
            sessions->serviceAll(*player());
    }

    // A connection (object encoding 0) to server, connected.
    NetConnectionObject* connectTo(mediaserver_peer::PeerProcess& server)
    {
        auto* connection = static_cast<NetConnectionObject*>(newNetConnection());
        connection->setObjectEncoding(0);
        // A copy: an interned text borrows its bytes for the core's life,
        // and a second connection would meet the first one's freed.
        const std::string url = "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/app";
        connection->connect(core()->newStringLatin1(url.c_str()), nullptr, 0);
        EXPECT_TRUE(mediaserver_peer::waitFor([&] {
            tick();
            return connection->getConnected();
        }));
        return connection;
    }
    // A stream of connection once the server gave it its id.
    NetStreamObject* streamOn(NetConnectionObject* connection)
    {
        ClassClosure* type = platformClass(platformlib::classes::NetStream);
        Atom argv[2] = { type->toAtom(), connection->toAtom() };
        auto* stream
            = hold(static_cast<NetStreamObject*>(atomPointer<ScriptObject>(type->construct(1, argv))));
        EXPECT_TRUE(mediaserver_peer::waitFor([&] {
            tick();
            return stream->stream() && stream->stream()->streamId() != 0;
        }));
        return stream;
    }

    ScriptAtom number(double value)
    {
        ScriptAtom atom;
        atom.setNumber(player(), value);
        return atom;
    }
    // A legacy object with the members given, kept for the test.
    LegacyScriptObject* legacyObject(const std::vector<std::pair<const char*, ScriptAtom>>& members)
    {
        LegacyScriptObject* object = player()->newLegacyObject(0);
        object->incrementRef();
        m_objects.push_back(object);
        for (const auto& [name, value] : members)
            object->setMemberByName(name, value, 0);
        return object;
    }
    // The command name with arguments as the script class passes them.
    void command(::NetStream* native, const char* name, std::vector<ScriptAtom> arguments)
    {
        std::vector<ScriptAtom> args
            = { ScriptAtom::object(native->legacyPeer()), legacyText(name), ScriptAtom::null() };
        args.insert(args.end(), arguments.begin(), arguments.end());
        LegacyNativeCall record;
        record.player = player();
        record.argumentCount = int32_t(args.size());
        record.arguments = args.data();
        record.thisValue = ScriptAtom::undefined();
        record.methodId = netstreamnatives::kCall;
        netstreamnatives::dispatch(record);
    }
    // "name arguments" of each command the server received on a stream,
    // in order, once count of them arrived.
    std::vector<std::string> streamCommands(mediaserver_peer::PeerProcess& server, size_t count)
    {
        std::vector<std::string> found;
        mediaserver_peer::waitFor([&] {
            tick();
            found.clear();
            const std::vector<std::string> lines = server.logLines();
            for (size_t i = 0; i + 2 < lines.size(); ++i) {
                if (lines[i].rfind("command ", 0) != 0 || lines[i].find(" stream=0") != std::string::npos)
                    continue;
                const std::string name = lines[i].substr(8, lines[i].find(' ', 8) - 8);
                if (lines[i + 2].rfind("arguments ", 0) == 0)
                    found.push_back(name + " " + lines[i + 2].substr(10));
            }
            return found.size() >= count;
        });
        return found;
    }

    void TearDown() override
    {
        for (LegacyScriptObject* object : m_objects)
            object->decrementRef();
        m_objects.clear();
    }

    std::vector<LegacyScriptObject*> m_objects;
};

} // namespace tvmplus::player_vm_test
