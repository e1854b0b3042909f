// runtime/builtins/classes/ConcurrentBodies.cpp
//
// The constructors of Mutex and Condition: the Object constructor does
// nothing, so each is its native half alone.
#include "gen/builtin/Condition.h"
#include "gen/builtin/Mutex.h"
#include "runtime/builtins/classes/ConditionObject.h"
#include "runtime/builtins/classes/MutexObject.h"

namespace tvmplus {

void Mutex_construct(MutexObject* self, MethodEnv*)
{
    self->ctor();
}

void Condition_construct(ConditionObject* self, MutexObject* p_mutex, MethodEnv*)
{
    self->ctor(p_mutex);
}

} // namespace tvmplus
