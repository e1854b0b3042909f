// runtime/builtins/classes/ArrayClass.h
//
// ArrayClass: the class object of Array. Its prototype is itself an empty
// Array. It makes arrays for native code (newArray, newArrayFromValues) and
// holds Array's private statics, which work on any object through its
// length and indexed operations and take the dense fast paths when the
// object is an ArrayObject. The vector classes share _every, _forEach,
// _some and _sort: those take the class object that calls them as their
// first argument.
//
// Three instance hooks: exact Arrays, script subclasses, and sealed
// subclasses under the older rule (compatibility flag 0x10000 clear),
// whose instances are SemiSealedArrayObjects. ClassClosure's hook
// adjustment picks among them (adjustedInstanceHook).
#pragma once

#include <cstdint>

#include "gen/builtin/Array.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class FunctionObject;

class ArrayClass final : public ClassClosure {
public:
    // Sealed subclasses get plain instances without indexed storage.
    static constexpr uint32_t kSealedSubclassFlag = 0x10000;

    explicit ArrayClass(VTable* cvtable);
    static ClassClosure* createClassObject(VTable* cvtable);

    // --- Instance hooks ---------------------------------------------------------

    static ScriptObject* createArrayInstance(ScriptObject* classObject);
    static ScriptObject* createSubclassInstance(ScriptObject* classObject);
    static ScriptObject* createSemiSealedInstance(ScriptObject* classObject);
    // The hook a class of ivtable gets for hook when hook is one of the
    // three; any other hook comes back unchanged.
    static CreateInstanceProc adjustedInstanceHook(VTable* ivtable, CreateInstanceProc hook);
    // The exact-Array and semi-sealed hooks fold back to the subclass
    // hook, from which a subclass derives its own.
    static CreateInstanceProc inheritableHook(CreateInstanceProc hook);

    // Calling Array as a function constructs, with the same arguments.
    Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }

    // --- Arrays for native code ---------------------------------------------------

    // An empty Array with room for capacity elements.
    ArrayObject* newArray(uint32_t capacity = 0);
    // An Array holding count values from index 0 (values may be null when
    // count is 0).
    ArrayObject* newArrayFromValues(const Atom* values, uint32_t count);

    // --- The private statics -----------------------------------------------------

    Atom _pop(Atom o);
    Atom _reverse(Atom o);
    Atom _shift(Atom o);
    ArrayObject* _concat(Atom o, ArrayObject* args);
    uint32_t _unshift(Atom o, ArrayObject* args);
    ArrayObject* _splice(Atom o, ArrayObject* args);
    ArrayObject* _slice(Atom o, double a, double b);
    int32_t _indexOf(Atom o, Atom searchElement, int32_t fromIndex);
    int32_t _lastIndexOf(Atom o, Atom searchElement, int32_t fromIndex);
    ArrayObject* _filter(Atom o, FunctionObject* callback, Atom thisObject);
    ArrayObject* _map(Atom o, FunctionObject* callback, Atom thisObject);
    Atom _sortOn(Atom o, Atom names, Atom options);

    bool _every(Atom o, FunctionObject* callback, Atom thisObject)
    {
        return every(this, o, callback, thisObject);
    }
    void _forEach(Atom o, FunctionObject* callback, Atom thisObject)
    {
        forEach(this, o, callback, thisObject);
    }
    bool _some(Atom o, FunctionObject* callback, Atom thisObject)
    {
        return some(this, o, callback, thisObject);
    }
    Atom _sort(Atom o, ArrayObject* args) { return sort(this, o, args); }

    // The same four as the vector classes' statics: the calling class
    // object first.
    template <class Caller>
    static bool _every(Caller* caller, Atom o, FunctionObject* callback, Atom thisObject)
    {
        return every(caller, o, callback, thisObject);
    }
    template <class Caller>
    static void _forEach(Caller* caller, Atom o, FunctionObject* callback, Atom thisObject)
    {
        forEach(caller, o, callback, thisObject);
    }
    template <class Caller>
    static bool _some(Caller* caller, Atom o, FunctionObject* callback, Atom thisObject)
    {
        return some(caller, o, callback, thisObject);
    }
    template <class Caller> static Atom _sort(Caller* caller, Atom o, ArrayObject* args)
    {
        return sort(caller, o, args);
    }

    static bool every(ClassClosure* caller, Atom o, FunctionObject* callback, Atom thisObject);
    static void forEach(ClassClosure* caller, Atom o, FunctionObject* callback, Atom thisObject);
    static bool some(ClassClosure* caller, Atom o, FunctionObject* callback, Atom thisObject);
    static Atom sort(ClassClosure* caller, Atom o, ArrayObject* args);

    builtinlib::ArrayClassSlots m_slots {};
};

// The toplevel's Array class object.
ArrayClass* arrayClassOf(Toplevel* toplevel);

} // namespace tvmplus
