// net/access/sockets/natives/ServerSocketObject.h
//
// ServerSocketObject: the native half of vexa.net.ServerSocket, over the
// platform's ServerSocketState (bind, listen, the accept thread). Each
// accepted connection becomes, on the player's thread, a new Socket that
// adopts the descriptor (no security check, no connect time-out) and a
// "connect" ServerSocketConnectEvent carrying it. ServerSocketClass: its
// class object, which answers isSupported.
//
// Invariants:
//  1. The state is made by the first bind and lives as long as the object;
//     destroying the object closes it without an event.
//  2. "close" is dispatched only when the platform side closed a listening
//     socket, never for the script's own close.
#pragma once

#include "gen/platform/ServerSocket.h"
#include "platform/ios/services/ServerSocketState.h"
#include "player/events/natives/EventClasses.h"
#include "player/events/natives/EventDispatcherObject.h"

#include <memory>

namespace tvmplus {

class ServerSocketObject final : public EventDispatcherObject, public ServerSocketEvents {
public:
    using EventDispatcherObject::EventDispatcherObject;
    ~ServerSocketObject() override;

    // --- ServerSocketEvents -----------------------------------------------------------
    bool acceptsEvents() const override;
    void dispatchConnect(int descriptor) override;
    void dispatchClose() override;

    // --- Natives (declaration order) --------------------------------------------
    String* getLocalAddress();
    int32_t getLocalPort();
    void internalBind(int32_t localPort, String* localAddress);
    void internalListen(int32_t backlog);
    void internalClose();
    bool internalBound() { return m_state && m_state->isBound(); }
    bool internalListening() { return m_state && m_state->isListening(); }

private:
    // The state, made on first use; null without a player.
    ServerSocketState* state();
    // Raises the script error of a step that failed.
    void raise(ServerSocketError error);

    std::unique_ptr<ServerSocketState> m_state;
};

class ServerSocketClass final : public EventDispatcherClass {
public:
    using InstanceType = ServerSocketObject;
    explicit ServerSocketClass(VTable* cvtable)
        : EventDispatcherClass(cvtable)
    {
    }
    // Above content API level 30.
    bool getIsSupported();
};

} // namespace tvmplus
