// net/mediaserver/protocol/NetGroupHooks.h
//
// NetGroupHooks: what a session needs of one of its NetGroups, whose
// native half lives with the peer-to-peer glue above this library. The
// session keeps its groups in a list; the glue's group events reach a
// group through the session's event queue on the main thread, and each
// network tick lets a group finish a close asked for inside a handler.
#pragma once

struct NetEventRecord;

class NetGroupHooks {
public:
    virtual ~NetGroupHooks() = default;
    // Main thread: one queued event of this group.
    virtual void deliverGroupEvent(const NetEventRecord& record) = 0;
    // Main thread, once per network tick after the events.
    virtual void networkTick() { }
    // The session is going; the group must not use it any more.
    virtual void sessionClosing() { }
};
