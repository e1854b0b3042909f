// runtime/builtins/classes/UnbuiltNativeClasses.h
//
// The native classes the builtin library declares whose classes are not
// built yet: each is the least class the generated code compiles against
// (its base, its generated slot struct where it has one). Their natives
// stay generated as unwritten and throw when called; a class object of one
// is a plain class object with its native slot area. A class moves out of
// this header when it is written.
#pragma once

#include "gen/builtin/BuiltinNatives.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

// Neither call nor construct is overridden, so both run ClassClosure's versions. That holds for
// every class object type in this header.
class NamespaceClass final : public ClassClosure {
public:
    explicit NamespaceClass(VTable* cvtable) : ClassClosure(cvtable) {}
    // The slots are a direct member, so they lie inside the class object and live exactly as long
    // as it does. The empty braces make plain slot fields start as zero or null instead of
    // indeterminate.
    builtinlib::NamespaceClassSlots m_slots{};
};

class BooleanClass final : public ClassClosure {
public:
    explicit BooleanClass(VTable* cvtable) : ClassClosure(cvtable) {}
    builtinlib::BooleanClassSlots m_slots{};
};

// The one type here with a method besides its constructor. The body of _minValue is in another
// source file, so code that calls it must be linked with that file.
class NumberClass final : public ClassClosure {
public:
    explicit NumberClass(VTable* cvtable) : ClassClosure(cvtable) {}
    // The smallest positive denormal double, or the smallest normal one
    // where the processor flushes denormals to zero (NumberBodies.cpp).
    double _minValue();
    builtinlib::NumberClassSlots m_slots{};
};

class IntClass final : public ClassClosure {
public:
    explicit IntClass(VTable* cvtable) : ClassClosure(cvtable) {}
    builtinlib::int_ClassSlots m_slots{};
};

class UIntClass final : public ClassClosure {
public:
    explicit UIntClass(VTable* cvtable) : ClassClosure(cvtable) {}
    builtinlib::uintClassSlots m_slots{};
};

// No StringObject accompanies this class here; the header supplies only the class object and its
// slots.
class StringClass final : public ClassClosure {
public:
    explicit StringClass(VTable* cvtable) : ClassClosure(cvtable) {}
    builtinlib::StringClassSlots m_slots{};
};

class ArrayClass final : public ClassClosure {
public:
    explicit ArrayClass(VTable* cvtable) : ClassClosure(cvtable) {}
    builtinlib::ArrayClassSlots m_slots{};
};

// Adds no fields to ScriptObject and takes the same constructor arguments. The separate type still
// matters: signatures can name ArrayObject, and a plain ScriptObject pointer does not convert to
// it without a cast.
class ArrayObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

// Without an m_slots member this type adds no state to ClassClosure; the vector, proxy, dictionary
// and byte array class objects are alike in this.
class VectorClass final : public ClassClosure {
public:
    explicit VectorClass(VTable* cvtable) : ClassClosure(cvtable) {}
};

class ObjectVectorObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

class ObjectVectorClass final : public ClassClosure {
public:
    explicit ObjectVectorClass(VTable* cvtable) : ClassClosure(cvtable) {}
};

class IntVectorClass final : public ClassClosure {
public:
    explicit IntVectorClass(VTable* cvtable) : ClassClosure(cvtable) {}
};

class IntVectorObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

class UIntVectorClass final : public ClassClosure {
public:
    explicit UIntVectorClass(VTable* cvtable) : ClassClosure(cvtable) {}
};

class UIntVectorObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

class DoubleVectorClass final : public ClassClosure {
public:
    explicit DoubleVectorClass(VTable* cvtable) : ClassClosure(cvtable) {}
};

class DoubleVectorObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

// Only a class object type is given for Math, with no instance type beside it; JSONClass below
// follows the same pattern.
class MathClass final : public ClassClosure {
public:
    explicit MathClass(VTable* cvtable) : ClassClosure(cvtable) {}
    builtinlib::MathClassSlots m_slots{};
};

class DateClass final : public ClassClosure {
public:
    explicit DateClass(VTable* cvtable) : ClassClosure(cvtable) {}
    builtinlib::DateClassSlots m_slots{};
};

// Holds no time value of its own: an instance carries what ScriptObject carries and nothing more.
class DateObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

class RegExpClass final : public ClassClosure {
public:
    explicit RegExpClass(VTable* cvtable) : ClassClosure(cvtable) {}
    builtinlib::RegExpClassSlots m_slots{};
};

// Keeps neither a pattern nor a match position; only the state inherited from ScriptObject is
// present.
class RegExpObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

class JSONClass final : public ClassClosure {
public:
    explicit JSONClass(VTable* cvtable) : ClassClosure(cvtable) {}
    builtinlib::JSONClassSlots m_slots{};
};

class XMLClass final : public ClassClosure {
public:
    explicit XMLClass(VTable* cvtable) : ClassClosure(cvtable) {}
    builtinlib::XMLClassSlots m_slots{};
};

class XMLObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

class XMLListClass final : public ClassClosure {
public:
    explicit XMLListClass(VTable* cvtable) : ClassClosure(cvtable) {}
    builtinlib::XMLListClassSlots m_slots{};
};

// XMLListObject and XMLObject are siblings under ScriptObject, so a pointer to one does not
// convert to the other. Code that takes both has to use ScriptObject or an Atom.
class XMLListObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

class QNameClass final : public ClassClosure {
public:
    explicit QNameClass(VTable* cvtable) : ClassClosure(cvtable) {}
    builtinlib::QNameClassSlots m_slots{};
};

class QNameObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

class ProxyClass final : public ClassClosure {
public:
    explicit ProxyClass(VTable* cvtable) : ClassClosure(cvtable) {}
};

// Overrides nothing, so property access on an instance takes the same path as on any plain
// ScriptObject.
class ProxyObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

class DictionaryClass final : public ClassClosure {
public:
    explicit DictionaryClass(VTable* cvtable) : ClassClosure(cvtable) {}
};

// Has no key table of its own; whatever is stored on an instance goes through ScriptObject.
class DictionaryObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

class ObjectEncodingClass final : public ClassClosure {
public:
    explicit ObjectEncodingClass(VTable* cvtable) : ClassClosure(cvtable) {}
    builtinlib::ObjectEncodingClassSlots m_slots{};
};

class MutexClass final : public ClassClosure {
public:
    explicit MutexClass(VTable* cvtable) : ClassClosure(cvtable) {}
};

// Contains no system lock, so creating or destroying an instance acquires and releases nothing
// beyond the base object.
class MutexObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

class ConditionClass final : public ClassClosure {
public:
    explicit ConditionClass(VTable* cvtable) : ClassClosure(cvtable) {}
};

// Has no link to a MutexObject; the two types are unrelated apart from their base.
class ConditionObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

class ObjectInputClass final : public ClassClosure {
public:
    explicit ObjectInputClass(VTable* cvtable) : ClassClosure(cvtable) {}
};

class ObjectInputObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

class ByteArrayClass final : public ClassClosure {
public:
    explicit ByteArrayClass(VTable* cvtable) : ClassClosure(cvtable) {}
};

// Derives from neither ObjectInputObject nor ObjectOutputObject, so a static_cast between these
// pointer types does not compile.
class ByteArrayObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

// Unlike the other instance types in this header, it has no class object type next to it.
class ObjectOutputObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

class DynamicPropertyOutputClass final : public ClassClosure {
public:
    explicit DynamicPropertyOutputClass(VTable* cvtable) : ClassClosure(cvtable) {}
};

// As with the other instance types, the inherited constructors are the only way to make one, and
// final rules out subclasses.
class DynamicPropertyOutputObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

} // namespace tvmplus
