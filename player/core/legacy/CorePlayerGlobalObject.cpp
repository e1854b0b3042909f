// player/core/legacy/CorePlayerGlobalObject.cpp: the set-up of the legacy
// global object, the native classes it installs, the arguments object of
// legacy calls and the small allocation helpers of legacy values.
//
// The set-up runs in its own movie at level 15999 (the level target paths
// call "_global"). It ends with every member hidden from enumeration and
// each built-in object knowing its global name.
#include "legacy/objects/ActionContext.h"
#include "legacy/objects/LegacyCounting.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyXMLDocument.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/platform/LegacyCapabilities.h"
#include "player/core/platform/PlayerCapabilities.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <limits>

namespace {

// Member attributes the set-up gives.
constexpr uint32_t kHiddenFixed = kMemberDontEnum | kMemberDontDelete;

// The stream family's construction of a legacy NetStream (class 2101).
constexpr uint64_t kLegacyStreamConstruct = 200;

// Methods of the NetConnection prototype, by their class-2100 method id.
constexpr const char* kNetConnectionMethods[] = { "connect", "close", "call", "addHeader",
    "connectedProxyType", "usingTLS", "protocol", "nearID", "farID", "nearNonce", "farNonce" };

// Each new NetConnection is a connection object (kind 15), not connected.
void netConnectionInitialiser(LegacyNativeCall& call)
{
    LegacyScriptObject* self = call.player->toLegacyObject(call.thisValue);
    if (!call.constructor || !self || !self->isUnboundPlainObject())
        return;
    self->setKind(kKindNetConnection);
    self->setMemberByName("isConnected", ScriptAtom::boolean(false), kHiddenFixed | kMemberReadOnly);
    self->setStringByName("contentType", "application/x-vcs");
}

// Each new NetStream becomes a stream of the connection it is given (and of
// the peer or group its second argument names): the stream family's own
// construction, code 200, whose dispatcher the media layer registers. An
// object made without a NetConnection stays a plain object.
void netStreamInitialiser(LegacyNativeCall& call)
{
    LegacyScriptObject* self = call.player->toLegacyObject(call.thisValue);
    const LegacyNativeDispatcher streams = findNativeDispatcher(kNativeClassNetStream);
    if (!call.constructor || !self || !streams)
        return;
    ScriptAtom arguments[3] = { ScriptAtom::object(self), ScriptAtom::undefined(), ScriptAtom::undefined() };
    const int32_t given = std::clamp(call.argumentCount, 0, 2);
    for (int32_t i = 0; i < given; ++i)
        arguments[i + 1] = call.arguments[i];
    LegacyNativeCall construct = call;
    construct.arguments = arguments;
    construct.argumentCount = given + 1;
    construct.methodId = kLegacyStreamConstruct;
    construct.result = ScriptAtom::undefined();
    streams(construct);
}

// SharedObject instances come from SharedObject.getLocal; new makes a
// plain object.
void sharedObjectInitialiser(LegacyNativeCall&)
{
}

} // namespace

LegacyScriptObject* CorePlayer::getGlobalObject(bool create)
{
    if (!m_globalObject && create && !m_settingUpGlobal)
        setUpGlobalObject();
    return m_globalObject;
}

bool CorePlayer::setUpGlobalObject()
{
    if (m_settingUpGlobal || m_globalObject)
        return false;
    // 1. Trace the set-up and flag it running until it ends.
    VHgc::TelemetryTextSpan span(m_gc->telemetry(), ".qmv.globalobject",
        m_currentContext ? m_currentContext->getUrl() : "(null context!)");
    struct Flag {
        bool& flag;
        ~Flag() { flag = false; }
    } flag { m_settingUpGlobal = true };
    // The previous security context comes back however the set-up ends.
    SecurityContextScope restore(this, nullptr);
    // 2. The security-context table is the network layer's; the context of
    // the running code is the one the global object belongs to.
    ScriptPlayer* movie = getOrCreateLevel(ScriptPlayer::kGlobalLevel, true);
    if (LegacyScriptObject* root = clipObject(movie))
        root->setSecurityContext(m_currentContext);
    // 3. Create the global object, kept alive by the player.
    LegacyScriptObject* global = newLegacyObject(0);
    retainObject(global);
    m_globalObject = global;
    global->setMember(m_names.global, ScriptAtom::object(global), 0);
    // 4. The factories for native functions and constructors.
    defineNativeFunction(global, "TXnative", nativeFunctionFactory, 0);
    defineNativeFunction(global, "TXconstructor", nativeFunctionFactory, 1);
    // 5. Object first, so that Function's prototype can inherit from it;
    // Object's prototype ends every chain.
    ScriptAtom objectClass = ScriptAtom::undefined();
    ScriptAtom functionClass = ScriptAtom::undefined();
    makeNativeFunction(kNativeClassObject, kObjectConstructor, true, &objectClass);
    global->setMember(internString("Object"), objectClass, 0);
    makeNativeFunction(kNativeClassObject, kObjectConstructor, true, &functionClass);
    global->setMember(internString("Function"), functionClass, kMemberHiddenBelow6);
    if (LegacyMemberRecord* prototype = functionClass.objectValue()->findMember(m_names.prototype)) {
        LegacyScriptObject* functionPrototype = prototype->value.objectValue();
        setProtoFromGlobalClassName(functionPrototype, "Object", false);
        functionPrototype->setMember(m_names.constructor, functionClass, kHiddenFixed);
    }
    setProtoFromGlobalClassName(objectClass.objectValue(), "Function", true);
    setProtoFromGlobalClassName(functionClass.objectValue(), "Function", true);
    // 6. Before System.capabilities is filled, so that its query copies it.
    m_capabilities->buildServerString();
    // 7. The NaN and Infinity constants.
    global->setNumberByName("NaN", std::numeric_limits<double>::quiet_NaN());
    global->setNumberByName("Infinity", std::numeric_limits<double>::infinity());
    // 8. Date, System, NetConnection, NetStream, SharedObject, XMLNode and XML.
    initLegacySystemObjects(movie, global);
    // 9. Hide the members from enumeration, name their objects and seal them.
    global->deleteMember(m_names.global);
    LegacyScriptObject::Iterator members;
    LegacyScriptObject::beginIteration(members, global, false);
    while (LegacyMemberRecord* member = LegacyScriptObject::nextProperty(members)) {
        member->addAttributes(m_gc, global->memberArray(), kMemberDontEnum);
        const ScriptAtom value = member->value.resolved();
        if (value.isObject())
            value.objectValue()->setOriginName(member->getName());
    }
    global->sealMembers();
    // 10. Tell the debugger the global object exists.
    m_debugger->announceGlobalObject();
    // 11. Add the private bytes property to System.
    if (LegacyMemberRecord* system = global->findMember(internString("System"));
        system && system->value.resolved().isObject())
        addPrivateBytesProperty(system->value.resolved().objectValue());
    return true;
}

void CorePlayer::initLegacySystemObjects(ScriptPlayer* /*movie*/, LegacyScriptObject* global)
{
    LegacyScriptObject* constructor = nullptr;
    LegacyScriptObject* prototype = nullptr;
    // 1. The Date class.
    newNativeClass(dateNative, kDateConstructor, &constructor, &prototype);
    global->setMemberByName("Date", ScriptAtom::object(constructor), 0);
    // 2. System and its capabilities, filled once by their query.
    LegacyScriptObject* system = newLegacyObject(0);
    global->setMemberByName("System", ScriptAtom::object(system), 0);
    LegacyScriptObject* capabilities = newLegacyObject(0);
    system->setMemberByName("capabilities", ScriptAtom::object(capabilities), 0);
    setCapabilityDefaults(capabilities);
    // The query fills the object once and goes again, so content cannot
    // run it a second time.
    ScriptAtom query = ScriptAtom::undefined();
    makeNativeFunction(kCapabilitiesNativeClass, kCapabilitiesQuery, false, &query);
    const ScriptAtom queryName = internString("Query");
    capabilities->setMember(queryName, query, 0);
    ScriptAtom ignored = ScriptAtom::undefined();
    callMethodOfObject(capabilities, "Query", &ignored);
    capabilities->deleteMember(queryName);
    // 3. The NetConnection class and its methods.
    newNativeClass(netConnectionInitialiser, 0, &constructor, &prototype);
    global->setMemberByName("NetConnection", ScriptAtom::object(constructor), 0);
    prototype->setStringByName("proxyType", "none");
    for (uint32_t id = 0; id < std::size(kNetConnectionMethods); ++id) {
        ScriptAtom method = ScriptAtom::undefined();
        makeNativeFunction(kNativeClassNetConnection, id, false, &method);
        prototype->setMemberByName(kNetConnectionMethods[id], method, kHiddenFixed);
    }
    // 4. The NetStream class: its prototype is also the one the newer
    // NetStream's legacy peers take, and its first stream gives it the
    // stream's properties.
    newNativeClass(netStreamInitialiser, 0, &constructor, &prototype);
    global->setMemberByName("NetStream", ScriptAtom::object(constructor), 0);
    // 5. The SharedObject class.
    newNativeClass(sharedObjectInitialiser, 0, &constructor, &prototype);
    global->setMemberByName("SharedObject", ScriptAtom::object(constructor), 0);
    // 6. XMLNode and XML, whose documents the shared-object reader rebuilds
    // from their text. A document is a node: XML's prototype inherits
    // XMLNode's, which carries the node properties from the start.
    LegacyScriptObject* nodePrototype = nullptr;
    newNativeClass(xmlNative, 0, &constructor, &nodePrototype);
    global->setMemberByName("XMLNode", ScriptAtom::object(constructor), 0);
    LegacyScriptObject* carrier = newLegacyObject(0);
    carrier->setProto(ScriptAtom::object(nodePrototype), 0);
    installXMLNodeProperties(carrier);
    newNativeClass(xmlNative, 9, &constructor, &prototype);
    global->setMemberByName("XML", ScriptAtom::object(constructor), 0);
    prototype->setProto(ScriptAtom::object(nodePrototype), 0);
}

void CorePlayer::defineNativeFunction(
    LegacyScriptObject* object, const char* name, LegacyNativeDispatcher dispatcher, uintptr_t data)
{
    LegacyScriptObject* function = newLegacyObject(0);
    function->setNativeFunction(dispatcher);
    function->setNativeData(reinterpret_cast<void*>(data));
    object->setMemberByName(name, ScriptAtom::object(function), 0);
}

void CorePlayer::newNativeClass(LegacyNativeDispatcher initialiser, uintptr_t data,
    LegacyScriptObject** constructor, LegacyScriptObject** prototype)
{
    LegacyScriptObject* made = newLegacyObject(0);
    LegacyScriptObject* madePrototype = newLegacyObject(0);
    setProtoFromGlobalClassName(madePrototype, "Object", false);
    madePrototype->setMember(m_names.constructor, ScriptAtom::object(made), kHiddenFixed);
    made->setMember(m_names.prototype, ScriptAtom::object(madePrototype), kHiddenFixed);
    made->setNativeFunction(initialiser);
    made->setNativeData(reinterpret_cast<void*>(data));
    setProtoFromGlobalClassName(made, "Function", true);
    *constructor = made;
    *prototype = madePrototype;
}

void CorePlayer::setProtoFromGlobalClass(LegacyScriptObject* object, ScriptAtom className, bool hidden)
{
    SecurityContext* saved = m_currentContext;
    if (SecurityContext* own = object->getSecurityContextPtr())
        m_currentContext = own;
    LegacyScriptObject* global = getGlobalObject(false);
    LegacyMemberRecord* classRecord = global ? global->findMember(className) : nullptr;
    const ScriptAtom classValue = classRecord ? classRecord->value.resolved() : ScriptAtom::undefined();
    if (classValue.isObject()) {
        object->setMember(m_names.constructor, classValue, kHiddenFixed);
        if (LegacyMemberRecord* prototype = classValue.objectValue()->findMember(m_names.prototype))
            object->setProto(prototype->value, hidden ? uint32_t(kMemberHiddenBelow6) : 0u);
    }
    m_currentContext = saved;
}

void CorePlayer::setProtoFromGlobalClassName(LegacyScriptObject* object, const char* className, bool hidden)
{
    setProtoFromGlobalClass(object, internString(className), hidden);
}

void CorePlayer::makeArgumentsObject(
    ActionContext* frame, const ScriptAtom* arguments, int32_t count, ScriptAtom* out)
{
    LegacyScriptObject* array = newArray(uint32_t(count > 0 ? count : 0));
    *out = ScriptAtom::object(array);
    LegacyScriptObject* callee = frame ? frame->function() : nullptr;
    LegacyScriptObject* caller = frame && frame->parent() ? frame->parent()->function() : nullptr;
    array->setMemberByName("callee", callee ? ScriptAtom::object(callee) : ScriptAtom::null(), kHiddenFixed);
    array->setMemberByName("caller", caller ? ScriptAtom::object(caller) : ScriptAtom::null(), kHiddenFixed);
    for (int32_t i = 0; i < count; ++i)
        array->push(arguments[i], 0);
}

ScriptAtom* CorePlayer::newAtomArray(uint32_t count)
{
    if (count > 536870911u)
        VHgc::abortTooLargeAllocation();
    auto* items = static_cast<ScriptAtom*>(
        m_gc->alloc(size_t(count ? count : 1) * sizeof(ScriptAtom), VHgc::AllocHasPointers));
    for (uint32_t i = 0; i < count; ++i)
        items[i] = ScriptAtom::undefined();
    return items;
}

uint32_t CorePlayer::pushUndefined(TessicStack& stack, uint32_t count)
{
    return stack.pushUndefined(count);
}
