// net/access/bridge/NetScriptObject.h
//
// NetScriptObject: the native base of the platform classes that do their
// work through an object of the legacy engine, their peer (NetConnection,
// SharedObject). It owns the peer, forwards script calls to the peer's
// native methods by number (invoke), converts values between the two
// generations (LegacyValueConversion.h) and relays the peer's calls back
// into script code: callbacks (invokeBridgeCallback) and status
// (dispatchNetStatus, a "netStatus" event).
//
// The peer is made by a legacy constructor (createPeer) or handed over by
// the subclass (adoptPeer); without one, invoke answers undefined and
// calls nothing. Values reach the peer wrapped, or as deep copies when the
// deep-copy flag is set; values from the peer are deep copies.
//
// A script error raised by a callback never unwinds into the legacy
// engine: it becomes an "asyncError" event (2095) and a false answer. One
// raised by a status listener is reported as uncaught.
//
// runWithOwnerSecurityContext calls a legacy native dispatcher directly,
// with the peer's security context made current.
#pragma once

#include <cstdint>

#include "legacy/objects/LegacyNativeCall.h"
#include "player/events/natives/EventDispatcherObject.h"

class CorePlayer;
class LegacyScriptObject;
class ScriptPlayer;
class ScriptPlayerHandle;

namespace tvmplus {

class ArrayObject;
class PlayerToplevel;

class NetScriptObject : public EventDispatcherObject {
public:
    // SecurityError 2000 without calling code. The owning movie is the one
    // whose toplevel runs it (none for a toplevel without a movie).
    NetScriptObject(VTable* vtable, ScriptObject* delegate);
    ~NetScriptObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives of the classes that declare them --------------------------------
    // The peer's method number index with the values; undefined, calling
    // nothing, without a peer.
    Atom invoke(uint32_t index, const Atom* argv, uint32_t argc);
    // invoke with the elements of args; a length of 2^29 or more ends in
    // the collector's allocation-limit abort.
    Atom invokeWithArgsArray(uint32_t index, ArrayObject* args);

    // --- Operations of subclasses and of the legacy side -------------------------
    virtual NetScriptObject* self() { return this; }
    // Calls target's (null: this object's) public function name with the
    // legacy arguments converted, on behalf of the peer; the answer,
    // converted back, goes to result when given (undefined when none ran).
    // True when a function was found and ran without a script error.
    virtual bool invokeBridgeCallback(
        const char* name, const ScriptAtom* args, int32_t count, ScriptObject* target, ScriptAtom* result);

    // The peer made by the legacy constructor constructorName of _global
    // (or of its member packageName, when that is an object), as a
    // construction in the owning movie; none when it makes no object.
    void createPeer(const char* constructorName, int32_t classId, const Atom* args, int32_t count,
        const char* packageName);
    // A peer the subclass made itself.
    void adoptPeer(LegacyScriptObject* peer, int32_t classId);
    ScriptAtom toLegacyValue(Atom value);
    Atom fromLegacyValue(ScriptAtom value);
    // Sets the peer's member (nothing without a peer).
    void setPeerMember(const char* name, Atom value);
    // invoke whose last value, when prepared is not undefined, is prepared
    // itself (already a legacy value).
    Atom invokeWithPreparedLastArgument(uint32_t index, const Atom* argv, uint32_t argc, ScriptAtom prepared);
    // A "netStatus" event: info converted (nothing when it is no object),
    // or without info a new Object of code, level, the extras up to the
    // first null name, description and details. The dispatcher's answer;
    // false after a listener's error, which is reported as uncaught.
    bool dispatchNetStatus(String* code, String* level, String* description, String* details,
        const ScriptAtom* info, const char* const* extraNames, const Atom* extraValues, bool cancelable);

    LegacyScriptObject* peer() const { return m_peer; }
    int32_t legacyClassId() const { return m_legacyClassId; }
    // Null once the movie is gone.
    ScriptPlayer* owningMovie() const;
    bool deepCopies() const { return m_deepCopy; }
    void setDeepCopies(bool deep) { m_deepCopy = deep; }

protected:
    PlayerToplevel* playerToplevel() const;
    CorePlayer* corePlayer() const;
    // The further counted reference, for a subclass's own use.
    ScriptObject* furtherReference() const { return m_further; }
    void setFurtherReference(ScriptObject* object);

private:
    // The peer's method call, its values already on the action stack.
    Atom callPeerMethod(uint32_t index, int32_t count);
    void pushLegacyArguments(const Atom* argv, uint32_t argc, const ScriptAtom* prepared);

    ScriptPlayerHandle* m_owningMovie = nullptr; // owned; null without a movie
    LegacyScriptObject* m_peer = nullptr; // counted
    int32_t m_legacyClassId = -1;
    bool m_deepCopy = false;
    ScriptObject* m_further = nullptr; // counted
};

// Calls dispatcher for peer (none: null) with the method number and the
// arguments, peer's security context current; the dispatcher's result.
ScriptAtom runWithOwnerSecurityContext(CorePlayer* player, LegacyNativeDispatcher dispatcher,
    LegacyScriptObject* peer, NetScriptObject* owner, int32_t method, ScriptAtom* args, int32_t count);

} // namespace tvmplus
