// net/mediaserver/local/LegacyLocalConnection.h
//
// The legacy LocalConnection object (native class 2200): connect, send,
// close, domain and isPerUser, the encoding of a message as object
// encoding 0 values, the parsing of a received one, the check of its sender
// against the receiver (its allowDomain or allowInsecureDomain and the
// sandbox rules), and the status report to the sender.
//
// A message, for the layout version L of the listener the sender found
// (0 for none): the connection name; the sender's domain (superdomain form
// below L 2); from L 2 the exact-domains and "https:" booleans; from L 3 the
// sender's sandbox type, its movie version and, when local-with-file, its
// file path; from L 4 a number 0; the method name; the arguments, last
// first. A message is at most 40,960 bytes.
#pragma once

#include "net/mediaserver/local/LocalConnectionManager.h"

#include <cstdint>
#include <memory>
#include <string>

struct LegacyNativeCall;

namespace localconnection {

// The object's kind byte once it is a LocalConnection.
inline constexpr uint8_t kKindLocalConnection = 46;

enum : uint32_t {
    kMethodConnect = 0,
    kMethodSend = 1,
    kMethodClose = 2,
    kMethodDomain = 3,
    kMethodGetIsPerUser = 4,
    kMethodSetIsPerUser = 5,
    kMethodConstructor = 6,
};

// A received message's header.
struct LocalConnectionHeader {
    // 6 the first layout, then 7, 8, 9.
    int32_t layout = 0;
    std::string name;
    std::string domain;
    bool exactDomains = false;
    bool https = true;
    int32_t sandboxType = 1;
    int32_t movieVersion = 0;
    std::string path;
    double extra = 0;
    std::string method;
    // Where the arguments start in the message.
    int64_t argumentsAt = 0;
};

// The header of message; false for any other shape.
bool parseHeader(CorePlayer& player, const uint8_t* data, int32_t length, LocalConnectionHeader& header);
// The movie's LocalConnection domain: its policy's text, "localhost" for a
// local file, else its URL's host (whole when exact, else the superdomain
// form), empty when it has none.
std::string localConnectionDomain(const SecurityContext* context, bool exact);
// Whether receiver accepts the sender of header; a refusal between a
// local-with-file and a remote movie fills report.
bool checkLocalConnectionSender(CorePlayer& player, LegacyScriptObject* receiver,
    const SecurityContext* context, LocalConnectionHeader& header, LocalAccessReport& report);

// The player's manager of a kind, made on first use with make.
LocalConnectionManager* managerOf(CorePlayer& player, bool perUser, bool make);
// How a player's managers are made: the host's block unless a test says
// otherwise.
using ManagerFactory = std::unique_ptr<LocalConnectionManager> (*)(CorePlayer* player, bool perUser);
void setManagerFactory(ManagerFactory factory);

void callMethod(LegacyNativeCall& call);
// Registers the class's dispatcher.
void install();

} // namespace localconnection
