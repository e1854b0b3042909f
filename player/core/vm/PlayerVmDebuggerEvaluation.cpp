// player/core/vm/PlayerVmDebuggerEvaluation.cpp: members found by name and
// read, variables set, functions called and type operators evaluated for
// the debugger host, each under the evaluation guard.
#include "player/core/vm/PlayerVmDebugger.h"

#include <set>
#include <utility>

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptTimeoutScope.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindingsIterator.h"
#include "runtime/vm/exec/DebugFrame.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ScopeChain.h"

namespace tvmplus {

namespace {

// Arguments of a call fit on the native stack up to this size; more go to
// the collector's scratch memory.
constexpr size_t kStackArgumentBytes = 4000;
constexpr uint32_t kMaxIdentityDigits = 20;

bool parseDecimal(const std::string& text, uint64_t& out)
{
    if (text.empty() || text.size() > kMaxIdentityDigits)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > (UINT64_MAX - uint64_t(c - '0')) / 10)
            return false;
        value = value * 10 + uint64_t(c - '0');
    }
    out = value;
    return true;
}

} // namespace

// The evaluation guard: the script-stuck-disabled byte cleared, the
// evaluating flag set and the time limit set (limit 0: the player's own
// limit stays) for the guard's life; restored at its end.
class PlayerVmDebugger::EvaluationGuard {
public:
    EvaluationGuard(PlayerVmDebugger* debugger, uint32_t limit)
        : m_core(debugger->playerCore())
        , m_player(m_core->player())
        , m_session(debugger->session())
    {
        if (m_session) {
            m_savedStuck = m_session->scriptStuckDisabled();
            m_savedEvaluating = m_session->isEvaluating();
            m_session->setScriptStuckDisabled(false);
            m_session->setEvaluating(true);
        }
        if (m_player) {
            m_savedLimit = m_player->getScriptTimeLimit();
            if (limit > 0)
                m_player->setScriptTimeLimit(int32_t(limit));
        }
    }
    ~EvaluationGuard()
    {
        if (m_player)
            m_player->setScriptTimeLimitUnclamped(m_savedLimit);
        if (m_session) {
            m_session->setEvaluating(m_savedEvaluating);
            m_session->setScriptStuckDisabled(m_savedStuck);
        }
    }
    EvaluationGuard(const EvaluationGuard&) = delete;
    EvaluationGuard& operator=(const EvaluationGuard&) = delete;

    // work inside an exception frame and a ScriptTimeoutScope, under the
    // code context of toplevel when no code runs; false, with the thrown
    // value, after a catchable throw. Uncatchable errors pass on.
    template <class Work> bool run(Toplevel* toplevel, Work&& work, Atom& thrown)
    {
        auto* content = dynamic_cast<PlayerToplevel*>(toplevel);
        if (!m_core->currentCodeContext() && content && content->codeContext()) {
            CodeContextFrameGuard context(m_core, content->codeContext());
            return guarded(work, thrown);
        }
        return guarded(work, thrown);
    }

private:
    // The evaluation's deadline replaces the timeout's state (a halt has
    // paused it, and an outer scope's deadline would be the content's own
    // longer limit) and is restored at the end, also after a throw.
    class OwnDeadline {
    public:
        explicit OwnDeadline(PlayerTvmCore* core)
            : m_core(core)
            , m_saved(core->armEvaluationTimeout(core->scriptTimeLimit()))
        {
        }
        ~OwnDeadline() { m_core->restoreTimeout(m_saved); }
        OwnDeadline(const OwnDeadline&) = delete;
        OwnDeadline& operator=(const OwnDeadline&) = delete;

    private:
        PlayerTvmCore* m_core;
        PlayerTvmCore::TimeoutState m_saved;
    };

    template <class Work> bool guarded(Work& work, Atom& thrown)
    {
        OwnDeadline deadline(m_core);
        ScriptTimeoutScope timeout(m_core);
        ExceptionFrame frame;
        frame.beginTry(m_core, ExceptionFrame::kCatchEverything);
        try {
            work();
            frame.endTry();
            return true;
        } catch (const ScriptException& e) {
            frame.beginCatch();
            if (e.isUncatchable())
                throw;
            thrown = e.atom();
            return false;
        }
    }

    PlayerTvmCore* m_core;
    CorePlayer* m_player;
    PlayerDebugger* m_session;
    bool m_savedStuck = false;
    bool m_savedEvaluating = false;
    int32_t m_savedLimit = 0;
};

String* PlayerVmDebugger::stringFormOf(Atom value)
{
    if (atomIsString(value))
        return atomPointer<String>(value);
    EvaluationGuard evaluation(this, 0);
    String* text = nullptr;
    Atom thrown = kUndefinedAtom;
    Toplevel* toplevel = atomIsObject(value) ? atomPointer<ScriptObject>(value)->toplevel() : nullptr;
    if (evaluation.run(
            toplevel, [&] { text = core()->atomToString(value); }, thrown)
        && text)
        return text;
    // A value whose string form throws is named by its type.
    return core()->typeOf(value);
}

// --- Members ---------------------------------------------------------------------------

bool PlayerVmDebugger::findMember(ScriptObject* object, const DebuggerQualifiedName& name, Member& out)
{
    if (name.qualifier == DebuggerQualifiedName::kInvalid)
        return false;
    String* local = internText(name.local);
    if (!local)
        return false;
    String* uri = name.qualifier == DebuggerQualifiedName::kUri ? internText(name.uri) : nullptr;
    const Traits* traits = object->traits();
    const bool isStatic = traits && traits->kind() == TraitsKind::Class;
    bool haveLocalMatch = false;
    TraitsBindingsIterator members(const_cast<Traits*>(traits));
    const String* memberName = nullptr;
    const Namespace* ns = nullptr;
    Binding binding = kBindingNone;
    while (members.next(memberName, ns, binding)) {
        if (binding == kBindingNone || binding == kBindingAmbiguous || !memberName || !ns
            || !String::equalsNullable(memberName, local))
            continue;
        bool exact = false;
        switch (name.qualifier) {
        case DebuggerQualifiedName::kNone:
            exact = ns->kind() == Namespace::kPublic;
            break;
        case DebuggerQualifiedName::kUri:
            exact = String::equalsNullable(ns->uri(), uri);
            break;
        case DebuggerQualifiedName::kIdentity:
            exact
                = uint64_t(ns->toAtom()) == (name.identity | kNamespaceKind) && isKnownIdentity(ns->toAtom());
            break;
        case DebuggerQualifiedName::kInvalid:
            break;
        }
        if (exact || (!haveLocalMatch && name.qualifier != DebuggerQualifiedName::kNone)) {
            out = Member { memberName, ns, binding, isStatic, kUndefinedAtom };
            haveLocalMatch = true;
            if (exact)
                return true;
        }
    }
    if (haveLocalMatch)
        return true;
    if (name.qualifier != DebuggerQualifiedName::kNone)
        return false;
    // A dynamic property; asking may run a proxy's script.
    bool has = false;
    Atom thrown = kUndefinedAtom;
    EvaluationGuard evaluation(this, uint32_t(m_getterTimeLimit));
    if (!evaluation.run(
            object->toplevel(), [&] { has = object->hasAtomProperty(local->toAtom()); }, thrown)
        || !has)
        return false;
    out = Member { local, nullptr, kBindingNone, false, local->toAtom() };
    return true;
}

bool PlayerVmDebugger::readMember(ScriptObject* object, const Member& member, Atom& value, Atom& thrown)
{
    if (member.isSlot()) {
        value = object->getSlotAtom(member.slot());
        return true;
    }
    EvaluationGuard evaluation(this, uint32_t(m_getterTimeLimit));
    Toplevel* toplevel = object->toplevel();
    return evaluation.run(
        toplevel,
        [&] {
            if (member.isDynamic()) {
                value = object->getAtomProperty(member.key);
            } else if (hasGetter(member.binding) && toplevel) {
                Atom argv[1] = { object->toAtom() };
                value = toplevel->invokeMethod(object->vtable(), getterMethodId(member.binding), 0, argv);
            } else {
                value = kUndefinedAtom;
            }
        },
        thrown);
}

void PlayerVmDebugger::appendChildren(DebuggerMessage& reply, Atom value, bool evaluate)
{
    if (!atomIsObject(value))
        return;
    auto* object = atomPointer<ScriptObject>(value);
    const Traits* traits = object->traits();
    const bool isStatic = traits && traits->kind() == TraitsKind::Class;
    // Most derived first; a member overridden below comes once.
    std::set<std::pair<const String*, const Namespace*>> seen;
    TraitsBindingsIterator members(const_cast<Traits*>(traits));
    const String* name = nullptr;
    const Namespace* ns = nullptr;
    Binding binding = kBindingNone;
    while (members.next(name, ns, binding)) {
        if (binding == kBindingNone || binding == kBindingAmbiguous || !name
            || !seen.insert({ name, ns }).second)
            continue;
        appendMemberRecord(
            reply, value, object, Member { name, ns, binding, isStatic, kUndefinedAtom }, evaluate);
    }
    // Dynamic properties and elements: enumeration may run a proxy's script.
    EvaluationGuard evaluation(this, uint32_t(m_getterTimeLimit));
    Atom thrown = kUndefinedAtom;
    const bool listed = evaluation.run(
        object->toplevel(),
        [&] {
            for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i)) {
                const Atom key = object->nextName(i);
                Member member;
                member.key = key;
                appendMemberRecord(reply, value, object, member, evaluate);
            }
        },
        thrown);
    if (!listed)
        appendErrorRecord(reply, value, nullptr, thrown);
}

// --- Requests --------------------------------------------------------------------------

void PlayerVmDebugger::describeMember(
    DebuggerMessage& reply, uint64_t parent, const std::string& name, uint32_t options)
{
    const bool evaluate = options & kEvaluate;
    const bool children = options & kWithChildren;
    String* nameText = internText(name);
    if (!nameText)
        return;
    Atom value = kUndefinedAtom;
    if (parent == 0) {
        // The innermost frame: its receiver, its variables, its scope chain,
        // then the global definitions.
        bool found = false;
        Atom thrown = kUndefinedAtom;
        EvaluationGuard evaluation(this, uint32_t(m_getterTimeLimit));
        if (!evaluation.run(
                nullptr, [&] { found = lookUpInFrame(name, value); }, thrown)) {
            appendErrorRecord(reply, 0, nameText, thrown);
            return;
        }
        if (!found)
            return;
        appendRecord(reply, 0, nameText, value, 0);
        if (children)
            appendChildren(reply, value, evaluate);
        return;
    }
    const Atom owner = knownAtom(parent);
    if (atomIsNamespace(owner)) {
        auto* ns = atomPointer<Namespace>(owner);
        if (name == "uri")
            value = ns->uri() ? ns->uri()->toAtom() : kNullStringAtom;
        else if (name == "prefix")
            value = ns->prefix();
        else if (name.empty())
            value = owner;
        else
            return;
        appendRecord(reply, owner, nameText, value, 0);
        return;
    }
    if (atomIsString(owner)) {
        if (!frameVariable(frameDepthOf(owner), name, value))
            return;
        appendRecord(reply, owner, nameText, value, 0);
        if (children)
            appendChildren(reply, value, evaluate);
        return;
    }
    if (!atomIsObject(owner))
        return; // not an identity the debugger sent
    auto* object = atomPointer<ScriptObject>(owner);
    if (name.empty()) {
        appendRecord(reply, owner, nameText, owner, 0);
        if (children)
            appendChildren(reply, owner, evaluate);
        return;
    }
    Member member;
    if (!findMember(object, DebuggerQualifiedName::parse(name), member))
        return;
    appendMemberRecord(reply, owner, object, member, evaluate);
    Atom thrown = kUndefinedAtom;
    if (children && bindingKind(member.binding) != kBindMethod
        && (evaluate || member.isSlot() || member.isDynamic()) && readMember(object, member, value, thrown))
        appendChildren(reply, value, evaluate);
}

bool PlayerVmDebugger::lookUpInFrame(const std::string& name, Atom& value)
{
    if (frameVariable(0, name, value))
        return true;
    CallStackEntry* top = core()->callStackTop();
    MethodEnv* env = top ? top->env() : nullptr;
    if (!env)
        return false;
    String* key = internText(name);
    if (!key)
        return false;
    ScopeChain* scope = env->scope();
    for (uint32_t i = scope ? scope->getSize() : 0; i > 0; --i) {
        const Atom object = scope->getScope(i - 1);
        if (atomIsObject(object) && atomPointer<ScriptObject>(object)->hasAtomProperty(key->toAtom())) {
            value = atomPointer<ScriptObject>(object)->getAtomProperty(key->toAtom());
            return true;
        }
    }
    auto* toplevel = dynamic_cast<PlayerToplevel*>(env->toplevel());
    PoolEnv* pool = env->poolEnv();
    if (!toplevel || !pool || !toplevel->hasDefinition(pool->domainEnv(), key))
        return false;
    value = toplevel->getDefinitionByName(pool->domainEnv(), key);
    return true;
}

bool PlayerVmDebugger::valueFromText(const ValueText& value, Atom& out)
{
    if (value.type == "number") {
        String* text = internText(value.text);
        if (!text)
            return false;
        out = core()->doubleToAtom(core()->atomToNumber(text->toAtom()));
        return true;
    }
    if (value.type == "boolean") {
        out = booleanToAtom(value.text == "true");
        return true;
    }
    if (value.type == "string") {
        String* text = internText(value.text);
        if (!text)
            return false;
        out = text->toAtom();
        return true;
    }
    if (value.type == "null") {
        out = kNullObjectAtom;
        return true;
    }
    if (value.type == "undefined") {
        out = kUndefinedAtom;
        return true;
    }
    uint64_t identity = 0;
    if (value.type != "object" || !parseDecimal(value.text, identity))
        return false;
    const Atom known = knownAtom(identity);
    if (!atomIsObject(known) && !atomIsNamespace(known))
        return false; // only what the debugger sent
    out = known;
    return true;
}

bool PlayerVmDebugger::setVariable(uint64_t parent, const std::string& name, const ValueText& value)
{
    Atom newValue = kUndefinedAtom;
    if (!valueFromText(value, newValue))
        return false;
    const Atom owner = parent == 0 ? kUndefinedAtom : knownAtom(parent);
    if (parent == 0 || atomIsString(owner)) {
        DebugFrame* frame = frameAt(parent == 0 ? 0 : frameDepthOf(owner));
        if (!frame)
            return false;
        FrameSlot slot;
        if (!findFrameSlot(frame, name, slot))
            return false;
        return slot.isLocal ? frame->setLocal(slot.index, newValue)
                            : frame->setArgument(slot.index, newValue);
    }
    if (!atomIsObject(owner))
        return false;
    auto* object = atomPointer<ScriptObject>(owner);
    Member member;
    if (!findMember(object, DebuggerQualifiedName::parse(name), member))
        return false;
    if (bindingKind(member.binding) == kBindMethod || bindingKind(member.binding) == kBindConst
        || bindingKind(member.binding) == kBindGet)
        return false;
    EvaluationGuard evaluation(this, uint32_t(m_setterTimeLimit));
    Toplevel* toplevel = object->toplevel();
    Atom thrown = kUndefinedAtom;
    return evaluation.run(
        toplevel,
        [&] {
            if (member.isDynamic()) {
                object->setAtomProperty(member.key, newValue);
            } else if (member.isSlot()) {
                object->coerceAndSetSlot(member.slot(), newValue);
            } else if (toplevel) {
                Atom argv[2] = { owner, newValue };
                toplevel->invokeMethod(object->vtable(), setterMethodId(member.binding), 1, argv);
            }
        },
        thrown);
}

void PlayerVmDebugger::callFunction(DebuggerMessage& reply, int32_t frame, const ValueText& receiver,
    const std::string& function, const std::vector<ValueText>& arguments, bool construct)
{
    (void)frame; // functions are found through the innermost frame or the receiver
    Atom self = kUndefinedAtom;
    if (!valueFromText(receiver, self))
        return;
    const uint64_t bytes = (uint64_t(arguments.size()) + 1) * sizeof(Atom);
    if (bytes > uint64_t(INT32_MAX))
        return;
    Atom onStack[kStackArgumentBytes / sizeof(Atom)];
    Atom* argv = onStack;
    VHgc::GCScratchMark mark;
    if (bytes > kStackArgumentBytes)
        argv = static_cast<Atom*>(core()->gc()->allocScratch(size_t(bytes), mark));
    argv[0] = self;
    bool converted = true;
    for (size_t i = 0; i < arguments.size() && converted; ++i)
        converted = valueFromText(arguments[i], argv[i + 1]);

    if (converted) {
        Atom callee = kUndefinedAtom;
        Atom result = kUndefinedAtom;
        Atom thrown = kUndefinedAtom;
        EvaluationGuard evaluation(this, 0);
        Toplevel* toplevel = atomIsObject(self) ? atomPointer<ScriptObject>(self)->toplevel() : nullptr;
        const bool ran = evaluation.run(
            toplevel,
            [&] {
                Member member;
                Atom missed = kUndefinedAtom;
                if (atomIsObject(self)) {
                    auto* object = atomPointer<ScriptObject>(self);
                    if (findMember(object, DebuggerQualifiedName::parse(function), member)) {
                        if (bindingKind(member.binding) == kBindMethod) {
                            result = object->toplevel()->invokeMethod(
                                object->vtable(), bindingId(member.binding), int32_t(arguments.size()), argv);
                            return;
                        }
                        if (!readMember(object, member, callee, missed))
                            core()->throwAtom(missed);
                    }
                } else {
                    lookUpInFrame(function, callee);
                }
                if (!atomIsObject(callee)) {
                    result = kUndefinedAtom;
                    return;
                }
                auto* target = atomPointer<ScriptObject>(callee);
                result = construct ? target->construct(int32_t(arguments.size()), argv)
                                   : target->call(int32_t(arguments.size()), argv);
            },
            thrown);
        if (ran)
            appendRecord(reply, 0, "", result, 0);
        else
            appendErrorRecord(reply, 0, core()->emptyString(), thrown);
    }
    if (argv != onStack)
        core()->gc()->freeScratchTo(mark.top);
}

void PlayerVmDebugger::evaluateOperator(DebuggerMessage& reply, int32_t op, Atom left, Atom right)
{
    CallStackEntry* top = core()->callStackTop();
    Toplevel* toplevel = top && top->env() ? top->env()->toplevel() : nullptr;
    if (!toplevel && atomIsObject(right))
        toplevel = atomPointer<ScriptObject>(right)->toplevel();
    if (!toplevel && atomIsObject(left))
        toplevel = atomPointer<ScriptObject>(left)->toplevel();
    Atom result = kUndefinedAtom;
    Atom thrown = kUndefinedAtom;
    EvaluationGuard evaluation(this, 0);
    const bool ran = !toplevel
        || evaluation.run(
            toplevel,
            [&] {
                switch (op) {
                case kOperatorIs:
                    result = booleanToAtom(core()->atomIsType(left, toplevel->classTraitsOfAtom(right)));
                    return;
                case kOperatorInstanceOf:
                    result = toplevel->instanceOf(left, right);
                    return;
                case kOperatorIn:
                    result = toplevel->in(left, right);
                    return;
                case kOperatorAs:
                    result = core()->atomIsType(left, toplevel->classTraitsOfAtom(right)) ? left
                                                                                          : kNullObjectAtom;
                    return;
                default:
                    return;
                }
            },
            thrown);
    if (ran)
        appendRecord(reply, 0, "", result, 0);
    else
        appendErrorRecord(reply, 0, core()->emptyString(), thrown);
}

} // namespace tvmplus
