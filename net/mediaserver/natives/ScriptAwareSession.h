// net/mediaserver/natives/ScriptAwareSession.h
//
// ScriptAwareSession: the media-server session of a script NetConnection.
// It redirects the session's legacy paths to script code: status becomes
// a "netStatus" event of its owner, results go to a script Responder,
// calls from the server to the owner's client (with the answer), and its
// codecs carry the owner's values in the owner's object encoding. After
// detaching it answers the encoding it had.
//
// ResponderObject: the native half of vexa.net.Responder, its result and
// status functions.
#pragma once

#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/transport/RemotingBatch.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class FunctionObject;
class NetConnectionObject;

class ResponderObject final : public ScriptObject {
public:
    ResponderObject(VTable* vtable, ScriptObject* delegate)
        : ScriptObject(vtable, delegate)
    {
    }
    ~ResponderObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;
    void ctor(FunctionObject* result, FunctionObject* status);
    FunctionObject* resultFunction() const { return m_result; }
    FunctionObject* statusFunction() const { return m_status; }
    // Runs function (null: false) with value as its one argument; a script
    // error is reported as uncaught and answers false.
    bool call(FunctionObject* function, Atom value);
    using ScriptObject::call;

private:
    FunctionObject* m_result = nullptr;
    FunctionObject* m_status = nullptr;
};

class ResponderClass final : public ClassClosure {
public:
    using InstanceType = ResponderObject;
    explicit ResponderClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

class ScriptAwareSession final : public ::NetConnection {
public:
    ScriptAwareSession(CorePlayer* player, NetConnectionObject* owner);
    ~ScriptAwareSession() override;

    bool callFunction(
        LegacyScriptObject* target, const char* name, const ScriptAtom* args, int32_t count) override;
    bool invokeClientMethod(LegacyScriptObject* target, const char* name, const ScriptAtom* args,
        int32_t count, ScriptAtom* result) override;
    bool callResponder(ScriptAtom responder, bool isResult, ScriptAtom value) override;
    int32_t messageEncoding() const override;
    bool raiseStatus(const char* code, const char* level, const char* description, const char* details,
        const ScriptAtom* info, bool wantResult) override;
    ScriptObject* scriptContext() const override;
    NetStreamHooks* constructPeerStream(const std::string& farId) override;
    int32_t maxPeerConnections() const override;
    bool raiseStreamStatus(const char* code, const char* level, NetStreamHooks* stream) override;
    void detach() override;
    int32_t objectEncoding() const override;
    bool belongsToMovie(ScriptPlayer* movie) const override;
    RemotingBatch* createRemotingBatch(const std::string& url) override;
    // The owner's remote shared objects reach the server through the
    // session from the connect answer on, and forget it when it detaches.
    void connectedToServer() override;
    void deliverSharedObjectMessage(int32_t type, const uint8_t* bytes, size_t length) override;

    NetConnectionObject* owner() const;

    // The factory the legacy dispatcher makes sessions with, and the
    // class-2100 row: registered at start-up.
    static void install();

private:
    class OwnerRoot;
    std::unique_ptr<OwnerRoot> m_owner;
    int32_t m_savedEncoding = -1;
};

// ScriptAwareRemotingBatch: the batch of a script connection. Status is a
// "netStatus" event of the session's owner; a reply target "/n/onResult"
// or "/n/onStatus" runs pending call n's Responder, and a bare name a
// method of the owner's client. A must-understand header always counts as
// handled here.
class ScriptAwareRemotingBatch final : public RemotingBatch {
public:
    ScriptAwareRemotingBatch(std::string url, CorePlayer* player, ScriptAwareSession* session);
    void status(const char* level, const char* code, const char* description, const char* details) override;
    bool dispatch(const char* target, ScriptAtom value, bool isMessage, bool mustUnderstand) override;
    // The security error 2048 naming both URLs, on the connection object.
    void callRefused(const char* url, const char* requesterUrl) override;

private:
    ScriptAwareSession* m_scriptSession;
};

} // namespace tvmplus
