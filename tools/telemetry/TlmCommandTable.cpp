// tools/telemetry/TlmCommandTable.cpp
#include "tools/telemetry/TlmCommandTable.h"

#include "tools/telemetry/TlmReplies.h"
#include "tools/telemetry/TlmRequest.h"

// Routes each command to the handler registered under its method name; a name already taken keeps
// its first handler until removed.
bool TlmCommandTable::add(const char* name, TlmCommandHandler* handler)
{
    return name && m_handlers.emplace(name, handler).second;
}

bool TlmCommandTable::remove(const char* name)
{
    return name && m_handlers.erase(name) > 0;
}

void TlmCommandTable::dispatch(TlmCommand& command)
{
    if (const char* method = command.request.method()) {
        auto it = m_handlers.find(method);
        if (it != m_handlers.end() && it->second->handle(command))
            return;
    }
    // Without an id no reply is sent; otherwise an unknown method, or a handler returning false,
    // is answered with an error.
    if (!command.request.hasId())
        return;
    TlmErrorObject error(kTlmInvalidMethod, "Invalid method");
    auto noResult = [](TlmOutput& output) { output.writeString(nullptr); };
    TlmResponse reply(noResult, &error, command.request.id());
    command.sink.sendResponse(reply);
}
