// runtime/vm/exec/BodyScope.h
//
// BodyScope: what a hand-written method body needs to reach script values
// by name, so that the body reads close to its declaration. It pushes the
// method's frame (as compiled code does) and offers typed property reads
// and writes, calls and construction by public name, the script
// conversions, and a try/catch of script exceptions. Everything goes
// through the same entry points compiled code calls, so errors are the
// script errors (TypeError 1009 on null, 1006 on a non-function, ...).
//
//     // public function describe(prefix:String):String
//     String* Widget_describe(ScriptObject* self, String* prefix, MethodEnv* env)
//     {
//         BodyScope s(env);
//         const Atom me = self->toAtom();
//         const int32_t n = s.get<int32_t>(me, builtinlib::names::count);
//         s.set(me, "count", n + 1);
//         const Atom shown = s.call(me, "draw", {s.atom(prefix)});
//         const Atom caught = s.tryCatch([&] { s.call(me, "validate"); });
//         if (caught != kUndefinedAtom)
//             return s.to<String*>(caught);
//         return s.to<String*>(shown);
//     }
//
// Names are public names of the running API version: a generated key
// (builtinlib::names::count, interned once per core) or a text (interned at
// each use). Values cross as atoms; get<T> and to<T> convert with the
// script conversions (int32_t, uint32_t, double, bool, String*, Atom).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotCalls.h"
#include "runtime/vm/exec/AotConversions.h"
#include "runtime/vm/exec/AotProperties.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {

class BodyScope {
public:
    explicit BodyScope(MethodEnv* env)
        : m_env(env)
        , m_guard(env)
    {
    }
    BodyScope(const BodyScope&) = delete;
    BodyScope& operator=(const BodyScope&) = delete;

    MethodEnv* env() const { return m_env; }
    MethodFrame* frame() { return m_guard.frame(); }
    TvmCore* core() { return frame()->core(); }
    Toplevel* toplevel() { return m_env->toplevel(); }
    // The default XML namespace of the rest of the body, as a compiled
    // method that works on XML sets it.
    void setDxns(Namespace* ns) { m_guard.setDxns(ns); }

    // The public name of text, or of a generated key.
    Multiname name(const char* text)
    {
        return Multiname(toplevel()->publicNamespace(), core()->internStringLatin1(text));
    }
    Multiname name(NameKey key) { return Multiname(toplevel()->publicNamespace(), nameOf(m_env, key)); }

    // --- Values ---------------------------------------------------------------

    Atom atom(Atom a) { return a; }
    Atom atom(int32_t i) { return intToAtom(i); }
    Atom atom(uint32_t u) { return aotUintToAtom(frame(), u); }
    Atom atom(double d) { return aotNumberToAtom(core(), d); }
    Atom atom(bool b) { return booleanToAtom(b); }
    Atom atom(String* s) { return s ? s->toAtom() : kNullStringAtom; }
    Atom atom(const char* text) { return core()->internStringLatin1(text)->toAtom(); }

    template <class T> T to(Atom a);

    // --- Properties -------------------------------------------------------------

    template <class T = Atom, class Name> T get(Atom object, Name property)
    {
        const Multiname m = name(property);
        return to<T>(aotGetProperty(frame(), &m, object));
    }
    template <class V, class Name> void set(Atom object, Name property, V value)
    {
        const Multiname m = name(property);
        aotSetProperty(frame(), &m, object, atom(value));
    }

    // --- Calls and construction -------------------------------------------------

    // object.method(args...); method a text or a generated key.
    template <class Name> Atom call(Atom object, Name method, std::initializer_list<Atom> args = {})
    {
        const Multiname m = name(method);
        std::vector<Atom> argv = withReceiver(object, args);
        return aotCallProperty(frame(), &m, int32_t(argv.size()), argv.data());
    }
    // function(args...) with a null receiver.
    Atom callFunction(Atom function, std::initializer_list<Atom> args = {})
    {
        std::vector<Atom> argv = withReceiver(kNullObjectAtom, args);
        return aotCallFunction(frame(), function, int32_t(argv.size()), argv.data());
    }
    // new type(args...)
    Atom construct(Atom type, std::initializer_list<Atom> args = {})
    {
        std::vector<Atom> argv = withReceiver(kNullObjectAtom, args);
        return aotConstruct(frame(), type, int32_t(argv.size()), argv.data());
    }
    // new object.property(args...)
    template <class Name> Atom construct(Atom object, Name property, std::initializer_list<Atom> args = {})
    {
        const Multiname m = name(property);
        std::vector<Atom> argv = withReceiver(object, args);
        return aotConstructProperty(frame(), &m, int32_t(argv.size()), argv.data());
    }

    // --- try/catch ----------------------------------------------------------------

    // Runs body; answers undefined when it finished, else the value a script
    // exception threw (uncatchable ones pass on). The core's frame links are
    // repaired as a compiled catch would.
    template <class Body> Atom tryCatch(Body&& body)
    {
        ExceptionFrame handler;
        handler.beginTry(core(), ExceptionFrame::kScriptTry);
        try {
            body();
            handler.endTry();
            return kUndefinedAtom;
        } catch (const ScriptException& e) {
            handler.beginCatch();
            if (e.isUncatchable())
                throw;
            return e.atom();
        }
    }

private:
    // The argument cells. The collector does not scan this buffer, but every
    // atom in it is also held by the caller's initializer list (alive to the
    // end of the full expression) or the receiver parameter.
    static std::vector<Atom> withReceiver(Atom receiver, std::initializer_list<Atom> args)
    {
        std::vector<Atom> argv;
        argv.reserve(args.size() + 1);
        argv.push_back(receiver);
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    MethodEnv* m_env;
    MethodFrameGuard m_guard;
};

template <> inline Atom BodyScope::to<Atom>(Atom a)
{
    return a;
}
template <> inline int32_t BodyScope::to<int32_t>(Atom a)
{
    return aotToInt32(frame(), a);
}
template <> inline uint32_t BodyScope::to<uint32_t>(Atom a)
{
    return aotToUint32(frame(), a);
}
template <> inline double BodyScope::to<double>(Atom a)
{
    return aotToNumber(frame(), a);
}
template <> inline bool BodyScope::to<bool>(Atom a)
{
    return aotToBoolean(frame(), a);
}
template <> inline String* BodyScope::to<String*>(Atom a)
{
    return aotCoerceString(frame(), a);
}

} // namespace tvmplus
