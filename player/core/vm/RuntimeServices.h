// player/core/vm/RuntimeServices.h
//
// RuntimeServices: what the application runtime answers for the player's
// core about requests and URLs. The runtime hands the core its object at
// launch (PlayerTvmCore::setRuntimeServices); the core only forwards, and
// without an object every answer is "none".
#pragma once

#include <string>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class ClassClosure;
class ScriptObject;
class String;

class RuntimeServices {
public:
    virtual ~RuntimeServices() = default;
    // The runtime's verdict on a request made by code of a security domain
    // (securityDomain: that code's SecurityDomain class): an error object
    // to throw, or null when the request may go. A request is a request
    // object or the name of a privilege (a SecurityPrivilege constant).
    virtual ScriptObject* checkRequest(Atom request, ClassClosure* securityDomain) = 0;
    // The path url maps to, or null.
    virtual String* mapUrl(String* url) = 0;
    // url resolved against base, or null when it cannot be.
    virtual String* resolveUrl(String* url, String* base) = 0;
    // The digest of the application's code, which items bound to it keep;
    // empty when it cannot be computed.
    virtual std::string applicationDigest() { return std::string(); }
    // The publisher id came from the desktop test launcher.
    virtual bool publisherIdFromLauncher() { return false; }
    // The application's id and publisher id, empty when unknown.
    virtual std::string applicationId() const { return std::string(); }
    virtual std::string publisherId() const { return std::string(); }
    // The folders the application's stores are kept under: the runtime's
    // own base directory and the platform's application-support
    // directory; empty when unknown.
    virtual std::string runtimeBaseDirectory() const { return std::string(); }
    virtual std::string applicationSupportDirectory() const { return std::string(); }
};

} // namespace tvmplus
