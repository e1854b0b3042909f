// player/core/legacy/CorePlayerCalls.cpp: calls of legacy functions from
// native code (event handlers, listener broadcasts, getters, resolve
// handlers, "toString"), the calls recorded while the debugger holds the
// player, and broadcasts to the global listener objects.
//
// A native function runs at once. A script function gets an activation, an
// action context with its registers, its scope chain and its parameters,
// and its body is queued for the action run; no legacy bytecode runs, so
// the run (doActions) ends the call's frame and supplies undefined as its
// result. Every failure after the stop-actions test leaves the stack
// balanced: the arguments are popped and one undefined is pushed.
#include "legacy/objects/ActionContext.h"
#include "legacy/objects/ActionList.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptFunction.h"
#include "legacy/objects/ScopeLink.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/PendingCall.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/base/ArrayList.h"
#include "player/core/legacy/FunctionRecordReader.h"
#include "player/core/legacy/StringRep16.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Arguments popped for a call: up to 500 on the caller's frame (scanned as
// its stack), beyond that in collector memory whose address the frame holds.
constexpr int32_t kFrameArguments = 500;

class ArgumentBuffer {
public:
    ArgumentBuffer(VHgc::GC* gc, TessicStack& stack, int32_t count)
        : m_count(count)
    {
        m_items = count <= kFrameArguments
            ? m_local
            : static_cast<ScriptAtom*>(gc->alloc(size_t(count) * sizeof(ScriptAtom), VHgc::AllocHasPointers));
        // The first popped is the first argument.
        for (int32_t i = 0; i < count; ++i)
            m_items[i] = stack.pop();
    }
    ScriptAtom* data() { return m_items; }
    int32_t count() const { return m_count; }
    ScriptAtom operator[](int32_t i) const { return m_items[i]; }

private:
    int32_t m_count;
    ScriptAtom* m_items;
    ScriptAtom m_local[kFrameArguments];
};

// Flags of a second-format function record.
enum : uint16_t {
    kThisInRegister = 0x01,
    kNoThis = 0x02,
    kArgumentsInRegister = 0x04,
    kNoArguments = 0x08,
    kSuperInRegister = 0x10,
    kNoSuper = 0x20,
    kRootInRegister = 0x40,
    kParentInRegister = 0x80,
    kGlobalInRegister = 0x100,
};

enum : uint8_t { kCallPending = 1, kConstructPending = 2 };

// A call recorded while the debugger held the player. It keeps handles of
// its objects, never the objects, and its own copies of the arguments under
// a root.
class PendingScriptCall final : public CorePlayer::PendingCall {
public:
    enum : size_t { kFunction, kReceiver, kTarget, kName, kArguments };

    PendingScriptCall(CorePlayer* player, LegacyScriptObject* function, LegacyScriptObject* receiver,
        ScriptThread* target, ScriptAtom name, bool construct, uint32_t callFlags, ArgumentBuffer& arguments)
        : PendingCall(0)
        , m_construct(construct)
        , m_callFlags(callFlags)
    {
        m_values.resize(kArguments + size_t(arguments.count()));
        m_values[kFunction] = handleOf(function);
        m_values[kReceiver] = handleOf(receiver);
        m_values[kTarget] = handleOf(target ? player->clipObject(target) : nullptr);
        m_values[kName] = name;
        for (int32_t i = 0; i < arguments.count(); ++i)
            m_values[kArguments + size_t(i)] = arguments[i];
        m_root = std::make_unique<VHgc::GCRoot>(
            player->gc(), m_values.data(), m_values.size() * sizeof(ScriptAtom));
    }

    void run(CorePlayer* player, int32_t) override
    {
        TessicStack& stack = player->stack(CorePlayer::kArgumentStack);
        const int32_t count = int32_t(m_values.size() - kArguments);
        // Last argument first, so that the first is on top.
        for (int32_t i = count - 1; i >= 0; --i)
            stack.push(m_values[kArguments + size_t(i)]);
        LegacyScriptObject* target = objectOf(kTarget);
        player->callFunctionAndRun(objectOf(kReceiver), target ? target->getScriptThread() : nullptr,
            m_values[kName], count, m_construct, objectOf(kFunction), m_callFlags, 0);
        stack.pop();
    }

private:
    static ScriptAtom handleOf(LegacyScriptObject* object)
    {
        return object ? ScriptAtom::pointer(object->getHandle(), kAtomTagClip) : ScriptAtom::undefined();
    }
    LegacyScriptObject* objectOf(size_t slot) const
    {
        const ScriptAtom value = m_values[slot];
        return value.tag() == kAtomTagClip && value.word >= 8 ? value.handleValue()->getObject(true)
                                                              : nullptr;
    }

    std::vector<ScriptAtom> m_values;
    std::unique_ptr<VHgc::GCRoot> m_root;
    bool m_construct;
    uint32_t m_callFlags;
};

} // namespace

bool CorePlayer::failCall(int32_t count)
{
    TessicStack& stack = *m_stacks[kArgumentStack];
    for (int32_t i = 0; i < count; ++i)
        stack.pop();
    stack.push(ScriptAtom::undefined());
    return false;
}

bool CorePlayer::callFunctionAndRun(LegacyScriptObject* receiver, ScriptThread* target,
    ScriptAtom nameOrValue, int32_t argumentCount, bool construct, LegacyScriptObject* function,
    uint32_t callFlags, int kind)
{
    const bool queued
        = callFunction(receiver, target, nameOrValue, argumentCount, construct, function, callFlags, kind);
    if (queued)
        doActions(1);
    return queued;
}

bool CorePlayer::callFunctionByName(LegacyScriptObject* receiver, ScriptThread* target, const char* name,
    int32_t argumentCount, bool construct, uint32_t callFlags, int kind)
{
    return callFunction(
        receiver, target, internString(name), argumentCount, construct, nullptr, callFlags, kind);
}

// A member the caller's context could not read (a foreign object in the
// chain) is read again under the root movie's context, the one the player
// itself acts in; what that finds is
// called only when the caller may reach the function itself.
ScriptAtom CorePlayer::readCalleeAsPlayer(LegacyScriptObject* receiver, ScriptAtom name, uint32_t readFlags)
{
    ScriptThread* movie = receiver->getScriptThread();
    if (movie && (!movie->movie() || movie->movie()->framesLoaded() <= 0))
        return ScriptAtom::undefined();
    SecurityContext* caller = m_currentContext;
    ScriptAtom value = ScriptAtom::undefined();
    {
        SecurityContextScope own(this, getRootSecurityContext());
        if (!readProperty(receiver, name, &value, readFlags, nullptr, isCaseSensitive()))
            return ScriptAtom::undefined();
    }
    if (!value.isObject() || !caller)
        return value;
    SecurityContext* owner = value.objectValue()->getSecurityContextPtr();
    return !owner || caller->canAccess(owner) ? value : ScriptAtom::undefined();
}

bool CorePlayer::callFunction(LegacyScriptObject* receiver, ScriptThread* target, ScriptAtom nameOrValue,
    int32_t argumentCount, bool construct, LegacyScriptObject* function, uint32_t callFlags, int kind)
{
    TessicStack& stack = *m_stacks[kArgumentStack];
    // 1. Hold the target thread, and jitter the timing of event calls.
    ThreadHandleRef hold(target);
    if (kind == 2)
        applyEventJitter();
    // 2. Stopped script work leaves the stack untouched.
    if (m_depthExceeded || m_abort)
        return false;
    const int32_t count
        = std::clamp<int32_t>(argumentCount, 0, int32_t(std::min<uint32_t>(stack.depth(), 0x7FFFFFFF)));
    nameOrValue = nameOrValue.resolved();
    // 3. While the debugger holds the player, queue the call for later.
    if (m_debugger->holdsPlayer()) {
        if (pendingCallCount() >= kMaxPendingCalls)
            return failCall(count);
        ArgumentBuffer arguments(m_gc, stack, count);
        recordCall(std::make_unique<PendingScriptCall>(
            this, function, receiver, target, nameOrValue, construct, callFlags, arguments));
        stack.push(ScriptAtom::undefined());
        return false;
    }
    // 4. Without a function, look the callee up by its name.
    if (!function) {
        ScriptAtom value = ScriptAtom::undefined();
        if (nameOrValue.isText() && nameOrValue.word >= 8 && nameOrValue.stringValue()->length() > 0) {
            const ScriptAtom name
                = nameOrValue.isName() ? nameOrValue : internStringRep(nameOrValue.stringValue());
            const uint32_t readFlags = (callFlags & 1) ? uint32_t(kGetAllowResolve) : 0u;
            if (receiver) {
                if (!readProperty(receiver, name, &value, readFlags, nullptr, isCaseSensitive()))
                    value = readCalleeAsPlayer(receiver, name, readFlags);
            } else {
                LegacyScriptObject* holder = nullptr;
                getVariable(target ? clipObject(target) : nullptr, name, &value, &holder, readFlags);
                receiver = holder;
            }
        } else {
            value = nameOrValue;
            receiver = nullptr;
        }
        function = value.isObject() ? value.objectValue() : nullptr;
    }
    // 5. Fail if the target died during the look-up.
    if (hold.died())
        return failCall(count);
    // 6. Stop at the recursion limit.
    if (m_actionFrameNesting >= m_recursionLimit || m_nativeCallDepth >= m_recursionLimit) {
        m_debugger->reportLimit(1);
        setDepthExceeded();
        return failCall(count);
    }
    // 7. Fail when no function was found; run in its security context.
    if (!function)
        return failCall(count);
    SecurityContextScope scope(this, function->getSecurityContextPtr());
    // 8. A construction gets a receiver with the function's prototype.
    LegacyScriptObject* constructed = nullptr;
    if (construct) {
        if (!receiver)
            receiver = newLegacyObject(0);
        if (LegacyMemberRecord* prototype = function->findMember(m_names.prototype))
            receiver->setProto(prototype->value, 0);
        if (currentQMVVersion() < 7)
            receiver->setMember(m_names.constructor, ScriptAtom::object(function), 0x101);
        receiver->setMember(m_names.constructorInternal, ScriptAtom::object(function), 0x81);
        constructed = receiver;
    }
    // 9. A native function runs with the arguments copied off the stack.
    if (AuxiliaryData* aux = function->auxiliary(); aux && aux->nativeFunction) {
        ArgumentBuffer arguments(m_gc, stack, count);
        LegacyNativeCall call;
        call.player = this;
        call.clip = target;
        call.argumentCount = count;
        call.arguments = arguments.data();
        call.constructor = construct;
        call.thisValue = receiver ? ScriptAtom::object(receiver) : ScriptAtom::undefined();
        call.methodId = reinterpret_cast<uintptr_t>(aux->nativeData);
        call.function = function;
        // The native still runs when its depth would reach the limit, but
        // the depth stays and later calls stop.
        struct DepthScope {
            uint16_t& depth;
            uint16_t saved;
            ~DepthScope() { depth = saved; }
        } depthScope { m_nativeCallDepth, m_nativeCallDepth };
        if (uint32_t(m_nativeCallDepth) + 1 >= m_recursionLimit) {
            m_debugger->reportLimit(1);
            setDepthExceeded();
        } else {
            ++m_nativeCallDepth;
        }
        aux->nativeFunction(call);
        stack.push(construct ? call.thisValue : call.result);
        return false;
    }
    if (LegacyScriptFunction* script = function->asScriptFunction())
        return callScriptFunction(script, receiver, target, count, construct, constructed);
    return failCall(count);
}

bool CorePlayer::callScriptFunction(LegacyScriptFunction* function, LegacyScriptObject* receiver,
    ScriptThread* target, int32_t count, bool construct, LegacyScriptObject* constructed)
{
    TessicStack& stack = *m_stacks[kArgumentStack];
    const int version = function->version();
    // The record: parameters, registers and flags, then the body.
    struct Parameter {
        uint8_t reg;
        std::string name;
    };
    std::vector<Parameter> parameters;
    uint32_t registers = function->registerCount();
    uint16_t flags = 0;
    const uint8_t* body = function->body();
    int32_t bodyLength = function->bodyLength();
    const int format = function->recordFormat();
    if (format) {
        FunctionRecordReader reader(function->record(), function->recordLength());
        const uint16_t parameterCount = reader.u16();
        if (format == 2) {
            registers = reader.u8();
            flags = reader.u16();
        }
        for (uint16_t i = 0; i < parameterCount && !reader.exhausted(); ++i) {
            const uint8_t reg = format == 2 ? reader.u8() : 0;
            parameters.push_back({ reg, reader.name() });
        }
        const uint16_t declared = reader.u16();
        body = function->record() + reader.position();
        bodyLength = std::min<int32_t>(declared, reader.remaining());
    }
    ArgumentBuffer arguments(m_gc, stack, count);

    // A clip receiver supplies its movie as the target.
    if (!target && receiver && receiver->getScriptThread())
        target = receiver->getScriptThread()->movie();
    ActionContext* context = ActionContext::create(this, registers);
    context->version = uint8_t(version);
    context->callState = construct ? kConstructPending : kCallPending;
    LegacyScriptObject* activation = context->getActivationObject();
    ScopeLink* scope;
    if (version >= 6) {
        scope = ScopeLink::make(activation, function->scope(), nullptr, 0);
        if (target)
            function->setDefiningMovie(target);
    } else {
        scope = nullptr;
        if (LegacyScriptObject* global = getGlobalObject(true))
            scope = ScopeLink::make(global, scope, nullptr, 0);
        if (LegacyScriptObject* root = target ? clipObject(target->movie()) : nullptr)
            scope = ScopeLink::make(root, scope, nullptr, 0);
        scope = ScopeLink::make(activation, scope, nullptr, 0);
    }
    context->setScope(scope);

    TessicStack& registerStack = *m_stacks[kRegisterStack];
    auto setRegister = [&](uint32_t index, ScriptAtom value) {
        if (context->registerBase >= 0 && index < registers)
            registerStack.at(uint32_t(context->registerBase) + index) = value;
    };
    // Parameters: to their register, else as members; missing ones are
    // undefined members unless they have a register.
    for (size_t i = 0; i < parameters.size(); ++i) {
        const Parameter& parameter = parameters[i];
        const bool inRegister = parameter.reg != 0 && parameter.reg < registers;
        if (int32_t(i) < count) {
            if (inRegister)
                setRegister(parameter.reg, arguments[int32_t(i)]);
            else
                activation->setMember(
                    internStringForVersion(parameter.name.c_str(), version), arguments[int32_t(i)], 0);
        } else if (parameter.reg == 0) {
            activation->setMember(
                internStringForVersion(parameter.name.c_str(), version), ScriptAtom::undefined(), 0);
        }
    }
    context->setFunction(function);
    ScriptAtom argumentsValue = ScriptAtom::undefined();
    makeArgumentsObject(context, arguments.data(), count, &argumentsValue);
    LegacyScriptObject* argumentsObject = argumentsValue.objectValue();
    const ScriptAtom self = receiver ? ScriptAtom::object(receiver) : ScriptAtom::undefined();

    // Register preloads, after the parameters, while registers are left.
    uint32_t next = 1;
    auto preload = [&](uint16_t bit, auto value) {
        if ((flags & bit) && next < registers)
            setRegister(next++, value());
    };
    SObject* movieRoot = target && target->movie() ? target->movie()->rootObject() : nullptr;
    preload(kThisInRegister, [&] { return self; });
    preload(kArgumentsInRegister, [&] { return ScriptAtom::object(argumentsObject); });
    preload(kSuperInRegister, [&] { return ScriptAtom::undefined(); });
    preload(kRootInRegister, [&] {
        LegacyScriptObject* root
            = movieRoot ? clipObject(ascendToLevelRoot(movieRoot, m_displayTop)) : nullptr;
        return root ? ScriptAtom::object(root) : ScriptAtom::undefined();
    });
    preload(kParentInRegister, [&] {
        LegacyScriptObject* parent = movieRoot ? clipObject(movieRoot->parent()) : nullptr;
        return parent ? ScriptAtom::object(parent) : ScriptAtom::undefined();
    });
    preload(kGlobalInRegister, [&] {
        LegacyScriptObject* global = getGlobalObject(true);
        return global ? ScriptAtom::object(global) : ScriptAtom::undefined();
    });
    if (!(flags & (kThisInRegister | kNoThis)))
        activation->setMember(internString("this"), self, 0);
    if (!(flags & (kArgumentsInRegister | kNoArguments)))
        activation->setMember(m_names.arguments, ScriptAtom::object(argumentsObject), 0);

    // The body, queued for the action run.
    ActionList* list = ActionList::create(m_gc);
    context->setBody(list);
    list->queueAction(
        this, body, 0, target, -1, function->getSecurityContextPtr(), nullptr, bodyLength, nullptr);
    setCurrentActionContext(context);
    ++m_actionFrameNesting;
    if (construct)
        stack.push(ScriptAtom::object(constructed));
    return true;
}

void CorePlayer::endPendingCallFrames()
{
    TessicStack& stack = *m_stacks[kArgumentStack];
    TessicStack& registers = *m_stacks[kRegisterStack];
    while (ActionContext* context = m_currentContextRecord) {
        if (context->callState != kCallPending && context->callState != kConstructPending)
            break;
        // The body would leave its result; none runs, so it is undefined.
        if (context->callState == kCallPending)
            stack.push(ScriptAtom::undefined());
        context->callState = 0;
        if (context->registerBase >= 0)
            while (registers.depth() > uint32_t(context->registerBase))
                registers.pop();
        setCurrentActionContext(context->parent());
        if (m_actionFrameNesting)
            --m_actionFrameNesting;
    }
}

// --- Recorded calls -------------------------------------------------------------------------

int32_t CorePlayer::pendingCallCount() const
{
    return m_pendingCalls ? m_pendingCalls->count() : 0;
}

bool CorePlayer::recordCall(std::unique_ptr<PendingCall> call)
{
    if (!m_pendingCalls)
        m_pendingCalls = std::make_unique<ArrayList>();
    if (m_pendingCalls->count() >= kMaxPendingCalls)
        return false;
    m_pendingCalls->append(call.release());
    return true;
}

void CorePlayer::cancelCallsOfTarget(const void* target)
{
    for (int32_t i = 0; i < pendingCallCount(); ++i) {
        auto* call = static_cast<PendingCall*>(m_pendingCalls->get(i));
        if (call && call->kind() == 1 && call->target == target)
            call->done = true;
    }
}

void CorePlayer::runPendingCalls()
{
    if (!m_pendingCalls)
        return;
    const bool run = m_debugger->isSessionActive();
    // Entries recorded while running are kept for the next replay.
    const int32_t count = m_pendingCalls->count();
    for (int32_t i = 0; i < count; ++i) {
        auto* call = static_cast<PendingCall*>(m_pendingCalls->get(i));
        if (!call)
            continue;
        if (run && !call->done)
            call->run(this, i);
        call->done = true;
    }
    for (int32_t i = 0; i < m_pendingCalls->count(); ++i) {
        auto* call = static_cast<PendingCall*>(m_pendingCalls->get(i));
        if (call && call->done) {
            delete call;
            m_pendingCalls->set(i, nullptr);
        }
    }
    // Empty slots are trimmed from the end.
    while (m_pendingCalls->count() > 0 && !m_pendingCalls->get(m_pendingCalls->count() - 1))
        m_pendingCalls->removeAt(m_pendingCalls->count() - 1);
}

// --- Broadcasts -----------------------------------------------------------------------------

void CorePlayer::legacyGlobalObjects(std::vector<std::pair<SecurityContext*, LegacyScriptObject*>>& out)
{
    if (LegacyScriptObject* global = getGlobalObject(false))
        out.emplace_back(global->getSecurityContextPtr(), global);
}

bool CorePlayer::broadcastToGlobal(const char* objectName, const char* methodName,
    const ScriptAtom* arguments, int32_t count, bool securityCheck, bool onlyForView, const void* view)
{
    // 1. Note the time of a broadcast from outside any action.
    if (m_actionFrameNesting == 0)
        m_lastBroadcastTime = clock();
    // 2. Go through each context's global object.
    std::vector<std::pair<SecurityContext*, LegacyScriptObject*>> globals;
    legacyGlobalObjects(globals);
    bool answered = false;
    for (const auto& [context, global] : globals) {
        SecurityContextScope scope(this, context);
        // 3. Views belong to the display list; no context has one of its own.
        (void)onlyForView;
        (void)view;
        LegacyScriptObject* object = global;
        const char* name = objectName ? objectName : "";
        while (object && *name) {
            const char* dot = std::strchr(name, '.');
            const std::string step = dot ? std::string(name, size_t(dot - name)) : std::string(name);
            LegacyMemberRecord* member = object->findMemberByName(step.c_str());
            object = member && member->value.isObject() ? member->value.objectValue() : nullptr;
            name = dot ? dot + 1 : name + std::strlen(name);
        }
        // 4. Broadcast to the named object when it is found.
        if (object && object != global
            && broadcastMessage(object, internString(methodName), arguments, count, securityCheck))
            answered = true;
    }
    // 5. Report whether any listener answered.
    return answered;
}
