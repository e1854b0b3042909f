// runtime/builtins/classes/StringClass.h
//
// StringClass: the class object of String. Strings are atoms, so calling or
// constructing the class converts its first argument (no argument: the
// empty String). Its static natives serve String's match, replace, search
// and split (handing RegExp patterns to RegExpObject) and fromCharCode.
#pragma once

#include "gen/builtin/String.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class RegExpObject;

class StringClass final : public ClassClosure {
public:
    explicit StringClass(VTable* cvtable);
    static ClassClosure* createClassObject(VTable* cvtable);

    Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }
    Atom construct(int32_t argc, Atom* argv) override;

    // --- Static natives -----------------------------------------------------

    // One code unit per argument: the low 16 bits of its ToInt32.
    String* fromCharCode(const Atom* argv, uint32_t argc);
    ArrayObject* _match(String* s, Atom pattern);
    String* _replace(String* s, Atom pattern, Atom replacement);
    int32_t _search(String* s, Atom pattern);
    ArrayObject* _split(String* s, Atom delimiter, uint32_t limit);

    builtinlib::StringClassSlots m_slots {};

private:
    // pattern itself when it is a RegExp, else a new one of its text and
    // empty flags (so slashes in the text stay pattern text).
    RegExpObject* toRegExp(Atom pattern);
    // The Function object value is, or null.
    ScriptObject* asFunction(Atom value);
    // An empty Array with room for capacity elements.
    ArrayObject* newArray(uint32_t capacity = 0);
};

} // namespace tvmplus
