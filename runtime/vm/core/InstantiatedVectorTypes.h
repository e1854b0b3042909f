// runtime/vm/core/InstantiatedVectorTypes.h
//
// The type records of instantiated vector types, shared by the three paths
// that name them: a parameterized type name in a block (PoolObject type
// resolution), compiled code that names one (aotLookupVectorClass), and
// type application at run time (the Vector class object). All three find
// one record per element type because they build one name and look it up
// in one place: the pool that defines the element type, where the record
// is entered when it is first made.
//
// Vector.<*>, Vector.<int>, Vector.<uint> and Vector.<Number> are the
// builtin library's own classes; every other element type gets an
// instance Traits derived from Vector.<*>'s (a subtype of it, with the
// element type as its type parameter), in the namespace of Vector.
#pragma once

namespace tvmplus {

class String;
class Toplevel;
class Traits;
class TvmCore;

// "Vector.<" + ("_PrivateNS_" and the namespace's index in the element's
// pool, -1 when absent, for a private element type) + the element's
// qualified name (no trailing '$') + ">", interned.
String* buildVectorTypeName(TvmCore* core, Traits* element);

// The instance Traits of Vector.<element> (element null: Vector.<*>);
// made, with its bindings, on first need. Null before the builtin library
// is bound. Errors in the bindings go through toplevel when one is given.
Traits* instantiatedVectorTraits(TvmCore* core, Toplevel* toplevel, Traits* element);

} // namespace tvmplus
