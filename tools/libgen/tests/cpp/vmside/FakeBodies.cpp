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

// get errorID():int
int32_t Error_get_errorID(ErrorObject* self, MethodEnv* env)
{
    return libgentestlib::ErrorSlotsAccess<>(self)._errorID();
}

} // namespace tvmplus
