// runtime/builtins/classes/BuiltinNativeClassRows.cpp
#include "runtime/builtins/classes/BuiltinNativeClassRows.h"

#include <cstddef>

#include "runtime/builtins/classes/BuiltinClassNumbers.h"
#include "runtime/builtins/classes/CallableClasses.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/builtins/classes/ObjectOutputClass.h"
#include "runtime/vm/exec/MethodClosure.h"

// Native classes have virtual functions; offsetof on them is supported by
// the compilers we build with, and it is what the parser reads.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace tvmplus {

namespace {
// Builds a constant table that ties a builtin class number to the function making its class object
// and to the byte sizes and slot offsets of the class and instance objects. The templates measure
// the C++ types themselves, so a rebuilt row follows a change of layout. Rows that don't go
// through a template are written out field by field. The class creation code finds a creator by
// walking the rows up to the end row.
constexpr uint8_t kExact = NativeClassEntry::kClassExactlyTraced;
constexpr uint8_t kConstructs = NativeClassEntry::kClassConstructs;
constexpr uint8_t kNotInstantiable = NativeClassEntry::kClassNotInstantiable;
constexpr uint8_t kExactInstances = NativeClassEntry::kInstanceExactlyTraced;

// Cls supplies its own size and the offset of its m_slots, so it must have a member of that name;
// MethodClosureClass has none and gets a handwritten row. Sizes are cast to uint16_t, so they must
// stay below 65536 bytes or they would be cut without notice.
template <class Cls>
constexpr NativeClassEntry classRow(CreateClassClosureProc creator, uint32_t index, uint16_t instanceSize,
                                    int16_t instanceSlotOffset, uint8_t classFlags, uint8_t instanceFlags)
{
    return {creator,         index,      uint16_t(sizeof(Cls)), uint16_t(offsetof(Cls, m_slots)), instanceSize,
            instanceSlotOffset, classFlags, instanceFlags,       0,                                0};
}

// Each error class makes ErrorObject instances, so only the creator and the number differ between
// these rows. The row of ErrorClass holds the same values written out.
template <class Cls>
constexpr NativeClassEntry errorRow(uint32_t index)
{
    return classRow<Cls>(ErrorClass::createClassObject<Cls>, index, uint16_t(sizeof(ErrorObject)),
                         int16_t(offsetof(ErrorObject, m_slots)), 0, kExactInstances);
}

// The order of rows is free, since the search compares classIndex, but the end row must stay last:
// rows after it would not be seen, and without it the walk would run past the array.
const NativeClassEntry kRows[] = {
    classRow<ObjectClass>(ObjectClass::createClassObject, kBuiltinClassObject, 0, 0, kExact | kConstructs, 0),
    classRow<ClassClass>(ClassClass::createClassObject, kBuiltinClassClass, uint16_t(sizeof(ClassClosure)), 0, kExact,
                         kExactInstances),
    classRow<FunctionClass>(FunctionClass::createClassObject, kBuiltinClassFunction, uint16_t(sizeof(FunctionObject)),
                            0, kExact, kExactInstances),
    {MethodClosureClass::createClassObject, kBuiltinClassMethodClosure, uint16_t(sizeof(MethodClosureClass)), 0,
     uint16_t(sizeof(MethodClosure)), 0, kExact, kExactInstances, 0, 0},
    classRow<ErrorClass>(ErrorClass::createClassObject<ErrorClass>, kBuiltinClassError, uint16_t(sizeof(ErrorObject)),
                         int16_t(offsetof(ErrorObject, m_slots)), 0, kExactInstances),
    errorRow<DefinitionErrorClass>(kBuiltinClassDefinitionError),
    errorRow<EvalErrorClass>(kBuiltinClassEvalError),
    errorRow<RangeErrorClass>(kBuiltinClassRangeError),
    errorRow<ReferenceErrorClass>(kBuiltinClassReferenceError),
    errorRow<SecurityErrorClass>(kBuiltinClassSecurityError),
    errorRow<SyntaxErrorClass>(kBuiltinClassSyntaxError),
    errorRow<TypeErrorClass>(kBuiltinClassTypeError),
    errorRow<URIErrorClass>(kBuiltinClassURIError),
    errorRow<VerifyErrorClass>(kBuiltinClassVerifyError),
    errorRow<UninitializedErrorClass>(kBuiltinClassUninitializedError),
    errorRow<ArgumentErrorClass>(kBuiltinClassArgumentError),
    {ObjectOutputClass::createClassObject, kBuiltinClassObjectOutput, uint16_t(sizeof(ObjectOutputClass)), 0, 0, 0,
     kNotInstantiable, kExactInstances, 0, 0},
    {nullptr, NativeClassEntry::kEndOfTable, 0, 0, 0, 0, 0, 0, 0, 0},
};
} // namespace

// The table has static storage, so the pointer can be registered and kept without a copy.
const NativeClassEntry* builtinNativeClassRows() { return kRows; }

} // namespace tvmplus
