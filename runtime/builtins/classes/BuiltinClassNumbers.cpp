// runtime/builtins/classes/BuiltinClassNumbers.cpp
#include "runtime/builtins/classes/BuiltinClassNumbers.h"

#include "runtime/vm/core/Traits.h"

namespace tvmplus {

namespace {
// Maps a builtin class number to its name and package through one constant table, which
// builtinClassName reads by position. The package strings used by several entries are named once
// here.
constexpr const char* kVec = "__TX3__.vec";
constexpr const char* kErrors = "vexa.errors";
constexpr const char* kUtils = "vexa.utils";
constexpr const char* kNet = "vexa.net";
constexpr const char* kConcurrent = "vexa.concurrent";

// An entry's position is its class number: Object is 0, Boolean 4, Vector 10. Inserting or moving
// an entry renames every class after it, so the order must change together with the numbers. Too
// many entries fail to compile, but too few leave blank ones at the end without an error.
constexpr BuiltinClassName kNames[kBuiltinClassCount] = {
    {"Object", ""}, {"Class", ""}, {"Function", ""}, {"Namespace", ""}, {"Boolean", ""},
    {"Number", ""}, {"int", ""}, {"uint", ""}, {"String", ""}, {"Array", ""},
    {"Vector", kVec}, {"Vector$object", kVec}, {"Vector$int", kVec}, {"Vector$uint", kVec},
    {"Vector$double", kVec}, {"MethodClosure", "private"}, {"Math", ""}, {"Error", ""},
    {"DefinitionError", ""}, {"EvalError", ""}, {"RangeError", ""}, {"ReferenceError", ""},
    {"SecurityError", ""}, {"SyntaxError", ""}, {"TypeError", ""}, {"URIError", ""},
    {"VerifyError", ""}, {"UninitializedError", ""}, {"ArgumentError", ""}, {"IOError", kErrors},
    {"MemoryError", kErrors}, {"IllegalOperationError", kErrors}, {"EOFError", kErrors},
    {"Date", ""}, {"RegExp", ""}, {"JSON", ""}, {"Walker", "internal"}, {"XML", ""},
    {"XMLList", ""}, {"QName", ""}, {"IDataInput", kUtils}, {"IDataOutput", kUtils},
    {"Proxy", kUtils}, {"Dictionary", kUtils}, {"IDynamicPropertyOutput", kNet},
    {"IDynamicPropertyWriter", kNet}, {"IExternalizable", kUtils}, {"ObjectEncoding", kNet},
    {"Mutex", kConcurrent}, {"Condition", kConcurrent}, {"ObjectInput", kUtils},
    {"CompressionAlgorithm", kUtils}, {"IDataInput2", kUtils}, {"IDataOutput2", kUtils},
    {"ByteArray", kUtils}, {"ObjectOutput", kUtils}, {"DynamicPropertyOutput", kNet},
};
} // namespace

const BuiltinClassName& builtinClassName(uint32_t n)
{
    // A number past the table gives entry 0, Object, instead of reading out of bounds. The
    // reference is to static data and stays valid.
    return kNames[n < kBuiltinClassCount ? n : 0];
}

} // namespace tvmplus
