// net/access/sockets/natives/SecureSocketBodies.cpp: the script half of
// SecureSocket: its construction where TLS is available, and the
// certificate status read from the recorded connection result.
#include "gen/platform/CertificateStatus.h"
#include "gen/platform/SecureSocket.h"
#include "net/access/sockets/natives/SecureSocketObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace securesocketbodies {

constexpr int32_t kNotAvailable = 2014;

} // namespace securesocketbodies

void SecureSocket_construct(SecureSocketObject* self, MethodEnv* env)
{
    BodyScope s(env);
    if (!platformlib::SecureSocket_class<SecureSocketClass>(s.toplevel())->getIsSupported())
        s.toplevel()->throwIllegalOperationError(securesocketbodies::kNotAvailable);
    // The Socket constructor without a host: nothing connects yet.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

String* SecureSocket_get_serverCertificateStatus(SecureSocketObject* self, MethodEnv* env)
{
    BodyScope s(env);
    if (!self->getConnectionResultSet())
        return platformlib::CertificateStatusClassSlotsAccess<>(
            platformlib::CertificateStatus_class(s.toplevel()))
            .UNKNOWN();
    return SecureSocket_connectionResultToCertStatus(self, self->getConnectionResult(), env);
}

String* SecureSocket_connectionResultToCertStatus(SecureSocketObject*, uint32_t p_result, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::CertificateStatusClassSlotsAccess<> status(
        platformlib::CertificateStatus_class(s.toplevel()));
    switch (p_result) {
    case TlsPlatformSocket::kOk:
        return status.TRUSTED();
    case TlsPlatformSocket::kCertExpired:
        return status.EXPIRED();
    case TlsPlatformSocket::kCertNotYetValid:
        return status.NOT_YET_VALID();
    case TlsPlatformSocket::kCertPrincipalMismatch:
        return status.PRINCIPAL_MISMATCH();
    case TlsPlatformSocket::kCertUntrustedSigners:
        return status.UNTRUSTED_SIGNERS();
    case TlsPlatformSocket::kCertRevoked:
        return status.REVOKED();
    case TlsPlatformSocket::kCertInvalidChain:
        return status.INVALID_CHAIN();
    default:
        // Not available, no connection, a failed handshake or library call,
        // an invalid certificate, or a code this version does not know.
        return status.INVALID();
    }
}

} // namespace tvmplus
