// runtime/vm/exec/BlockBindings.h
//
// BlockBindings: what the parser of one compiled block needs from the
// program: the block's descriptor (bytes, compiled functions, per-method
// flags) and, for the builtin and platform libraries, their native-method
// and native-class rows indexed by method and class index. Made for the
// parse of one block and dropped after it.
//
// Native rows come as the generator writes them: in any order, ended by a
// row whose index is kEndOfTable.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/vm/exec/CompiledBlockDescriptor.h"
#include "runtime/vm/exec/NativeClassEntry.h"
#include "runtime/vm/exec/NativeMethodEntry.h"

namespace tvmplus {

class Domain;
class PoolObject;
class Toplevel;
class TvmCore;

class BlockBindings {
public:
    // How long the descriptor's bytes live. The program's own blocks live
    // as long as the process, so the pool's strings may point into them;
    // blocks that tests and tools put in temporary buffers may not.
    enum class Bytes : uint8_t { Permanent, Temporary };

    // nativeMethods and nativeClasses may be null (blocks without natives).
    explicit BlockBindings(CompiledBlockDescriptor* descriptor,
        const NativeMethodEntry* nativeMethods = nullptr, const NativeClassEntry* nativeClasses = nullptr,
        Bytes bytes = Bytes::Permanent);

    // The API index library blocks are decoded at: the newest, so that every
    // versioned name of the library is visible to them.
    static constexpr int32_t kLibraryApiVersion = 76;

    // Loads this library block into domain: parses it (a core parses a
    // block of the program once; a second load answers the same pool) and
    // enters its class and script definitions in the domain. Errors are
    // raised through toplevel. Nothing of the block runs here: making its
    // script environments and running its initialisers is the core's block
    // loading, given the pool this answers.
    PoolObject* parseAndInit(TvmCore* core, Domain* domain, Toplevel* toplevel = nullptr);

    CompiledBlockDescriptor* descriptor() const { return m_descriptor; }
    const uint8_t* block() const { return m_descriptor->block; }
    uint64_t blockLength() const { return m_descriptor->blockLength; }
    bool bytesArePermanent() const { return m_bytes == Bytes::Permanent; }

    // The block came with native tables (empty ones too): it is a library
    // of the program, whose pool is privileged.
    bool isProgramLibrary() const { return m_programLibrary; }
    // Row of method i / class i, or null.
    const NativeMethodEntry* nativeMethod(uint32_t i) const
    {
        return i < m_nativeMethodCount ? m_nativeMethods[i] : nullptr;
    }
    const NativeClassEntry* nativeClass(uint32_t i) const
    {
        return i < m_nativeClassCount ? m_nativeClasses[i] : nullptr;
    }
    // The compiled function of method i, or null.
    CompiledMethodProc compiledMethod(uint32_t i) const
    {
        const CompiledBlockDescriptor* d = m_descriptor;
        return d->compiledMethods && i < d->methodCount ? d->compiledMethods[i] : nullptr;
    }
    // The generated invoker of method i's compiled function, or null.
    NativeThunk compiledInvoker(uint32_t i) const
    {
        const CompiledBlockDescriptor* d = m_descriptor;
        return d->compiledInvokers && i < d->methodCount ? d->compiledInvokers[i] : nullptr;
    }

    // Whether the compiled form of method i takes the argument vector.
    bool takesArgumentVector(uint32_t i) const
    {
        const CompiledBlockDescriptor* d = m_descriptor;
        return d->methodFlags && i < d->methodCount && d->methodFlags[i] > 0;
    }

private:
    CompiledBlockDescriptor* m_descriptor;
    std::unique_ptr<const NativeMethodEntry*[]> m_nativeMethods;
    std::unique_ptr<const NativeClassEntry*[]> m_nativeClasses;
    uint32_t m_nativeMethodCount = 0;
    uint32_t m_nativeClassCount = 0;
    Bytes m_bytes;
    bool m_programLibrary;
};

} // namespace tvmplus
