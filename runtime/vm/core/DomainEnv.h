// runtime/vm/core/DomainEnv.h
//
// DomainEnv: the run-time side of a Domain. It holds the domain's Toplevel,
// the script environments of the scripts loaded into it (script's
// MethodInfo to its MethodEnv, both as pointers tagged 7), and the domain
// memory: the byte range that compiled code of C-like programs reads and
// writes directly, either the environment's own 1,024-byte buffer or the
// bytes of a ByteArray the program chose.
//
// Domain memory is hardened: the default-buffer pointer, base and size are
// also kept in a separate guard record, XORed with process-wide cookies,
// and the record's address is itself kept XORed. Readers of the range
// compare the fields with their guarded copies before use (checkMemory);
// a mismatch can only come from memory corruption and stops the process.
//
// Invariants:
//  1. The range is never empty: its size is at least 1,024 (the default
//     buffer) and at most 2^31 - 1.
//  2. The four memory fields and the guard record change only together,
//     in setDomainMemoryRange.
//  3. chain[0] is this environment, chain[k + 1] the parent of chain[k].
//  4. A memory object is set only while it has this environment among its
//     subscribers, so its moves reach setDomainMemoryRange.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"

namespace tvmplus {

class ByteArray;
class Domain;
class HeapHashtable;
class Toplevel;
class TvmCore;

class DomainEnv : public VHgc::GCFinalizedObject {
public:
    static constexpr uint32_t kDefaultMemorySize = 1024;
    static constexpr uint32_t kMaxMemorySize = 0x7FFFFFFF;

    // An environment of domain under parent (none: a root), with the
    // default buffer as its domain memory.
    static DomainEnv* create(TvmCore* core, Domain* domain, DomainEnv* parent);
    ~DomainEnv() override;

    Domain* domain() const { return m_domain; }
    // This environment's toplevel, else the nearest ancestor's, else null.
    Toplevel* toplevel() const { return m_toplevel ? m_toplevel : ancestorsToplevel(); }
    void setToplevel(Toplevel* toplevel);
    // Script (MethodInfo tagged 7) to its environment (MethodEnv tagged 7).
    HeapHashtable* scriptEnvs() const { return m_scriptEnvs; }

    uint32_t chainLength() const { return m_chainLength; }
    DomainEnv* chainAt(uint32_t k) const { return chain()[k]; }

    // --- Domain memory ---------------------------------------------------------

    // Makes object the domain memory (subscribing to its moves), or with
    // null returns to the default buffer. False, and nothing changes, when
    // the object refuses: it is shorter than 1,024 bytes.
    bool setDomainMemory(ByteArray* object);
    // Told by the memory object whenever its bytes move or resize. A size
    // below 1,024 selects the default buffer; sizes are capped at 2^31 - 1.
    void setDomainMemoryRange(uint8_t* base, uint32_t size);

    // The range, checked against its guarded copy first.
    uint8_t* memoryBase() const
    {
        checkMemory();
        return m_memoryBase;
    }
    uint32_t memorySize() const
    {
        checkMemory();
        return m_memorySize;
    }
    ByteArray* domainMemory() const { return m_memoryObject; }
    uint8_t* defaultMemory() const { return m_defaultMemory; }
    // Stops the process when a memory field differs from its guarded copy.
    void checkMemory() const;

    // Test hook: the guard record's copy of the base, as corruption would
    // leave it.
    void corruptGuardForTest();

private:
    struct MemoryGuard;

    explicit DomainEnv(uint32_t chainLength)
        : m_chainLength(chainLength)
    {
    }
    // The chain lies right after the object, in the same allocation:
    // m_chainLength pointers (the size of DomainEnv keeps them aligned).
    DomainEnv** chain() const { return reinterpret_cast<DomainEnv**>(const_cast<DomainEnv*>(this) + 1); }
    MemoryGuard* guard() const;
    // toplevel() for an environment without one of its own.
    Toplevel* ancestorsToplevel() const;
    void writeGuard();

    HeapHashtable* m_scriptEnvs = nullptr;
    Domain* m_domain = nullptr;
    Toplevel* m_toplevel = nullptr;
    uint8_t* m_defaultMemory = nullptr; // owned, from FixedMalloc
    uint8_t* m_memoryBase = nullptr;
    uint32_t m_memorySize = 0;
    uintptr_t m_guard = 0; // the guard record's address XOR its cookie
    // Least form: the byte store itself. Its owner (the script object that
    // embeds it) keeps it alive while it is domain memory.
    ByteArray* m_memoryObject = nullptr;
    uint32_t m_chainLength;
};

} // namespace tvmplus
