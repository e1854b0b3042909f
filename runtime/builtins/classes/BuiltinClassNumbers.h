// runtime/builtins/classes/BuiltinClassNumbers.h
//
// The builtin library's classes by number: the position of each class in
// the library's class list, by which native code asks a toplevel's class
// manifest for a class object. The numbers follow the declaration order
// the generator fixes; the table also gives each class's name and package
// so a number can be checked against a loaded block.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

enum BuiltinClassIndex : uint32_t {
    kBuiltinClassObject = 0,
    kBuiltinClassClass = 1,
    kBuiltinClassFunction = 2,
    kBuiltinClassNamespace = 3,
    kBuiltinClassBoolean = 4,
    kBuiltinClassNumber = 5,
    kBuiltinClassInt = 6,
    kBuiltinClassUint = 7,
    kBuiltinClassString = 8,
    kBuiltinClassArray = 9,
    kBuiltinClassVector = 10,
    kBuiltinClassVectorObject = 11,
    kBuiltinClassVectorInt = 12,
    kBuiltinClassVectorUint = 13,
    kBuiltinClassVectorDouble = 14,
    kBuiltinClassMethodClosure = 15,
    kBuiltinClassMath = 16,
    kBuiltinClassError = 17,
    kBuiltinClassDefinitionError = 18,
    kBuiltinClassEvalError = 19,
    kBuiltinClassRangeError = 20,
    kBuiltinClassReferenceError = 21,
    kBuiltinClassSecurityError = 22,
    kBuiltinClassSyntaxError = 23,
    kBuiltinClassTypeError = 24,
    kBuiltinClassURIError = 25,
    kBuiltinClassVerifyError = 26,
    kBuiltinClassUninitializedError = 27,
    kBuiltinClassArgumentError = 28,
    kBuiltinClassIOError = 29,
    kBuiltinClassMemoryError = 30,
    kBuiltinClassIllegalOperationError = 31,
    kBuiltinClassEOFError = 32,
    kBuiltinClassDate = 33,
    kBuiltinClassRegExp = 34,
    kBuiltinClassJSON = 35,
    kBuiltinClassWalker = 36,
    kBuiltinClassXML = 37,
    kBuiltinClassXMLList = 38,
    kBuiltinClassQName = 39,
    kBuiltinClassProxy = 42,
    kBuiltinClassDictionary = 43,
    kBuiltinClassByteArray = 54,
    kBuiltinClassObjectOutput = 55,
    kBuiltinClassDynamicPropertyOutput = 56,
    kBuiltinClassCount = 57,
};

struct BuiltinClassName {
    const char* name;
    // The package ("" for the top level); vector classes are in
    // "__TX3__.vec", MethodClosure in the library's private namespace.
    const char* package;
};

// Name and package of class number n (n below kBuiltinClassCount).
const BuiltinClassName& builtinClassName(uint32_t n);

} // namespace tvmplus
