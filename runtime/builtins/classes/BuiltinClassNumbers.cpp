// runtime/builtins/classes/BuiltinClassNumbers.cpp
#include "runtime/builtins/classes/BuiltinClassNumbers.h"

#include "runtime/vm/core/Traits.h"

namespace tvmplus {

namespace {
constexpr const char* kVec = "__TX3__.vec";
constexpr const char* kErrors = "vexa.errors";
constexpr const char* kUtils = "vexa.utils";
constexpr const char* kNet = "vexa.net";
constexpr const char* kConcurrent = "vexa.concurrent";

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

namespace {
// Which builtin types take a value of each atom kind unchanged (bit n for
// type code n; the null words count as kind 0). Tested before any
// conversion, so an int passed as Number costs no call.
constexpr uint32_t kAcceptedByKind[8] = {
    1u << kBuiltinNull,
    1u << kBuiltinObject,
    (1u << kBuiltinObject) | (1u << kBuiltinString),
    (1u << kBuiltinNamespace) | (1u << kBuiltinObject),
    1u << kBuiltinVoid,
    (1u << kBuiltinBoolean) | (1u << kBuiltinObject),
    (1u << kBuiltinNumber) | (1u << kBuiltinObject),
    (1u << kBuiltinNumber) | (1u << kBuiltinObject),
};
} // namespace

uint32_t acceptedTypeMask(Atom atom)
{
    return kAcceptedByKind[atomIsNull(atom) ? 0u : uint32_t(atomKind(atom))];
}

const BuiltinClassName& builtinClassName(uint32_t n)
{
    return kNames[n < kBuiltinClassCount ? n : 0];
}

} // namespace tvmplus
