// runtime/vm/exec/tests/EntryPointFixture.h
//
// A core with one method running: a pool, a MethodInfo of it, its
// MethodEnv and the MethodFrame that compiled code would have pushed, so
// that entry points taking the frame reach the core as they do in a real
// call. Plus stand-in script objects whose conversions are fixed and
// counted, over stand-in Traits of the builtin types the operators test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/core/tests/ErrorToplevelFixture.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

// A script object whose valueOf gives `primitive` and whose toString gives
// `text`; it counts which of the two conversions ran.
class ConversionProbeObject : public ScriptObject {
public:
    ConversionProbeObject(const Traits* traits, Atom primitive, String* text)
        : ScriptObject(traits)
        , m_primitive(primitive)
        , m_text(text)
    {
    }
    Atom defaultValue() override
    {
        ++defaultValueCalls;
        return m_primitive;
    }
    String* defaultStringValue() override
    {
        ++defaultStringValueCalls;
        return m_text;
    }

    int defaultValueCalls = 0;
    int defaultStringValueCalls = 0;

private:
    Atom m_primitive;
    String* m_text;
};

// The error a body raised, or none.
struct RaisedError {
    bool raised = false;
    ScriptErrorClass errorClass = ScriptErrorClass::Error;
    int32_t errorId = 0;
    std::string arg1;
    std::string arg2;
};

class EntryPointFixture : public CoreFixture {
protected:
    EntryPointFixture()
    {
        m_pool = PoolObject::create(core(), kNoBytes, sizeof kNoBytes, 0);
        m_method = MethodInfo::create(gc(), 0, m_pool, nullptr, 0, nullptr);
        m_env = new (gc(), VHgc::AllocHasPointers) MethodEnv(m_method);
        m_rooted[0] = m_pool;
        m_rooted[1] = m_method;
        m_rooted[2] = m_env;
        m_root = std::make_unique<VHgc::GCRoot>(gc(), m_rooted, sizeof m_rooted);
        m_frame.previous = nullptr;
        m_frame.envWord = reinterpret_cast<uintptr_t>(m_env);
        core()->setFunctionTraits(&functionTraits);
    }
    ~EntryPointFixture() override { m_root.reset(); }

    MethodFrame* frame() { return &m_frame; }
    MethodEnv* env() { return m_env; }
    PoolObject* pool() { return m_pool; }

    // --- Values -------------------------------------------------------------

    Atom str(const char* text) { return latin1(text)->toAtom(); }
    Atom num(double x) { return core()->doubleToAtom(x); }
    Atom boxed(double x) // a boxed double even for int32 values
    {
        auto* box = static_cast<double*>(gc()->alloc(sizeof(double), 0));
        *box = x;
        return pointerToAtom(box, kNumberKind);
    }
    Atom ns(const char* uri)
    {
        return core()->newNamespaceOfKind(core()->internStringLatin1(uri), 0)->toAtom();
    }
    ConversionProbeObject* object(
        const Traits& traits, Atom primitive = kUndefinedAtom, const char* text = "[object]")
    {
        return new (
            gc(), VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocCounted)
            ConversionProbeObject(&traits, primitive, latin1(text));
    }

    // The text of a string atom; fails the test for any other atom.
    std::string text(Atom a)
    {
        if (!atomIsString(a)) {
            ADD_FAILURE() << "not a string atom: " << a;
            return {};
        }
        return textOf(String::fromAtom(a));
    }
    // The value of a number atom; fails the test for any other atom.
    static double number(Atom a)
    {
        if (atomIsInt(a))
            return double(atomIntValue(a));
        if (atomIsDouble(a))
            return atomDoubleValue(a);
        ADD_FAILURE() << "not a number atom: " << a;
        return 0;
    }

    template <class Body> static RaisedError errorOf(Body&& body)
    {
        RaisedError out;
        try {
            body();
        } catch (const BuiltinErrorThrown& e) {
            out = { true, error_test::scriptErrorClassOf(e.classNumber), e.errorId, e.arg1, e.arg2 };
        }
        return out;
    }

    // Stand-in Traits of the builtin types the entry points test, and a
    // small user class chain: Widget <- Gadget, and unrelated Sprocket.
    Traits objectTraits { kBuiltinObject, nullptr };
    Traits functionTraits { kBuiltinFunction, &objectTraits };
    Traits methodClosureTraits { kBuiltinMethodClosure, &functionTraits };
    Traits classTraits { kBuiltinClass, &objectTraits };
    Traits dateTraits { kBuiltinDate, &objectTraits };
    Traits xmlTraits { kBuiltinXML, &objectTraits };
    Traits xmlListTraits { kBuiltinXMLList, &objectTraits };
    Traits booleanTraits { kBuiltinBoolean, &objectTraits };
    Traits intTraits { kBuiltinInt, &objectTraits };
    Traits uintTraits { kBuiltinUint, &objectTraits };
    Traits numberTraits { kBuiltinNumber, &objectTraits };
    Traits stringTraits { kBuiltinString, &objectTraits };
    Traits namespaceTraits { kBuiltinNamespace, &objectTraits };
    Traits voidTraits { kBuiltinVoid, nullptr };
    Traits widgetTraits { kBuiltinNone, &objectTraits };
    Traits gadgetTraits { kBuiltinNone, &widgetTraits };
    Traits sprocketTraits { kBuiltinNone, &objectTraits };

private:
    static constexpr uint8_t kNoBytes[8] = {};
    PoolObject* m_pool = nullptr;
    MethodInfo* m_method = nullptr;
    MethodEnv* m_env = nullptr;
    void* m_rooted[3] = {};
    std::unique_ptr<VHgc::GCRoot> m_root;
    MethodFrame m_frame {};
};

} // namespace tvmplus
