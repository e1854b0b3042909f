// runtime/vm/exec/ExecutionManager.h
//
// ExecutionManager: what method information, method environments and
// VTables tell the part that decides how methods run (entries, stubs,
// interface buckets) and how a method environment is invoked. Each core
// has its own, the VM's execution policy (ExecutionPolicy.h) unless the
// host makes another; tests may install one process-wide.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class MethodEnv;
class MethodInfo;
class PoolEnv;
class PoolObject;
class Toplevel;
class TvmCore;
class VTable;

class ExecutionManager {
public:
    // A new MethodInfo: set its entries.
    virtual void methodCreated(MethodInfo*) { }
    // A new MethodEnv: cache its entry.
    virtual void methodEnvCreated(MethodEnv*) { }
    // A signature was resolved with a Toplevel.
    virtual void signatureResolved(MethodInfo*) { }
    // A VTable is being resolved: fill its interface buckets.
    virtual void vtableResolved(VTable*) { }
    // A block's scripts have their environments (and, for the builtin
    // block, the toplevel its classes): a verify-all pass runs here.
    virtual void notifyPoolPrepared(PoolObject*, Toplevel*, PoolEnv*) { }
    // Calls env with argv[0] the receiver and argc arguments after it.
    virtual Atom invoke(MethodEnv*, int32_t /*argc*/, Atom* /*argv*/) { return kUndefinedAtom; }
    // Calls env on receiver with the count elements of an array as its
    // arguments (a negative count stops the process: a broken array).
    virtual Atom apply(MethodEnv*, Atom /*receiver*/, const Atom* /*elements*/, int64_t /*count*/)
    {
        return kUndefinedAtom;
    }

    // The manager of core's methods: the one installed process-wide when
    // there is one (tests), else the core's own (TvmCore::execMgr), else
    // the execution policy.
    static ExecutionManager* of(const TvmCore* core);
    // The same for the core of a collected object's collector.
    static ExecutionManager* forObject(const void* collected);
    // The installed manager (the execution policy when none is).
    static ExecutionManager* current();
    // Installs manager (null restores the default); answers the previous.
    static ExecutionManager* install(ExecutionManager* manager);

    virtual ~ExecutionManager() = default;
};

} // namespace tvmplus
