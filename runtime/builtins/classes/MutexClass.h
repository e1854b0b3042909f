// runtime/builtins/classes/MutexClass.h
//
// MutexClass: the class object of Mutex (and the concurrency support test
// that Mutex and Condition share).
#pragma once

#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/MutexObject.h"

namespace tvmplus {

class MutexClass final : public ClassClosure {
public:
    using InstanceType = MutexObject;
    explicit MutexClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // Workers, and so mutexes and conditions, run on every host.
    static bool concurrencySupported() { return true; }
    bool getIsSupported() const { return concurrencySupported(); }
};

} // namespace tvmplus
