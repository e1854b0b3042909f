// net/mediaserver/p2p/natives/NetGroupObject.h
//
// NetGroupObject: the native half of vexa.net.NetGroup, a net script
// object whose legacy peer (kind 41 once it owns a group) the constructor
// makes and hands to the legacy dispatcher with method 203. Its script
// members reach the dispatcher through invoke, which first raises the
// errors of a group that cannot act (2126 for a connection that is not
// connected, 2154 for a session without its script owner); its natives
// read the coverage, a peer's group address and the traffic rates.
//
// Each object takes a group id from a process-wide counter; a substitute
// target, when set, takes the callbacks aimed at the object itself.
//
// NetGroupClass: the class object, holding the method constants.
#pragma once

#include "gen/platform/NetGroup.h"
#include "net/access/bridge/NetScriptObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

class BridgedNetGroupNative;

namespace tvmplus {

class ArrayObject;
class NetConnectionObject;

class NetGroupClass final : public ClassClosure {
public:
    using InstanceType = class NetGroupObject;
    explicit NetGroupClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    platformlib::NetGroupClassSlots m_slots {};
};

class NetGroupObject final : public NetScriptObject {
public:
    NetGroupObject(VTable* vtable, ScriptObject* delegate);
    ~NetGroupObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives ---------------------------------------------------------------------
    void ctor(NetConnectionObject* connection, String* groupspec);
    String* getLocalCoverageFrom() { return coverage(false); }
    String* getLocalCoverageTo() { return coverage(true); }
    String* convertPeerIDToGroupAddress(String* peerID);
    ScriptObject* getInfo();
    Atom invoke(uint32_t index, const Atom* argv, uint32_t argc);
    Atom invokeWithArgsArray(uint32_t index, ArrayObject* args);

    // --- Operations ------------------------------------------------------------------
    uint64_t groupId() const { return m_groupId; }
    // The native group behind the peer, or null.
    BridgedNetGroupNative* group() const;
    ScriptObject* substituteTarget() const { return m_substitute; }
    void setSubstituteTarget(ScriptObject* target);
    bool invokeBridgeCallback(const char* name, const ScriptAtom* args, int32_t count, ScriptObject* target,
        ScriptAtom* result) override;

    // Registers the legacy dispatcher's row: at start-up.
    static void install();

private:
    // Error 2154 without a peer; then, for the coverage and address
    // natives, 2126 unless the group's connection is connected and 2154
    // unless the peer is a group on a NetConnection.
    BridgedNetGroupNative* requireGroup(bool connected);
    String* coverage(bool to);
    // The errors every method but close raises before reaching the peer.
    void checkCall(uint32_t index);

    uint64_t m_groupId = 0;
    ScriptObject* m_substitute = nullptr; // counted
};

} // namespace tvmplus
