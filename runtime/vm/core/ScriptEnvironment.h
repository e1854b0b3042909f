// runtime/vm/core/ScriptEnvironment.h
//
// ScriptEnvironment: the operations on the MethodEnv made for a script's
// initialiser. Such an environment keeps the script's global object in the
// field a function environment uses for its function object; its scope
// chain has the global as value 0.
//
// Lifecycle: made without a global (TvmCore::initScript); the global is
// made the first time the script is needed and the initialiser then runs
// once with the global as receiver. An initialiser that throws leaves no
// global behind, so the next need runs it anew.
#pragma once

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class MethodEnv;
class ScriptObject;

class ScriptEnvironment {
public:
    // The global object, or null while the script has not run.
    static ScriptObject* global(const MethodEnv* env);
    // Makes the global object (an instance of the script's VTable whose
    // delegate is the prototype of the toplevel's Object class) and records
    // it in env and its scope; answers the existing one when made. Null
    // when no object creators are installed.
    static ScriptObject* initGlobal(MethodEnv* env);
    // Forgets the global (after a failed initialiser).
    static void clearGlobal(MethodEnv* env);
    // The global object of a script that has run: on the first call makes
    // the global and runs the initialiser; what the initialiser throws
    // passes to the caller and the global is forgotten.
    static ScriptObject* ensureInitialized(MethodEnv* env);
    // Runs the initialiser with the global as receiver (made first when
    // need be); answers the initialiser's result.
    static Atom runInitializer(MethodEnv* env);
};

} // namespace tvmplus
