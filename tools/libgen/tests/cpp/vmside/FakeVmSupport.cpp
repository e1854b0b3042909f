// The test double's out-of-line half: each contract call appends a line to
// the log.

#include "tools/libgen/tests/cpp/vmside/FakeVmSupport.h"

namespace tvmplus {

std::vector<std::string>& callLog()
{
    static std::vector<std::string> log;
    return log;
}

Atom doubleToAtom(MethodEnv*, double value)
{
    callLog().push_back("doubleToAtom " + std::to_string(value));
    return 7;
}

Atom stringToAtom(String* s)
{
    return reinterpret_cast<Atom>(s) | 2;
}
Atom namespaceToAtom(Namespace* ns)
{
    return reinterpret_cast<Atom>(ns) | 3;
}
Atom objectToAtom(ScriptObject* o)
{
    return reinterpret_cast<Atom>(o) | 1;
}

String* poolString(MethodEnv*, uint32_t index)
{
    callLog().push_back("poolString " + std::to_string(index));
    return nullptr;
}

Namespace* poolNamespace(MethodEnv*, uint32_t index)
{
    callLog().push_back("poolNamespace " + std::to_string(index));
    return nullptr;
}

Atom boxArgument(MethodEnv*, int32_t index, uint64_t cell)
{
    return Atom(uint64_t(index) << 8 | cell);
}

uint64_t unboxResult(MethodEnv*, Atom value)
{
    return value;
}

Atom& forwardResult()
{
    static Atom result = kUndefinedAtom;
    return result;
}

Atom forwardCall(MethodEnv*, ForwardKind kind, uint32_t classIndex, uint32_t namespaceIndex,
    uint32_t nameIndex, int32_t argc, Atom* argv)
{
    std::string line = std::string("forwardCall ") + (kind == ForwardKind::Coerce ? "coerce" : "convert")
        + " class " + std::to_string(classIndex) + " ns " + std::to_string(namespaceIndex) + " name "
        + std::to_string(nameIndex) + " args";
    for (int32_t i = 0; i <= argc; ++i)
        line += " " + std::to_string(argv[i]);
    callLog().push_back(line);
    return forwardResult();
}

ClassClosure* libraryClass(Toplevel*, const CompiledBlockDescriptor&, uint32_t classIndex)
{
    callLog().push_back("libraryClass " + std::to_string(classIndex));
    return nullptr;
}

Atom constructClass(ClassClosure*, int32_t argc, Atom*)
{
    callLog().push_back("constructClass " + std::to_string(argc));
    return kNullAtom;
}

void callSuperConstructor(MethodEnv*, Atom self, int32_t argc, Atom*)
{
    callLog().push_back("callSuperConstructor " + std::to_string(self & 7) + " " + std::to_string(argc));
}

void initScriptClass(MethodEnv*, ScriptObject*, uint32_t classIndex)
{
    callLog().push_back("initScriptClass " + std::to_string(classIndex));
}

void callStaticMethod(MethodEnv*, uint32_t classIndex, uint32_t dispatchId)
{
    callLog().push_back("callStaticMethod " + std::to_string(classIndex) + " " + std::to_string(dispatchId));
}

void slotStoreAtom(void*, Atom* slot, Atom value)
{
    callLog().push_back("slotStoreAtom");
    *slot = value;
}

void slotStoreRC(void*, void* slot, const void* value)
{
    callLog().push_back("slotStoreRC");
    *static_cast<const void**>(slot) = value;
}

void throwUnwrittenMethod(MethodEnv*, const char* name)
{
    throw UnwrittenMethodError(name);
}

} // namespace tvmplus
