// net/access/bridge/tests/BridgeFixture.h
//
// What the bridge's tests share: a toplevel with its movie and running
// code, net script objects with and without a peer, a peer whose methods
// a spy serves (legacy class 2106, whose entry the test replaces), script
// functions made from lambdas, and readers of legacy and script values.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gen/platform/PlatformBlock.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/bridge/LegacyValueConversion.h"
#include "net/access/bridge/NetScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/events/tests/EventsFixture.h"
#include "player/sharedobjects/SharedObjectRecord.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus::player_vm_test {

// One recorded call. The arguments are turned into text at once, so checking them later does not
// depend on the legacy values still being alive.
struct SpyCall {
    uint32_t method = 0;
    std::vector<std::string> arguments;
    LegacyScriptObject* self = nullptr;
};
// Global because the spy is a plain static function with no fixture to reach. The fixture clears
// it at both ends, so a test sees only its own calls.
inline std::vector<SpyCall> g_calls;

// The UTF-8 bytes belong to the caller and are released with free once copied. A value that gives
// no string reads as empty text.
inline std::string legacyText(CorePlayer* player, ScriptAtom value)
{
    StringRep16* string = player->valueToString16(value);
    char* bytes = string ? string->toUtf8() : nullptr;
    std::string text = bytes ? bytes : "";
    std::free(bytes);
    return text;
}

// A script function running a lambda (argc, argv with the receiver first).
class LambdaFunction final : public FunctionObject {
public:
    using Body = std::function<Atom(int32_t, Atom*)>;
    LambdaFunction(VTable* functionVTable, Body body)
        : FunctionObject(functionVTable, nullptr, &LambdaFunction::callThrough)
        , m_body(new Body(std::move(body)))
    {
    }
    ~LambdaFunction() override { delete m_body; }

private:
    // The cast holds because only LambdaFunction's constructor installs this entry.
    static Atom callThrough(FunctionObject* function, int32_t argc, Atom* argv)
    {
        Body body = *static_cast<LambdaFunction*>(function)->m_body; // the call may free the function
        return body(argc, argv);
    }
    Body* m_body;
};

// Swaps the native entry of the SharedObject class for a spy during each test and supplies running
// code, so that net script objects can be built and their calls to a peer observed. A test makes
// an object with withSpyPeer, calls invoke on it and then reads g_calls; script-side results are
// gathered through watch and the value readers.
class BridgeFixture : public EventsFixture {
protected:
    explicit BridgeFixture(CorePlayer* (*makePlayer)(VHgc::GC*) = nullptr)
        : EventsFixture(makePlayer)
    {
        // NetScriptObject's constructor asks for the current security context and throws without
        // calling code, so this guard must be in place before a test constructs one.
        m_code = std::make_unique<CodeContextFrameGuard>(core(), toplevel->codeContext());
        g_calls.clear();
        registerSharedObjectNative(&spy);
    }
    ~BridgeFixture() override
    {
        // The registration is not tied to a fixture, so the real dispatcher has to be put back or
        // later tests would still reach the spy.
        registerSharedObjectNative(&SharedObject::dispatchNativeCall);
        g_calls.clear();
        m_code.reset();
    }

    // Records the call and answers its argument count.
    static void spy(LegacyNativeCall& call)
    {
        SpyCall made;
        made.method = uint32_t(call.methodId);
        for (int32_t i = 0; i < call.argumentCount; ++i)
            made.arguments.push_back(player_vm_test::legacyText(call.player, call.arguments[i]));
        made.self = call.player->toLegacyObject(call.thisValue);
        g_calls.push_back(std::move(made));
        // Gives tests a result to follow back through the conversion: an invoke with three values
        // answers 3.
        call.result = ScriptAtom::integer(call.argumentCount);
    }

    ClassClosure* sharedObjectClass() { return platformClass(platformlib::classes::SharedObject); }
    NetScriptObject* construct(ClassClosure* type)
    {
        // The class itself fills the receiver slot, which the argument count of 0 does not
        // include.
        Atom argv[1] = { type->toAtom() };
        return hold(dynamic_cast<NetScriptObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    }
    // A SharedObject made with new: no peer.
    NetScriptObject* peerless() { return construct(sharedObjectClass()); }
    NetScriptObject* newNetConnection()
    {
        return construct(platformClass(platformlib::classes::NetConnection));
    }
    // A NetConnection whose peer's methods the spy serves.
    NetScriptObject* withSpyPeer()
    {
        NetScriptObject* object = newNetConnection();
        // The peer is a bare legacy object. The class number alone sends its calls to the spy,
        // because methods are looked up by class and index, even though the script object is a
        // NetConnection.
        object->adoptPeer(player()->newLegacyObject(0), int32_t(kNativeClassSharedObject));
        return object;
    }

    ArrayObject* newArray()
    {
        return hold(static_cast<ArrayObject*>(ObjectCreators::current()->newArray(toplevel, nullptr, 0)));
    }
    ScriptObject* newObject() { return hold(ObjectCreators::current()->newObject(toplevel)); }
    void set(ScriptObject* object, const char* name, Atom value)
    {
        toplevel->setPublicProperty(object->toAtom(), str(name), value);
    }
    Atom get(ScriptObject* object, const char* name)
    {
        return toplevel->getPublicProperty(object->toAtom(), str(name));
    }
    // The returned function is not yet held; a caller that needs it to outlive the next collection
    // must hold it, as function does.
    LambdaFunction* eventFunction(LambdaFunction::Body body)
    {
        VTable* functionVTable = toplevel->builtinClass(builtinlib::classes::Function)->ivtable();
        const uint32_t size = functionVTable->traits()->totalSize();
        // The instance size in the traits can exceed the C++ size. Sizes of 120 and 96 would add
        // 24 bytes; a smaller traits size adds 0, where a bare unsigned subtraction would wrap
        // around.
        const size_t extra = size > sizeof(LambdaFunction) ? size - sizeof(LambdaFunction) : 0;
        return new (core()->gc(), ScriptObject::kObjectFlags, extra)
            LambdaFunction(functionVTable, std::move(body));
    }
    Atom function(LambdaFunction::Body body) { return hold(eventFunction(std::move(body)))->toAtom(); }
    // Logs "type;" for each event of type and keeps the last one.
    void watch(EventDispatcherObject* target, const char* type)
    {
        // Copied because the listener outlives this call and the caller's pointer may not. The
        // listener also captures the fixture, so it must not fire after the fixture is gone.
        const std::string name = type;
        target->addEventListener(str(type), hold(listener([this, name](EventObject* e) {
            log += name + ";";
            m_lastEvent = hold(e);
        })),
            false, 0, false);
    }
    EventObject* watchAsyncErrors(EventDispatcherObject* target)
    {
        watch(target, "asyncError");
        return m_lastEvent;
    }

    ScriptAtom legacyText(const char* text)
    {
        return ScriptAtom::string(StringRep16::fromCString(player(), text, 10));
    }
    std::string legacyToText(ScriptAtom value) { return player_vm_test::legacyText(player(), value); }
    // "name=value,..." of the dynamic properties, sorted by name.
    std::string sortedNames(ScriptObject* object)
    {
        std::vector<std::string> pairs;
        // Index 0 starts the enumeration, and a returned index of 0 ends it.
        for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i))
            pairs.push_back(textOf(core()->atomToString(object->nextName(i))) + "="
                + textOf(core()->atomToString(object->nextValue(i))));
        // Makes the text independent of enumeration order: properties b = 2 and a = 1 always give
        // "a=1,b=2". Whole pairs are compared, so "a1=2" comes before "a=1", as the digit sorts
        // before the equals sign.
        std::sort(pairs.begin(), pairs.end());
        std::string out;
        for (const std::string& pair : pairs)
            out += (out.empty() ? "" : ",") + pair;
        return out;
    }

    std::unique_ptr<CodeContextFrameGuard> m_code;
    // Shared by every watch of the fixture: the latest event of any watched type replaces the one
    // before, and it is null until the first arrives.
    EventObject* m_lastEvent = nullptr;
};

} // namespace tvmplus::player_vm_test
