// runtime/builtins/classes/JSONClass.h
//
// JSONClass: the class object of JSON, which has no instances. Its native
// half is the text parser (parseCore); parse and the reviver walk (Walker)
// are its script half, written as C++ bodies. Writing JSON is the
// stringifier's.
#pragma once

#include "gen/builtin/JSON.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class JSONClass final : public ClassClosure {
public:
    explicit JSONClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // The value of the whole text; SyntaxError 1132 on any deviation from
    // the grammar.
    Atom parseCore(String* text);

    builtinlib::JSONClassSlots m_slots {};
};

} // namespace tvmplus
