// runtime/vm/exec/AotTypes.cpp
#include "runtime/vm/exec/AotTypes.h"

#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/EntryPointErrors.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {

namespace {

// The builtin type of the Traits a primitive kind coerces as, by kind.
// Objects use their own Traits; the null kinds and undefined never get
// here, and their entry matches no Traits.
constexpr BuiltinType kNoTraits = BuiltinType(-1);
constexpr BuiltinType kPrimitiveKindTypes[8] = {
    kNoTraits,
    kNoTraits,
    kBuiltinString,
    kBuiltinNamespace,
    kNoTraits,
    kBuiltinBoolean,
    kBuiltinInt,
    kBuiltinNumber,
};

// Whether a value that is neither null nor undefined has the target type
// or a subtype of it.
bool valueHasType(Atom atom, const Traits* target)
{
    if (atomKind(atom) == kObjectKind)
        return atomPointer<ScriptObject>(atom)->traits()->isSubtype(target);
    // The value types are final classes directly under Object, which has
    // its own rule: only the type itself matches.
    return kPrimitiveKindTypes[atomKind(atom)] == target->builtinType();
}

} // namespace

Atom coerceToClassType(TvmCore* core, Atom atom, const Traits* target)
{
    if (atomIsNullOrUndefined(atom))
        return atom;
    if (atomKind(atom) == kObjectKind && atomPointer<ScriptObject>(atom)->traits()->isSubtype(target))
        return atom;
    raiseCoercionFailed(core, atom, target);
}

Atom coerceAtomToType(TvmCore* core, Atom atom, const Traits* target)
{
    if (!target)
        return atom;
    switch (target->builtinType()) {
    case kBuiltinBoolean:
        return core->booleanAtom(atom);
    case kBuiltinInt:
        return intToAtom(core->atomToInt32(atom));
    case kBuiltinUint:
        return uintToAtom(uint32_t(core->atomToInt32(atom)));
    case kBuiltinNumber:
        return core->numberAtom(atom);
    case kBuiltinObject:
        return atom == kUndefinedAtom ? kNullObjectAtom : atom;
    case kBuiltinString:
        return atomIsNullOrUndefined(atom) ? kNullStringAtom : core->atomToString(atom)->toAtom();
    default:
        if (atomIsNullOrUndefined(atom))
            return target->builtinType() == kBuiltinVoid ? kUndefinedAtom : kNullObjectAtom;
        if (valueHasType(atom, target))
            return atom;
        raiseCoercionFailed(core, atom, target);
    }
}

bool aotIsTypeLate(MethodFrame* frame, Atom value, Atom classValue)
{
    Toplevel* toplevel = toplevelOfFrame(frame);
    return frame->core()->atomIsType(value, toplevel->classTraitsOfAtom(classValue));
}

Atom aotAsTypeLate(MethodFrame* frame, Atom value, Atom classValue)
{
    return aotIsTypeLate(frame, value, classValue) ? value : kNullObjectAtom;
}

bool aotInstanceOf(MethodFrame* frame, Atom value, Atom type)
{
    return toplevelOfFrame(frame)->instanceOf(value, type) == kTrueAtom;
}

String* aotTypeof(MethodFrame* frame, Atom atom)
{
    return frame->core()->typeOf(atom);
}

void aotThrowVerifyError(MethodEnv* env)
{
    raiseCorruptBlock(env->method()->pool()->core(), env->toplevel());
}

} // namespace tvmplus
