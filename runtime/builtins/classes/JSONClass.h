// runtime/builtins/classes/JSONClass.h
//
// JSONClass: the class object of JSON, which has no instances. Its native
// half is the text parser (parseCore) and the writer
// (stringifySpecializedToString, over JSONTextWriter); parse, stringify,
// computePropertyList and the reviver walk (Walker) are its script half,
// written as C++ bodies.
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
    // The JSON text of value, or null when it writes nothing (undefined, a
    // function). props: the names to write of every object, or null;
    // func: the replacer, or null; gap: the indentation unit.
    String* stringifySpecializedToString(Atom value, ArrayObject* props, FunctionObject* func, String* gap);

    builtinlib::JSONClassSlots m_slots {};
};

} // namespace tvmplus
