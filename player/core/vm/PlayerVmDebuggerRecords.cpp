// player/core/vm/PlayerVmDebuggerRecords.cpp: variable records, member
// names and the frame record set.
#include "player/core/vm/PlayerVmDebugger.h"

#include <string>

#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/DebugFrame.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

constexpr uint32_t kNoFrame = 0xFFFFFFFFu;

bool isPublic(TvmCore* core, const Namespace* ns)
{
    if (!ns || ns->kind() != Namespace::kPublic || !ns->uri())
        return false;
    if (ns->uri()->isEmpty())
        return true;
    const TvmCore::VersionMarker marker = core->stripVersionMarker(ns->uri());
    return marker.found && (!marker.uri || marker.uri->isEmpty());
}

// Registers without a name in the debug information read "undefined".
bool isAnonymous(String* name)
{
    return !name || name->isEmpty() || name->equalsLatin1("undefined");
}

std::string upperHex(uint64_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value & 15]);
        value >>= 4;
    } while (value);
    return text;
}

} // namespace

String* PlayerVmDebugger::internText(std::string_view text) const
{
    if (text.size() > size_t(INT32_MAX))
        return nullptr;
    return core()->internStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

// --- Records ---------------------------------------------------------------------------

void PlayerVmDebugger::appendRecord(
    DebuggerMessage& reply, Atom parent, String* name, Atom value, uint32_t flags)
{
    reply.appendUInt64(parent);
    reply.appendVMString(name);
    appendValue(reply, value, flags);
}

void PlayerVmDebugger::appendRecord(
    DebuggerMessage& reply, Atom parent, const char* name, Atom value, uint32_t flags)
{
    reply.appendUInt64(parent);
    reply.appendString(name);
    appendValue(reply, value, flags);
}

void PlayerVmDebugger::appendValue(DebuggerMessage& reply, Atom value, uint32_t flags)
{
    if (atomIsNumber(value)) {
        reply.appendUInt16(kTypeNumber);
        reply.appendUInt32(flags);
        reply.appendVMString(core()->atomToString(value)); // numbers convert without script
        return;
    }
    if (atomIsBoolean(value)) {
        reply.appendUInt16(kTypeBoolean);
        reply.appendUInt32(flags);
        reply.appendByte(atomBooleanValue(value) ? 1 : 0);
        return;
    }
    if (atomIsString(value)) {
        reply.appendUInt16(kTypeString);
        reply.appendUInt32(flags);
        reply.appendVMString(atomPointer<String>(value));
        return;
    }
    if (atomIsObject(value)) {
        auto* object = atomPointer<ScriptObject>(value);
        remember(value);
        MethodEnv* function = object->functionEnvHook();
        // An XML value shows its node: the kind and an element's start tag,
        // read without running script.
        auto* xml = function ? nullptr : dynamic_cast<XMLObject*>(object);
        reply.appendUInt16(kTypeObject);
        reply.appendUInt32(flags);
        reply.appendUInt64(value);
        reply.appendUInt32(0);
        reply.appendUInt16(function ? 1 : 0);
        reply.appendUInt16(0);
        reply.appendVMString(function ? function->method()->getMethodName()
                : xml                 ? xml->describeForDebugger()
                                      : typeName(object));
        return;
    }
    if (atomIsNamespace(value)) {
        remember(value);
        reply.appendUInt16(kTypeNamespace);
        reply.appendUInt32(flags);
        reply.appendUInt64(value);
        reply.appendUInt32(0);
        reply.appendUInt16(0);
        reply.appendUInt16(0);
        reply.appendString(("Namespace@" + std::to_string(uint64_t(value))).c_str());
        return;
    }
    reply.appendUInt16(atomIsNull(value) ? kTypeNull : kTypeUndefined);
    reply.appendUInt32(flags);
}

void PlayerVmDebugger::appendErrorRecord(DebuggerMessage& reply, Atom parent, String* name, Atom thrown)
{
    appendRecord(reply, parent, name, stringFormOf(thrown)->toAtom(), kFlagExceptionText);
}

String* PlayerVmDebugger::typeName(ScriptObject* object)
{
    Toplevel* toplevel = object->toplevel();
    return toplevel ? toplevel->traitsText(object->traits()) : nullptr;
}

String* PlayerVmDebugger::memberName(const Member& member)
{
    if (member.isDynamic())
        return atomIsString(member.key) ? atomPointer<String>(member.key) : core()->atomToString(member.key);
    auto* local = const_cast<String*>(member.local);
    if (isPublic(core(), member.ns))
        return local;
    auto* ns = const_cast<Namespace*>(member.ns);
    remember(ns->toAtom());
    const std::string qualifier = "@" + upperHex(ns->toAtom()) + "::";
    String* text = ns->uri() ? ns->uri() : core()->emptyString();
    text = core()->concatStrings(text, core()->newStringLatin1(qualifier.c_str()));
    return core()->concatStrings(text, local ? local : core()->emptyString());
}

void PlayerVmDebugger::appendMemberRecord(
    DebuggerMessage& reply, Atom parent, ScriptObject* object, const Member& member, bool evaluate)
{
    uint32_t flags = member.isStatic ? uint32_t(kFlagStatic) : 0u;
    if (member.ns && member.ns->kind() == Namespace::kPrivate)
        flags |= kFlagOwnNamespace;
    String* name = memberName(member);
    switch (bindingKind(member.binding)) {
    case kBindMethod: {
        // A method is named by itself: no closure is made for it.
        MethodEnv* env = object->vtable() ? object->vtable()->methodEnv(bindingId(member.binding)) : nullptr;
        MethodInfo* method = env ? env->method() : nullptr;
        reply.appendUInt64(parent);
        reply.appendVMString(name);
        reply.appendUInt16(kTypeObject);
        reply.appendUInt32(flags);
        reply.appendUInt64(uint64_t(uintptr_t(method)));
        reply.appendUInt32(0);
        reply.appendUInt16(1);
        reply.appendUInt16(0);
        reply.appendVMString(method ? method->getMethodName() : nullptr);
        return;
    }
    case kBindVar:
    case kBindConst:
        flags |= kFlagSlot;
        break;
    case kBindGetSet:
        flags |= kFlagReadWrite;
        break;
    case kBindGet:
        flags |= kFlagReadOnly;
        break;
    case kBindSet:
        flags |= kFlagWriteOnly;
        break;
    default:
        flags |= kFlagDynamic;
        break;
    }
    Atom value = kUndefinedAtom;
    Atom thrown = kUndefinedAtom;
    if (member.isSlot() || evaluate || member.isDynamic()) {
        if (!readMember(object, member, value, thrown)) {
            appendErrorRecord(reply, parent, name, thrown);
            return;
        }
    }
    appendRecord(reply, parent, name, value, flags);
}

// --- Frames ----------------------------------------------------------------------------

void PlayerVmDebugger::describeFrame(DebuggerMessage& reply, int32_t depth)
{
    DebugFrame* frame = frameAt(depth);
    if (!frame) {
        reply.appendUInt32(kNoFrame);
        return;
    }
    reply.appendUInt32(uint32_t(depth));
    reply.appendUInt32(0);
    String* frameName = core()->internInt(depth);
    const Atom id = frameName->toAtom();
    remember(id);
    appendRecord(reply, id, "frame", id, 0);
    Atom self = kUndefinedAtom;
    if (frame->thisValue(self) && self != kUndefinedAtom)
        appendRecord(reply, id, "this", self, 0);

    Atom* arguments = nullptr;
    int32_t argumentCount = 0;
    frame->arguments(arguments, argumentCount);
    Atom* locals = nullptr;
    int32_t localCount = 0;
    frame->locals(locals, localCount);
    String* name = nullptr;
    for (int32_t i = 0; i < localCount; ++i)
        if (frame->registerName(1 + argumentCount + i, name) && !isAnonymous(name))
            appendRecord(reply, id, name, locals[i], 0);
    appendRecord(reply, id, "$arguments", intToAtom(argumentCount), 0);
    for (int32_t i = 0; i < argumentCount; ++i)
        if (frame->registerName(1 + i, name) && !isAnonymous(name))
            appendRecord(reply, id, name, arguments[i], 0);
    appendRecord(reply, id, "$scopechain", intToAtom(0), 0);

    MethodEnv* env = frame->entry()->env();
    ScopeChain* scope = env ? env->scope() : nullptr;
    const uint32_t size = scope ? scope->getSize() : 0;
    int32_t position = 0;
    for (uint32_t i = 0; i < size; ++i) {
        const Atom value = scope->getScope(i);
        if (atomIsNullOrUndefined(value))
            continue;
        uint32_t flags = 0;
        if (atomIsObject(value) && atomPointer<ScriptObject>(value)->traits()
            && atomPointer<ScriptObject>(value)->traits()->kind() == TraitsKind::Activation)
            flags = kFlagActivationScope;
        appendRecord(reply, id, std::to_string(position++).c_str(), value, flags);
    }
}

int32_t PlayerVmDebugger::frameDepthOf(Atom identity) const
{
    if (!atomIsString(identity))
        return -1;
    auto* text = atomPointer<String>(identity);
    int64_t depth = 0;
    if (text->length() == 0 || text->length() > 9)
        return -1;
    for (int32_t i = 0; i < text->length(); ++i) {
        const uint32_t c = text->charCodeAt(i);
        if (c < '0' || c > '9')
            return -1;
        depth = depth * 10 + int64_t(c - '0');
    }
    return int32_t(depth);
}

bool PlayerVmDebugger::frameVariable(int32_t depth, const std::string& name, Atom& value)
{
    DebugFrame* frame = frameAt(depth);
    if (!frame)
        return false;
    if (name == "this")
        return frame->thisValue(value);
    FrameSlot slot;
    if (!findFrameSlot(frame, name, slot))
        return false;
    value = *slot.value;
    return true;
}

bool PlayerVmDebugger::findFrameSlot(DebugFrame* frame, const std::string& name, FrameSlot& slot)
{
    Atom* arguments = nullptr;
    int32_t argumentCount = 0;
    frame->arguments(arguments, argumentCount);
    Atom* locals = nullptr;
    int32_t localCount = 0;
    frame->locals(locals, localCount);
    String* wanted = internText(name);
    if (!wanted)
        return false;
    // Register 0 is the receiver; the arguments follow, then the locals.
    String* registerName = nullptr;
    for (int32_t i = 0; i < localCount; ++i)
        if (frame->registerName(1 + argumentCount + i, registerName)
            && String::equalsNullable(registerName, wanted)) {
            slot = { true, i, &locals[i] };
            return true;
        }
    for (int32_t i = 0; i < argumentCount; ++i)
        if (frame->registerName(1 + i, registerName) && String::equalsNullable(registerName, wanted)) {
            slot = { false, i, &arguments[i] };
            return true;
        }
    return false;
}

} // namespace tvmplus
