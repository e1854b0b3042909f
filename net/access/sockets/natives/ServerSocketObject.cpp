// net/access/sockets/natives/ServerSocketObject.cpp
#include "net/access/sockets/natives/ServerSocketObject.h"

#include "gen/platform/ServerSocketConnectEvent.h"
#include "gen/platform/Socket.h"
#include "net/access/NetworkASync.h"
#include "net/access/sockets/natives/SocketObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// The lowest level that counts as supported: 31 passes in getIsSupported, 30 does not.
constexpr int32_t kFirstServerSocketApiLevel = 31;

CorePlayer* serverPlayerOf(PlayerTvmCore* vm)
{
    return vm ? vm->player() : nullptr;
}

} // namespace

ServerSocketObject::~ServerSocketObject()
{
    // The state holds a reference to this object, so it is destroyed here, while the object's
    // members are still whole.
    m_state.reset();
}

// Made on first use by bind or listen. The address, port and close functions test m_state
// directly, so that merely asking does not create a state. Null means there is no player.
ServerSocketState* ServerSocketObject::state()
{
    if (!m_state) {
        CorePlayer* player = serverPlayerOf(playerCore());
        if (!player)
            return nullptr;
        m_state = std::make_unique<ServerSocketState>(*this, player, player->networkObjects(),
            [player](NetworkASync* message) { player->postNetworkMessage(message); });
    }
    return m_state.get();
}

// The error's own value serves as the script error id, and its kind selects the class thrown. The
// cases have no break because the throws are relied on not to return.
void ServerSocketObject::raise(ServerSocketError error)
{
    Toplevel* top = toplevel();
    switch (error) {
    case ServerSocketError::None:
        return;
    case ServerSocketError::InvalidSocket:
        top->throwIOError(int32_t(error));
    case ServerSocketError::InvalidParameter:
        top->throwArgumentError(int32_t(error));
    case ServerSocketError::InvalidPort:
    case ServerSocketError::OutOfBounds:
        top->throwRangeError(int32_t(error));
    }
}

bool ServerSocketObject::acceptsEvents() const
{
    CorePlayer* player = serverPlayerOf(playerCore());
    return player && !player->isShuttingDown();
}

void ServerSocketObject::dispatchConnect(int descriptor)
{
    Toplevel* top = toplevel();
    // Slot 0 is the receiver and is not counted: zero arguments still need one atom, and the four
    // event arguments below need five.
    Atom none[1] = { kNullObjectAtom };
    auto* socket = atomPointer<SocketObject>(platformlib::Socket_new(top, 0, none));
    // The descriptor is adopted before the event is built, so a listener receives a socket that
    // already has its connection.
    socket->adoptAcceptedSocket(descriptor);
    Atom argv[5] = { kNullObjectAtom, core()->internStringLatin1("connect")->toAtom(), kFalseAtom, kFalseAtom,
        socket->toAtom() };
    dispatchEventFunction(atomPointer<EventObject>(platformlib::ServerSocketConnectEvent_new(top, 4, argv)));
}

void ServerSocketObject::dispatchClose()
{
    dispatchEventOfType(core()->internStringLatin1("close"), false, false);
}

String* ServerSocketObject::getLocalAddress()
{
    // Null covers both a server that was never bound and a state without an address.
    if (!m_state)
        return nullptr;
    const std::optional<std::string> address = m_state->localAddress();
    return address ? core()->newStringUTF8OrEmpty(address->c_str()) : nullptr;
}

int32_t ServerSocketObject::getLocalPort()
{
    return m_state ? m_state->localPort() : 0;
}

void ServerSocketObject::internalBind(int32_t localPort, String* localAddress)
{
    ServerSocketState* s = state();
    // With no state this throws, which is why s can be used below without another test.
    if (!s)
        raise(ServerSocketError::InvalidSocket);
    // "0.0.0.0" and an empty text both mean every IPv4 address.
    std::string address = localAddress ? textOf(localAddress) : std::string();
    if (address == "0.0.0.0")
        address.clear();
    raise(s->bind(localPort, address));
}

void ServerSocketObject::internalListen(int32_t backlog)
{
    ServerSocketState* s = state();
    // The state may be created here, so a listen without an earlier bind is judged by the state's
    // own listen.
    raise(s ? s->listen(backlog) : ServerSocketError::InvalidSocket);
}

void ServerSocketObject::internalClose()
{
    // Closing a server that was never bound or told to listen raises InvalidSocket, an IOError.
    raise(m_state ? m_state->close() : ServerSocketError::InvalidSocket);
}

bool ServerSocketClass::getIsSupported()
{
    CorePlayer* player = serverPlayerOf(PlayerTvmCore::of(core()));
    return player && player->apiLevel() >= kFirstServerSocketApiLevel;
}

} // namespace tvmplus
