// net/mediaserver/natives/NetConnectionObject.h
//
// NetConnectionObject: the native half of vexa.net.NetConnection: a net
// script object whose legacy peer the global "NetConnection" constructor
// makes (class 2100). It keeps the object encoding copied from the class's
// default when it is made (a later change of the default leaves it alone),
// the movie of the code that made it, the array of peer streams not yet
// connected, the media-server session (none until a connect makes one),
// the client and the HTTP idle timeout. Every operation reads a member of
// the peer or calls one of the peer's native methods by number; connect
// checks the command first (asfunction 2157, the URL form 2004 except
// exactly "rtmfp:", the sandbox) and reaches the peer with method 300.
//
// NetConnectionClass: the class object; it holds defaultObjectEncoding
// (3 when the class is made; its setter stores any value).
#pragma once

#include <memory>

class NetConnection;

#include "gen/platform/NetConnection.h"
#include "net/access/bridge/NetScriptObject.h"
#include "net/mediaserver/NetConnectionRecord.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

// What the stream side reads of a connection's media-server session: its
// state (1 connected) and whether it is a peer-to-peer session.
struct NetConnectionSession {
    int32_t state = 0;
    bool peerToPeer = false;
};

class NetConnectionClass final : public ClassClosure {
public:
    using InstanceType = class NetConnectionObject;
    explicit NetConnectionClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    uint32_t getDefaultObjectEncoding() const { return m_defaultObjectEncoding; }
    void setDefaultObjectEncoding(uint32_t value) { m_defaultObjectEncoding = value; }

    platformlib::NetConnectionClassSlots m_slots {};

private:
    uint32_t m_defaultObjectEncoding = 3;
};

class NetConnectionObject final : public NetScriptObject {
public:
    // SecurityError 2000 when no movie runs the constructing code.
    NetConnectionObject(VTable* vtable, ScriptObject* delegate);
    ~NetConnectionObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    uint32_t getObjectEncoding() const { return m_objectEncoding; }
    void setObjectEncoding(uint32_t value);
    void connect(String* command, const Atom* argv, uint32_t argc);
    bool getConnected();
    String* getUri();
    Atom getClient();
    void setClient(Atom value);
    String* getProxyType();
    void setProxyType(String* value);
    String* getConnectedProxyType();
    bool getUsingTLS();
    String* getProtocol();
    String* getNearID();
    String* getFarID();
    String* getNearNonce();
    String* getFarNonce();
    uint32_t getMaxPeerConnections();
    void setMaxPeerConnections(uint32_t value);
    ArrayObject* getUnconnectedPeerStreams();
    double getHttpIdleTimeout() const { return m_httpIdleTimeout; }
    void _SetHTTPIdleTimeout(double value) { m_httpIdleTimeout = value; }
    // Callbacks go to the client; a "Close" the client lacks (or fails
    // in) is retried on the connection itself.
    bool invokeBridgeCallback(const char* name, const ScriptAtom* args, int32_t count, ScriptObject* target,
        ScriptAtom* result) override;
    // The session the legacy engine made for this connection (a
    // ScriptAwareSession), or null.
    ::NetConnection* mediaSession() const { return m_mediaSession; }
    void setMediaSession(::NetConnection* session) { m_mediaSession = session; }
    Atom invoke(uint32_t index, const Atom* argv, uint32_t argc)
    {
        return NetScriptObject::invoke(index, argv, argc);
    }
    Atom invokeWithArgsArray(uint32_t index, ArrayObject* args)
    {
        return NetScriptObject::invokeWithArgsArray(index, args);
    }
    ScriptObject* unconnectedPeerStreams() const { return m_unconnectedPeerStreams; }
    // A NetStream needs a peer argument on such a connection, and a
    // NetGroup takes only such a one: false without a session, and until
    // the session is connected.
    bool peerTransportReady() const;
    void setSession(NetConnectionSession* session) { m_session = session; }
    // The session's side that remote shared objects use; null until the
    // connection has one.
    NetConnectionRecord* mediaServerRecord() const { return m_mediaServer.get(); }
    void attachMediaServerRecord(std::unique_ptr<NetConnectionRecord> record)
    {
        m_mediaServer = std::move(record);
    }

private:
    // Error 2158 without a peer.
    LegacyScriptObject* requirePeer();
    // ArgumentError 2126 until connected.
    void requireConnected();
    // The peer's method index as text (null when it gives none).
    String* peerText(uint32_t index);

    uint32_t m_objectEncoding = 3;
    ::NetConnection* m_mediaSession = nullptr; // not owned
    ScriptObject* m_unconnectedPeerStreams = nullptr;
    NetConnectionSession* m_session = nullptr; // not owned
    ScriptObject* m_client = nullptr;
    double m_httpIdleTimeout = 0;
    std::unique_ptr<NetConnectionRecord> m_mediaServer;
};

} // namespace tvmplus
