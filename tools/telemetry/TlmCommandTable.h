// tools/telemetry/TlmCommandTable.h
//
// TlmCommandTable: command names (exact, letter case included) to the
// handlers that answer them. Adding never replaces, so the names entered
// first (the stream's own commands) cannot be taken over.
#pragma once

#include <map>
#include <string>

class TlmObject;
class TlmRequest;

class TlmResponseSink {
public:
    virtual ~TlmResponseSink() = default;
    // Writes the reply as one top-level object (replies of class ".response"
    // only).
    virtual void sendResponse(TlmObject& reply) = 0;
};

struct TlmCommand {
    TlmRequest& request;
    TlmResponseSink& sink;
};

class TlmCommandHandler {
public:
    virtual ~TlmCommandHandler() = default;
    // True when it dealt with the command.
    virtual bool handle(TlmCommand& command) = 0;
};

class TlmCommandTable {
public:
    bool add(const char* name, TlmCommandHandler* handler);
    bool remove(const char* name);
    // The handler's answer, or "Invalid method" (-2) when none takes it and
    // the request has an id.
    void dispatch(TlmCommand& command);
    size_t size() const { return m_handlers.size(); }

private:
    std::map<std::string, TlmCommandHandler*> m_handlers;
};
