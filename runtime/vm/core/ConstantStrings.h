// runtime/vm/core/ConstantStrings.h
//
// The core's constant strings: names the VM compares by pointer, interned
// once when the core is made and held until it goes. One list drives the
// enum, the texts and the order of interning (which is also the reverse
// order of release).
#pragma once

#include <cstdint>

namespace tvmplus {

// X(identifier, text)
#define TVM_CONSTANT_STRINGS(X)                                                                              \
    X(constructor, "constructor")                                                                            \
    X(undefined, "undefined")                                                                                \
    X(null, "null")                                                                                          \
    X(true_, "true")                                                                                         \
    X(false_, "false")                                                                                       \
    X(toString, "toString")                                                                                  \
    X(toLocaleString, "toLocaleString")                                                                      \
    X(valueOf, "valueOf")                                                                                    \
    X(value, "value")                                                                                        \
    X(length, "length")                                                                                      \
    X(object, "object")                                                                                      \
    X(boolean, "boolean")                                                                                    \
    X(void_, "void")                                                                                         \
    X(number, "number")                                                                                      \
    X(string, "string")                                                                                      \
    X(xml, "xml")                                                                                            \
    X(function, "function")                                                                                  \
    X(global, "global")                                                                                      \
    X(callee, "callee")                                                                                      \
    X(uri, "uri")                                                                                            \
    X(prefix, "prefix")                                                                                      \
    X(NeedsDxns, "NeedsDxns")                                                                                \
    X(Version, "Version")                                                                                    \
    X(anonymous, "<anonymous>")                                                                              \
    X(littleEndian, "littleEndian")                                                                          \
    X(bigEndian, "bigEndian")                                                                                \
    X(parent, "parent")                                                                                      \
    X(attribute, "attribute")                                                                                \
    X(comment, "comment")                                                                                    \
    X(processingInstruction, "processing-instruction")                                                       \
    X(element, "element")                                                                                    \
    X(text, "text")                                                                                          \
    X(attributeAdded, "attributeAdded")                                                                      \
    X(attributeRemoved, "attributeRemoved")                                                                  \
    X(attributeChanged, "attributeChanged")                                                                  \
    X(nodeAdded, "nodeAdded")                                                                                \
    X(nodeRemoved, "nodeRemoved")                                                                            \
    X(nodeChanged, "nodeChanged")                                                                            \
    X(namespaceAdded, "namespaceAdded")                                                                      \
    X(namespaceRemoved, "namespaceRemoved")                                                                  \
    X(namespaceSet, "namespaceSet")                                                                          \
    X(nameSet, "nameSet")                                                                                    \
    X(textSet, "textSet")                                                                                    \
    X(localName, "localName")                                                                                \
    X(index, "index")                                                                                        \
    X(input, "input")                                                                                        \
    X(emptyCtor, "emptyCtor")                                                                                \
    X(Math, "Math")                                                                                          \
    X(Number, "Number")                                                                                      \
    X(asterisk, "*")                                                                                         \
    X(colon, ":")                                                                                            \
    X(underscore, "_")                                                                                       \
    X(xmlPrefixUri, "http://www.w3.org/XML/1998/namespace")                                                  \
    X(zero, "0")                                                                                             \
    X(ClassDollar, "Class$")                                                                                 \
    X(VectorNumber, "Vector.<Number>")                                                                       \
    X(VectorInt, "Vector.<int>")                                                                             \
    X(VectorUint, "Vector.<uint>")                                                                           \
    X(VectorAny, "Vector.<*>")                                                                               \
    X(ExecPolicy, "ExecPolicy")                                                                              \
    X(OSR, "OSR")

// The worker state names, states 0 to 9 in order.
#define TVM_WORKER_STATE_STRINGS(X)                                                                          \
    X(workerNone, "none")                                                                                    \
    X(workerNew, "new")                                                                                      \
    X(workerCanStart, "canstart")                                                                            \
    X(workerStarting, "starting")                                                                            \
    X(workerRunning, "running")                                                                              \
    X(workerFinishing, "finishing")                                                                          \
    X(workerTerminated, "terminated")                                                                        \
    X(workerFailed, "failed")                                                                                \
    X(workerAborted, "aborted")                                                                              \
    X(workerException, "exception")

enum class ConstantString : uint32_t {
#define TVM_CONSTANT_ENUM(name, text) name,
    TVM_CONSTANT_STRINGS(TVM_CONSTANT_ENUM)
#undef TVM_CONSTANT_ENUM
        Count
};

enum class WorkerStateString : uint32_t {
#define TVM_CONSTANT_ENUM(name, text) name,
    TVM_WORKER_STATE_STRINGS(TVM_CONSTANT_ENUM)
#undef TVM_CONSTANT_ENUM
        Count
};

inline constexpr uint32_t kConstantStringCount = uint32_t(ConstantString::Count);
inline constexpr uint32_t kWorkerStateStringCount = uint32_t(WorkerStateString::Count);

// The one constant made but not interned: a placeholder name that must
// never equal a real name by pointer.
inline constexpr ConstantString kUninternedConstant = ConstantString::anonymous;

extern const char* const kConstantStringTexts[kConstantStringCount];
extern const char* const kWorkerStateStringTexts[kWorkerStateStringCount];

} // namespace tvmplus
