// runtime/vm/core/ListData.cpp: the external-memory account of FixedMalloc
// list storage.
#include "runtime/vm/core/ListData.h"

namespace tvmplus {

// The collector's account of native buffers is added with the collector;
// until then list storage is not counted against any allowance.
void reportListStorage(VHgc::GC*, size_t) {}
void unreportListStorage(VHgc::GC*, size_t) {}

} // namespace tvmplus
