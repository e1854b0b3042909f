// Bodies of the fixture library written in C++, as a library's own sources
// would hold them; the generator scans this file to learn they exist.

#include "tools/libgen/tests/cpp/vmside/FakeNatives.h"

namespace tvmplus {

// join(sep:* = undefined):String
String* Array_join(ArrayObject* self, Atom p_sep, MethodEnv* env)
{
    callLog().push_back("Array.join " + std::to_string(p_sep));
    static String joined;
    return &joined;
}

// The class initialiser's function describe(n:int, ...rest):String.
String* Array_cinit_describe(Atom self, int32_t p_n, const Atom* argv, uint32_t argc, MethodEnv*)
{
    callLog().push_back("Array$cinit/describe " + std::to_string(self) + " " + std::to_string(p_n) + " rest "
        + std::to_string(argc) + (argc ? " first " + std::to_string(argv[0]) : ""));
    static String described;
    return &described;
}

// get errorID():int
int32_t Error_get_errorID(ErrorObject* self, MethodEnv* env)
{
    return libgentestlib::ErrorSlotsAccess<>(self).errorID_();
}

} // namespace tvmplus
