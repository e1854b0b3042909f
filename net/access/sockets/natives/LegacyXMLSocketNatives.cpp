// net/access/sockets/natives/LegacyXMLSocketNatives.cpp
#include "net/access/sockets/natives/LegacyXMLSocketNatives.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/TessicStack.h"
#include "legacy/objects/WeakObjectHandle.h"
#include "net/access/ASyncManager.h"
#include "net/access/IPAddress.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "net/access/UrlStreamSecurity.h"
#include "net/access/sockets/natives/SocketPolicy.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/base/VexaString.h"
#include "player/core/platform/CTGlobals.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <vector>

namespace legacyxmlsocket {

namespace {

// The calls of a pending check share this with the object's native data:
// the object is cleared when the check is abandoned or the object dies.
struct PendingConnect {
    // The pointer is raw, so it holds only while the object lives. releasePending and abandonCheck
    // set it to null, and onSecurityResult tests it before doing anything else.
    LegacyScriptObject* object = nullptr;
    std::string host;
    int32_t port = 0;
    int32_t retry = 0;
};
using PendingHolder = std::shared_ptr<PendingConnect>;

// Installed by startConnect as the native data's release function. It frees only the holder; the
// PendingConnect itself lives on while the check's completion still shares it, and that completion
// then finds a null object.
void releasePending(LegacyScriptObject*, void* nativeData)
{
    auto* holder = static_cast<PendingHolder*>(nativeData);
    (*holder)->object = nullptr;
    delete holder;
}

// One object's connect deadline.
struct XMLSocketConnectTimeout {
    WeakObjectHandle* handle = nullptr;
    // A time on the player's clock, kept modulo 2^32. It can be smaller than the clock value it
    // was made from, so compare it by difference and not with a plain less-than.
    int32_t deadline = 0;
    // Set by the first failure, which is kept back, and by sweepTimeouts, which lets its own
    // failure report through.
    bool failureHeld = false;
    // Set only by sweepTimeouts. It tells the record being reported from a new one that an
    // "onConnect" handler makes by connecting again.
    bool timedOut = false;
};

// The player's records, in connect order. The handles are traced from
// here, so a record keeps its handle (never its object).
class TimeoutList final : public CorePlayer::SocketRecordList, public VHgc::GCRoot {
public:
    explicit TimeoutList(VHgc::GC* gc)
        : VHgc::GCRoot(gc, this, 0, kExactlyTraced)
    {
    }
    bool empty() const override { return records.empty(); }
    void expireDue(CorePlayer& player) override { sweepTimeouts(player); }
    bool gcTrace(VHgc::GC* gc, size_t cursor) override
    {
        // The whole list is traced in the call with cursor 0; a call with another cursor traces
        // nothing.
        if (cursor != 0)
            return false;
        for (const XMLSocketConnectTimeout& record : records)
            gc->traceObjectPointer(record.handle);
        return false;
    }

    std::list<XMLSocketConnectTimeout> records;
};

// With make false the result is null until some connect has made the list, which callers take as
// nothing to do. The downcast relies on the slot holding a TimeoutList and no other kind of record
// list.
TimeoutList* timeoutsOf(CorePlayer& player, bool make)
{
    std::unique_ptr<CorePlayer::SocketRecordList>& slot = player.networkServices().socketRecords();
    if (!slot && make)
        slot = std::make_unique<TimeoutList>(player.gc());
    return static_cast<TimeoutList*>(slot.get());
}

// The record of object; a record found whose object is gone is removed.
// A timed-out record (being reported) counts only with withTimedOut.
std::list<XMLSocketConnectTimeout>::iterator findTimeout(
    TimeoutList& list, LegacyScriptObject* object, bool withTimedOut = true)
{
    for (auto it = list.records.begin(); it != list.records.end(); ++it) {
        // A record whose object is gone yields null here and so cannot match a live object.
        // sweepTimeouts is what erases such records.
        LegacyScriptObject* held = it->handle ? it->handle->weakObject() : nullptr;
        if (held == object && (withTimedOut || !it->timedOut))
            return it;
    }
    return list.records.end();
}

// "name" of object (or its prototypes) called with the arguments on the
// player's stack, then the queued actions.
void callBack(CorePlayer& player, LegacyScriptObject* object, const char* name, const ScriptAtom* argument)
{
    TessicStack& stack = player.stack(CorePlayer::kArgumentStack);
    if (argument)
        stack.push(*argument);
    // The queued actions run only when the call reports true.
    if (player.callFunctionByName(object, nullptr, name, argument ? 1 : 0, false, 0, 0))
        player.doActions(1);
    // One pop serves both the call with an argument and the one without, so the stack stays
    // balanced only if the call leaves one value in place of its arguments.
    stack.pop();
}

void reportConnect(CorePlayer& player, LegacyScriptObject* object, bool success);

// The object's connection, detached and closed.
void closeConnection(LegacyScriptObject* object)
{
    // The kind decides what the native data may be cast to, so it is tested before the cast. An
    // object of another kind is left as it is, which lets callers use this without asking first.
    if (object->kind() != kKindConnection)
        return;
    if (auto* connection = static_cast<XMLSocketConnection*>(object->nativeData()))
        connection->detach();
    object->setKind(kKindPlainObject);
}

// The pending check of object, abandoned.
void abandonCheck(LegacyScriptObject* object)
{
    if (object->kind() != kKindPendingCheck)
        return;
    if (auto* holder = static_cast<PendingHolder*>(object->nativeData())) {
        (*holder)->object = nullptr;
        // The release function is unset before the holder is deleted. Were it left in place,
        // releasePending could delete the same holder a second time.
        object->setNativeReleaseFunction(nullptr);
        object->setNativeData(nullptr);
        delete holder;
    }
    object->setKind(kKindPlainObject);
}

// Nothing is reported from here when there is no manager or the connection cannot start. The
// time-out record stays, and sweepTimeouts calls "onConnect" with false at the deadline.
void openConnection(
    CorePlayer& player, LegacyScriptObject* object, const std::string& host, int32_t mode, int32_t port)
{
    ASyncManager* manager = player.networkObjects();
    if (!manager)
        return;
    auto* connection = new XMLSocketConnection(&player, object, mode, host, port);
    if (SecurityContext* context = object->getSecurityContextPtr())
        connection->setContentVersion(context->qmvVersion());
    manager->add(connection);
    // The kind is set before connecting because closeConnection, used on failure below, ignores an
    // object that is not of this kind.
    object->setKind(kKindConnection);
    if (!connection->connectToHost(host, port))
        closeConnection(object);
}

void onSecurityResult(CorePlayer& player, const PendingHolder& pending, bool allowed)
{
    // Copied out first, since abandonCheck sets pending->object to null. The host and port stay
    // readable after that, as the completion holds its own share of the PendingConnect.
    LegacyScriptObject* object = pending->object;
    if (!object)
        return; // abandoned, or the object is gone
    abandonCheck(object);
    if (!allowed) {
        reportConnect(player, object, false);
        return;
    }
    // The check hands back no address: the connection is by host name.
    openConnection(player, object, pending->host, 3, pending->port);
}

// Whether the configuration lets sockets reach host.
bool socketsReach(CorePlayer& player, const std::string& host)
{
    CTGlobals* globals = player.globals();
    if (!globals || !globals->config().disableSockets)
        return true;
    for (const VexaString& allowed : globals->config().enableSocketsTo) {
        if (VexaString::stringsEqualNoCase(allowed.c_str(), host.c_str()))
            return true;
    }
    return false;
}

// Reached from connect, and from onConnectResult when a connection of mode 2 failed. The outcome
// comes later through onSecurityResult, or through reportConnect when the attempt is refused here.
void startConnect(
    CorePlayer& player, LegacyScriptObject* object, const std::string& host, int32_t port, int32_t retry)
{
    // An earlier check has to go first: its holder is freed before the native data is overwritten
    // below, and its verdict can no longer open a connection.
    abandonCheck(object);
    SecurityContext* context = object->getSecurityContextPtr();
    if (!context || !socketsReach(player, host)) {
        reportConnect(player, object, false);
        return;
    }
    // Only the checked URL uses the normalized literal. The report URL and the later connection
    // keep the host as it was given.
    std::string targetHost = host;
    if (IPAddress literal; literal.parse(host.c_str(), IPAddress::kBareOnly))
        targetHost = literal.toText();
    const std::string portText = std::to_string(port);
    auto check = std::make_unique<UrlStreamSecurity>(
        context, context->getIdentityUrl(), "xmlsocket://" + targetHost + ":" + portText);
    check->requesterUrl = context->getIdentityUrl();
    check->reportUrl = host + ":" + portText;
    // The conditional covers the whole "or": port 843 gives 1 for any context, while port 1024
    // gives kCrossSchemeSocket unless the context uses exact domains.
    check->socketKind = context->usesExactDomain() || port < 1024 ? 1 : UrlStreamSecurity::kCrossSchemeSocket;
    auto pending = std::make_shared<PendingConnect>();
    pending->object = object;
    pending->host = host;
    pending->port = port;
    pending->retry = retry;
    // A second shared pointer, on the heap, because native data is a plain pointer. Native data,
    // release function and kind are all set before the request, so a verdict given during that
    // call finds the object ready.
    object->setNativeData(new PendingHolder(pending));
    object->setNativeReleaseFunction(&releasePending);
    object->setKind(kKindPendingCheck);
    CorePlayer* owner = &player;
    check->setCompletion([owner, pending](UrlStreamSecurity&, int32_t verdict) {
        onSecurityResult(*owner, pending, verdict == 1);
    });
    tvmplus::requestSocketPolicy(player, std::move(check));
}

// Without a record there is nothing to report, so a result arriving after the report is dropped. A
// success passes at once, even if a failure was held before it.
void reportConnect(CorePlayer& player, LegacyScriptObject* object, bool success)
{
    if (player.isShuttingDown() || player.isResetting())
        return;
    TimeoutList* list = timeoutsOf(player, false);
    if (!list)
        return;
    auto record = findTimeout(*list, object);
    if (record == list->records.end())
        return;
    // A failure waits for the deadline.
    if (!success && !record->failureHeld) {
        record->failureHeld = true;
        return;
    }
    // Erased before the callback, so a handler that calls connect again gets a fresh record with
    // its own deadline.
    list->records.erase(record);
    ScriptAtom flag = ScriptAtom::boolean(success);
    callBack(player, object, "onConnect", &flag);
}

// Examples: an undefined "timeout" gives 20000, 100 gives 250, 5000 stays 5000 and 1000000 gives
// 600000.
int32_t timeoutOf(CorePlayer& player, LegacyScriptObject* object)
{
    LegacyMemberRecord* member = object->findMemberByName("timeout");
    if (!member || member->value.isUndefined())
        return kDefaultTimeout;
    // NaN needs its own case: std::clamp would pass it through, and converting it to an integer is
    // undefined.
    const double ms = player.valueToNumber(member->value, false);
    if (std::isnan(ms))
        return kMinTimeout;
    return int32_t(std::clamp(ms, double(kMinTimeout), double(kMaxTimeout)));
}

void connect(LegacyNativeCall& call, LegacyScriptObject* object)
{
    // False is set first so that the early returns below answer it. Those returns come before a
    // record is made, so no "onConnect" follows them.
    call.result.setBoolean(false);
    if (call.argumentCount != 2)
        return;
    CorePlayer& player = *call.player;
    // The old connection is closed before the port is looked at, so a connect with a bad port
    // still ends it.
    closeConnection(object);
    const double portNumber = player.valueToNumber(call.arguments[1], false);
    // Written as a negated range so that NaN is refused too. 65535.9 passes and becomes 65535; -1
    // and 65536 do not pass.
    if (!(portNumber >= 0 && portNumber < 65536))
        return;
    const auto port = int32_t(portNumber);
    std::string host;
    const ScriptAtom& hostValue = call.arguments[0];
    if (!hostValue.isUndefined() && hostValue.typeCode() != kAtomTypeNull) {
        char* text = player.valueToNewCString(hostValue);
        host = text ? text : "";
        VHgc::systemFree(text);
    }
    SecurityContext* context = object->getSecurityContextPtr();
    // A null, undefined or empty host means the host of the context's own URL.
    if (host.empty() && context)
        host = UrlResolution(context->getUrl()).host();
    if (object->kind() != kKindConnection && !object->isUnboundPlainObject())
        return;
    if (player.checkURLScheme(("http://" + host).c_str(), context, 1, false) != 1)
        return;
    TimeoutList* list = timeoutsOf(player, true);
    // A record still waiting is kept with its old deadline, so connecting again does not extend
    // the time. A timed-out one is not counted, as the sweep is about to drop it.
    if (findTimeout(*list, object, false) == list->records.end()) {
        XMLSocketConnectTimeout record;
        record.handle = object->getWeakHandle();
        // Added as unsigned so that it wraps instead of overflowing: clock 2147483000 plus 20000
        // is stored as -2147464296.
        record.deadline = int32_t(uint32_t(player.clock()) + uint32_t(timeoutOf(player, object)));
        list->records.push_back(record);
    }
    // The record has to exist by now, because startConnect may report a refusal at once and
    // reportConnect ignores an object without one.
    startConnect(player, object, host, port, 0);
    call.result.setBoolean(true);
}

void send(LegacyNativeCall& call, LegacyScriptObject* object)
{
    if (object->kind() != kKindConnection)
        return;
    auto* connection = static_cast<XMLSocketConnection*>(object->nativeData());
    if (!connection
        || (connection->state() != SocketBase::kConnecting && connection->state() != SocketBase::kConnected))
        return;
    for (int32_t i = 0; i < call.argumentCount; ++i) {
        char* text = call.player->valueToNewCString(call.arguments[i]);
        // A failed conversion ends the loop, but the texts already passed on are still terminated
        // and flushed.
        if (!text)
            break;
        connection->sendString(text);
        VHgc::systemFree(text);
    }
    // Sent once after the loop, not per argument, so send("a", "b") makes one message. Without
    // arguments the message is empty.
    connection->sendByte(0);
    connection->flushSendBuffer();
}

void close(LegacyNativeCall&, LegacyScriptObject* object)
{
    if (object->kind() != kKindConnection)
        return;
    // The state is set while the native data still leads to the connection; closeConnection
    // detaches it afterwards.
    if (auto* connection = static_cast<XMLSocketConnection*>(object->nativeData()))
        connection->setState(SocketBase::kClosed, true);
    closeConnection(object);
}

// Arguments converted in place: send's to texts, connect's host to a text
// and its port to a number.
void coerceArguments(LegacyNativeCall& call)
{
    CorePlayer& player = *call.player;
    if (call.methodId == kMethodSend) {
        for (int32_t i = 0; i < call.argumentCount; ++i)
            player.coerceObjectToStringInPlace(call.arguments[i]);
    } else if (call.methodId == kMethodConnect && call.argumentCount == 2) {
        player.coerceObjectToStringInPlace(call.arguments[0]);
        player.coerceObjectToNumberInPlace(call.arguments[1]);
    }
}

} // namespace

void callMethod(LegacyNativeCall& call)
{
    if (!call.player || !call.thisValue.isObject())
        return;
    LegacyScriptObject* object = call.thisValue.objectValue();
    if (!object)
        return;
    // Done before the switch, so connect and send read arguments that are already converted.
    coerceArguments(call);
    switch (call.methodId) {
    case kMethodConnect:
        connect(call, object);
        break;
    case kMethodSend:
        send(call, object);
        break;
    case kMethodClose:
        close(call, object);
        break;
    default:
        break;
    }
}

void install()
{
    registerNativeDispatcher(kNativeClassXMLSocket, &callMethod);
}

// Works in two passes: the first marks and collects the due records, the second runs the
// callbacks. Script code can change the list, so no iterator is held while it runs.
void sweepTimeouts(CorePlayer& player)
{
    TimeoutList* list = timeoutsOf(player, false);
    if (!list)
        return;
    const int32_t now = player.clock();
    std::vector<LegacyScriptObject*> due;
    for (auto it = list->records.begin(); it != list->records.end();) {
        LegacyScriptObject* object = it->handle ? it->handle->weakObject() : nullptr;
        if (!object) {
            it = list->records.erase(it);
            continue;
        }
        // The signed difference stays right across a clock wrap. For deadline -2147464296, a clock
        // of 2147483000 gives -20000, not due, and -2147464000 gives 296, due.
        if (int32_t(uint32_t(now) - uint32_t(it->deadline)) >= 0) {
            // Without this, reportConnect would take the failure as a first one and hold it back.
            it->failureHeld = true;
            it->timedOut = true;
            due.push_back(object);
        }
        ++it;
    }
    // The callbacks may connect again (a new record) or drop others.
    for (LegacyScriptObject* object : due) {
        // Check and connection are both ended before the report, so the handler finds no attempt
        // still running and may start another.
        abandonCheck(object);
        closeConnection(object);
        reportConnect(player, object, false);
    }
    // Reported or not (a player going away reports nothing), a timed-out
    // record is done.
    list->records.remove_if([](const XMLSocketConnectTimeout& record) { return record.timedOut; });
}

} // namespace legacyxmlsocket

void XMLSocketConnection::onConnectResult(int failed)
{
    LegacyScriptObject* target = object();
    if (!target)
        return;
    if (failed && mode() == 2) {
        // Copied to locals because detach gives the connection up; no member is read after it.
        const std::string host = m_host;
        const int32_t port = m_port;
        CorePlayer* player = m_player;
        target->setKind(kKindPlainObject);
        detach();
        // The retry goes through the policy check, and an allowed one connects in mode 3. A
        // failure there skips this branch, so the retry cannot repeat itself.
        legacyxmlsocket::startConnect(*player, target, host, port, 1);
        return;
    }
    legacyxmlsocket::reportConnect(*m_player, target, !failed);
}

void XMLSocketConnection::onPeerClosed()
{
    LegacyScriptObject* target = object();
    // The object may have let go of this connection already, and a player shutting down or
    // resetting runs no script callbacks.
    if (!target || m_player->isShuttingDown() || m_player->isResetting())
        return;
    legacyxmlsocket::callBack(*m_player, target, "onClose", nullptr);
}
