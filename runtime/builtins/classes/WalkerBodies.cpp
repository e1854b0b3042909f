// runtime/builtins/classes/WalkerBodies.cpp: the bodies of Walker, the
// reviver walk of JSON.parse. The walk reads, writes and deletes
// properties as script code would (getters and setters run), so a reviver
// sees what a script walk would show it.
#include "gen/builtin/Array.h"
#include "gen/builtin/Walker.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotEnumeration.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

namespace {

// holder[key] as a late-bound public name.
class LateName {
public:
    explicit LateName(BodyScope& s)
        : m_s(s)
        , m_name(s.name(""))
    {
        m_name.setFlags(m_name.flags() | Multiname::kRuntimeName);
    }
    Atom get(Atom object, String* key)
    {
        return aotGetPropertyLate(m_s.frame(), &m_name, key->toAtom(), object);
    }
    void set(Atom object, String* key, Atom value)
    {
        aotSetPropertyLate(m_s.frame(), &m_name, key->toAtom(), object, value);
    }
    void remove(Atom object, String* key)
    {
        aotDeletePropertyLate(m_s.frame(), &m_name, key->toAtom(), object);
    }

private:
    BodyScope& m_s;
    Multiname m_name;
};

} // namespace

void Walker_construct(ScriptObject* self, FunctionObject* p_reviver, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    builtinlib::WalkerSlotsAccess<>(self).setReviver(p_reviver);
}

// One step of the walk: revive holder[name]'s own elements or properties
// first (an undefined result deletes the entry), then hand the value to
// the reviver with holder as receiver.
Atom Walker_walk(ScriptObject* self, Atom p_holder, String* p_name, MethodEnv* env)
{
    BodyScope s(env);
    TvmCore* core = s.core();
    core->stackCheck(env);
    LateName late(s);
    const Atom value = late.get(p_holder, p_name);
    auto revive = [&](String* key) {
        const Atom element = Walker_walk(self, value, key, env);
        if (element == kUndefinedAtom)
            late.remove(value, key);
        else
            late.set(value, key, element);
    };
    if (builtinlib::Array_class<ClassClosure>(s.toplevel())->isInstance(value)) {
        const uint32_t length = s.get<uint32_t>(value, "length");
        for (uint32_t i = 0; i < length; ++i)
            revive(core->internUint(i));
    } else if (atomIsObject(value)) {
        // for-in order: own properties, then inherited ones, where the walk
        // stops.
        Atom cursor = value;
        int32_t index = 0;
        while (aotHasNext2(env, &cursor, &index)) {
            String* key = core->atomToString(aotNextName(s.frame(), cursor, index));
            if (!core->atomToBoolean(s.call(value, "hasOwnProperty", { key->toAtom() })))
                break;
            revive(key);
        }
    }
    const Atom reviver = objectToAtom(builtinlib::WalkerSlotsAccess<>(self).reviver());
    return s.call(reviver, "call", { p_holder, p_name->toAtom(), value });
}

} // namespace tvmplus
