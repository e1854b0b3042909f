// net/mediaserver/protocol/NetConnectionSession.cpp: the session as its
// player and its legacy NetConnection object see it: status, the connect
// answer, results for responders, and the server's calls of client
// methods, answered on message stream 0.
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionRoots.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/RCScriptAtom.h"
#include "legacy/objects/TessicStack.h"
#include "legacy/objects/WeakObjectHandle.h"
#include "net/mediaserver/ScriptBridgedZmf0Reader.h"
#include "net/mediaserver/ScriptBridgedZmf0Writer.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/legacy/StringRep16.h"
#include "player/sharedobjects/Zmf0Writer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/SystemAlloc.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Links a media-server session to its script object: commands taken from the message queue are
// decoded, run against that object and, where the server asked for a reply, answered through the
// same queue. processCommands decodes each message and hands it to handleCommand, which sorts it
// into the connect answer, a responder's answer, a status or a client method call. Status events
// pass through raiseStatus, and m_raisingStatus stays set while their handlers run, so events
// those handlers cause are mostly dropped, not nested. The object is held weakly: bind must come
// first, and scriptObject() can turn null once script has run.
constexpr uint32_t kHiddenFixed = kMemberDontEnum | kMemberDontDelete;
constexpr uint8_t kCommandType = 20;
// Commands of this type carry one zero byte before their values; postCommand writes it and
// processCommands strips it.
constexpr uint8_t kCommandTypeSwitched = 17;
// Takes its newer form, 16, too.
constexpr int kSharedObjectType = 19;

// Takes a void pointer because the constructor passes it on as a plain callback with the player as
// its context. The cast keeps the low 32 bits, so the value wraps round.
uint32_t playerClock(void* player)
{
    return uint32_t(static_cast<CorePlayer*>(player)->clock());
}

// The text of a legacy string value, empty for anything else.
std::string textOf(CorePlayer* player, ScriptAtom value)
{
    // Numbers and objects are not converted: a level of 5 reads as an empty string, which then
    // does not match "error" in raiseStatus.
    if (!value.isText())
        return {};
    char* text = player->valueToNewCString(value);
    std::string out = text ? text : "";
    // The C string belongs to this function, so it is copied into out before it is freed.
    VHgc::systemFree(text);
    return out;
}

// A null object and a missing member both read as undefined, which lets callers pass
// scriptObject() straight in without a test of their own.
ScriptAtom memberOf(LegacyScriptObject* object, const char* name)
{
    if (!object)
        return ScriptAtom::undefined();
    LegacyMemberRecord* member = object->findMemberByName(name);
    return member ? member->value.resolved() : ScriptAtom::undefined();
}

// The legacy "System" object of object's global, or null.
LegacyScriptObject* systemObjectFor(CorePlayer* player, LegacyScriptObject* object)
{
    std::vector<std::pair<SecurityContext*, LegacyScriptObject*>> globals;
    player->legacyGlobalObjects(globals);
    SecurityContext* context = object ? object->getSecurityContextPtr() : nullptr;
    LegacyScriptObject* global = nullptr;
    // The first global serves as the fallback and a later one replaces it only if its security
    // context is the object's own. With globals A, B, C and an object of B's context, A is taken
    // first, then B, and C is passed over.
    for (const auto& [owner, candidate] : globals)
        if (!global || owner == context)
            global = candidate;
    const ScriptAtom system = memberOf(global, "System");
    return system.isObject() ? system.objectValue() : nullptr;
}

// Whether object (or its prototype chain) has a function member name.
bool hasFunction(LegacyScriptObject* object, const char* name)
{
    // The nearest member of that name decides: one that holds no object ends the search with
    // false, even if a prototype further up has a function. The depth limit ends the walk on a
    // prototype chain that loops.
    for (int depth = 0; object && depth < LegacyScriptObject::kMaxPrototypeDepth; ++depth) {
        if (LegacyMemberRecord* member = object->findMemberByName(name))
            return member->value.resolved().isObject();
        object = object->prototype();
    }
    return false;
}

// object's function name with the arguments, then the queued actions;
// false (nothing called) when it has none. Its answer goes to result.
bool callNamed(CorePlayer* player, LegacyScriptObject* object, const char* name, const ScriptAtom* args,
    int32_t count, ScriptAtom* result)
{
    if (!object || !hasFunction(object, name))
        return false;
    TessicStack& stack = player->stack(CorePlayer::kArgumentStack);
    // Arguments go on in reverse so that the first ends up on top: for (a, b), b is pushed and
    // then a.
    for (int32_t i = count - 1; i >= 0; --i)
        stack.push(args[i]);
    if (player->callFunctionByName(object, nullptr, name, count, false, 0, 0))
        player->doActions(1);
    // The answer is popped whether or not the caller wants it, otherwise it would stay on the
    // shared argument stack.
    const ScriptAtom answer = stack.pop();
    if (result)
        *result = answer;
    return true;
}

// Calls object's "onStatus" with info; true when it ran, answered sets to
// whether it answered the boolean true.
bool callOnStatus(CorePlayer* player, LegacyScriptObject* object, ScriptAtom info, bool* answered)
{
    ScriptAtom result = ScriptAtom::undefined();
    const bool ran = callNamed(player, object, "onStatus", &info, 1, &result);
    // Only the boolean true counts as an answer; a handler that returns 1 or a string leaves this
    // false.
    if (answered)
        *answered = ran && result.word == kAtomTrue;
    return ran;
}

} // namespace

NetConnection::NetConnection(CorePlayer* player)
    : NetConnection(
        &playerClock, player, player ? &player->networkServices().retiredMediaConnections() : nullptr)
{
    m_player = player;
    // Without a player or its collector there are no roots: bind then does nothing, scriptObject()
    // returns null, and status events have no receiver.
    if (player && player->gc())
        m_roots = std::make_unique<Roots>(player->gc(), this);
}

void NetConnection::releasePendingCalls()
{
    // Gives back the reference addPendingCall took for each responder that is an object. This has
    // to happen before the clear, which forgets which objects were held.
    for (const auto& call : m_pendingCalls)
        if (call.second.isObject())
            call.second.objectValue()->decrementRef();
    m_pendingCalls.clear();
}

void NetConnection::bind(LegacyScriptObject* object)
{
    // Only a weak handle is kept, so the session does not keep its script object alive. Binding
    // null unbinds it.
    if (m_roots)
        m_roots->handle = object ? WeakObjectHandle::create(object) : nullptr;
}

// Null means no roots, nothing bound, or an object that has since gone. Ask again after any call
// that may run script instead of reusing an earlier pointer.
LegacyScriptObject* NetConnection::scriptObject() const
{
    return m_roots && m_roots->handle ? m_roots->handle->weakObject() : nullptr;
}

// The returned id is the transaction number under which handleCommand later finds the responder.
// The entry holds a reference to it until the answer arrives or releasePendingCalls runs.
uint32_t NetConnection::addPendingCall(ScriptAtom responder)
{
    const uint32_t id = m_nextTransaction++;
    if (responder.isObject())
        responder.objectValue()->incrementRef();
    m_pendingCalls.emplace_back(id, responder);
    m_answerQuietWait = 0;
    return id;
}

// Counts one for an outbox that is still waiting, plus one for each pending call: a waiting outbox
// and two calls make 3.
size_t NetConnection::answersOwed()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return (m_outboxState != Outbox::None ? 1 : 0) + m_pendingCalls.size();
}

// Waits, up to the deadline, until the answers still owed have been routed to the queue; it does
// not process them. True comes back at once where there is nothing to wait for, such as a closed
// or local session or one that owes no answers.
bool NetConnection::settleAnswers(std::chrono::steady_clock::time_point deadline)
{
    NetConnectionIO* io = m_io;
    if (!io || m_local || m_remoting || m_closed || io->intakeCaughtUp() == NetConnectionIO::kIntakeUntold)
        return true;
    const size_t owed = answersOwed();
    if (owed == 0)
        return true;
    // Routed answers that processCommands has already taken do not count. With 5 routed, 3 taken
    // and 2 owed, the difference is 2 and the wait is over.
    return NetConnectionIO::waitForPeer(
        deadline, NetConnectionIO::kAnswerQuiet, [&] { return io->answersRouted() - m_answersTaken >= owed; },
        [&] { return io->intakeCaughtUp(); }, m_answerQuietWait);
}

// With take set, the entry leaves the list and its reference passes to the caller, who must call
// decrementRef on an object responder. Without it, the caller only looks and owns nothing.
ScriptAtom NetConnection::pendingResponder(uint32_t id, bool take)
{
    for (auto it = m_pendingCalls.begin(); it != m_pendingCalls.end(); ++it) {
        if (it->first != id)
            continue;
        const ScriptAtom responder = it->second;
        if (take) {
            m_pendingCalls.erase(it);
        }
        return responder;
    }
    return ScriptAtom::undefined();
}

bool NetConnection::callFunction(
    LegacyScriptObject* target, const char* name, const ScriptAtom* args, int32_t count)
{
    if (!m_player || !target)
        return false;
    return callNamed(m_player, target, name, args, count, nullptr);
}

bool NetConnection::invokeClientMethod(
    LegacyScriptObject* target, const char* name, const ScriptAtom* args, int32_t count, ScriptAtom* result)
{
    if (result)
        *result = ScriptAtom::undefined();
    if (!m_player || !target || !name)
        return false;
    // A plain name is called on target itself. For "a/b/run" the receiver is what "a/b" resolves
    // to from target, and the method is "run".
    LegacyScriptObject* receiver = target;
    std::string method = name;
    if (const char* slash = std::strrchr(name, '/')) {
        // The object the path before the last "/" names, from the root
        // movie for an absolute path.
        const std::string path(name, size_t(slash - name));
        method = slash + 1;
        // A name such as "/run" leaves an empty path and "a/" an empty method; both are refused
        // before any lookup.
        if (path.empty() || method.empty())
            return false;
        receiver = name[0] == '/' ? m_player->resolveTargetPath(path)
                                  : m_player->resolveTargetPath(target, path.c_str(), 0);
        if (!receiver)
            return false;
    }
    return callNamed(m_player, receiver, method.c_str(), args, count, result);
}

// False means that the responder is no object or lacks the method, which handleCommand uses to
// pass an unheard error on to the connection.
bool NetConnection::callResponder(ScriptAtom responder, bool isResult, ScriptAtom value)
{
    if (!responder.isObject())
        return false;
    return callFunction(responder.objectValue(), isResult ? "onResult" : "onStatus", &value, 1);
}

// Delivers info unchanged if it is given, otherwise a new object built from the texts. With
// wantResult the return value tells whether the handler answered true, otherwise whether the
// object's own onStatus ran; the System fallback counts for neither.
bool NetConnection::raiseStatus(const char* code, const char* level, const char* description,
    const char* details, const ScriptAtom* info, bool wantResult)
{
    LegacyScriptObject* object = scriptObject();
    if (!m_player || !object)
        return false;
    RCScriptAtom built;
    // Starts as undefined so that the release at the end is also valid on the path where info is
    // used and no object is built.
    built.word = ScriptAtom::undefined().word;
    ScriptAtom delivered;
    std::string levelText = level ? level : "";
    if (info) {
        delivered = *info;
        // The level is read from the server's object because it decides on the fallback below; the
        // level argument is not used in this case.
        if (info->isObject())
            levelText = textOf(m_player, memberOf(info->objectValue(), "level"));
    } else {
        built.setNewObject(m_player);
        LegacyScriptObject* status = built.objectValue();
        status->setStringByName("code", code ? code : "");
        status->setStringByName("level", levelText.c_str());
        if (description)
            status->setStringByName("description", description);
        if (details)
            status->setStringByName("details", details);
        delivered = built;
    }
    bool answered = false;
    const bool ran = callOnStatus(m_player, object, delivered, &answered);
    // An error that the object has no onStatus for goes to the System object's onStatus instead.
    // Other levels end here unheard.
    if (!ran && levelText == "error")
        if (LegacyScriptObject* system = systemObjectFor(m_player, object))
            callOnStatus(m_player, system, delivered, nullptr);
    // The built object must stay referenced until both possible handlers have run.
    built.release();
    return wantResult ? answered : ran;
}

void NetConnection::detach()
{
    LegacyScriptObject* object = scriptObject();
    // Covers just the keep-alive, non-local case, where connectionClosed returns early and leaves
    // the object tied to the session. The object's native data has to go before the handle does,
    // since the object can't be reached afterwards.
    if (object && (m_capabilities & kKeepAliveCapability) && !m_local) {
        object->setNativeReleaseFunction(nullptr);
        object->setNativeData(nullptr);
    }
    if (m_roots)
        m_roots->handle = nullptr;
}

// The state lives in the script object's own member, not in a field here, so a session without an
// object counts as not connected.
bool NetConnection::isConnected() const
{
    const ScriptAtom connected = memberOf(scriptObject(), "isConnected");
    return connected.word == kAtomTrue;
}

void NetConnection::setConnected(bool success)
{
    // The member is written before the event, so a handler that reads isConnected sees the new
    // state. It is updated even when the event is held back because another status is being
    // raised.
    if (LegacyScriptObject* object = scriptObject())
        object->setMemberByName(
            "isConnected", ScriptAtom::boolean(success), kHiddenFixed | kMemberReadOnly | kSetForce);
    if (m_raisingStatus)
        return;
    m_raisingStatus = true;
    if (success)
        raiseStatus("NetConnection.Connect.Success", "status", nullptr, nullptr, nullptr, false);
    else
        raiseStatus("NetConnection.Connect.Failed", "error", nullptr, nullptr, nullptr, false);
    m_raisingStatus = false;
}

// Order matters: the member turns false, then the event runs while the object is still bound, and
// only then are the two separated. Unbinding first would leave raiseStatus without a receiver.
void NetConnection::connectionClosed()
{
    LegacyScriptObject* object = scriptObject();
    if (object)
        object->setMemberByName(
            "isConnected", ScriptAtom::boolean(false), kHiddenFixed | kMemberReadOnly | kSetForce);
    if (!m_raisingStatus) {
        m_raisingStatus = true;
        raiseStatus("NetConnection.Connect.Closed", "status", nullptr, nullptr, nullptr, false);
        m_raisingStatus = false;
    }
    // A non-local session with the keep-alive capability stays bound to its object after closing;
    // detach cuts that tie later.
    if ((m_capabilities & kKeepAliveCapability) && !m_local)
        return;
    // The object is fetched again because the status handler may have changed or ended the
    // binding.
    if ((object = scriptObject())) {
        object->setNativeReleaseFunction(nullptr);
        object->setNativeData(nullptr);
    }
    detach();
}

// The same stop is reported in two ways: a session that was connected raises Closed, one that
// never got that far raises Failed.
void NetConnection::transportStopped()
{
    if (!scriptObject())
        return;
    if (isConnected())
        connectionClosed();
    else
        setConnected(false);
}

// The codecs live where the collector scans (the handles), since they hold
// the collected values they read or write in their tables.
tvmplus::ZmfReaderHandle NetConnection::newCommandReader(const uint8_t* bytes, int32_t length) const
{
    return tvmplus::ZmfReaderHandle(scriptContext(), bytes, length, m_player, false);
}

tvmplus::ZmfWriterHandle NetConnection::newCommandWriter() const
{
    return tvmplus::ZmfWriterHandle(scriptContext(), m_player, false);
}

// The values are encoded one after another into a single buffer, and nothing is posted until all
// of them are written. If one cannot be encoded, the result is false and no part of the command is
// queued.
bool NetConnection::postCommand(const ScriptAtom* values, int32_t count)
{
    if (!m_queue || !m_player)
        return false;
    tvmplus::ZmfWriterHandle writer = newCommandWriter();
    const bool switched = scriptContext() && messageEncoding() >= 3;
    if (switched)
        writer->buffer().writeU8(0);
    for (int32_t i = 0; i < count; ++i)
        if (!writer->writeValue(values[i], false))
            return false;
    tvmplus::BigEndianWriter& out = writer->buffer();
    return m_queue->post(switched ? kCommandTypeSwitched : kCommandType, out.data(), uint32_t(out.size()),
        uint32_t(m_player->clock()));
}

// Sends four values: the outcome, the server's own transaction number, null, and the result or an
// error object. If call 7 names a method that is not there, the reply is "_error", 7, null and an
// object with the code NetConnection.Call.Failed.
void NetConnection::answerServerCall(uint32_t transaction, bool ran, ScriptAtom result)
{
    RCScriptAtom values[4];
    // Each slot is set to undefined before use, so that the setters and the final release work on
    // a valid value.
    for (RCScriptAtom& value : values)
        value.word = ScriptAtom::undefined().word;
    values[0].setString(m_player, ran ? "_result" : "_error", 0);
    values[1].setNumber(m_player, double(transaction));
    values[2].setNull();
    if (ran) {
        values[3].assign(result);
    } else {
        values[3].setNewObject(m_player);
        values[3].objectValue()->setStringByName("code", "NetConnection.Call.Failed");
        values[3].objectValue()->setStringByName("level", "error");
    }
    postCommand(values, 4);
    for (RCScriptAtom& value : values)
        value.release();
}

// Handles at most kCommandsPerTick messages and leaves the rest queued for the next call. False
// reports a malformed command; true means the queue ran empty or the limit was reached.
bool NetConnection::processCommands()
{
    if (!m_queue)
        return true;
    for (int taken = 0; taken < kCommandsPerTick; ++taken) {
        // Asking for type 20 can also yield type 17, which is why the type is tested again below.
        MediaMessageBuffer* message = m_queue->takeIncoming(kCommandType);
        if (!message)
            return true;
        std::unique_ptr<MediaMessageBuffer> held(message);
        // Counted before the message can be dropped, so that settleAnswers does not go on taking
        // it for an answer still in the queue.
        if (NetConnectionIO::isAnswer(*message))
            ++m_answersTaken;
        // Commands for an object that is gone are dropped unread.
        if (!scriptObject())
            continue;
        const uint8_t* bytes = message->payload();
        int32_t length = int32_t(message->dataSize());
        if (message->type() == kCommandTypeSwitched && scriptContext() && objectEncoding() > 2) {
            if (length < 1 || bytes[0] != 0)
                return false;
            ++bytes;
            --length;
        }
        tvmplus::ZmfReaderHandle reader = newCommandReader(bytes, length);
        RCScriptAtom values[kMaxCommandValues];
        int32_t count = 0;
        // Reading stops at the end of the data, at kMaxCommandValues or at the first value that
        // fails. count covers only complete values, and the release loop below relies on that.
        while (count < kMaxCommandValues && reader->buffer().remaining() > 0) {
            values[count].word = ScriptAtom::undefined().word;
            ScriptAtom value = ScriptAtom::undefined();
            if (!reader->readValue(value, false))
                break;
            values[count].assign(value);
            ++count;
        }
        // A command needs at least its name, its transaction number and a third value; arguments
        // start at the fourth. Values are released only after handleCommand returns, because it
        // uses them without copying the array.
        bool wellFormed = count >= 3 && values[0].isText() && !reader->buffer().error();
        if (wellFormed)
            handleCommand(values, count);
        for (int32_t i = 0; i < count; ++i)
            values[i].release();
        if (!wellFormed)
            return false;
    }
    return true;
}

void NetConnection::publishDiscoveredProxy()
{
    // A connection made through a discovered proxy tells script which.
    LegacyScriptObject* object = scriptObject();
    // Called on a successful connect answer; a session whose transport found no proxy leaves the
    // script object untouched.
    if (!object || !m_player || !m_io || !m_io->discoveredProxy())
        return;
    const ProxyRecord& proxy = *m_io->discoveredProxy();
    LegacyScriptObject* info = m_player->newLegacyObject(0);
    info->setStringByName("ip", proxy.host.c_str());
    info->setNumberByName("port", double(proxy.port));
    for (const auto& [key, value] : proxy.extras)
        info->setStringByName(key.c_str(), value.c_str());
    object->setMemberByName("vxpadInfo", ScriptAtom::object(info), 0);
}

void NetConnection::handleCommand(ScriptAtom* values, int32_t count)
{
    const std::string name = textOf(m_player, values[0]);
    const double idValue = values[1].isNumeric() ? values[1].numberValue() : 0;
    // Anything that is not a finite number above 0 and below 2^32 becomes 0, which means no
    // transaction. The range test comes first because converting such a double to uint32_t is
    // undefined. A fraction is cut off: 3.7 gives 3.
    const uint32_t id
        = std::isfinite(idValue) && idValue > 0 && idValue < 4294967296.0 ? uint32_t(idValue) : 0;
    ScriptAtom fourth = count > 3 ? values[3] : ScriptAtom::undefined();
    // Transaction 1 belongs to the connect command, so its answer is dealt with here and is never
    // looked up among the pending calls.
    if (id == 1 && (name == "_result" || name == "_error")) {
        const bool connected = name != "_error";
        if (LegacyScriptObject* object = scriptObject())
            object->setMemberByName(
                "isConnected", ScriptAtom::boolean(connected), kHiddenFixed | kMemberReadOnly | kSetForce);
        // These steps come before the status event, so the outbox is posted and the proxy
        // information is in place when the script's handler runs.
        if (connected) {
            postOutbox(nullptr);
            publishDiscoveredProxy();
            // The glue's groups and peer information need the server's yes.
            if (m_io && m_io->peerToPeer())
                m_io->peerToPeer()->onNetConnectionConnected();
        }
        if (m_raisingStatus)
            return;
        if (!fourth.isObject())
            return;
        if (connected) {
            const ScriptAtom encoding = memberOf(fourth.objectValue(), "objectEncoding");
            // A missing or non-numeric objectEncoding counts as 0. A session that uses 3 therefore
            // fails against a server that names none, while one that uses 0 goes on.
            const double asked = encoding.isNumeric() ? encoding.numberValue() : 0;
            if (asked != double(objectEncoding())) {
                m_raisingStatus = true;
                raiseStatus(
                    "NetConnection.Connect.Failed", "error", "objectEncoding error", nullptr, nullptr, false);
                m_raisingStatus = false;
                // The session is closed towards script before the transport is, so script gets
                // Failed, then Closed.
                connectionClosed();
                if (m_io)
                    m_io->close(1);
                return;
            }
        }
        // Stored before the event is raised, because a handler that closes the connection leads to
        // code that tests the keep-alive bit.
        if (values[2].isObject()) {
            const ScriptAtom capabilities = memberOf(values[2].objectValue(), "capabilities");
            if (capabilities.isNumeric())
                m_capabilities = uint32_t(int64_t(capabilities.numberValue()));
        }
        m_raisingStatus = true;
        raiseStatus(nullptr, nullptr, nullptr, nullptr, &fourth, false);
        m_raisingStatus = false;
        if (connected)
            connectedToServer();
        return;
    }
    if (name == "_result" || name == "_error") {
        const bool isResult = name == "_result";
        // An unknown id changes nothing.
        if (pendingResponder(id, false).isUndefined())
            return;
        // The entry is removed before its responder runs, so a handler that closes the session
        // cannot make releasePendingCalls drop the same reference a second time. The reference
        // taken over here keeps the responder alive until the decrementRef below.
        const ScriptAtom responder = pendingResponder(id, true);
        const bool handled = callResponder(responder, isResult, fourth);
        // An error the responder did not handle is raised on the connection itself; a result
        // nobody handles is simply dropped.
        if (!isResult && !handled && !m_raisingStatus) {
            m_raisingStatus = true;
            raiseStatus(nullptr, nullptr, nullptr, nullptr, &fourth, false);
            m_raisingStatus = false;
        }
        if (responder.isObject())
            responder.objectValue()->decrementRef();
        return;
    }
    if (name == "onStatus") {
        if (!fourth.isObject())
            return;
        m_raisingStatus = true;
        raiseStatus(nullptr, nullptr, nullptr, nullptr, &fourth, false);
        m_raisingStatus = false;
        return;
    }
    RCScriptAtom result;
    result.word = ScriptAtom::undefined().word;
    ScriptAtom answer = ScriptAtom::undefined();
    // Any other name is a method the server calls on the client. The arguments start at the fourth
    // value, so a command of exactly three values calls it with none.
    const bool ran = invokeClientMethod(scriptObject(), name.c_str(), values + 3, count - 3, &answer);
    // Holds a reference to the answer while it is encoded for the reply.
    result.assign(answer);
    // Id 0 means that the server expects no reply, so the result is discarded.
    if (id != 0)
        answerServerCall(id, ran, result);
    result.release();
}

// Uses the same limit per call as the commands. Empty messages are taken off the queue and count
// towards it but are not delivered.
void NetConnection::processSharedObjectMessages()
{
    if (!m_queue)
        return;
    for (int taken = 0; taken < kCommandsPerTick; ++taken) {
        std::unique_ptr<MediaMessageBuffer> message(m_queue->takeIncoming(kSharedObjectType));
        if (!message)
            return;
        if (message->dataSize() > 0)
            deliverSharedObjectMessage(message->type(), message->payload(), message->dataSize());
    }
}

// Codes other than the connect success go out with the level "status", so they do not reach
// raiseStatus's fallback to the System object.
void NetConnection::raisePendingStatusCodes()
{
    for (const std::string& code : takeStatusCodes()) {
        // A transport that opens without a connect command (a serverless
        // peer-to-peer connection) reports its connect this way.
        if (code == "NetConnection.Connect.Success")
            setConnected(true);
        else
            raiseCode(code.c_str(), "status");
    }
}

void NetConnection::raiseCode(const char* code, const char* level)
{
    // A code that arrives while another status is being raised is dropped, not kept for later.
    if (m_raisingStatus)
        return;
    m_raisingStatus = true;
    raiseStatus(code, level, nullptr, nullptr, nullptr, false);
    m_raisingStatus = false;
}
