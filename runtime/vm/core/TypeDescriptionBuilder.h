// runtime/vm/core/TypeDescriptionBuilder.h
//
// TypeDescriptionBuilder: what the reflection natives and the JSON writer
// share while they turn a value's Traits into a description for one call:
// the toplevel the description's objects belong to, the type a value is
// described by, qualified names, and the description's 29 key strings.
//
// A builder lives on its caller's stack for one native call. Each key is
// interned on its first lookup and kept for the builder's life, so a
// description interns a key once however often it uses it, and a key it
// never uses is never interned. The cached strings are held by the stack
// (scanned conservatively) and by the description objects that use them.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class String;
class Toplevel;
class Traits;

class TypeDescriptionBuilder {
public:
    // Key numbers; keyText gives their texts.
    enum Key : uint8_t {
        kAccess,
        kAccessors,
        kApi,
        kAny, // "*", also the name of an absent type
        kBases,
        kConstructor,
        kDeclaredBy,
        kEmpty, // a metadata name or value outside the pool's strings
        kInterfaces,
        kIsDynamic,
        kIsFinal,
        kIsStatic,
        kKey,
        kMetadata,
        kMethod,
        kMethods,
        kName,
        kNative,
        kOptional,
        kParameters,
        kReadonly,
        kReadwrite,
        kReturnType,
        kTraits,
        kType,
        kUri,
        kValue,
        kVariables,
        kWriteonly,
        kKeyCount,
    };

    explicit TypeDescriptionBuilder(Toplevel* toplevel);

    Toplevel* toplevel() const { return m_toplevel; }

    // The interned key, interned on its first lookup in this builder.
    String* key(Key k);
    static const char* keyText(Key k);

    // The type a value is described by: the void type for undefined, the
    // null type for any null, int for an integer of 29 signed bits, else
    // the toplevel's type of the value (Number for other numbers, a class
    // object's class type). With useInstanceTraits, the instance type of a
    // class object instead, and none for every other value.
    Traits* traitsFor(Atom value, bool useInstanceTraits = false);

    // A type's qualified name; "*" for none (the any type).
    String* typeName(Traits* traits);
    // The qualified name of the value's type.
    String* qualifiedClassName(Atom value);
    // The qualified name of the base of the value's class (of its instance
    // type for a class object), or null when it has none or the base is
    // Class's instance type.
    String* qualifiedSuperclassName(Atom value);

private:
    Toplevel* m_toplevel;
    String* m_keys[kKeyCount] = {};
};

} // namespace tvmplus
