// player/movie/natives/ScriptObjectCopy.h
//
// A new plain Object holding every enumerable property of a value: the
// copies that loads and LoaderInfo hand out so that a later change of the
// source object reaches no one.
#pragma once

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class ScriptObject;
class Toplevel;

// An empty Object for a value that is no object.
ScriptObject* copyEnumerableProperties(Toplevel* toplevel, Atom source);

} // namespace tvmplus
