// runtime/vm/core/BuiltinTypeBinding.h
//
// Gives the builtin library's classes their builtin type numbers once its
// pool is parsed. Slot layout, coercions and the machine-type tests read
// these numbers, so they must be in place before any Traits of the library
// or of later blocks is resolved.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class PoolObject;
class Traits;

// Looks up each builtin class's instance Traits by name in the pool and
// assigns its number (Object, Array, ..., the typed-vector instantiations,
// XML and XMLList); XML and XMLList lose the dynamic flag. Names the pool
// does not define are passed over.
//
// byCode, when given, has room for kBuiltinXML + 1 entries and receives the
// Traits of each builtin type the pool defines (null and void included) at
// its code.
void assignBuiltinTypes(PoolObject* pool, Traits** byCode = nullptr);

// The builtin type codes that take a value of the atom's kind unchanged (bit
// n for code n; the null words count as the null type). Coercions test it
// before any conversion, so an int passed as Number costs no call.
uint32_t acceptedTypeMask(Atom atom);

} // namespace tvmplus
