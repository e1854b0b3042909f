// runtime/vm/core/BuiltinTypeCoercion.cpp
#include "runtime/vm/core/BuiltinTypeCoercion.h"

#include <string>

#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

constexpr int32_t kErrCheckTypeFailed = 1034; // "Type Coercion failed: cannot convert %1 to %2."

constexpr uint32_t bit(BuiltinType t)
{
    return 1u << t;
}

// The builtin types every value of a kind belongs to, by atom kind (the
// null words count as kind 0, undefined as the special kind 4).
constexpr uint32_t kKindTypes[8] = {
    bit(kBuiltinNull),
    bit(kBuiltinObject),
    bit(kBuiltinObject) | bit(kBuiltinString),
    bit(kBuiltinNamespace) | bit(kBuiltinObject),
    bit(kBuiltinVoid),
    bit(kBuiltinBoolean) | bit(kBuiltinObject),
    bit(kBuiltinNumber) | bit(kBuiltinObject),
    bit(kBuiltinNumber) | bit(kBuiltinObject),
};

bool kindBelongsTo(Atom atom, BuiltinType type)
{
    const uint32_t kind = atomIsNull(atom) ? 0u : uint32_t(atomKind(atom));
    return (kKindTypes[kind] & bit(type)) != 0;
}

class TextOutput : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

[[noreturn]] void raiseCoercionFailed(TvmCore* core, Atom atom, const Traits* traits, Toplevel* toplevel)
{
    TextOutput typeName;
    TextWriter writer(&typeName, core);
    traits->printName(writer);
    raiseScriptError(core, toplevel, ScriptErrorClass::TypeError, kErrCheckTypeFailed,
        textOf(core->formatAtom(atom)), typeName.text);
}

// The general coercion of an atom to a type that is not one of the
// primitive types, for an atom whose kind does not already belong to it.
// It stands in for the toplevel's coercion until the toplevel exists.
Atom coerceSlow(TvmCore* core, Atom atom, const Traits* traits, Toplevel* toplevel)
{
    const BuiltinType type = traits->builtinType();
    if (atomIsNullOrUndefined(atom)) {
        if (type == kBuiltinVoid)
            return kUndefinedAtom;
        return type == kBuiltinString ? kNullStringAtom : kNullObjectAtom;
    }
    if (type == kBuiltinString)
        return core->atomToString(atom)->toAtom();
    // A primitive's own class derives from Object only, and Object and
    // the primitives' own types were answered before: so only an object
    // can still belong to the type.
    if (atomIsObject(atom) && atomPointer<ScriptObject>(atom)->traits()->isSubtype(traits))
        return atom;
    raiseCoercionFailed(core, atom, traits, toplevel);
}

} // namespace

Atom coerceToBuiltinType(TvmCore* core, Atom atom, const Traits* traits, Toplevel* toplevel)
{
    if (!traits)
        return atom;
    const BuiltinType type = traits->builtinType();
    switch (type) {
    case kBuiltinAny:
        return atom;
    case kBuiltinBoolean:
        return atomIsBoolean(atom) ? atom : core->booleanAtom(atom);
    case kBuiltinInt:
        // An integer atom may hold up to 53 bits: only an int passes as is.
        if (atomIsInt(atom) && atomIntValue(atom) >= INT32_MIN && atomIntValue(atom) <= INT32_MAX)
            return atom;
        return TvmCore::intToAtom(core->atomToInt32(atom));
    case kBuiltinNumber:
        return atomIsDouble(atom) ? atom : core->numberAtom(atom);
    case kBuiltinObject:
        return atom == kUndefinedAtom ? kNullObjectAtom : atom;
    case kBuiltinUint:
        if (atomIsInt(atom) && atomIntValue(atom) >= 0 && atomIntValue(atom) <= int64_t(UINT32_MAX))
            return atom;
        // ToUint32 is ToInt32 read unsigned: both wrap modulo 2^32.
        return TvmCore::uintToAtom(uint32_t(core->atomToInt32(atom)));
    default:
        if (kindBelongsTo(atom, type))
            return atom;
        return coerceSlow(core, atom, traits, toplevel);
    }
}

} // namespace tvmplus
