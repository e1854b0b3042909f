// runtime/builtins/classes/ObjectClass.h
//
// ObjectClass: the class object of Object, and the natives behind the
// functions every object shares through Object.prototype (hasOwnProperty,
// propertyIsEnumerable, setPropertyIsEnumerable, isPrototypeOf, toString).
// Object instances are plain ScriptObjects; there are no wrapper objects,
// so Object(5) is 5.
//
// Names given to the natives are interned first; a null name is the name
// "null" (the String coercion of null and undefined).
#pragma once

#include "gen/builtin/Object.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class ObjectClass final : public ClassClosure {
public:
    // Registers itself as the toplevel's Object class; the prototype is a
    // plain instance of itself without delegate.
    explicit ObjectClass(VTable* cvtable);
    // The creator: plain-instance hook, allocation, construction.
    static ClassClosure* createClassObject(VTable* cvtable);

    // Completes the wiring once Class exists: the Object class object
    // delegates to Class.prototype, and global (when given) to
    // Object.prototype.
    void initPrototype(ScriptObject* global);

    Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }
    Atom construct(int32_t argc, Atom* argv) override;
    // What construct without arguments makes, its member table made at once
    // for `members` keys as reserveDynamicMembers would size it: for native
    // builders that know the class (decoders make thousands), without the
    // general construct's dispatch.
    ScriptObject* newObject(uint32_t members);

    bool _hasOwnProperty(Atom o, String* name);
    bool _propertyIsEnumerable(Atom o, String* name);
    void _setPropertyIsEnumerable(Atom o, String* name, bool flag);
    bool _isPrototypeOf(Atom o, Atom v);
    String* _toString(Atom o);

    // The class's declared static slots (length).
    builtinlib::ObjectClassSlots m_slots {};

private:
    String* internName(String* name);
};

} // namespace tvmplus
