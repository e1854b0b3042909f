// runtime/builtins/classes/RegExpClass.h
//
// RegExpClass: the class object of RegExp. It constructs RegExp objects by
// itself (the script constructor only runs the base constructor), calling
// it with a RegExp and no flags answers that RegExp, and its prototype is a
// RegExp object with source "(?:)" and no flags.
#pragma once

#include "gen/builtin/RegExp.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class RegExpObject;

class RegExpClass final : public ClassClosure {
public:
    explicit RegExpClass(VTable* cvtable);
    static ClassClosure* createClassObject(VTable* cvtable);

    // A new RegExp of source and flags (null: none), as construction makes
    // it from Strings.
    RegExpObject* newRegExp(String* source, String* flags, MethodEnv* env = nullptr);
    // The RegExp object value is, or null.
    RegExpObject* asRegExp(Atom value);

    Atom call(int32_t argc, Atom* argv) override;
    Atom construct(int32_t argc, Atom* argv) override;

    builtinlib::RegExpClassSlots m_slots {};

private:
    RegExpObject* allocate();
};

} // namespace tvmplus
