// runtime/vm/core/OverrideSignatureCheck.cpp
#include "runtime/vm/core/OverrideSignatureCheck.h"

#include <string>

#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ResolvedSignature.h"

namespace tvmplus {

namespace {

constexpr int32_t kIllegalOverride = 1053; // "Illegal override of %1 in %2."

class TextCollector : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

// The error's arguments: the class's name in its namespace, and the class.
std::string qualifiedText(const Traits* t)
{
    TextCollector out;
    TextWriter writer(&out);
    Multiname(t->ns(), t->name()).format(writer);
    return out.text;
}

std::string traitsText(const Traits* t)
{
    TextCollector out;
    TextWriter writer(&out);
    t->printName(writer);
    return out.text;
}

// "*" stands for the any type.
TextWriter& writeType(TextWriter& w, const Traits* t)
{
    if (!t)
        return w.write("*");
    t->printName(w);
    return w;
}

TextWriter& writeMethod(TextWriter& w, const MethodInfo* m)
{
    if (String* name = m->getMethodName())
        return w.writeString(name);
    return w.write("?");
}

// The two-line description of a mismatch: what the base declares, then
// what the override declares.
void describe(TextWriter& w, const char* what, const Traits* baseType, const MethodInfo* base,
    const Traits* overType, const MethodInfo* over)
{
    w.write("\n").write(what).write("\n");
    writeMethod(writeType(w.write("   virt "), baseType).write(" "), base).write("\n");
    writeMethod(writeType(w.write("   over "), overType).write(" "), over).write("\n");
}

// Object's instance Traits; a null receiver is the one of a method bound
// to no Traits while the core has no Object Traits yet, which is Object's
// all the same.
bool isObjectReceiver(const Traits* t)
{
    return !t || t->builtinType() == kBuiltinObject;
}

// The interface binding's methods against the class binding f: the kind
// must fit first, then each accessor half present in the interface.
bool implementationMatches(TextWriter& console, const Traits* owner, TraitsBindings* iface, Binding b,
    TraitsBindings* bindings, Binding f)
{
    switch (bindingKind(b)) {
    case kBindMethod:
        return bindingKind(f) == kBindMethod
            && overrideSignatureMatches(
                console, owner, iface->method(bindingId(b)), bindings->method(bindingId(f)));
    case kBindGet:
    case kBindSet:
    case kBindGetSet:
        if (hasGetter(b) && !(hasGetter(f) && isAccessorBinding(f)))
            return false;
        if (hasSetter(b) && !(hasSetter(f) && isAccessorBinding(f)))
            return false;
        if (hasGetter(b)
            && !overrideSignatureMatches(
                console, owner, iface->method(getterMethodId(b)), bindings->method(getterMethodId(f))))
            return false;
        return !hasSetter(b)
            || overrideSignatureMatches(
                console, owner, iface->method(setterMethodId(b)), bindings->method(setterMethodId(f)));
    default:
        return true; // interfaces declare no data members
    }
}

bool interfaceMatches(TextWriter& console, const Traits* owner, Traits* interface, TraitsBindings* bindings)
{
    TraitsBindings* iface = interface->getTraitsBindings();
    if (!iface->hasLayout())
        return true; // an unresolved interface has no methods to compare yet
    const MultinameHashtable* table = iface->table();
    for (uint32_t i = table->nextIndex(0); i; i = table->nextIndex(i)) {
        const Binding b = table->valueAt(i);
        const Binding f = bindings->findBinding(table->keyAt(i), table->namespaceAt(i));
        if (f == kBindingAmbiguous || !implementationMatches(console, owner, iface, b, bindings, f))
            return false;
    }
    return true;
}

} // namespace

void resolveMemberSignatures(Traits* t, TraitsBindings* bindings, Toplevel* toplevel)
{
    if (bindings->hasLayout())
        for (uint32_t id = 0; id < bindings->methodCount(); ++id)
            if (MethodInfo* m = bindings->method(id))
                m->resolveSignature(toplevel);
    if (MethodInfo* init = t->init())
        init->resolveSignature(toplevel);
}

bool overrideSignatureMatches(TextWriter& console, const Traits* owner, MethodInfo* base, MethodInfo* over)
{
    if (base == over)
        return true;
    if (!base || !over)
        return false; // an implementation is missing
    ResolvedSignature* bs = base->getSignature();
    ResolvedSignature* os = over->getSignature();

    if (bs->returnTraits() != os->returnTraits()) {
        describe(console, "return types dont match", bs->returnTraits(), base, os->returnTraits(), over);
        return false;
    }
    if (bs->paramCount() != os->paramCount() || bs->optionalCount() != os->optionalCount()) {
        console.write("\nparam count mismatch\n");
        writeMethod(console.write("   virt params=")
                        .writeInt(bs->paramCount())
                        .write(" optional=")
                        .writeInt(bs->optionalCount())
                        .write(" "),
            base)
            .write("\n");
        writeMethod(console.write("   over params=")
                        .writeInt(os->paramCount())
                        .write(" optional=")
                        .writeInt(os->optionalCount())
                        .write(" "),
            over)
            .write("\n");
        return false;
    }

    // The receiver: callers through the base pass it as the base's
    // receiver type, so the owner must be usable as that type.
    const Traits* receiver = bs->paramTraits(0);
    if (!owner->isSubtype(receiver) || !Traits::representationsCompatible(owner, receiver)) {
        if (owner->isMachineType() || !isObjectReceiver(receiver)) {
            describe(console, "param 0 incompatible", receiver, base, owner, over);
            return false;
        }
        over->setFlag(MethodInfo::kOverrideChecked);
    }

    for (int32_t k = 1; k <= bs->paramCount(); ++k) {
        if (bs->paramTraits(k) != os->paramTraits(k)) {
            const std::string what = "param " + std::to_string(k) + " incompatible";
            describe(console, what.c_str(), bs->paramTraits(k), base, os->paramTraits(k), over);
            return false;
        }
    }

    if (base->hasFlag(MethodInfo::kOverrideChecked))
        over->setFlag(MethodInfo::kOverrideChecked);
    return true;
}

bool overrideSignaturesMatch(TextWriter& console, Traits* t, TraitsBindings* bindings)
{
    if (!bindings->hasLayout())
        return true;
    const Traits* owner = bindings->owner();
    if (TraitsBindings* base = bindings->base(); base && base->hasLayout()) {
        const uint32_t inherited
            = base->methodCount() < bindings->methodCount() ? base->methodCount() : bindings->methodCount();
        for (uint32_t id = 0; id < inherited; ++id) {
            // An empty base entry is the free setter half of a lone
            // getter: a setter added there replaces nothing.
            MethodInfo* virt = base->method(id);
            MethodInfo* over = bindings->method(id);
            if (virt && over != virt && !overrideSignatureMatches(console, owner, virt, over))
                return false;
        }
    }
    if (t->isInterface())
        return true;
    for (Traits* const* s = t->secondarySupertypes(); *s; ++s)
        if ((*s)->isInterface() && !interfaceMatches(console, owner, *s, bindings))
            return false;
    return true;
}

void checkOverrideSignatures(Traits* t, TraitsBindings* bindings, Toplevel* toplevel)
{
    TvmCore* core = t->core();
    if (!core)
        return;
    if (overrideSignaturesMatch(core->console(), t, bindings))
        return;
    if (toplevel) {
        raiseScriptError(
            toplevel, ScriptErrorClass::VerifyError, kIllegalOverride, qualifiedText(t), traitsText(t));
    }
    if (core->config().verifyOnly)
        core->console().write("ILLEGAL OVERRIDE\n");
}

} // namespace tvmplus
