// runtime/builtins/classes/LibraryClasses.cpp: the class getters and
// construct helpers of generated code (Error_class(toplevel),
// Error_new(...)) reach class objects through these.
#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

// The VM names the few builtin classes it raises errors of or makes values
// of by number (Toplevel.h); they must be the generated ones.
static_assert(kClassNamespace == builtinlib::classes::Namespace
    && kClassBoolean == builtinlib::classes::Boolean && kClassNumber == builtinlib::classes::Number
    && kClassString == builtinlib::classes::String
    && kClassMethodClosure == builtinlib::classes::MethodClosure && kClassError == builtinlib::classes::Error
    && kClassRangeError == builtinlib::classes::RangeError
    && kClassReferenceError == builtinlib::classes::ReferenceError
    && kClassTypeError == builtinlib::classes::TypeError && kClassURIError == builtinlib::classes::URIError
    && kClassVerifyError == builtinlib::classes::VerifyError
    && kClassArgumentError == builtinlib::classes::ArgumentError
    && kClassIOError == builtinlib::classes::IOError && kClassMemoryError == builtinlib::classes::MemoryError
    && kClassIllegalOperationError == builtinlib::classes::IllegalOperationError
    && kClassEOFError == builtinlib::classes::EOFError && kClassQName == builtinlib::classes::QName);

// A library's class numbers are the builtin class numbers for the builtin
// library; another library's are those of the manifest the toplevel keeps
// for it. Null while the class cannot be made (before the manifest exists).
ClassClosure* libraryClass(Toplevel* toplevel, const CompiledBlockDescriptor& block, uint32_t classIndex)
{
    if (&block == &builtinlib::descriptor)
        return toplevel->builtinClass(classIndex);
    ClassIndexTable* manifest = toplevel->libraryManifest(&block);
    if (!manifest)
        __builtin_trap(); // generated code names a class of a library this toplevel does not hold
    return static_cast<ClassClosure*>(resolveClassClosureByIndex(manifest, int32_t(classIndex)));
}

Atom constructClass(ClassClosure* cls, int32_t argc, Atom* argv)
{
    return cls->construct(argc, argv);
}

} // namespace tvmplus
