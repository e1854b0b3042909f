// tools/libgen/tests/cpp/vmside/FakeNatives.h
//
// The native classes of the fixture library, as the library's own native
// class headers would define them: each embeds its generated slots as
// m_slots. A few natives are written here (the generator scans this file);
// they record their arguments so that the tests can check the thunks.

#pragma once

#include <cmath>
#include <string>

#include "gen/libgentest/Array.h"
#include "gen/libgentest/Class.h"
#include "gen/libgentest/Error.h"
#include "gen/libgentest/Math.h"
#include "gen/libgentest/Number.h"
#include "gen/libgentest/Object.h"
#include "gen/libgentest/RangeError.h"

namespace tvmplus {

class String {
public:
    std::string text;
    String* charAt(double i)
    {
        callLog().push_back("String.charAt " + std::to_string(i));
        return this;
    }
};

class Namespace {
public:
    std::string uri;
};

class Toplevel {
public:
    bool isNaN(double n)
    {
        callLog().push_back("isNaN " + std::string(std::isnan(n) ? "NaN" : std::to_string(n)));
        return std::isnan(n);
    }
};

class ObjectClass : public ClassClosure {
public:
    libgentestlib::ObjectClassSlots m_slots;
};

class ClassClass : public ClassClosure {
public:
    libgentestlib::ClassClassSlots m_slots;
};

class NumberClass : public ClassClosure {
public:
    libgentestlib::NumberClassSlots m_slots;
    double max(double a, double b, const Atom* argv, uint32_t argc)
    {
        callLog().push_back("Number.max " + std::to_string(a) + " " + std::to_string(b) + " rest "
            + std::to_string(argc) + (argc ? " first " + std::to_string(argv[0]) : ""));
        return a > b ? a : b;
    }
};

class IntClass : public ClassClosure { };
class UIntClass : public ClassClosure { };
class BooleanClass : public ClassClosure { };
class NamespaceClass : public ClassClosure { };
class StringClass : public ClassClosure { };

class ArrayClass : public ClassClosure {
public:
    libgentestlib::ArrayClassSlots m_slots;
};

class ArrayObject : public ScriptObject {
public:
    uint32_t push(const Atom* argv, uint32_t argc)
    {
        callLog().push_back("Array.push " + std::to_string(argc));
        m_length += argc;
        return m_length;
    }
    uint32_t m_length = 0;
};

class ErrorClass : public ClassClosure {
public:
    libgentestlib::ErrorClassSlots m_slots;
};

class ErrorObject : public ScriptObject {
public:
    uint64_t nativeField = 0;
    libgentestlib::ErrorSlots m_slots;
};

class RangeErrorClass : public ClassClosure { };
class VectorClass : public ClassClosure { };
class ObjectVectorObject : public ScriptObject { };
class IntVectorClass : public ClassClosure { };
class IntVectorObject : public ScriptObject { };

class MathClass : public ClassClosure {
public:
    libgentestlib::MathClassSlots m_slots;
};

class DictionaryClass : public ClassClosure { };
class DictionaryObject : public ScriptObject { };

} // namespace tvmplus
