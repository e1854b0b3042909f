// net/mediaserver/local/LegacyLocalConnection.cpp
#include "net/mediaserver/local/LegacyLocalConnection.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/TessicStack.h"
#include "legacy/objects/WeakObjectHandle.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlDomain.h"
#include "net/access/UrlText.h"
#include "net/mediaserver/local/HostLocalConnectionManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/legacy/StringRep16.h"
#include "player/sharedobjects/Zmf0Writer.h"
#include "runtime/gc/SystemAlloc.h"

#include <atomic>
#include <cstring>

namespace localconnection {

namespace {

// Gives legacy scripts named channels between movies: connect registers a listener, send encodes a
// message and queues it, and the player's pump drives the managers that carry it. A message is a
// run of typed values: target, sender domain, optional security fields, method, then arguments.
// send picks the fields from the listener's version, and parseHeader recognises the layout again
// from the value types alone. On delivery the sender is checked before an argument is read or the
// method called. callMethod is the script entry, and the constructor must have bound a state
// before the other methods do anything.
constexpr int32_t kWarningPerUserAfterUse = 102;

// What a legacy LocalConnection object keeps natively.
struct LocalConnectionState {
    CorePlayer* player = nullptr;
    // Selects which of the player's two managers this object uses; it has to stay the same once a
    // listener is registered, or close would search the wrong one.
    bool perUser = false;
    // Freezes perUser. connect and send set it once their arguments pass, even if the operation
    // then fails; close sets it at once.
    bool used = false;
    // True only after the manager accepted the listener; releaseState uses it to decide whether
    // there is anything to unregister.
    bool connected = false;
};

// Null selects the host manager. The factory is consulted only when a manager is first made, so a
// later change leaves existing managers as they are.
std::atomic<ManagerFactory> g_factory { nullptr };

std::unique_ptr<LocalConnectionManager> makeHostManager(CorePlayer* player, bool perUser)
{
    return std::make_unique<HostLocalConnectionManager>(player, perUser);
}

// The player's two managers, pumped by its network step.
class PlayerConnections final : public CorePlayer::LocalConnectionHost {
public:
    void pump() override
    {
        for (auto& manager : managers)
            if (manager)
                manager->pump();
    }
    // Index 0 is the global kind and 1 the per-user kind, as managerOf indexes them. An entry
    // stays null until something needs it, hence the test in pump.
    std::unique_ptr<LocalConnectionManager> managers[2];
};

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

bool startsWithNoCase(const char* text, const char* prefix)
{
    // A text shorter than the prefix ends the loop safely: its terminating zero differs from the
    // prefix character, so nothing past it is read.
    for (; *prefix; ++text, ++prefix)
        if (lowerAscii(*text) != lowerAscii(*prefix))
            return false;
    return true;
}

std::string textOf(CorePlayer& player, ScriptAtom value)
{
    // The returned characters belong to this function, which frees them after copying; null reads
    // as empty text.
    char* text = player.valueToNewCString(value);
    std::string out = text ? text : "";
    VHgc::systemFree(text);
    return out;
}

// A number another movie wrote, as a whole number: NaN and values past
// the 32-bit range (which no sandbox type or version is) read as -1.
int32_t wholeNumber(double value)
{
    // The range test must come before the cast, since converting an out-of-range double to int32_t
    // is undefined. NaN fails both comparisons; a fraction is dropped, so 7.9 gives 7.
    return value >= -2147483648.0 && value <= 2147483647.0 ? int32_t(value) : -1;
}

LocalConnectionState* stateOf(LegacyScriptObject* object)
{
    // The kind is checked before the cast because a script can call these methods on any object,
    // whose native data may be of another type.
    if (object->kind() != kKindLocalConnection)
        return nullptr;
    return static_cast<LocalConnectionState*>(object->nativeData());
}

// Whether object, or an object of its prototype chain, has a function
// member of that name.
bool hasMethod(LegacyScriptObject* object, const char* name)
{
    // The depth limit ends the walk even if a script has made the prototype chain circular.
    for (int depth = 0; object && depth < LegacyScriptObject::kMaxPrototypeDepth; ++depth) {
        if (LegacyMemberRecord* member = object->findMemberByName(name)) {
            const ScriptAtom value = member->value.resolved();
            // The nearest member of the name decides: an own member that is no function hides an
            // inherited function, and the answer is false.
            return value.isObject() && value.objectValue() && value.objectValue()->isFunction();
        }
        object = object->prototype();
    }
    return false;
}

// Calls name on object with the count values on top of the argument
// stack; the call's result (popped), undefined when nothing answered.
ScriptAtom callMethodNamed(CorePlayer& player, LegacyScriptObject* object, const char* name, int32_t count)
{
    // Callers push their arguments first and do not pop: the one pop below serves both outcomes,
    // and deliver and reportStatus just drop the result.
    TessicStack& stack = player.stack(CorePlayer::kArgumentStack);
    if (player.callFunctionByName(object, nullptr, name, count, false, 0, 0))
        player.doActions(1);
    return stack.pop();
}

// The path of a local-with-file sender, as the receiving side's prompt
// names it.
std::string filePathOf(const SecurityContext* context)
{
    std::string path;
    urlToLocalPath(context->getIdentityUrl(), path, false, true);
    return path;
}

void releaseState(LegacyScriptObject* object, void* nativeData);

class ObjectListener final : public LocalConnectionListener {
public:
    using LocalConnectionListener::LocalConnectionListener;
    void deliver(const uint8_t* data, int32_t length, LocalAccessReport& report) override;
};

class ObjectSend final : public LocalConnectionSend {
public:
    ObjectSend(CorePlayer* player, int32_t layoutVersion, SecurityContext* context, WeakObjectHandle* sender,
        std::vector<uint8_t> message)
        : LocalConnectionSend(layoutVersion, context, sender, std::move(message))
        , m_player(player)
    {
    }
    void reportStatus(bool success) override;

private:
    CorePlayer* m_player;
};

void ObjectListener::deliver(const uint8_t* data, int32_t length, LocalAccessReport& report)
{
    LegacyScriptObject* receiver = object();
    if (!receiver)
        return;
    CorePlayer& player = *receiver->player();
    SecurityContext* context = securityContext();
    // Entered before the check, because that may already run the receiver's allowDomain handler,
    // which needs the receiver's context as much as the method does.
    SecurityContextScope scope(&player, context);
    LocalConnectionHeader header;
    if (!parseHeader(player, data, length, header))
        return;
    // A refused sender's arguments are never decoded, and the receiver's method is not called.
    if (!checkLocalConnectionSender(player, receiver, context, header, report))
        return;
    // The arguments were written last first: read in order and pushed,
    // the first ends on top, as a call takes them.
    tvmplus::Zmf0Writer reader(data, length, &player, false);
    // This reader covers the whole message again, so it skips the header by moving to the offset
    // parseHeader recorded just after the method name.
    reader.buffer().setPosition(header.argumentsAt);
    TessicStack& stack = player.stack(CorePlayer::kArgumentStack);
    int32_t count = 0;
    while (reader.buffer().remaining() > 0) {
        ScriptAtom value;
        if (!reader.readValue(value, false))
            break;
        stack.push(value);
        ++count;
    }
    callMethodNamed(player, receiver, header.method.c_str(), count);
}

void ObjectSend::reportStatus(bool success)
{
    LegacyScriptObject* object = sender();
    // The sender may have gone between queueing and this report, and no script should start while
    // the player shuts down.
    if (!object || m_player->isShuttingDown())
        return;
    SecurityContextScope scope(m_player, context());
    LegacyScriptObject* info = m_player->newLegacyObject(0);
    info->setStringByName("level", success ? "status" : "error");
    m_player->stack(CorePlayer::kArgumentStack).push(ScriptAtom::object(info));
    callMethodNamed(*m_player, object, "onStatus", 1);
}

void construct(LegacyNativeCall& call, LegacyScriptObject* object)
{
    // Tested before allocating, so that a repeated constructor call does not put a second state
    // over the first.
    if (!object->isUnboundPlainObject())
        return;
    auto* state = new LocalConnectionState;
    state->player = call.player;
    object->setNativeData(state);
    // From here the object's release owns the state: releaseState is where it is deleted.
    object->setNativeReleaseFunction(&releaseState);
    object->setKind(kKindLocalConnection);
}

void connect(LegacyNativeCall& call, LegacyScriptObject* object, LocalConnectionState& state)
{
    CorePlayer& player = *call.player;
    // Set first so that each early return below answers false.
    call.result.setBoolean(false);
    if (player.getRestrictionMode() == 2 || call.argumentCount < 1 || !call.arguments[0].isText())
        return;
    const std::string name = textOf(player, call.arguments[0]);
    // A colon is refused because it separates domain from name in the full name, and a script
    // could otherwise claim a name under another domain.
    if (name.empty() || name.find(':') != std::string::npos)
        return;
    state.used = true;
    // An object holds one name at a time: a second connect answers false and leaves the first
    // registration in place until close.
    if (state.connected)
        return;
    SecurityContext* context = object->getSecurityContextPtr();
    // A leading underscore makes a name independent of the domain: "_chat" stays as it is, while
    // "chat" from a local file becomes "localhost:chat".
    const std::string fullName = name[0] == '_' ? name : localConnectionDomain(context, false) + ":" + name;
    LocalConnectionManager* manager = managerOf(player, state.perUser, true);
    auto listener = std::make_unique<ObjectListener>(
        context ? context->sandboxType() : 0, object->getWeakHandle(), fullName);
    // When the manager refuses the listener, connected stays false, so the script may try again
    // with another name.
    if (manager->addListener(std::move(listener))) {
        state.connected = true;
        call.result.setBoolean(true);
    }
}

void send(LegacyNativeCall& call, LegacyScriptObject* object, LocalConnectionState& state)
{
    CorePlayer& player = *call.player;
    call.result.setBoolean(false);
    if (player.getRestrictionMode() == 2 || call.argumentCount < 2 || !call.arguments[0].isText()
        || !call.arguments[1].isText())
        return;
    const std::string name = textOf(player, call.arguments[0]);
    const std::string method = textOf(player, call.arguments[1]);
    SecurityContext* context = object->getSecurityContextPtr();
    const std::string domain = localConnectionDomain(context, false);
    if (name.empty() || method.empty() || domain.empty())
        return;
    // The object's own members and its status callback are never called
    // from another movie.
    for (const char* reserved :
        { "connect", "send", "close", "domain", "allowDomain", "allowInsecureDomain", "onStatus" })
        if (equalNoCase(method, reserved))
            return;
    state.used = true;
    // A name with a colon already carries its domain and one with an underscore needs none; other
    // names are looked up under the sender's own domain.
    const std::string target
        = name.find(':') != std::string::npos || name[0] == '_' ? name : domain + ":" + name;
    LocalConnectionManager* manager = managerOf(player, state.perUser, true);
    const int32_t sandboxType = context ? context->sandboxType() : 0;
    // The listener's version decides how many header fields are written. Below 2, parseHeader
    // reports layout 6; 2 gives 7, 3 gives 8, and 4 or more gives 9.
    const int32_t layout = manager->listenerVersion(target.c_str(), sandboxType);

    tvmplus::Zmf0Writer writer(&player, false);
    auto text = [&](const std::string& value) {
        ScriptAtom atom;
        atom.setString(&player, value.c_str(), 10);
        writer.writeValue(atom, false);
    };
    auto number = [&](double value) { writer.writeValue(player.newNumberAtom(value), false); };
    text(target);
    text(layout < 2 ? domain : localConnectionDomain(context, true));
    if (layout >= 2) {
        writer.writeValue(ScriptAtom::boolean(context && context->usesExactDomain()), false);
        writer.writeValue(
            ScriptAtom::boolean(context && startsWithNoCase(context->getUrl(), "https:")), false);
    }
    if (layout >= 3) {
        number(sandboxType);
        number(context ? context->qmvVersion() : 0);
        // Written for type 1 only. The reader relies on the same condition to expect a path,
        // because path and method are both text and could not be told apart.
        if (sandboxType == 1)
            text(filePathOf(context));
    }
    // A number here instead of text is what lets parseHeader tell layout 9 from layout 8.
    if (layout >= 4)
        number(0);
    text(method);
    // Arguments 0 and 1 are the name and method. With four arguments, index 3 is written before
    // index 2, so the reader pushes index 2 last and it ends on top.
    for (int32_t i = call.argumentCount - 1; i >= 2; --i)
        writer.writeValue(call.arguments[i], false);
    const int32_t length = writer.buffer().size();
    const uint8_t* bytes = writer.buffer().data();
    // Checked after everything is encoded, as the size is known only then. An encoding error or an
    // oversized message queues nothing and leaves the result false.
    if (writer.buffer().error() || length > LocalConnectionBlock::kMaxMessage)
        return;
    // The bytes are copied into a vector because the writer and its buffer end with this function,
    // while the send waits in the queue.
    manager->queueSend(std::make_unique<ObjectSend>(
        &player, layout, context, object->getWeakHandle(), std::vector<uint8_t>(bytes, bytes + length)));
    // True means queued, not delivered; the outcome arrives later through onStatus.
    call.result.setBoolean(true);
}

void close(LegacyNativeCall& call, LegacyScriptObject* object, LocalConnectionState& state)
{
    state.used = true;
    // Passing false avoids making a manager just to find that it has no listener; the result is
    // then false.
    LocalConnectionManager* manager = managerOf(*call.player, state.perUser, false);
    const bool removed = manager && manager->removeListenerOf(object);
    if (state.connected)
        state.connected = false;
    call.result.setBoolean(removed);
}

void releaseState(LegacyScriptObject* object, void* nativeData)
{
    auto* state = static_cast<LocalConnectionState*>(nativeData);
    // The player drops its managers before its objects, and an object may
    // be released after its player is gone: then nothing is left to
    // unregister.
    if (state->connected && CorePlayer::isLivePlayer(state->player)) {
        // Looked up without making one, so releasing an object cannot bring a manager back during
        // teardown.
        if (LocalConnectionManager* manager = managerOf(*state->player, state->perUser, false)) {
            LocalConnectionLock hold(*manager);
            // Without the lock the record stays; the next pump finds its
            // object gone.
            if (hold.held()) {
                manager->removeListenerOf(object);
                manager->dropDeadListeners();
            }
        }
    }
    // Reached on each path, including a failed lock or a dead player, so the state is freed once
    // whatever happens to the listener record.
    delete state;
}

} // namespace

std::string localConnectionDomain(const SecurityContext* context, bool exact)
{
    if (!context)
        return "";
    // An answer from the policy wins over the URL rules below, even when it is an empty text.
    if (const SecurityPolicy* policy = context->getPolicyObject())
        if (std::optional<std::string> text = policy->localConnectionDomain(context))
            return *text;
    const char* url = context->getUrl();
    if (context->url().schemeKind() == UrlResolution::kFile || startsWithNoCase(url, "file:"))
        return "localhost";
    // The empty domain marks a URL that is neither a file nor a network address; send refuses to
    // send for such a movie.
    if (!hasNetworkScheme(url))
        return "";
    return xmlSocketPolicyURL(url, exact);
}

bool parseHeader(CorePlayer& player, const uint8_t* data, int32_t length, LocalConnectionHeader& header)
{
    tvmplus::Zmf0Writer reader(data, length, &player, false);
    ScriptAtom value;
    // A message that ends early makes this false, so a truncated header is rejected instead of
    // being read past its end.
    auto next = [&]() { return reader.buffer().remaining() > 0 && reader.readValue(value, false); };
    auto isBoolean = [&]() { return value.typeCode() == kAtomTypeBoolean; };
    if (!next() || !value.isText())
        return false;
    header.name = textOf(player, value);
    if (!next() || !value.isText())
        return false;
    header.domain = textOf(player, value);
    if (!next())
        return false;
    header.layout = 6;
    // Text at this point is already the method and the header is over; a boolean means that layout
    // 7 or later follows. The same test is repeated after each group of fields.
    if (!value.isText()) {
        if (!isBoolean())
            return false;
        header.exactDomains = player.valueToBoolean(value);
        if (!next() || !isBoolean())
            return false;
        header.https = player.valueToBoolean(value);
        if (!next())
            return false;
        header.layout = 7;
        if (!value.isText()) {
            header.layout = 8;
            if (!value.isNumeric())
                return false;
            header.sandboxType = wholeNumber(player.valueToNumber(value, false));
            // The domain prefix outranks the number in the message: whatever type was written, it
            // is replaced by 5.
            if (header.domain.compare(0, 4, "app#") == 0)
                header.sandboxType = 5;
            if (!next() || !value.isNumeric())
                return false;
            header.movieVersion = wholeNumber(player.valueToNumber(value, false));
            if (header.sandboxType == 1) {
                if (!next() || !value.isText())
                    return false;
                header.path = textOf(player, value);
            }
            if (!next())
                return false;
            if (!value.isText()) {
                header.layout = 9;
                if (!value.isNumeric())
                    return false;
                header.extra = player.valueToNumber(value, false);
                if (!next() || !value.isText())
                    return false;
            }
        }
    }
    // Each path to this line has left the text that ended the header in value, so no further type
    // check is needed.
    header.method = textOf(player, value);
    // This is the offset of the first argument, or the message's length when there are none.
    header.argumentsAt = reader.buffer().position();
    return !reader.buffer().error();
}

bool checkLocalConnectionSender(CorePlayer& player, LegacyScriptObject* receiver,
    const SecurityContext* context, LocalConnectionHeader& header, LocalAccessReport& report)
{
    const bool localhost = header.domain == "localhost";
    const bool receiverHttps = context && startsWithNoCase(context->getUrl(), "https:");
    // Exact comparison applies as soon as either side asks for it, or when the receiver has no
    // context.
    const bool exactBranch = header.exactDomains || !context || context->usesExactDomain();
    bool insecure = false;
    const char* handler = "allowDomain";
    if (exactBranch) {
        // A receiver without a context reads as one of no https URL: its
        // sender is judged by allowDomain alone.
        if (receiverHttps && !header.https && !(context->qmvVersion() <= 7 && localhost)) {
            // The sender is not https but the receiver is. A receiver that uses exact domains must
            // then answer through allowInsecureDomain; an allowDomain handler alone is not
            // consulted and the fallback below refuses most such senders.
            insecure = true;
            handler = context->usesExactDomain() ? "allowInsecureDomain" : "allowDomain";
        }
    } else if (!localhost && header.layout >= 7) {
        // The domain is passed through the same function that gives the receiver's domain, so the
        // final comparison sees both in one form. The scheme is added because that function takes
        // a URL.
        header.domain = xmlSocketPolicyURL(("http://" + header.domain).c_str(), false);
    }
    const int32_t receiverType = context ? context->sandboxType() : 0;
    if (hasMethod(receiver, handler)) {
        ScriptAtom domain;
        domain.setString(&player, header.domain.c_str(), 10);
        player.stack(CorePlayer::kArgumentStack).push(domain);
        if (!player.valueToBoolean(callMethodNamed(player, receiver, handler, 1)))
            return false;
        // Layouts 6 and 7 carry no sandbox type, so the handler's yes is final for them.
        if (header.layout < 8)
            return true;
        const int32_t senderType = header.sandboxType;
        // Even after a yes, some pairs are refused: sender 1 with receiver 0 or 2, and sender 0 or
        // 2 with receiver 1. Equal types pass.
        const bool refused = (senderType == 1 && (receiverType == 2 || receiverType == 0))
            || (senderType == 2 && receiverType == 1) || (senderType == 0 && receiverType == 1);
        // Only the pairs of types 0 and 1 fill the report; those involving type 2 are refused
        // without one.
        if (refused && ((senderType == 1 && receiverType == 0) || (senderType == 0 && receiverType == 1))) {
            report.filled = true;
            const bool senderLocal = senderType == 1;
            // 0 says that the sender is the local side, 1 that the receiver is; the paths and
            // versions below are assigned by the same choice.
            report.localSide = senderLocal ? 0 : 1;
            report.localPath = senderLocal ? header.path : (context ? context->getUrl() : "");
            if (senderLocal) {
                const UrlResolution& url = context->url();
                const std::string& text = url.text();
                // Only the part after the scheme separator is reported; a text without one is kept
                // whole.
                const size_t scheme = text.find("://");
                report.remoteText = scheme == std::string::npos ? text : text.substr(scheme + 3);
            } else {
                report.remoteText = header.domain;
            }
            const int32_t receiverVersion = context ? context->qmvVersion() : 0;
            report.localVersion = senderLocal ? header.movieVersion : receiverVersion;
            report.remoteVersion = senderLocal ? receiverVersion : header.movieVersion;
        }
        return !refused;
    }
    // Without a handler the sandbox types decide.
    int32_t senderType = header.sandboxType;
    if (header.layout <= 7) {
        // With no sandbox type to go by, localhost is accepted at once and any other sender is
        // treated as type 0.
        if (localhost)
            return true;
        senderType = 0;
        // A layout 6 sender never stated whether its domain is exact, so it cannot satisfy an
        // exact comparison.
        if (insecure || (exactBranch && header.layout == 6))
            return false;
    } else {
        if (insecure)
            return false;
        // Type 3 is accepted whatever the receiver's type; the other types must equal it.
        if (senderType == 3)
            return true;
    }
    if (senderType != receiverType)
        return false;
    // Domains matter between two type 0 movies only; equal types other than 0 are enough by
    // themselves.
    if (senderType != 0)
        return true;
    return equalNoCase(localConnectionDomain(context, exactBranch), header.domain);
}

LocalConnectionManager* managerOf(CorePlayer& player, bool perUser, bool make)
{
    // A reference, so that a host made below is stored in the player and found by the next call.
    std::unique_ptr<CorePlayer::LocalConnectionHost>& slot = player.networkServices().localConnections();
    if (!slot) {
        if (!make)
            return nullptr;
        slot = std::make_unique<PlayerConnections>();
    }
    auto& manager = static_cast<PlayerConnections&>(*slot).managers[perUser ? 1 : 0];
    if (!manager && make) {
        // Loaded once into a local, so the null test and the call use the same value even if
        // another thread changes the factory.
        ManagerFactory factory = g_factory.load();
        manager = factory ? factory(&player, perUser) : makeHostManager(&player, perUser);
    }
    return manager.get();
}

void setManagerFactory(ManagerFactory factory)
{
    g_factory = factory;
}

void callMethod(LegacyNativeCall& call)
{
    if (!call.player || !call.thisValue.isObject() || !call.thisValue.objectValue())
        return;
    LegacyScriptObject* object = call.thisValue.objectValue();
    // Handled before stateOf, since an object under construction has neither the kind nor the
    // state that it looks for.
    if (call.methodId == kMethodConstructor) {
        construct(call, object);
        return;
    }
    LocalConnectionState* state = stateOf(object);
    // Calls on an object of another kind end here without touching the result.
    if (!state)
        return;
    switch (call.methodId) {
    case kMethodConnect:
        connect(call, object, *state);
        break;
    case kMethodSend:
        send(call, object, *state);
        break;
    case kMethodClose:
        close(call, object, *state);
        break;
    case kMethodDomain: {
        SecurityContext* context = object->getSecurityContextPtr();
        const std::string domain = localConnectionDomain(context, context && context->usesExactDomain());
        call.result.setString(call.player, domain.c_str(), 10);
        break;
    }
    case kMethodGetIsPerUser:
        call.result.setBoolean(state->perUser);
        break;
    case kMethodSetIsPerUser: {
        // A missing argument counts as false.
        const bool value = call.argumentCount > 0 && call.player->valueToBoolean(call.arguments[0]);
        // Changing the kind after use only warns and keeps the old value; assigning the value it
        // already has passes silently.
        if (value != state->perUser && state->used)
            call.player->sendDebuggerWarning(kWarningPerUserAfterUse, nullptr, nullptr);
        else
            state->perUser = value;
        break;
    }
    default:
        break;
    }
}

void install()
{
    registerNativeDispatcher(kNativeClassLocalConnection, &callMethod);
}

} // namespace localconnection
