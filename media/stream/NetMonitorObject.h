// media/stream/NetMonitorObject.h
//
// NetMonitorClass: the class object of vexa.net.NetMonitor.
//
// NetMonitorObject: the native half of a NetMonitor. It enters itself in
// its player's registry when made and leaves it when finalised, but only
// while the VM core and the player still stand: a monitor finalised during
// their teardown never touches a registry that is going (the teardown
// empties and deletes it).
#pragma once

#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <memory>

class CorePlayer;

namespace tvmplus {

class NetMonitorObject;
class PlayerTvmCore;

class NetMonitorClass final : public ClassClosure {
public:
    using InstanceType = NetMonitorObject;
    using ClassClosure::ClassClosure;
};

class NetMonitorObject final : public EventDispatcherObject {
public:
    NetMonitorObject(VTable* vtable, ScriptObject* delegate);
    ~NetMonitorObject() override;

    // --- Natives (declaration order) ----------------------------------------------
    // A new Vector.<NetStream> of the streams of every connection the
    // calling code may access: the player's order of connections, each
    // connection's order of streams (null for a stream whose script object
    // is gone).
    ScriptObject* listStreams();

    // A new stream's announcement: "netStreamCreate" carrying its script
    // object goes to each live monitor of player whose creating code may
    // reach the calling code.
    static void notifyStreamCreated(CorePlayer* player, ScriptObject* stream);

private:
    // Reads expired once the VM core is gone or going; while it does not,
    // m_core is the core (reached without the class, which may be swept in
    // the same collection as this object).
    std::weak_ptr<const void> m_coreToken;
    PlayerTvmCore* m_core = nullptr;
};

} // namespace tvmplus
