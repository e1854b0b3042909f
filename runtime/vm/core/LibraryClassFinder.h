// runtime/vm/core/LibraryClassFinder.h
//
// How a library's class manifest finds a class object the first time its
// number is asked for: the script that defines the class's name is found
// in the library's pool, its initialiser runs if it has not (which creates
// the class), and the class object is read from that script's global
// object by the class's qualified name.
#pragma once

namespace tvmplus {

class MethodEnv;
class ScriptObject;
class Traits;

// The class object of classTraits (the class-side Traits), seen from
// scriptEnv's pool; null when no script of the pool defines the name, or
// the binding holds no object. What a defining initialiser throws passes
// on, and the next request runs it again.
ScriptObject* findLibraryClassObject(MethodEnv* scriptEnv, Traits* classTraits);

} // namespace tvmplus
