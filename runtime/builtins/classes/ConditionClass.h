// runtime/builtins/classes/ConditionClass.h
//
// ConditionClass: the class object of Condition.
#pragma once

#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/ConditionObject.h"
#include "runtime/builtins/classes/MutexClass.h"

namespace tvmplus {

// Adds to the plain class object only the query for support, which it passes to MutexClass, so
// Condition and Mutex give the same answer.
class ConditionClass final : public ClassClosure {
public:
    using InstanceType = ConditionObject;
    explicit ConditionClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    bool getIsSupported() const { return MutexClass::concurrencySupported(); }
};

} // namespace tvmplus
