// runtime/vm/exec/InlineCache.h
//
// InlineCaches: the interpreter's per-site memory of name look-ups. Each
// property access, call by name and global look-up of a method's body has
// an entry, found by its instruction's offset, that remembers what the full
// look-up answered for the receiver type last seen there: the binding of
// the name in the receiver's Traits (and, for a dynamic property of a plain
// object, the position of its pair in the object's table), or the script
// whose global a scope look-up found.
//
// Invariants:
//  1. An entry answers only for its own site (site = offset + 1), its own
//     key (the receiver's Traits, or the scope chain and scope type of a
//     global look-up) and the current look-up epoch (LookupEpoch.h). Any
//     other entry is a miss, and a miss runs the full look-up, whose answer
//     the entry then takes. So a cached answer is always the full look-up's
//     answer for that key in this epoch.
//  2. The entries hold addresses but keep nothing alive (the block is not
//     scanned): an address is only compared or used within the epoch in
//     which it was stored, and a collection advances the epoch before it
//     frees anything.
//  3. A table position is a hint: it is used only when the pair there still
//     holds the name, so a growth, a removal or another object of the same
//     class sends the access to the full path.
//  4. Entries are indexed by offset / 2 within a power-of-two table of at
//     least half the code length (at most kMaxEntries): every two sites of a
//     body that fits have their own entries, since an instruction that looks
//     a name up takes at least two bytes.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"

namespace VHgc {
class GC;
}

namespace tvmplus {

class ResolvedSignature;

struct SiteCacheEntry {
    uint32_t site; // the instruction's offset + 1; 0 for none
    uint32_t hint; // a table position + 1 (0 for none), or a scope depth
    uint64_t epoch;
    const void* key; // the receiver's Traits, or the scope chain
    const void* key2; // the scope type of a global look-up; a stored slot's declared type; the
                      // key (an interned string's atom) of the dynamic pair at hint
    uintptr_t value; // a Binding, or the defining script's environment
    uintptr_t value2; // a global look-up's binding in the global's Traits; the layout word of
                      // a variable's slot in the key's Traits (getproperty, setproperty)
    // A method call's: a resolved VTable of the key's Traits (whose method
    // slots no longer change) and the environment it holds for the method
    // in key2, so that a receiver of that VTable finds its callee without
    // its Traits, slot and method read again. A property read's or write's
    // whose name is a declared int variable: the VTable of the receiver
    // that filled it and the slot's byte offset, so that a receiver of
    // that VTable reaches the int without its Traits or the layout word
    // looked at. Null and 0 for none.
    const void* key3;
    uintptr_t value3;
};

class InlineCaches : public VHgc::GCObject {
public:
    static constexpr uint32_t kMaxEntries = 512;

    // The caches of a body of codeLength bytes, every entry empty.
    static InlineCaches* create(VHgc::GC* gc, int32_t codeLength);

    SiteCacheEntry& entryFor(uint32_t offset) { return m_entries[(offset >> 1) & m_mask]; }

private:
    explicit InlineCaches(uint32_t mask)
        : m_mask(mask)
    {
    }
    uint32_t m_mask;
    SiteCacheEntry m_entries[1];
};

// The caches of the body that s describes, made on first need.
InlineCaches* inlineCachesOf(ResolvedSignature* s);

} // namespace tvmplus
