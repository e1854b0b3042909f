// runtime/builtins/classes/VectorElementKinds.h
//
// What differs between the four vector element kinds, as data for
// TypedVectorObject: the stored type and its list, the conversion every
// store applies, the atom an element reads back as, and what pop and shift
// of an empty vector answer.
//
//   kind     stored   conversion on store              read back    empty pop
//   int      int32    ToInt32                          the number   0
//   uint     uint32   ToUint32 (low 32 bits of ToInt32) the number  0
//   Number   double   ToNumber                         the number   0
//   object   atom     coercion to the class's element  the atom     undefined
//                     type (undefined to null for *)
#pragma once

#include <cstdint>

#include "runtime/vm/core/AtomList.h"
#include "runtime/vm/core/DataList.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// The typed lists own FixedMalloc storage, freed by their destructor even
// inside a sweep.
template <class T> struct NumericVectorKind {
    using Value = T;
    using List = DataList<T>;
    static constexpr T kEmptyPop = T(0);
    static T unbox(T value) { return value; }
    static void release(ScriptObject*, List&) { }
};

struct IntVectorKind : NumericVectorKind<int32_t> {
    static int32_t convert(ScriptObject* v, Atom a)
    {
        return atomIsInt(a) ? int32_t(uint32_t(atomIntValue(a))) : v->core()->atomToInt32(a);
    }
    static Atom box(TvmCore*, int32_t value) { return intToAtom(value); }
};

struct UIntVectorKind : NumericVectorKind<uint32_t> {
    static uint32_t convert(ScriptObject* v, Atom a)
    {
        return atomIsInt(a) ? uint32_t(atomIntValue(a)) : uint32_t(v->core()->atomToInt32(a));
    }
    static Atom box(TvmCore*, uint32_t value) { return uintToAtom(value); }
};

struct DoubleVectorKind : NumericVectorKind<double> {
    static double convert(ScriptObject* v, Atom a) { return v->core()->atomToNumber(a); }
    static Atom box(TvmCore* core, double value) { return core->doubleToAtom(value); }
};

// Entries of an atom list start as the atom 0, one of the nulls; they read
// back as the null object.
struct ObjectVectorKind {
    using Value = Atom;
    using List = AtomList;
    static constexpr Atom kEmptyPop = kUndefinedAtom;
    static Atom unbox(Atom value) { return value == kNullAtom ? kNullObjectAtom : value; }
    static Atom box(TvmCore*, Atom value) { return unbox(value); }
    // To the element type of the vector's class (Object while it has none).
    static Atom convert(ScriptObject* v, Atom a);
    // The list's block is collected: inside a sweep it may die with the
    // vector, so it is let go of without being read (AtomList::abandon).
    static void release(ScriptObject* self, List& list)
    {
        if (destructorMayTouchOthers(self))
            list.destroy();
        else
            list.abandon();
    }
};

} // namespace tvmplus
