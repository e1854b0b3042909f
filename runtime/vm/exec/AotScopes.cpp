// runtime/vm/exec/AotScopes.cpp
#include "runtime/vm/exec/AotScopes.h"

#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

// Binding kind 4 exists in the encoding but names nothing.
constexpr uint32_t kBindingKindNothing = 4;

bool hasBinding(Toplevel* toplevel, const Traits* traits, const Multiname* name)
{
    return traits && toplevel->getBinding(traits, name) != kBindingNone;
}

// A with-scope answers by its bindings or by the property on it or along
// its prototype chain.
bool withScopeHas(Toplevel* toplevel, Atom scope, const Multiname* name)
{
    return !atomIsNullOrUndefined(scope) && toplevel->hasProperty(scope, name, vtableOfAtom(toplevel, scope));
}

bool typeHas(Toplevel* toplevel, Atom scope, const Multiname* name)
{
    return !atomIsNullOrUndefined(scope) && hasBinding(toplevel, toplevel->toTraits(scope), name);
}

// The environment that runs script: the one the domain environment has
// registered (a script of another block, such as the builtin library's,
// runs in the environment of its own block), else the pool's own.
MethodEnv* scriptEnvOf(PoolEnv* poolEnv, MethodInfo* script)
{
    if (!script || !poolEnv)
        return nullptr;
    if (MethodEnv* registered = DefinitionLookup::findScriptEnv(poolEnv->domainEnv(), script))
        return registered;
    return script->pool() == poolEnv->pool() ? poolEnv->methodEnv(uint32_t(script->methodId())) : nullptr;
}

} // namespace

Atom findProperty(MethodEnv* env, const Multiname* name, int32_t withBase, int32_t depth, const Atom* scopes,
    bool strict, ScopeSearchOrigin* origin)
{
    if (origin)
        *origin = ScopeSearchOrigin {};
    Toplevel* toplevel = env->toplevel();
    const ScopeChain* chain = env->scope();
    const ScopeTraitsChain* types = chain ? chain->scopeTraits() : nullptr;
    const uint32_t captured = chain ? chain->getSize() : 0;

    int32_t i = depth - 1;
    if (withBase >= 0) {
        for (; i >= withBase && i >= 0; --i) {
            if (withScopeHas(toplevel, scopes[i], name))
                return scopes[i];
        }
    }
    auto answered = [origin](ScopeSearchOrigin::Step step, uint32_t index) {
        if (origin) {
            origin->step = step;
            origin->index = index;
        }
    };
    for (; i > 0; --i) {
        if (typeHas(toplevel, scopes[i], name)) {
            answered(ScopeSearchOrigin::Step::LocalScope, uint32_t(i));
            return scopes[i];
        }
    }
    if (i == 0 && captured > 0) {
        // The bottom local entry's type as the scope-type chain records it.
        const Traits* recorded
            = types && types->fullSize() > captured ? types->entryTraits(captured) : nullptr;
        const Traits* t = recorded
            ? recorded
            : (atomIsNullOrUndefined(scopes[0]) ? nullptr : toplevel->toTraits(scopes[0]));
        if (hasBinding(toplevel, t, name)) {
            answered(ScopeSearchOrigin::Step::LocalScope, 0);
            return scopes[0];
        }
    }
    for (uint32_t k = captured; k-- > 1;) {
        const Atom scope = chain->getScope(k);
        const bool withScope = types && types->isWithScope(k);
        const bool found = withScope ? withScopeHas(toplevel, scope, name)
                                     : hasBinding(toplevel, types ? types->entryTraits(k) : nullptr, name);
        if (found) {
            if (!withScope)
                answered(ScopeSearchOrigin::Step::CapturedScope, k);
            return scope;
        }
    }

    if (name->isAttribute()) {
        if (strict)
            toplevel->throwReferenceError(1065, name);
        return kUndefinedAtom;
    }
    const Atom global = captured > 0 ? chain->getScope(0) : (depth > 0 ? scopes[0] : kUndefinedAtom);
    const bool nameable = (name->name() || name->isRuntimeName()) && !name->isAnyNamespace();
    if (nameable) {
        // The script defining the name (as the method's pool sees it) first;
        // its global is made and its initialiser run on first need, and an
        // initialiser that throws leaves it unmade for the next need.
        MethodInfo* script = DefinitionLookup::findScriptInPoolByMultiname(env->method()->pool(), *name);
        if (DefinitionLookup::isAmbiguous(script))
            toplevel->throwReferenceError(1008, name);
        MethodEnv* scriptEnv = scriptEnvOf(env->poolEnv(), script);
        if (scriptEnv) {
            if (ScriptObject* definer = ScriptEnvironment::ensureInitialized(scriptEnv)) {
                answered(ScopeSearchOrigin::Step::DefiningScript, 0);
                if (origin)
                    origin->script = scriptEnv;
                return pointerToAtom(definer, kObjectKind);
            }
        }
        if (withScopeHas(toplevel, global, name)) {
            if (origin) {
                // hasProperty's own test, by the Traits alone: a binding
                // that names something.
                VTable* vtable = vtableOfAtom(toplevel, global);
                const Binding b = toplevel->getBinding(vtable ? vtable->traits() : nullptr, name);
                if (b != kBindingNone && bindingKind(b) != kBindingKindNothing)
                    answered(ScopeSearchOrigin::Step::GlobalScope, 0);
            }
            return global;
        }
    }
    if (strict)
        toplevel->throwReferenceError(1065, name);
    return global;
}

Atom aotFindPropertyStrict(
    const void*, const Multiname* name, MethodEnv* env, int32_t withBase, int32_t depth, const Atom* scopes)
{
    return findProperty(env, name, withBase, depth, scopes, true);
}

} // namespace tvmplus
