// net/mediaserver/protocol/NetConnectionNatives.cpp
#include "net/mediaserver/protocol/NetConnectionNatives.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/RCScriptAtom.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "net/mediaserver/protocol/NetStreamHooks.h"
#include "net/mediaserver/transport/RemotingBatch.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/PlayerStreams.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/base/VexaString.h"
#include "player/sharedobjects/Zmf0Writer.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/ScriptObject.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace netconnectionnatives {

namespace {

constexpr const char* kPlayerVersion = "IOS 32,0,0,100";
// What the connect command tells the server the client can take.
constexpr double kCapabilities = 232;
constexpr double kAudioCodecs = 2551;
constexpr double kVideoCodecs = 124;
constexpr double kVideoFunction = 1;
constexpr uint8_t kCommandType = 20;
// Teardown polls the sessions this often, for at most this long each.
constexpr int kClosePollMs = 20;
// closeAll multiplies this by the number of sessions and treats the product as one shared limit:
// three sessions give 9000 ms in total, and one slow session may use all of it.
constexpr int kCloseWaitPerSessionMs = 3000;

// Null means that makeSession builds a plain NetConnection. The release store in setSessionFactory
// pairs with the acquire load in makeSession, so a thread that sees the pointer also sees what was
// written before it was set.
std::atomic<SessionFactory> g_factory { nullptr };

// A prefix test that skips leading white space and ignores ASCII case.
bool hasPrefix(const char* text, const char* prefix)
{
    // A null text matches no prefix, so callers may pass a URL they do not have.
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    // A text shorter than the prefix stops at its own terminating zero, which differs from the
    // prefix character there, so the loop does not read past the end. The casts matter because
    // tolower is undefined for negative char values.
    for (; *prefix; ++prefix, ++text)
        if (std::tolower(static_cast<unsigned char>(*text))
            != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

bool equalsNoCase(const std::string& a, const char* b)
{
    return VexaString::stringsEqualNoCase(a.c_str(), b);
}

// The player hands out a newly allocated C string. It is copied and freed here, so callers hold an
// ordinary std::string with nothing to release; a null result becomes the empty string.
std::string textOf(CorePlayer& player, ScriptAtom value)
{
    char* text = player.valueToNewCString(value);
    std::string out = text ? text : "";
    VHgc::systemFree(text);
    return out;
}

// Looks at the value's type and not its text, so the string "null" does not count.
bool isNullish(ScriptAtom value)
{
    value = value.resolved();
    return value.isUndefined() || value.typeCode() == kAtomTypeNull;
}

// The first object along the prototype chain that is no plain object has
// the connection kind.
bool isNetConnection(LegacyScriptObject* object)
{
    // The depth limit ends the walk on a prototype chain that is very long or loops back on
    // itself.
    for (int depth = 0; object && depth < LegacyScriptObject::kMaxPrototypeDepth; ++depth) {
        if (object->kind() != kKindPlainObject)
            return object->kind() == kKindNetConnection;
        object = object->prototype();
    }
    return false;
}

// A null uri stores undefined in the member instead of deleting it, so a closed connection still
// has a uri member.
void setUri(CorePlayer& player, LegacyScriptObject* object, const std::string* uri)
{
    RCScriptAtom value;
    value.word = ScriptAtom::undefined().word;
    if (uri)
        value.setString(&player, uri->c_str(), 0);
    object->setMemberByName("uri", value, 0);
    value.release();
}

// The list the player keeps its sessions in.
class SessionList final : public CorePlayer::MediaSessionList {
public:
    ~SessionList() override { destroyAll(); }

    // The newest session comes first, and the links are the sessions' own next pointers. The list
    // owns what is linked here: destroy deletes it, and the destructor deletes whatever is left.
    NetConnection* head = nullptr;

    // With A, B, C in the list, unlinking B points A at C and then clears B's link. The clearing
    // has to come last, because B's link is what A takes over. A session that is not in the list
    // changes no other session.
    void unlink(NetConnection* session)
    {
        if (head == session) {
            head = session->nextSession();
        } else {
            for (NetConnection* s = head; s; s = s->nextSession())
                if (s->nextSession() == session) {
                    s->setNextSession(session->nextSession());
                    break;
                }
        }
        session->setNextSession(nullptr);
    }

    // Unlinks before deleting so that no later walk can reach freed memory. Callers must not use
    // the pointer afterwards, except to compare it through contains.
    void destroy(NetConnection* session)
    {
        unlink(session);
        delete session;
    }

    void destroyAll()
    {
        while (head)
            destroy(head);
    }

    // One tick of work for the sessions. The result is true when at least one session's
    // pumpStreamMedia reported true in the second pass.
    bool serviceAll(CorePlayer& player) override
    {
        NetConnectionIO::reapRetiredConnections(&player.networkServices().retiredMediaConnections(), false);
        // The steps below can run script, which may close, destroy or add sessions. Walking a copy
        // avoids following the link of a deleted session, and contains is asked again after each
        // step that could have removed the current one.
        std::vector<NetConnection*> sessions;
        for (NetConnection* s = head; s; s = s->nextSession())
            sessions.push_back(s);
        for (NetConnection* session : sessions) {
            if (!contains(session))
                continue;
            // A remoting session works through its batches; once its
            // object let go of it, it goes.
            if (session->isRemoting()) {
                // A second connect on the same object stores a new session as its native data.
                // sessionOf then no longer returns this one, and it is deleted here.
                if (!session->scriptObject() || sessionOf(session->scriptObject()) != session)
                    destroy(session);
                continue;
            }
            LegacyScriptObject* object = session->scriptObject();
            // Holds for the rest of this loop round, so the commands, statuses and events below
            // are handled under the security context of the session's own object, or under null
            // when it has no object.
            SecurityContextScope scope(&player, object ? object->getSecurityContextPtr() : nullptr);
            session->processCommands();
            if (!contains(session))
                continue;
            session->processSharedObjectMessages();
            session->raisePendingStatusCodes();
            session->pumpStreamData();
            if (!contains(session))
                continue;
            session->deliverQueuedEvents();
            if (!contains(session))
                continue;
            // connect starts no transport for a local session, so the transport test further down
            // would end it on its first tick. It lives for as long as it has a script object
            // instead.
            if (session->isLocal()) {
                if (!session->scriptObject())
                    destroy(session);
                continue;
            }
            NetConnectionIO* io = session->connectionIO();
            // By now the commands and events that had already arrived have been handled, so a
            // closing connection still delivers them before it goes. transportStopped may itself
            // lead to the session's removal, hence the check before destroy.
            if (!io || io->isClosing()) {
                session->transportStopped();
                if (contains(session))
                    destroy(session);
            }
        }
        // Then each session's streams play what they took in, once every
        // session had its commands, data and events.
        bool pending = false;
        VHgc::TelemetrySpan span(CorePlayer::telemetryOf(&player), ".network.receive.media");
        // The copy may hold sessions that the first pass deleted, so contains has to come first in
        // the condition. The |= calls pumpStreamMedia for each remaining session even when pending
        // is already true; a short-circuiting || would starve the later ones.
        for (NetConnection* session : sessions)
            if (contains(session) && !session->isRemoting() && !session->isLocal())
                if (NetConnectionIO* io = session->connectionIO(); io && !io->isClosing())
                    pending |= session->pumpStreamMedia();
        return pending;
    }

    // Compares addresses and does not read through the argument, which is why a pointer to a
    // session that may already be deleted can be passed. The cost is one walk of the list per
    // call.
    bool contains(NetConnection* session) const
    {
        for (NetConnection* s = head; s; s = s->nextSession())
            if (s == session)
                return true;
        return false;
    }

    void sendRemotingBatches(CorePlayer&) override
    {
        for (NetConnection* s = head; s; s = s->nextSession())
            if (s->isRemoting())
                s->sendRemotingBatch();
    }

    // Asks each transport to close first and waits afterwards, so the connections wind down side
    // by side and not one after another. This blocks the calling thread until the list is empty or
    // the time is up.
    void closeAll(CorePlayer& player) override
    {
        size_t count = 0;
        for (NetConnection* s = head; s; s = s->nextSession()) {
            if (NetConnectionIO* io = s->connectionIO())
                io->close(1);
            ++count;
        }
        const auto start = std::chrono::steady_clock::now();
        const auto limit = std::chrono::milliseconds(kCloseWaitPerSessionMs * int64_t(count));
        while (head) {
            for (NetConnection* s = head; s;) {
                // Read before destroy can delete s.
                NetConnection* next = s->nextSession();
                NetConnectionIO* io = s->connectionIO();
                // A session without a transport has nothing to wait for and goes in the first
                // round.
                if (!io || io->isIdle())
                    destroy(s);
                s = next;
            }
            // Tested before the sleep, so a list that empties in the first round returns without
            // any delay.
            if (!head || std::chrono::steady_clock::now() - start >= limit)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(kClosePollMs));
        }
        // Sessions that did not become idle within the limit are deleted here all the same. The
        // reaping comes after that, so that it also covers transports retired by these deletions.
        destroyAll();
        NetConnectionIO::reapRetiredConnections(&player.networkServices().retiredMediaConnections(), true);
    }

    void closeForMovie(CorePlayer&, ScriptPlayer* movie) override
    {
        // Collected first because closing one session can run script that changes the list.
        // Closing does not delete the session: its transport is told to close, and serviceAll
        // removes it on a later tick.
        std::vector<NetConnection*> doomed;
        for (NetConnection* s = head; s; s = s->nextSession())
            if (s->belongsToMovie(movie))
                doomed.push_back(s);
        for (NetConnection* session : doomed)
            if (contains(session))
                closeSession(session);
    }

    // Only sessions with a transport are told. The status is raised first and can run script, so
    // both the session and its transport are looked up again before the transport hears of the
    // change.
    void onNetworkChange(CorePlayer&) override
    {
        std::vector<NetConnection*> sessions;
        for (NetConnection* s = head; s; s = s->nextSession())
            if (!s->isLocal() && !s->isRemoting() && s->connectionIO())
                sessions.push_back(s);
        for (NetConnection* session : sessions) {
            if (!contains(session))
                continue;
            session->raiseCode("NetConnection.Connect.NetworkChange", "status");
            // One whose local address left the device closes; the next
            // tick reports it.
            if (contains(session))
                if (NetConnectionIO* io = session->connectionIO())
                    io->onNetworkChange(nullptr);
        }
    }

    // Returns true as soon as visitStream does, which ends the whole walk. A false from
    // visitConnection merely skips that session's streams, and the walk goes on with the next
    // session.
    bool walkStreams(CorePlayer&, StreamVisitor& visitor, StreamWalkKeepAlive& keep) override
    {
        std::vector<NetConnection*> sessions;
        for (NetConnection* s = head; s; s = s->nextSession())
            sessions.push_back(s);
        // What would end a session or a stream stays for the walk: the
        // session's object and each stream's script and legacy objects.
        for (NetConnection* session : sessions) {
            keep.add(session->scriptObject());
            std::lock_guard<std::recursive_mutex> hold(session->streamListLock());
            for (NetStreamHooks* stream : session->streams()) {
                keep.add(stream->scriptObject());
                keep.add(stream->legacyObject());
            }
        }
        for (NetConnection* session : sessions) {
            // An action may close a session: one that left the list is
            // not visited, nor is a stream that left its session.
            if (!contains(session) || !visitor.visitConnection(session))
                continue;
            std::vector<NetStreamHooks*> streams;
            {
                // The lock covers only the copying. It is released before the visitor runs, so the
                // visitor's actions can add or remove streams without this walk holding the list.
                std::lock_guard<std::recursive_mutex> hold(session->streamListLock());
                streams = session->streams();
            }
            for (NetStreamHooks* stream : streams) {
                // The order of the two tests matters: hasStream reads the session, so the session
                // must first be known to exist.
                if (!contains(session) || !session->hasStream(stream))
                    continue;
                if (visitor.visitStream(stream))
                    return true;
            }
        }
        return false;
    }

    // Defined further down, because it needs closeConnection, which comes after this class.
    void closeSession(NetConnection* session);
};

// With make false the result is null until something has created the list, so mere queries do not
// create one. The cast relies on the slot holding nothing but a SessionList, which is what is put
// into it here.
SessionList* listOf(CorePlayer& player, bool make)
{
    std::unique_ptr<CorePlayer::MediaSessionList>& slot = player.networkServices().mediaSessions();
    if (!slot && make)
        slot = std::make_unique<SessionList>();
    return static_cast<SessionList*>(slot.get());
}

// The object's release function: its session lets go of it.
void releaseSession(LegacyScriptObject* object, void* data)
{
    auto* session = static_cast<NetConnection*>(data);
    if (NetConnectionIO* io = session->connectionIO())
        io->close(1);
    // The session is not deleted here, since the list still owns it; serviceAll does that on a
    // later tick. Setting the kind back to plain and clearing the native data makes sessionOf
    // return null for the object from now on.
    session->detach();
    object->setKind(kKindPlainObject);
    object->setNativeData(nullptr);
}

// "NetConnection.Connect.Failed" without a session of the object's: a
// temporary session bound to it raises it and goes at once.
void failConnect(CorePlayer& player, void* owner, LegacyScriptObject* object)
{
    // The list reaps the temporary session's retired transport.
    listOf(player, true);
    // This session is not linked into the list, so the unique_ptr is its sole owner. It has to be
    // bound before setConnected, because the status is raised on the bound object. The object's
    // native data is left as it was.
    std::unique_ptr<NetConnection> session(makeSession(&player, owner));
    session->bind(object);
    session->setConnected(false);
}

// Encodes the command name, the transaction id, the command object and then the script's extra
// arguments. out is written only on success. connect calls this twice with a different vxpad value
// and advances the transaction id once, after both calls.
bool buildConnectCommand(CorePlayer& player, NetConnection& session, LegacyNativeCall& call,
    const std::string& url, const std::string& app, bool vxpad, std::vector<uint8_t>& out)
{
    tvmplus::ZmfWriterHandle writer = session.newCommandWriter();
    RCScriptAtom name, id, command;
    name.word = id.word = command.word = ScriptAtom::undefined().word;
    name.setString(&player, "connect", 0);
    id.setNumber(&player, double(session.nextTransactionId()));
    command.setNewObject(&player);
    LegacyScriptObject* object = command.objectValue();
    object->setStringByName("app", app.c_str());
    object->setStringByName("vexaVer", kPlayerVersion);
    LegacyScriptObject* self = call.thisValue.objectValue();
    SecurityContext* context = self ? self->getSecurityContextPtr() : nullptr;
    // The URL of a movie loaded from a file is withheld, so a path on the user's device does not
    // reach the server. The member is still sent, as undefined.
    const char* movieUrl = context ? context->getUrl() : nullptr;
    if (movieUrl && !hasPrefix(movieUrl, "file:"))
        object->setStringByName("qmvUrl", movieUrl);
    else
        object->setMemberByName("qmvUrl", ScriptAtom::undefined(), 0);
    object->setStringByName("tcUrl", url.c_str());
    object->setBooleanByName("vxpad", vxpad);
    object->setNumberByName("capabilities", kCapabilities);
    object->setNumberByName("audioCodecs", kAudioCodecs);
    object->setNumberByName("videoCodecs", kVideoCodecs);
    object->setNumberByName("videoFunction", kVideoFunction);
    // This host reports no page of its own.
    object->setMemberByName("pageUrl", ScriptAtom::undefined(), 0);
    if (session.scriptContext())
        object->setNumberByName("objectEncoding", double(session.objectEncoding()));
    bool ok = writer->writeValue(name, false) && writer->writeValue(id, false)
        && writer->writeValue(command, false);
    // Starts at 1 because argument 0 is the URL, which already travels as tcUrl. For connect(url,
    // "a", 5) the values written are the name, the id, the command object, "a" and 5. The first
    // failed write stops the rest.
    for (int32_t i = 1; ok && i < call.argumentCount; ++i)
        ok = writer->writeValue(call.arguments[i], false);
    // Released before ok is tested, so the failing path lets go of them too.
    name.release();
    id.release();
    command.release();
    if (!ok)
        return false;
    const tvmplus::BigEndianWriter& bytes = writer->buffer();
    out.assign(bytes.data(), bytes.data() + bytes.size());
    return true;
}

// The caller takes ownership of the new message. When the payload cannot be appended, the message
// is deleted and null is returned.
MediaMessageBuffer* commandMessage(CorePlayer& player, const std::vector<uint8_t>& payload)
{
    auto* message = new MediaMessageBuffer(uint32_t(payload.size()));
    message->setType(kCommandType);
    message->setStreamId(0);
    message->setTimestamp(uint32_t(player.clock()));
    if (!payload.empty() && !message->append(payload.data(), uint32_t(payload.size()))) {
        delete message;
        return nullptr;
    }
    return message;
}

void closeConnection(CorePlayer& player, LegacyScriptObject* object, NetConnection* session)
{
    // A close called from a handler while this session is raising a status does nothing, so the
    // session is not torn down underneath the code that is still raising it.
    if (session->isRaisingStatus())
        return;
    // Cleared before connectionClosed, so script that runs because of the close already finds uri
    // undefined. The session stays in the list afterwards, and its transport is the last thing
    // told to close.
    setUri(player, object, nullptr);
    session->closeRemotingBatches();
    session->connectionClosed();
    if ((session->capabilities() & NetConnection::kKeepAliveCapability) && !session->isLocal())
        session->detach();
    if (NetConnectionIO* io = session->connectionIO())
        io->close(1);
}

// The connection object's member name, resolved; undefined when absent.
ScriptAtom optionOf(LegacyScriptObject* object, const char* name)
{
    LegacyMemberRecord* record = object->findMemberByName(name);
    return record ? record->value.resolved() : ScriptAtom::undefined();
}

// A boolean counts as it is and a number counts when it is not zero. Other types, as well as an
// absent member, read as false.
bool flagOption(CorePlayer& player, LegacyScriptObject* object, const char* name)
{
    const ScriptAtom value = optionOf(object, name);
    if (value.typeCode() == kAtomTypeBoolean)
        return player.valueToBoolean(value);
    return value.isNumeric() && value.numberValue() != 0;
}

// A number option truncated to an integer, or fallback.
int32_t numberOption(LegacyScriptObject* object, const char* name, int32_t fallback)
{
    const ScriptAtom value = optionOf(object, name);
    if (!value.isNumeric())
        return fallback;
    const double number = value.numberValue();
    // The comparison of number with itself drops NaN, and the two bounds keep the cast defined,
    // since converting an out-of-range double to int32_t is undefined behaviour. So 99.9 gives 99,
    // while 3000000000 gives the fallback.
    return number == number && number > -2147483648.0 && number < 2147483648.0 ? int32_t(number) : fallback;
}

// The options a connect reads once from the connection object.
ConnectRequest connectRequestOf(CorePlayer& player, LegacyScriptObject* object)
{
    // The values are copied out, so later changes to the object's members do not affect a connect
    // already under way. The host, port and kind are not set here; connect fills them in from the
    // URL.
    ConnectRequest request;
    const ScriptAtom type = optionOf(object, "proxyType");
    request.proxyType = type.isText() ? NetConnectionIO::parseProxyType(textOf(player, type).c_str()) : 0;
    const ScriptAtom content = optionOf(object, "contentType");
    if (content.isText())
        request.contentType = textOf(player, content);
    request.combinePackets = flagOption(player, object, "combinePackets");
    request.vxpadPort = uint16_t(numberOption(object, "vxpadPort", 67));
    const ScriptAtom uri = optionOf(object, "uri");
    if (uri.isText())
        request.uri = textOf(player, uri);
    request.vxpadZone = numberOption(object, "vxpadZone", -1);
    request.vxpadOnly = flagOption(player, object, "vxpadOnly");
    // vxpadOnly has to be read before this line, because it picks the default: 250 when it is set
    // and 100 when it is not. A numeric vxpadWait on the object overrides either.
    request.vxpadWait = numberOption(object, "vxpadWait", request.vxpadOnly ? 250 : 100);
    request.movieVersion = player.currentQMVVersion();
    return request;
}

// Ends the object's previous session, completes and checks the URL, then makes a new session and
// starts it by kind: a null URL is local, kOther is remoting, kRtmfp is peer-to-peer and the rest
// open a media server connection. The result starts as false, so each early return reports
// failure.
void connect(LegacyNativeCall& call, LegacyScriptObject* object)
{
    CorePlayer& player = *call.player;
    call.result = ScriptAtom::boolean(false);
    if (call.argumentCount < 1)
        return;
    if (NetConnection* old = sessionOf(object)) {
        // A connect made from inside a status handler of the old session is ignored and returns
        // false.
        if (old->isRaisingStatus())
            return;
        setUri(player, object, nullptr);
        old->connectionClosed();
        if ((old->capabilities() & NetConnection::kKeepAliveCapability) && !old->isLocal())
            old->detach();
        if (NetConnectionIO* io = old->connectionIO())
            io->close(1);
    }
    // Taken from the value before it becomes text, because afterwards a real null could not be
    // told from a string that spells it.
    const bool nullConnect = isNullish(call.arguments[0]);
    std::string url = textOf(player, call.arguments[0]);
    // Only the call without an owner maintains these script-visible members; dispatch clears the
    // owner for kConnect and leaves it for kScriptConnect.
    if (!call.owner) {
        object->deleteMember(player.internString("vxpadInfo"));
        setUri(player, object, &url);
    }
    if (url.empty() || !isNetConnection(object))
        return;
    // protocolKindOf knows neither scheme and would return kOther, which would turn them into
    // remoting sessions. They are refused before that can happen.
    if (hasPrefix(url.c_str(), "rtmpe:") || hasPrefix(url.c_str(), "rtmpte:")) {
        failConnect(player, call.owner, object);
        return;
    }
    // Only the bare scheme counts as serverless; with a host after it, the URL names a server.
    const bool serverless = equalsNoCase(url, "rtmfp:");
    // Taken before the URL is completed. That is sound because completion keeps a scheme it knows
    // and otherwise adds "http:", which is kOther just like a URL without a scheme.
    const int32_t kind = protocolKindOf(url.c_str());
    // Peer-to-peer connections, serverless or to a server, run on the
    // glue; a program without one refuses them at once.
    if (kind == kRtmfp && !peerToPeerTransportFactory()) {
        failConnect(player, call.owner, object);
        return;
    }
    SecurityContext* context = object->getSecurityContextPtr();
    if (!nullConnect) {
        // Works on a copy because completion may alter the text even when it fails. The serverless
        // "rtmfp:" does fail, having nothing after its scheme, and goes on with the URL as it was
        // given.
        std::string completed = url;
        const bool usable = completeMediaServerUrl(completed, context ? context->getIdentityUrl() : nullptr);
        if (!usable && !serverless) {
            failConnect(player, call.owner, object);
            return;
        }
        if (usable)
            url = completed;
    }
    NetConnection* session = makeSession(&player, call.owner);
    session->bind(object);
    // From here on the list owns the session, so the failure paths below call list->destroy and do
    // not delete it directly. Each of them first calls setConnected(false), while the session
    // still exists to report the failure.
    linkSession(player, session);
    SessionList* list = listOf(player, true);
    const bool local = nullConnect;
    const bool remoting = !nullConnect && kind == kOther;
    session->setLocal(local);
    session->setRemoting(remoting);
    UrlResolution parsed(url.c_str());
    if (!local) {
        const bool refused = hasPrefix(url.c_str(), "asfunction:")
            || player.checkURLScheme(url.c_str(), context, 1, false) != 1;
        if (refused) {
            session->setConnected(false);
            list->destroy(session);
            return;
        }
        if (!remoting && !serverless) {
            std::string app = parsed.path();
            // The server expects the application name without its leading slash: a path of
            // "/live/room" is sent as "live/room".
            if (!app.empty() && app[0] == '/')
                app.erase(0, 1);
            std::vector<uint8_t> flagged, unflagged;
            // Two payloads that differ in the vxpad flag are prepared now, while the call's
            // arguments are at hand, and the transport receives both. If the first cannot be
            // encoded, the second is not tried.
            const bool built = buildConnectCommand(player, *session, call, url, app, true, flagged)
                && buildConnectCommand(player, *session, call, url, app, false, unflagged);
            session->advanceTransactionId();
            if (!built || !isNetConnection(object)) {
                session->setConnected(false);
                list->destroy(session);
                return;
            }
            session->io().setPreparedConnectCommands(
                commandMessage(player, flagged), commandMessage(player, unflagged));
        }
    }
    if (kind == kRtmfp && !local) {
        // The server's host and port; none when serverless. The connect
        // command prepared above goes on the glue's server flow.
        const std::string host = serverless ? std::string() : parsed.host();
        const int32_t port = parsed.port() > 0 ? parsed.port() : NetConnectionIO::defaultPort(kRtmfp);
        // The upper bound protects the cast to uint16_t, which would turn port 65537 into 1. A
        // serverless connect passes an empty host and port 0, so neither test applies to it.
        if ((!serverless && (host.empty() || port > 65535))
            || !session->io().connectPeerToPeer(host, serverless ? 0 : uint16_t(port), url, &player)) {
            session->setConnected(false);
            list->destroy(session);
            return;
        }
    } else if (!remoting && !local) {
        ConnectRequest request = connectRequestOf(player, object);
        // When no host can be parsed out, the whole URL is used as the host. A port of -1 tells
        // the transport that the URL named none.
        request.host = parsed.host().empty() ? url : parsed.host();
        request.port = parsed.port() > 0 ? parsed.port() : -1;
        request.kind = kind;
        session->io().connect(request);
    }
    if (!isNetConnection(object))
        return;
    call.result = ScriptAtom::boolean(true);
    object->setNativeData(session);
    object->setNativeReleaseFunction(&releaseSession);
    session->setUrl(url);
    // A local session has no server to wait for and is connected at once. This comes after
    // setNativeData, so a status handler that calls back into the object finds this session
    // through sessionOf.
    if (local)
        session->setConnected(true);
    // A remoting session is not marked as connected here. It gets a batch for the URL, which
    // addHeader and callMethod then fill.
    if (remoting) {
        if (session->openBatch())
            call.result = ScriptAtom::boolean(false);
        else
            session->addRemotingBatch(session->createRemotingBatch(url));
    }
}

// The values encoded in the session's format: a strict array of them when
// asArray, else the one value.
bool encodeValues(
    NetConnection& session, const ScriptAtom* values, int32_t count, bool asArray, std::vector<uint8_t>& out)
{
    tvmplus::ZmfWriterHandle writer = session.newCommandWriter();
    tvmplus::BigEndianWriter& bytes = writer->buffer();
    // The array header is written by hand, one marker byte and a 32-bit count, followed by the
    // values. Two values give the byte 10, the count 2 and then both values; an empty array is
    // just the header.
    if (asArray) {
        bytes.writeU8(10);
        bytes.writeU32(uint32_t(count));
    }
    for (int32_t i = 0; i < count; ++i)
        if (!writer->writeValue(values[i], false))
            return false;
    // Write errors collect in the buffer and are checked once at the end. On failure out keeps its
    // previous content.
    if (bytes.error())
        return false;
    out.assign(bytes.data(), bytes.data() + bytes.size());
    return true;
}

void addHeader(LegacyNativeCall& call, NetConnection* session)
{
    // Headers belong to the open batch, so without a session or an open batch the call does
    // nothing. The same goes for a name that is not text.
    RemotingBatch* batch = session ? session->openBatch() : nullptr;
    if (!batch || call.argumentCount < 1 || !call.arguments[0].resolved().isText())
        return;
    const std::string name = textOf(*call.player, call.arguments[0]);
    const bool mustUnderstand = call.argumentCount > 1 && call.player->valueToBoolean(call.arguments[1]);
    const ScriptAtom value = call.argumentCount > 2 ? call.arguments[2] : ScriptAtom::undefined();
    // An absent or undefined value sets the header with no bytes at all. A script null is not
    // undefined, so it takes the encoding path below.
    if (value.resolved().isUndefined()) {
        batch->setHeader(name.c_str(), mustUnderstand, nullptr, 0);
        return;
    }
    std::vector<uint8_t> bytes;
    if (encodeValues(*session, &value, 1, false, bytes))
        batch->setHeader(name.c_str(), mustUnderstand, bytes.data(), uint32_t(bytes.size()));
}

// Argument 0 is the method name, argument 1 the responder, and the rest are passed on to the
// remote method. A remoting session adds the call to its open batch; otherwise the call is posted
// as a command. Local sessions ignore it.
void callMethod(LegacyNativeCall& call, NetConnection* session)
{
    CorePlayer& player = *call.player;
    if (!session || call.argumentCount < 1 || session->isLocal())
        return;
    if (session->isRemoting()) {
        RemotingBatch* batch = session->openBatch();
        if (!batch)
            return;
        const ScriptAtom responder
            = call.argumentCount > 1 ? call.arguments[1].resolved() : ScriptAtom::undefined();
        // The response target carries the pending call's id, so that the answer can be matched to
        // its responder. Id 3 gives "/3"; a call without a responder object stays at "/".
        std::string response = "/";
        if (responder.isObject())
            response += std::to_string(session->addPendingCall(responder));
        std::vector<uint8_t> body;
        // With one argument or two, extra is 0 and the body is an empty array. encodeValues then
        // reads nothing from the pointer two places along, which may lie beyond the arguments.
        const int32_t extra = call.argumentCount > 2 ? call.argumentCount - 2 : 0;
        if (!encodeValues(*session, call.arguments + 2, extra, true, body))
            return;
        batch->addCall(
            textOf(player, call.arguments[0]).c_str(), response.c_str(), body.data(), uint32_t(body.size()));
        return;
    }
    std::vector<RCScriptAtom> values(size_t(call.argumentCount + 1));
    for (RCScriptAtom& value : values)
        value.word = ScriptAtom::undefined().word;
    values[0].assign(call.arguments[0]);
    const ScriptAtom responder
        = call.argumentCount > 1 ? call.arguments[1].resolved() : ScriptAtom::undefined();
    // A call without a responder object registers nothing and goes out with id 0.
    const uint32_t id = responder.isObject() ? session->addPendingCall(responder) : 0;
    values[1].setNumber(&player, double(id));
    values[2].setNull();
    for (int32_t i = 2; i < call.argumentCount; ++i)
        values[size_t(i + 1)].assign(call.arguments[i]);
    session->postCommand(values.data(), int32_t(values.size()));
    for (RCScriptAtom& value : values)
        value.release();
}

void getter(LegacyNativeCall& call, NetConnection* session)
{
    CorePlayer& player = *call.player;
    // Before the connection is up, the result is left as the caller set it.
    if (!session || !session->isConnected())
        return;
    NetConnectionIO* io = session->connectionIO();
    // A connected session without a transport, such as a local one, is described as direct: its
    // proxy type is "none" and its protocol "rtmp".
    const int mode = io ? io->transportMode() : NetConnectionIO::kDirect;
    RCScriptAtom text;
    text.word = ScriptAtom::undefined().word;
    switch (call.methodId) {
    case kConnectedProxyType:
        text.setString(&player,
            mode == NetConnectionIO::kTunnel             ? "HTTP"
                : mode == NetConnectionIO::kSecureTunnel ? "HTTPS"
                : mode == NetConnectionIO::kConnectProxy ? "CONNECT"
                                                         : "none",
            0);
        break;
    case kUsingTLS:
        call.result = ScriptAtom::boolean(io && io->tlsInUse());
        return;
    case kProtocol:
        // This goes by the transport mode and not by the URL. It pairs with the proxy type above:
        // a tunnel reads "rtmpt" with "HTTP", a secure tunnel "rtmps" with "HTTPS", a CONNECT
        // proxy "rtmp" with "CONNECT", and peer-to-peer "rtmfp" with "none".
        text.setString(&player,
            mode == NetConnectionIO::kPeerToPeer         ? "rtmfp"
                : mode == NetConnectionIO::kSecureTunnel ? "rtmps"
                : mode == NetConnectionIO::kTunnel       ? "rtmpt"
                                                         : "rtmp",
            0);
        break;
    case kNearID:
    case kFarID:
    case kNearNonce:
    case kFarNonce: {
        // Only a peer-to-peer connection has identities and nonces.
        PeerToPeerTransport* glue = io ? io->peerToPeer() : nullptr;
        if (!glue)
            return;
        const std::string value = call.methodId == kNearID ? glue->nearId()
            : call.methodId == kFarID                      ? glue->farId()
            : call.methodId == kNearNonce                  ? glue->nearNonce()
                                                           : glue->farNonce();
        text.setString(&player, value.c_str(), 0);
        break;
    }
    default:
        return;
    }
    call.result = text;
    text.release();
}

} // namespace

// The colon belongs to each prefix, so "rtmp:" does not match a URL that begins with "rtmpt:", and
// the order of the tests does not matter. Null, web URLs and unknown schemes all yield kOther.
int32_t protocolKindOf(const char* url)
{
    if (hasPrefix(url, "rtmp:"))
        return kRtmp;
    if (hasPrefix(url, "rtmfp:"))
        return kRtmfp;
    if (hasPrefix(url, "rtmpt:"))
        return kRtmpt;
    if (hasPrefix(url, "rtmps:"))
        return kRtmps;
    return kOther;
}

// Turns a partial URL into a full one in place, taking what it lacks from base, which may be null.
// A false result does not mean that url is unchanged, so pass a copy if the original is still
// needed.
bool completeMediaServerUrl(std::string& url, const char* base)
{
    static const char* const kSchemes[] = { "http:", "https:", "rtmp:", "rtmpt:", "rtmps:", "rtmfp:" };
    size_t start = 0;
    while (start < url.size()
        && (url[start] == ' ' || url[start] == '\t' || url[start] == '\r' || url[start] == '\n'))
        ++start;
    const char* scheme = nullptr;
    // The loop needs no early exit: as each candidate ends in a colon, at most one of them can
    // match.
    for (const char* candidate : kSchemes)
        if (hasPrefix(url.c_str() + start, candidate))
            scheme = candidate;
    // A text with none of the known schemes is treated as a web URL: "gate" becomes "http:gate"
    // and then goes through the same steps as if it had been given that way.
    if (!scheme) {
        url = "http:" + url;
        start = 0;
        scheme = "http:";
        if (!hasPrefix(url.c_str(), scheme))
            return false;
    }
    const bool mediaServer = scheme[0] == 'r';
    std::string rest = url.substr(start + std::strlen(scheme));
    if (rest.empty())
        return false;
    // A scheme followed by two slashes is already complete and is accepted as it stands, with
    // leading white space kept and without the validity check at the end.
    if (rest.compare(0, 2, "//") == 0)
        return true;
    const UrlResolution baseUrl(base ? base : "");
    const bool localBase = base && hasPrefix(base, "file:");
    std::string built = std::string(scheme) + "//";
    std::string port;
    size_t at = 0;
    if (rest[0] == ':') {
        at = 1;
        while (at < rest.size() && std::isdigit(static_cast<unsigned char>(rest[at])))
            ++at;
        port = rest.substr(0, at);
    }
    if (at < rest.size() && rest[at] == '/') {
        // The base's host; a base without one names this machine.
        std::string host = localBase || baseUrl.host().empty() ? "localhost" : baseUrl.host();
        built += host + port;
    } else {
        // A path without a leading slash is relative to the folder of the base. Only web URLs with
        // a base that is not a local file can be resolved this way: with a base ending in
        // "/dir/page", the rest "gate" ends up as "/dir/gate".
        if (mediaServer || localBase || !base)
            return false;
        const std::string baseText = base;
        const size_t slash = baseText.rfind('/');
        if (slash == std::string::npos)
            return false;
        built = baseText.substr(0, slash) + "/";
    }
    url = built + rest.substr(at);
    return UrlResolution(url.c_str()).isValid();
}

void setSessionFactory(SessionFactory factory)
{
    g_factory.store(factory, std::memory_order_release);
}

// The factory may decline by returning null, and then a plain session is made, so callers always
// get one. The caller owns it until linkSession hands it to the list.
NetConnection* makeSession(CorePlayer* player, void* owner)
{
    if (SessionFactory factory = g_factory.load(std::memory_order_acquire))
        if (NetConnection* made = factory(player, owner))
            return made;
    return new NetConnection(player);
}

NetConnection* sessionOf(LegacyScriptObject* object)
{
    // The kind check is what makes the cast below valid. Only the object's own kind counts here;
    // the prototype chain is not followed as it is in isNetConnection.
    if (!object || object->kind() != kKindNetConnection)
        return nullptr;
    return static_cast<NetConnection*>(object->nativeData());
}

// Puts the session at the front and passes its ownership to the list. It must not be linked
// already: linking the head a second time would make it its own successor, and each walk of the
// list would loop forever.
void linkSession(CorePlayer& player, NetConnection* session)
{
    SessionList* list = listOf(player, true);
    session->setNextSession(list->head);
    list->head = session;
}

// Null both when the player has no list yet and when the list is empty; asking does not create
// one.
NetConnection* firstSession(CorePlayer& player)
{
    SessionList* list = listOf(player, false);
    return list ? list->head : nullptr;
}

// Counts what is linked, so sessions that were closed but not yet removed by serviceAll are
// included, as are local and remoting ones.
size_t sessionCount(CorePlayer& player)
{
    size_t count = 0;
    if (SessionList* list = listOf(player, false))
        for (NetConnection* s = list->head; s; s = s->nextSession())
            ++count;
    return count;
}

void SessionList::closeSession(NetConnection* session)
{
    // A session that has lost its script object or its player is left alone, since closing needs
    // both.
    if (LegacyScriptObject* object = session->scriptObject())
        if (session->player())
            closeConnection(*session->player(), object, session);
}

void dispatch(LegacyNativeCall& call)
{
    if (!call.player)
        return;
    LegacyScriptObject* object = call.player->toLegacyObject(call.thisValue);
    if (!object)
        return;
    // An object given as URL or method name is replaced by its text once, in place, so the
    // handlers below work on text. This precedes the session lookup because converting an object
    // can run script, which may itself connect or close this same object.
    if (call.argumentCount > 0
        && (call.methodId == kConnect || call.methodId == kScriptConnect || call.methodId == kCall)
        && call.arguments[0].resolved().isObject())
        call.player->coerceObjectToStringInPlace(call.arguments[0]);
    NetConnection* session = sessionOf(object);
    switch (call.methodId) {
    // Construction only marks the object and sets its default content type. A session is first
    // made by connect.
    case kConstructor:
        object->setKind(kKindNetConnection);
        object->setStringByName("contentType", "application/x-vcs");
        break;
    case kConnect:
        // Without an owner, connect treats the call as the plain form and keeps the object's uri
        // and vxpadInfo members up to date.
        call.owner = nullptr;
        connect(call, object);
        break;
    case kScriptConnect:
        connect(call, object);
        break;
    case kClose:
        if (session)
            closeConnection(*call.player, object, session);
        break;
    case kCall:
        callMethod(call, session);
        break;
    case kConnectedProxyType:
    case kUsingTLS:
    case kProtocol:
    case kNearID:
    case kFarID:
    case kNearNonce:
    case kFarNonce:
        getter(call, session);
        break;
    case kAddHeader:
        addHeader(call, session);
        break;
    default:
        break;
    }
}

// Until this has run, the native class has no dispatcher from here, so it must come before script
// uses a connection object.
void install()
{
    registerNativeDispatcher(kNativeClassNetConnection, &dispatch);
}

} // namespace netconnectionnatives
