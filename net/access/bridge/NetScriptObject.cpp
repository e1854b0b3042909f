// net/access/bridge/NetScriptObject.cpp
#include "net/access/bridge/NetScriptObject.h"

#include <cstring>
#include <memory>

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/SecurityContext.h"
#include "net/access/bridge/LegacyValueConversion.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/events/natives/ListenerErrors.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

namespace netscriptobject {

// Number carried by the asyncError event that invokeBridgeCallback sends when a callback raises a
// script error.
constexpr int32_t kCallbackError = 2095;
// Raised inside invokeBridgeCallback's own try block, so script code sees it as the cause of an
// asyncError event and not as a thrown TypeError.
constexpr int32_t kNotAFunction = 1006;
// Argument vectors up to this many values live on the native stack.
constexpr uint32_t kStackVector = 500;
// Exclusive bound, tested before an ArgumentVector is sized: a length of 536,870,911 still passes,
// 536,870,912 aborts.
constexpr uint32_t kMaxArrayArguments = 1u << 29;

// A vector of n values: on the stack up to kStackVector, else in the
// collector's scratch memory (scanned as a root), released on every path.
template <class T> class ArgumentVector {
public:
    // With n = 500 the inline array is used, with n = 501 scratch memory. Scratch values are raw
    // storage that no constructor has run on, so callers write every index below n before they
    // read it.
    ArgumentVector(VHgc::GC* gc, uint32_t n)
    {
        if (n <= kStackVector) {
            m_values = m_inline;
            return;
        }
        m_values = static_cast<T*>(gc->allocScratch(sizeof(T) * n, m_mark));
    }
    // A set m_mark.gc is the sign that scratch memory was taken. It is given back down to the
    // mark's top, so vectors must die in the reverse order of their creation; keeping them as
    // local variables ensures this, also when an exception unwinds.
    ~ArgumentVector()
    {
        if (m_mark.gc)
            m_mark.gc->freeScratchTo(m_mark.top);
    }
    // A copy would keep m_values pointing into the other object's inline array, or release the
    // same scratch memory twice.
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;
    T* data() { return m_values; }
    bool onStack() const { return m_values == m_inline; }

private:
    T m_inline[kStackVector];
    T* m_values;
    VHgc::GCScratchMark m_mark;
};

// The target's public property name; undefined where a sealed class has
// none (the read's ReferenceError is no callback's error).
Atom readCallback(PlayerToplevel* toplevel, ScriptObject* target, String* name)
{
    // Stays undefined when the read fails, so a missing property, a property that holds undefined
    // and a swallowed error look the same to the caller.
    Atom value = kUndefinedAtom;
    runCatchingErrors(toplevel->core(), [&] { value = toplevel->getPublicProperty(target->toAtom(), name); });
    return value;
}

// A name the caller gives, copied: interning a Latin-1 text borrows it.
String* internName(TvmCore* core, const char* name)
{
    return core->internStringUTF8(reinterpret_cast<const uint8_t*>(name), int32_t(std::strlen(name)));
}

// Each legacy call leaves one result on the argument stack, and this single pop takes it off
// again. Calling it without a finished call would remove a value that belongs to someone else.
ScriptAtom popResult(CorePlayer* player)
{
    TessicStack& stack = player->stack(CorePlayer::kArgumentStack);
    return stack.pop();
}

} // namespace netscriptobject

using namespace netscriptobject;

NetScriptObject::NetScriptObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
    // The context is asked for only because the request can throw; the result is dropped. It comes
    // before the handle is allocated, since a throwing constructor never runs its destructor and
    // the handle would leak.
    PlayerToplevel* toplevel = playerToplevel();
    // SecurityError 2000 without calling code.
    toplevel->currentSecurityContext();
    PlayerTvmCore* core = playerCore();
    ScriptPlayer* movie = core ? core->movieOf(toplevel) : nullptr;
    if (movie)
        m_owningMovie = new ScriptPlayerHandle(movie);
    recordCreationStack();
}

// The movie handle is a plain owned allocation and is deleted; the two counted fields must instead
// give back their references.
NetScriptObject::~NetScriptObject()
{
    delete m_owningMovie;
    m_owningMovie = nullptr;
    releaseFieldOfDying(this, &m_further);
    releaseFieldOfDying(this, &m_peer);
}

// A new counted field has to be added here as well as to the destructor. The movie handle is not
// traced because it is owned through new and delete.
bool NetScriptObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_peer);
    gc->traceObjectPointer(m_further);
    return false;
}

PlayerToplevel* NetScriptObject::playerToplevel() const
{
    return static_cast<PlayerToplevel*>(toplevel());
}

CorePlayer* NetScriptObject::corePlayer() const
{
    PlayerTvmCore* core = playerCore();
    return core ? core->player() : nullptr;
}

ScriptPlayer* NetScriptObject::owningMovie() const
{
    return m_owningMovie ? m_owningMovie->movie() : nullptr;
}

// Once the object is built, m_further and m_peer are assigned only through storeCountedField or,
// at the end, releaseFieldOfDying. A plain assignment would bypass the reference counts.
void NetScriptObject::setFurtherReference(ScriptObject* object)
{
    storeCountedField(gc(), this, &m_further, object);
}

// The class number must match the peer's methods: callPeerMethod finds a method by this number and
// its index, not by looking at the peer.
void NetScriptObject::adoptPeer(LegacyScriptObject* peer, int32_t classId)
{
    m_legacyClassId = classId;
    storeCountedField(gc(), this, &m_peer, peer);
}

// The table lives for one value only. With deep copies, passing the same object as two arguments
// therefore gives the peer two separate copies, while sharing inside one argument is kept.
ScriptAtom NetScriptObject::toLegacyValue(Atom value)
{
    if (!m_deepCopy)
        return convertTvmAtomToScriptAtom(playerToplevel(), value, nullptr);
    ConversionVisitedTable visited;
    return convertTvmAtomToScriptAtom(playerToplevel(), value, &visited);
}

Atom NetScriptObject::fromLegacyValue(ScriptAtom value)
{
    return convertValueWithVisitedSet(playerToplevel(), value);
}

// Runs lookup and construction under the calling script's security context, whereas later calls
// through invoke use the peer's own. The arguments go onto the stack first, callFunction and
// doActions run the constructor, and the result is popped last.
void NetScriptObject::createPeer(
    const char* constructorName, int32_t classId, const Atom* args, int32_t count, const char* packageName)
{
    m_legacyClassId = classId;
    PlayerToplevel* toplevel = playerToplevel();
    CorePlayer* player = corePlayer();
    SecurityContextScope scope(player, toplevel->currentSecurityContext());
    pushLegacyArguments(args, uint32_t(count), nullptr);
    LegacyScriptObject* scopeObject = player->getGlobalObject(true);
    if (packageName) {
        LegacyMemberRecord* package = scopeObject ? scopeObject->findMemberByName(packageName) : nullptr;
        const ScriptAtom value = package ? package->value.resolved() : ScriptAtom::undefined();
        if (value.isObject())
            scopeObject = value.objectValue();
    }
    // The constructor is looked up on the scope, but constructed with no
    // receiver: a construction into a given receiver would make the
    // global object itself the peer, shared by every such object.
    LegacyMemberRecord* constructor = scopeObject ? scopeObject->findMemberByName(constructorName) : nullptr;
    // A missing constructor becomes a null function here; the call is still made and its result
    // popped, so the stack is handled the same way on both paths.
    const ScriptAtom function = constructor ? constructor->value.resolved() : ScriptAtom::undefined();
    if (player->callFunction(nullptr, owningMovie(), ScriptAtom::undefined(), count, true,
            function.isObject() ? function.objectValue() : nullptr, 0, 0))
        player->doActions(1);
    const ScriptAtom made = popResult(player).resolved();
    // A result that is no object stores null, which also drops an earlier peer. The class number
    // stays set, but invoke tests the peer first and answers undefined.
    storeCountedField(gc(), this, &m_peer, made.isObject() ? made.objectValue() : nullptr);
}

void NetScriptObject::pushLegacyArguments(const Atom* argv, uint32_t argc, const ScriptAtom* prepared)
{
    // Converted first (a conversion may run script code), pushed after,
    // the last value first so that the callee pops them in order.
    ArgumentVector<ScriptAtom> values(gc(), argc);
    // With argc = 3 and a prepared value, argv[0] and argv[1] are converted and argv[2] is never
    // read, as prepared takes its place.
    for (uint32_t i = 0; i < argc; ++i)
        values.data()[i] = prepared && i + 1 == argc ? *prepared : toLegacyValue(argv[i]);
    TessicStack& stack = corePlayer()->stack(CorePlayer::kArgumentStack);
    // The test comes before the decrement, so the unsigned index runs from argc - 1 down to 0 and
    // an argc of 0 pushes nothing.
    for (uint32_t i = argc; i-- > 0;)
        stack.push(values.data()[i]);
}

// Expects exactly count values on the argument stack and leaves none of them there, whether or not
// a native function is found.
Atom NetScriptObject::callPeerMethod(uint32_t index, int32_t count)
{
    CorePlayer* player = corePlayer();
    ScriptAtom function = ScriptAtom::undefined();
    player->makeNativeFunction(uint32_t(m_legacyClassId), index, false, &function);
    LegacyScriptObject* method = function.isObject() ? function.objectValue() : nullptr;
    if (method) {
        if (player->callFunction(m_peer, owningMovie(), method, count, false))
            player->doActions(1);
    } else {
        // No dispatcher serves the class: the values are dropped.
        TessicStack& stack = player->stack(CorePlayer::kArgumentStack);
        for (int32_t i = 0; i < count; ++i)
            stack.pop();
        // Stands in for the call's result, so that the shared popResult below has one value to
        // take.
        stack.push(ScriptAtom::undefined());
    }
    // The result is popped before it is converted, so an error raised by the conversion leaves no
    // stale value on the stack.
    return fromLegacyValue(popResult(player));
}

Atom NetScriptObject::invoke(uint32_t index, const Atom* argv, uint32_t argc)
{
    return invokeWithPreparedLastArgument(index, argv, argc, ScriptAtom::undefined());
}

Atom NetScriptObject::invokeWithPreparedLastArgument(
    uint32_t index, const Atom* argv, uint32_t argc, ScriptAtom prepared)
{
    // Must precede the scope, which reads the peer's security context, and the pushes, which only
    // a call would take off again.
    if (!m_peer)
        return kUndefinedAtom;
    SecurityContextScope scope(corePlayer(), m_peer->getSecurityContextPtr());
    // An undefined prepared value means that none was given, so the last argument is converted
    // like the others. With argc = 0 there is no last argument to replace and prepared is ignored.
    pushLegacyArguments(argv, argc, prepared.isUndefined() || argc == 0 ? nullptr : &prepared);
    return callPeerMethod(index, int32_t(argc));
}

// A null array counts as empty and still calls the method, with no values. The length is read once
// and governs both the vector's size and the loop.
Atom NetScriptObject::invokeWithArgsArray(uint32_t index, ArrayObject* args)
{
    const uint32_t length = args ? args->getLength() : 0;
    if (length >= kMaxArrayArguments)
        VHgc::abortTooLargeAllocation();
    ArgumentVector<Atom> values(gc(), length);
    for (uint32_t i = 0; i < length; ++i)
        values.data()[i] = args->getUintProperty(i);
    return invoke(index, values.data(), length);
}

void NetScriptObject::setPeerMember(const char* name, Atom value)
{
    if (!m_peer)
        return;
    CorePlayer* player = corePlayer();
    SecurityContextScope scope(player, playerToplevel()->currentSecurityContext());
    m_peer->setMemberByName(name, toLegacyValue(value), 0);
}

bool NetScriptObject::invokeBridgeCallback(
    const char* name, const ScriptAtom* args, int32_t count, ScriptObject* target, ScriptAtom* result)
{
    // Set first, so that every path that ends early leaves the caller a defined answer.
    if (result)
        *result = ScriptAtom::undefined();
    if (!target)
        target = this;
    PlayerToplevel* toplevel = playerToplevel();
    TvmCore* core = this->core();
    String* callbackName = internName(core, name);
    ExceptionFrame frame;
    // Every way out of the try block has to close this frame: endTry on both normal returns,
    // beginCatch when an exception arrives.
    frame.beginTry(core, ExceptionFrame::kNativeHandler);
    try {
        const Atom function = readCallback(toplevel, target, callbackName);
        // An absent callback is an ordinary case: false is returned and no event is sent.
        if (function == kUndefinedAtom) {
            frame.endTry();
            return false;
        }
        const uint32_t n = count > 0 ? uint32_t(count) : 0;
        // One slot more than the arguments, for the receiver. With count = 2 the vector holds
        // target, first, second, and call is told 2; a negative count is treated as 0.
        ArgumentVector<Atom> argv(gc(), n + 1);
        argv.data()[0] = target->toAtom();
        for (uint32_t i = 0; i < n; ++i)
            argv.data()[i + 1] = fromLegacyValue(args[i]);
        Atom answer;
        {
            VHgc::TelemetrySpan span(gc()->telemetry(), ".tx.tvmbridgecallback");
            if (!atomIsObject(function))
                toplevel->throwTypeError1(kNotAFunction, callbackName);
            answer = atomPointer<ScriptObject>(function)->call(int32_t(n), argv.data());
        }
        // Converted inside the try block, so an error here is reported like one from the callback,
        // and result keeps its undefined.
        if (result)
            *result = toLegacyValue(answer);
        frame.endTry();
        return true;
    } catch (const ScriptException& e) {
        frame.beginCatch();
        // An uncatchable exception is passed on after beginCatch has closed the frame; no event is
        // sent for it.
        if (e.isUncatchable())
            throw;
        // The event goes to this object even when the callback belonged to another target.
        dispatchAsyncErrorEvent(
            core->internStringLatin1("asyncError"), false, false, kCallbackError, callbackName, e.atom());
    }
    return false;
}

bool NetScriptObject::dispatchNetStatus(String* code, String* level, String* description, String* details,
    const ScriptAtom* info, const char* const* extraNames, const Atom* extraValues, bool cancelable)
{
    PlayerToplevel* toplevel = playerToplevel();
    PlayerTvmCore* core = playerCore();
    // Stays false when info converts to something other than an object, since the early return
    // skips the dispatch.
    bool answer = false;
    // A listener's error is reported as uncaught and answers false.
    reportingListenerErrors(core, this, [&] {
        ScriptObject* infoObject = nullptr;
        // A given info replaces everything else: code, level, description, details and the extras
        // are then ignored.
        if (info) {
            const Atom converted = fromLegacyValue(*info);
            if (!atomIsObject(converted))
                return;
            infoObject = atomPointer<ScriptObject>(converted);
        } else {
            infoObject = ObjectCreators::current()->newObject(toplevel);
            const Atom target = infoObject->toAtom();
            auto set = [&](const char* name, Atom value) {
                toplevel->setPublicProperty(target, internName(core, name), value);
            };
            set("code", code ? core->internString(code)->toAtom() : kNullObjectAtom);
            set("level", level ? core->internString(level)->toAtom() : kNullObjectAtom);
            // The names end at a null entry and the values run parallel to them without a length
            // of their own. An extra named like code or level overwrites it, while description and
            // details are set later and win over an extra.
            for (size_t i = 0; extraNames && extraNames[i]; ++i)
                set(extraNames[i], extraValues[i]);
            if (description)
                set("description", description->toAtom());
            if (details)
                set("details", details->toAtom());
        }
        answer = dispatchNetStatusEvent(core->internStringLatin1("netStatus"), false, cancelable, infoObject);
    });
    return answer;
}

// Bypasses the argument stack: the dispatcher reads the caller's array directly. Without a
// dispatcher the result is undefined.
ScriptAtom runWithOwnerSecurityContext(CorePlayer* player, LegacyNativeDispatcher dispatcher,
    LegacyScriptObject* peer, NetScriptObject* owner, int32_t method, ScriptAtom* args, int32_t count)
{
    SecurityContextScope scope(player, peer ? peer->getSecurityContextPtr() : nullptr);
    LegacyNativeCall call;
    call.player = player;
    call.clip = peer ? peer->getScriptThread() : nullptr;
    call.argumentCount = count;
    call.arguments = args;
    call.constructor = 0;
    call.result = ScriptAtom::undefined();
    if (peer)
        call.thisValue.setObject(peer);
    // Going through uint32_t prevents sign extension: a method of -1 becomes 4294967295, not a
    // number with all 64 bits set.
    call.methodId = uint64_t(uint32_t(method));
    call.owner = owner;
    if (dispatcher)
        dispatcher(call);
    return call.result;
}

} // namespace tvmplus
