// net/mediaserver/protocol/NetConnectionRoots.h
//
// The session's collector root, private to the session's own files.
#pragma once

#include "legacy/objects/WeakObjectHandle.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"

// The collector's view of the session: the script object's weak handle and
// the responders of the pending calls.
class NetConnection::Roots final : public VHgc::GCRoot {
public:
    Roots(VHgc::GC* gc, NetConnection* session)
        : VHgc::GCRoot(gc, this, 0, kExactlyTraced)
        , m_session(session)
    {
    }
    bool gcTrace(VHgc::GC* gc, size_t cursor) override
    {
        if (cursor != 0)
            return false;
        gc->traceObjectPointer(handle);
        for (const auto& call : m_session->m_pendingCalls)
            if (call.second.isObject())
                gc->traceObjectPointer(call.second.objectValue());
        return false;
    }

    WeakObjectHandle* handle = nullptr;

private:
    NetConnection* m_session;
};
