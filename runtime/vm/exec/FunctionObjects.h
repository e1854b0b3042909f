// runtime/vm/exec/FunctionObjects.h
//
// How the VM tells a function value from other objects and finds the code
// context a function runs in. The function classes themselves belong to the
// builtin library; the VM knows them only by the builtin Function Traits
// and the scope hook their objects answer.
#pragma once

namespace tvmplus {

class CodeContext;
class ScriptObject;

// True when object is not null and an instance of the core's Function
// Traits (plain functions and method closures; class objects are not).
bool isFunctionObject(const ScriptObject* object);

// The code context of a function object's scope (null when its scope has
// none); null for anything that is not a function object.
CodeContext* functionCodeContext(ScriptObject* object);

} // namespace tvmplus
