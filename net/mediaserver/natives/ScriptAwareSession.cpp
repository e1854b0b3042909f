// net/mediaserver/natives/ScriptAwareSession.cpp
#include "net/mediaserver/natives/ScriptAwareSession.h"

#include "gen/platform/PlatformBlock.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/bridge/LegacyValueConversion.h"
#include "net/mediaserver/natives/NetConnectionObject.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"
#include "net/mediaserver/protocol/NetConnectionNatives.h"
#include "net/mediaserver/protocol/NetStreamHooks.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/events/natives/ListenerErrors.h"
#include "player/sharedobjects/SharedObjectRecord.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace tvmplus {

namespace {

// The kinds of legacy objects whose script owner a call reaches.
constexpr uint8_t kKindLegacyNetStream = 16;
constexpr uint8_t kKindLegacyRemoteSharedObject = 19;

// A null C string stays a null String pointer, so a status field that was not given is passed on
// as null and not as an empty string.
String* textOrNull(TvmCore* core, const char* text)
{
    return text ? core->newStringUTF8OrEmpty(text) : nullptr;
}

// The script Responder a legacy responder object wraps, or null.
ResponderObject* responderOf(ScriptAtom responder)
{
    // The kind tests below need the value itself, so any indirection is resolved first.
    responder = responder.resolved();
    if (!responder.isObject())
        return nullptr;
    LegacyScriptObject* object = responder.objectValue();
    if (object->kind() != kKindBridged)
        return nullptr;
    const Atom wrapped = Atom(object->bridgedValue());
    // An atom can be of object type and still hold null, as kNullObjectAtom does, so both tests
    // come before the pointer is taken out.
    if (!atomIsObject(wrapped) || atomIsNull(wrapped))
        return nullptr;
    // Another script class gives null here, so callers need a single null test for every way the
    // lookup can fail.
    return dynamic_cast<ResponderObject*>(atomPointer<ScriptObject>(wrapped));
}

NetConnection* makeScriptAwareSession(CorePlayer* player, void* owner)
{
    if (!owner)
        return nullptr;
    // A void pointer carries no type, so callers must pass the owner as a NetScriptObject pointer.
    // It is cast back to exactly that before dynamic_cast can tell whether it is a
    // NetConnectionObject. Any other script object gives no session.
    auto* connection = dynamic_cast<NetConnectionObject*>(static_cast<NetScriptObject*>(owner));
    return connection ? new ScriptAwareSession(player, connection) : nullptr;
}

} // namespace

// --- Responder ------------------------------------------------------------------------

bool ResponderObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_result);
    gc->traceObjectPointer(m_status);
    return false;
}

ResponderObject::~ResponderObject()
{
    // The counterpart of the counted stores in ctor: each function's reference is given back when
    // the responder dies.
    releaseFieldOfDying(this, &m_result);
    releaseFieldOfDying(this, &m_status);
}

void ResponderObject::ctor(FunctionObject* result, FunctionObject* status)
{
    // Counted: the functions live as long as the responder does.
    storeCountedField(gc(), this, &m_result, result);
    storeCountedField(gc(), this, &m_status, status);
}

bool ResponderObject::call(FunctionObject* function, Atom value)
{
    auto* core = static_cast<PlayerTvmCore*>(this->core());
    VHgc::TelemetrySpan span(gc()->telemetry(), ".tx.respondercall");
    if (!function)
        return false;
    // Set only after the function has returned, so a script error that leaves the lambda early
    // keeps it false.
    bool ran = false;
    reportingListenerErrors(core, this, [&] {
        // The first slot is the receiver, here null, and is not part of the count. That is why two
        // slots go with a count of 1.
        Atom argv[2] = { kNullObjectAtom, value };
        function->call(1, argv);
        ran = true;
    });
    return ran;
}

// --- The session's owner --------------------------------------------------------------

// The owner stays alive while the session holds it; the collector sees it
// through this root.
class ScriptAwareSession::OwnerRoot final : public VHgc::GCRoot {
public:
    // The root outlives the link it traces: detach only clears object, and from then on gcTrace
    // finds nothing to mark.
    OwnerRoot(VHgc::GC* gc, NetConnectionObject* owner)
        : VHgc::GCRoot(gc, this, 0, kExactlyTraced)
        , object(owner)
    {
    }
    bool gcTrace(VHgc::GC* gc, size_t cursor) override
    {
        if (cursor == 0 && object)
            gc->traceObjectPointer(object);
        return false;
    }
    NetConnectionObject* object;
};

ScriptAwareSession::ScriptAwareSession(CorePlayer* player, NetConnectionObject* owner)
    : ::NetConnection(player)
    , m_owner(std::make_unique<OwnerRoot>(owner->gc(), owner))
{
    // A counted reference, released when the session detaches.
    owner->incrementRef();
    // From here the link runs both ways, owner to session and session to owner, so detach has to
    // cut both ends.
    owner->setMediaSession(this);
}

ScriptAwareSession::~ScriptAwareSession()
{
    // Closing comes first, while the owner is still attached, so a status raised on the way can
    // still reach it. If the session was detached earlier, owner() is null and the owner part of
    // detach is skipped.
    close();
    ScriptAwareSession::detach();
}

NetConnectionObject* ScriptAwareSession::owner() const
{
    // Null once detach has cleared the root, which can happen well before the session is
    // destroyed. The methods below therefore test the owner before they use it.
    return m_owner ? m_owner->object : nullptr;
}

bool ScriptAwareSession::callFunction(
    LegacyScriptObject* target, const char* name, const ScriptAtom* args, int32_t count)
{
    NetConnectionObject* connection = owner();
    if (!target || !connection)
        return false;
    const uint8_t kind = target->kind();
    if (kind != kKindNetConnection && kind != kKindLegacyNetStream && kind != kKindLegacyRemoteSharedObject)
        return false;
    // This session's peer is the only one it names an owner for.
    if (target != connection->peer())
        return false;
    // The last argument is null because this path has no use for an answer; invokeClientMethod is
    // the variant that returns one.
    return connection->invokeBridgeCallback(name, args, count, connection, nullptr);
}

bool ScriptAwareSession::invokeClientMethod(
    LegacyScriptObject* target, const char* name, const ScriptAtom* args, int32_t count, ScriptAtom* result)
{
    // Set before any test, so each early return leaves the caller with undefined and not with an
    // old value.
    if (result)
        *result = ScriptAtom::undefined();
    NetConnectionObject* connection = owner();
    // A name with a slash is refused. In ScriptAwareRemotingBatch::dispatch a slash marks a reply
    // to a pending call, not the name of a client method.
    if (!target || !name || std::strchr(name, '/') || !connection)
        return false;
    // Narrower than callFunction: a remote shared object is not accepted as a target here.
    if (target->kind() != kKindNetConnection && target->kind() != kKindLegacyNetStream)
        return false;
    if (target != connection->peer())
        return false;
    // The bridge gets a place for the answer whether or not the caller asked for one. The local
    // value is copied out even when the call reports false.
    ScriptAtom answer = ScriptAtom::undefined();
    const bool ran = connection->invokeBridgeCallback(name, args, count, connection, &answer);
    if (result)
        *result = answer;
    return ran;
}

bool ScriptAwareSession::callResponder(ScriptAtom responder, bool isResult, ScriptAtom value)
{
    ResponderObject* script = responderOf(responder);
    NetConnectionObject* connection = owner();
    if (!script || !connection)
        return false;
    const Atom converted = connection->fromLegacyValue(value);
    // A responder may lack one of its functions. ResponderObject::call then answers false, so a
    // status reply to a responder with only a result function counts as not delivered.
    return script->call(isResult ? script->resultFunction() : script->statusFunction(), converted);
}

int32_t ScriptAwareSession::messageEncoding() const
{
    // Messages use one of two encodings, whatever the owner's value is: 1 gives 0, and 3 gives 3.
    return objectEncoding() < 3 ? 0 : 3;
}

bool ScriptAwareSession::raiseStatus(const char* code, const char* level, const char* description,
    const char* details, const ScriptAtom* info, bool wantResult)
{
    NetConnectionObject* connection = owner();
    if (!connection)
        return false;
    TvmCore* core = connection->core();
    return connection->dispatchNetStatus(textOrNull(core, code), textOrNull(core, level),
        textOrNull(core, description), textOrNull(core, details), info, nullptr, nullptr, wantResult);
}

ScriptObject* ScriptAwareSession::scriptContext() const
{
    return owner();
}

NetStreamHooks* ScriptAwareSession::constructPeerStream(const std::string& farId)
{
    NetConnectionObject* connection = owner();
    if (!connection)
        return nullptr;
    auto* toplevel = static_cast<PlayerToplevel*>(connection->toplevel());
    auto* core = static_cast<PlayerTvmCore*>(connection->core());
    // As script code would: new NetStream(connection, farId), on behalf of
    // the connection's movie (whose security context the stream takes).
    // The session finds the native stream it made among its streams.
    ScriptPlayer* movie = connection->owningMovie();
    // Without an owning movie the toplevel's own context is used; if that is missing too, no
    // stream is made.
    PlayerCodeContext* context = movie ? core->movieCodeContext(movie) : toplevel->codeContext();
    if (!context)
        return nullptr;
    // The guard keeps the context entered until the method returns, so the constructor below runs
    // as code of that movie.
    CodeContextFrameGuard entry(core, context);
    reportingListenerErrors(core, connection, [&] {
        ClassClosure* type = toplevel->platformClass(platformlib::classes::NetStream);
        // The class itself fills the receiver slot, so the three atoms go with an argument count
        // of 2.
        Atom argv[3]
            = { type->toAtom(), connection->toAtom(), core->newStringUTF8OrEmpty(farId.c_str())->toAtom() };
        const Atom made = type->construct(2, argv);
        // The connection holds it until a publisher takes it.
        if (auto* unconnected = static_cast<ArrayObject*>(connection->unconnectedPeerStreams()))
            unconnected->push(made);
    });
    // Null is returned after success as well as after a script error, so the result does not tell
    // a caller whether a stream was made.
    return nullptr;
}

int32_t ScriptAwareSession::maxPeerConnections() const
{
    NetConnectionObject* connection = owner();
    if (!connection || !connection->peer())
        return ::NetConnection::maxPeerConnections();
    // The script property is unsigned, so it is capped before the cast: 4294967295 becomes
    // 2147483647, where a bare cast would give -1.
    return int32_t(std::min<uint32_t>(connection->getMaxPeerConnections(), INT32_MAX));
}

bool ScriptAwareSession::raiseStreamStatus(const char* code, const char* level, NetStreamHooks* stream)
{
    NetConnectionObject* connection = owner();
    ScriptObject* object = stream ? stream->scriptObject() : nullptr;
    // The event needs both an owner to dispatch it and a script object to name as its stream;
    // without either, the base class handles the status.
    if (!connection || !object)
        return ::NetConnection::raiseStreamStatus(code, level, stream);
    TvmCore* core = connection->core();
    // The names and values run in parallel, and the null entry ends the list. A further pair needs
    // its name before that null and its value at the same index.
    const char* names[2] = { "stream", nullptr };
    const Atom values[1] = { object->toAtom() };
    return connection->dispatchNetStatus(
        textOrNull(core, code), textOrNull(core, level), nullptr, nullptr, nullptr, names, values, false);
}

void ScriptAwareSession::detach()
{
    ::NetConnection::detach();
    // A second detach finds no owner, so the teardown below runs once, and the saved encoding is
    // not overwritten.
    if (NetConnectionObject* connection = owner()) {
        // Its remote shared objects forget the session.
        if (NetConnectionRecord* record = connection->mediaServerRecord()) {
            // The record is marked as disconnected before the list lets go of its shared objects,
            // and it is dropped last because both steps still use it.
            record->setConnected(false);
            if (auto* list
                = dynamic_cast<SharedObjectList*>(player() ? player()->sharedObjectList() : nullptr))
                list->disconnectAll(*record);
            connection->attachMediaServerRecord(nullptr);
        }
        // Read while the owner can still be reached, since objectEncoding() falls back to this
        // copy as soon as the root is cleared.
        m_savedEncoding = int32_t(connection->getObjectEncoding());
        connection->setMediaSession(nullptr);
        m_owner->object = nullptr;
        // The last step, because giving up this reference may end the connection's life. Both
        // links are already cut, so nothing here touches it afterwards.
        connection->decrementRef();
    }
}

int32_t ScriptAwareSession::objectEncoding() const
{
    if (NetConnectionObject* connection = owner())
        return int32_t(connection->getObjectEncoding());
    return m_savedEncoding;
}

bool ScriptAwareSession::belongsToMovie(ScriptPlayer* movie) const
{
    NetConnectionObject* connection = owner();
    // A null movie is ruled out explicitly; otherwise it would match a connection that has no
    // owning movie.
    return connection && movie && connection->owningMovie() == movie;
}

void ScriptAwareSession::connectedToServer()
{
    NetConnectionObject* connection = owner();
    CorePlayer* player = this->player();
    if (!connection || !player)
        return;
    auto* list = dynamic_cast<SharedObjectList*>(player->sharedObjectList());
    // The player holds one list for its connections, so it is made only when the first of them
    // gets here without one.
    if (!list) {
        auto made = std::make_unique<SharedObjectList>(player);
        // The plain pointer is taken before the move, because the unique_ptr is empty afterwards.
        list = made.get();
        player->adoptSharedObjectList(std::move(made));
    }
    // Both lambdas capture the session itself and live in the owner's record. Detach drops that
    // record, so they must not be stored anywhere that outlasts the session.
    auto wire = [this](int32_t type, const uint8_t* bytes, size_t length) {
        queue().post(uint8_t(type), bytes, uint32_t(length), uint32_t(this->player()->clock()));
    };
    auto report = [this](const std::string& code, const std::string& level) {
        raiseStatus(code.c_str(), level.c_str(), nullptr, nullptr, nullptr, false);
    };
    connection->attachMediaServerRecord(
        std::make_unique<NetConnectionRecord>(*list, url(), objectEncoding(), wire, report));
}

void ScriptAwareSession::deliverSharedObjectMessage(int32_t type, const uint8_t* bytes, size_t length)
{
    // The owner has a record only between connectedToServer and detach. A message that arrives
    // outside that span is dropped without an error.
    if (NetConnectionObject* connection = owner())
        if (NetConnectionRecord* record = connection->mediaServerRecord())
            record->deliver(type, bytes, length);
}

RemotingBatch* ScriptAwareSession::createRemotingBatch(const std::string& url)
{
    return new ScriptAwareRemotingBatch(url, player(), this);
}

// The session is kept a second time under its own type, for owner() and pendingResponder(). The
// pointer is plain and used untested, so the session must outlive the batch.
ScriptAwareRemotingBatch::ScriptAwareRemotingBatch(
    std::string url, CorePlayer* player, ScriptAwareSession* session)
    : RemotingBatch(std::move(url), player, session)
    , m_scriptSession(session)
{
}

void ScriptAwareRemotingBatch::status(
    const char* level, const char* code, const char* description, const char* details)
{
    NetConnectionObject* owner = m_scriptSession->owner();
    if (!owner)
        return;
    TvmCore* core = owner->core();
    // This method takes the level first, but dispatchNetStatus takes the code first. Both are
    // strings, so the compiler would not notice a mix-up.
    owner->dispatchNetStatus(textOrNull(core, code), textOrNull(core, level), textOrNull(core, description),
        textOrNull(core, details), nullptr, nullptr, nullptr, false);
}

void ScriptAwareRemotingBatch::callRefused(const char* url, const char* requesterUrl)
{
    NetConnectionObject* owner = m_scriptSession->owner();
    if (!owner) {
        // With no script object left to receive the event, the base class deals with the refusal.
        RemotingBatch::callRefused(url, requesterUrl);
        return;
    }
    TvmCore* core = owner->core();
    owner->dispatchSecurityErrorEvent(
        2048, core->newStringUTF8OrEmpty(requesterUrl), core->newStringUTF8OrEmpty(url));
}

bool ScriptAwareRemotingBatch::dispatch(const char* target, ScriptAtom value, bool, bool mustUnderstand)
{
    NetConnectionObject* owner = m_scriptSession->owner();
    // True means handled. Each path gives this answer, since a return inside the lambda below ends
    // only the lambda.
    if (!owner || !target)
        return true;
    auto* core = static_cast<PlayerTvmCore*>(owner->core());
    reportingListenerErrors(core, owner, [&] {
        const Atom converted = owner->fromLegacyValue(value);
        // For "/12/onResult" this finds the second slash, start moves back to the 1, the loop
        // builds 1 and then 12, and the text after the slash picks the result function.
        const char* slash = std::strrchr(target, '/');
        if (slash) {
            // The call number between the previous '/' (or the start) and
            // the last one: decimal digits, not 0.
            const char* start = slash;
            while (start > target && start[-1] != '/')
                --start;
            // The limit is tested after each digit, so the value before a step is at most
            // 4294967295, and ten times that plus 9 still fits in 64 bits.
            uint64_t number = 0;
            for (const char* p = start; p < slash; ++p) {
                if (*p < '0' || *p > '9')
                    return;
                number = number * 10 + uint64_t(*p - '0');
                if (number > UINT32_MAX)
                    return;
            }
            // This also catches a target with no digits, such as "/onResult", where the loop never
            // runs.
            if (number == 0)
                return;
            // The call is noted as answered before its responder is looked up, so it counts even
            // if there is no responder or the word after the slash is unknown.
            answered().push_back(int32_t(number));
            ResponderObject* responder
                = responderOf(m_scriptSession->pendingResponder(uint32_t(number), false));
            if (!responder)
                return;
            if (std::strcmp(slash + 1, "onResult") == 0)
                responder->call(responder->resultFunction(), converted);
            else if (std::strcmp(slash + 1, "onStatus") == 0)
                responder->call(responder->statusFunction(), converted);
            return;
        }
        // A method of the owner's client; a must-understand header is
        // called without asking whether the client has it.
        ScriptObject* client = atomPointer<ScriptObject>(owner->getClient());
        if (!mustUnderstand && !client->hasAtomProperty(core->internStringLatin1(target)->toAtom()))
            return;
        // The bridge is given the legacy value as it came; the converted one serves only the
        // responder functions above.
        owner->invokeBridgeCallback(target, &value, 1, owner, nullptr);
    });
    return true;
}

void ScriptAwareSession::install()
{
    // The factory is registered before the natives are installed, so it is in place when they can
    // first ask for a session.
    netconnectionnatives::setSessionFactory(&makeScriptAwareSession);
    netconnectionnatives::install();
}

} // namespace tvmplus
