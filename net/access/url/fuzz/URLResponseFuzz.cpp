// net/access/url/fuzz/URLResponseFuzz.cpp
//
// libFuzzer target of what a server's response does to the URL stream
// provider: the input's first byte picks the method and the options, the
// lines up to an empty one are the response head as the transport hands it
// over (status lines, header lines, a Location of any form), the rest is
// the body. The head is read line by line, then the response, the body and
// the end are delivered to a provider whose stream records what it hears
// and refuses every redirect (so nothing is ever sent). A crash, a
// sanitizer report or a hang is a fault.
//
// Fuzz build (scripts/fuzz.sh): target URLResponseFuzz.
// Seeds: net/access/url/fuzz/URLResponse/seeds.
#include "net/access/url/Zarn_PlayerURLAdapter.h"
#include "net/access/url/tests/ProviderHarness.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x10000)
        return 0;
    const uint8_t choice = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    URLResponseHead head;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line == "\r")
            break;
        head.readLine(line + "\n");
    }
    const std::string body = at < text.size() ? text.substr(at) : std::string();

    ProviderHarness harness;
    harness.stream.followRedirect = false;
    CocoaURLStreamProvider& provider = harness.make("http://127.0.0.1:9/dir/start?q=1");
    const char* methods[4] = { "GET", "POST", "HEAD", "PUT" };
    provider.request.method = methods[choice & 3];
    provider.request.body = "a=1";
    provider.request.options.followRedirects = (choice & 4) != 0;
    provider.request.deliverErrorBodies = (choice & 8) != 0;
    provider.request.contentVersion = (choice & 16) ? 10 : 9;

    using Kind = CocoaURLStreamProvider::Message::Kind;
    const uint32_t id = provider.ASyncObject::id();
    CocoaURLStreamProvider::Message response(id, 0, Kind::Response);
    response.status = head.status;
    response.headers = head.headers;
    response.url = "http://127.0.0.1:9/dir/start?q=1";
    response.expected = (choice & 32) ? int64_t(body.size()) : -1;
    response.location = head.location;
    provider.deliver(response);
    CocoaURLStreamProvider::Message bytes(id, 0, Kind::Data);
    bytes.bytes = body;
    provider.deliver(bytes);
    CocoaURLStreamProvider::Message finish(id, 0, Kind::Finish);
    provider.deliver(finish);
    return 0;
}
