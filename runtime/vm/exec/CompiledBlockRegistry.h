// runtime/vm/exec/CompiledBlockRegistry.h
//
// The program's compiled blocks: the table in which the parser looks up the
// digest of a movie's stub, and the per-core pool list of each descriptor.
//
// A descriptor is
// process-wide data, and every core that loads its block (the player's and
// each worker's) records its pool there, so that a second load in the same
// core reuses the pool and compiled code finds a library's pool from its
// descriptor.
//
// Invariants:
//  1. One lock guards every list: appends, removals and the scans of other
//     threads never overlap.
//  2. A list holds only pools whose parse succeeded, and a pool leaves its
//     list when it is destroyed, so no scan is handed a half-built pool or
//     a dead one (a new core may be made at a dead core's address).
//  3. At most one pool per core and descriptor.
#pragma once

#include "runtime/vm/exec/CompiledBlockDescriptor.h"

namespace tvmplus {

// The table that stubs name blocks of; set by the host before any core
// parses a block (and by tests). Null: no block can be named by a stub.
void installCompiledBlockTable(const CompiledBlockTable* table);
const CompiledBlockTable* installedCompiledBlockTable();
// The first descriptor whose digest is the 20 bytes at digest, or null.
CompiledBlockDescriptor* findCompiledBlock(const uint8_t* digest);

// The pool this core has for the descriptor's block, or null.
PoolObject* findCompiledBlockPool(CompiledBlockDescriptor* descriptor, const TvmCore* core);
// Records a fully parsed pool; the core must have none for the descriptor.
void addCompiledBlockPool(CompiledBlockDescriptor* descriptor, PoolObject* pool, TvmCore* core);
// Called by the pool's destructor.
void removeCompiledBlockPool(CompiledBlockDescriptor* descriptor, const PoolObject* pool);

} // namespace tvmplus
