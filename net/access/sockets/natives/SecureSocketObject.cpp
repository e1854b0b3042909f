// net/access/sockets/natives/SecureSocketObject.cpp: a secure socket's
// connect over the TLS transport and the result it records.
#include "net/access/sockets/natives/SecureSocketObject.h"

#include "gen/errors/ErrorIds.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/bytes/ByteArrayNativeLock.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

namespace securesocket {

constexpr int32_t kTlsFirstApiLevel = 51;
constexpr int32_t kInvalidParameter = 2004;

} // namespace securesocket

using namespace securesocket;

void SecureSocketObject::internalConnect(String* host, int32_t port)
{
    // Until this connect's result, the status is "unknown".
    m_connectionResultSet = false;
    SocketObject::internalConnect(host, port);
}

void SecureSocketObject::startConnection(const std::string& host, int32_t port, int32_t mode)
{
    // The player configuration's enableSSLv3 once lowered the protocol floor;
    // SSL 3.0 and TLS 1.0 are broken, so the transport keeps TLS 1.2 as its
    // floor whatever the setting says.
    if (SocketConnection* connection = newConnection(-1, true))
        connection->connect(*playerCore()->player(), callerContext(), host, port, mode);
}

void SecureSocketObject::onConnectionResult(int32_t code)
{
    m_connectionResult = code;
    m_connectionResultSet = true;
}

void SecureSocketObject::addBinaryChainBuildingCertificate(ByteArrayObject* certificate, bool)
{
    Toplevel* top = toplevel();
    if (!certificate)
        top->throwArgumentError(kInvalidParameter);
    // The bytes would be read natively: a shareable array is refused.
    const ByteArrayNativeLock held = lockByteArrayForNative(certificate, top);
    // This platform accepts no certificate from script code.
    top->throwArgumentError(kInvalidParameter);
}

bool SecureSocketClass::getIsSupported()
{
    PlayerTvmCore* vm = PlayerTvmCore::of(core());
    CorePlayer* player = vm ? vm->player() : nullptr;
    return player && player->apiLevel() >= kTlsFirstApiLevel;
}

} // namespace tvmplus
