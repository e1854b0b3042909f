// net/access/sockets/natives/SecureSocketObject.h
//
// SecureSocketObject: the native half of vexa.net.SecureSocket, a Socket
// whose connections run over TlsPlatformSocket. The transport's
// connection-result code is recorded just before the connect's "connect"
// or "ioError", so listeners read the certificate status it gives.
// SecureSocketClass: its class object, which answers isSupported.
// X509CertificateObject, X500DistinguishedNameObject: the certificate and
// its names; this platform supplies no certificate details, so an object is
// never bound to a socket and every property is null or 0.
//
// Invariants:
//  1. connectionResultSet is false from each connect until its transport's
//     result arrives; a replaced connection's result reaches nobody.
//  2. No certificate is ever accepted from script code.
#pragma once

#include "gen/platform/SecureSocket.h"
#include "gen/platform/X500DistinguishedName.h"
#include "gen/platform/X509Certificate.h"
#include "net/access/sockets/natives/SocketObject.h"

namespace tvmplus {

class ByteArrayObject;
class DateObject;
class X509CertificateObject;

class SecureSocketObject final : public SocketObject {
public:
    using SocketObject::SocketObject;

    void startConnection(const std::string& host, int32_t port, int32_t mode) override;
    void internalConnect(String* host, int32_t port) override;
    void onConnectionResult(int32_t code) override;

    // --- Natives (declaration order) --------------------------------------------
    X509CertificateObject* getServerCertificate() { return nullptr; }
    void addBinaryChainBuildingCertificate(ByteArrayObject* certificate, bool trusted);
    bool getConnectionResultSet() const { return m_connectionResultSet; }
    uint32_t getConnectionResult() const { return uint32_t(m_connectionResult); }

private:
    bool m_connectionResultSet = false;
    int32_t m_connectionResult = TlsPlatformSocket::kNoConnection;
};

class SecureSocketClass final : public SocketClass {
public:
    using InstanceType = SecureSocketObject;
    explicit SecureSocketClass(VTable* cvtable)
        : SocketClass(cvtable)
    {
    }
    // Above content API level 50.
    bool getIsSupported();

    platformlib::SecureSocketClassSlots m_slots {};
};

class X509CertificateObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    // --- Natives (declaration order) --------------------------------------------
    int32_t getVersion() { return 0; }
    String* getSerialNumber() { return nullptr; }
    String* getSignatureAlgorithmOID() { return nullptr; }
    ByteArrayObject* getSignatureAlgorithmParams() { return nullptr; }
    X500DistinguishedNameObject* getIssuer() { return nullptr; }
    DateObject* getValidNotBefore() { return nullptr; }
    DateObject* getValidNotAfter() { return nullptr; }
    X500DistinguishedNameObject* getSubject() { return nullptr; }
    String* getSubjectPublicKeyAlgorithmOID() { return nullptr; }
    String* getSubjectPublicKey() { return nullptr; }
    String* getIssuerUniqueID() { return nullptr; }
    String* getSubjectUniqueID() { return nullptr; }
    ByteArrayObject* getEncoded() { return nullptr; }
};

class X509CertificateClass final : public ClassClosure {
public:
    using InstanceType = X509CertificateObject;
    explicit X509CertificateClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

class X500DistinguishedNameObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    // --- Natives (declaration order) --------------------------------------------
    String* getCommonName() { return nullptr; }
    String* getOrganizationName() { return nullptr; }
    String* getOrganizationalUnitName() { return nullptr; }
    String* getLocalityName() { return nullptr; }
    String* getStateOrProvinceName() { return nullptr; }
    String* getCountryName() { return nullptr; }
    String* toString() { return nullptr; }
};

class X500DistinguishedNameClass final : public ClassClosure {
public:
    using InstanceType = X500DistinguishedNameObject;
    explicit X500DistinguishedNameClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
