// platform/ios/services/fuzz/ProxyTextFuzz.cpp: the proxy text of the
// environment. Whatever it holds, the reading answers a host that is a
// part of the text and a port that is 0 or a real one; a disabled proxy
// has neither.
#include "platform/ios/services/SystemProxySettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const HttpProxyValues values = parseHttpProxy(text);
    if (values.port < 0 || values.port > 65535)
        std::abort();
    if (!values.enabled && (!values.host.empty() || values.port != 0))
        std::abort();
    if (values.enabled && (values.host.empty() || text.find(values.host) == std::string::npos))
        std::abort();
    return 0;
}
