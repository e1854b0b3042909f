// runtime/vm/exec/BlockBindings.cpp
#include "runtime/vm/exec/BlockBindings.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/vm/exec/TqbParser.h"

namespace tvmplus {

namespace {

// Row arrays are indexed by method or class index; the generator numbers
// far fewer, so a larger index is a damaged table.
constexpr uint32_t kMaxRows = 0x20000000;

// One past the largest index of a table ended by kEndOfTable.
template <typename Row, typename IndexOf> uint32_t rowCount(const Row* rows, IndexOf indexOf)
{
    uint32_t count = 0;
    for (const Row* r = rows; indexOf(*r) != Row::kEndOfTable; ++r) {
        if (indexOf(*r) >= kMaxRows)
            VHgc::abortTooLargeAllocation();
        if (indexOf(*r) >= count)
            count = indexOf(*r) + 1;
    }
    return count;
}

} // namespace

BlockBindings::BlockBindings(CompiledBlockDescriptor* descriptor, const NativeMethodEntry* nativeMethods,
    const NativeClassEntry* nativeClasses, Bytes bytes)
    : m_descriptor(descriptor)
    , m_bytes(bytes)
    , m_programLibrary(nativeMethods != nullptr || nativeClasses != nullptr)
{
    if (nativeMethods) {
        auto indexOf = [](const NativeMethodEntry& r) { return r.methodIndex; };
        m_nativeMethodCount = rowCount(nativeMethods, indexOf);
        m_nativeMethods = std::make_unique<const NativeMethodEntry*[]>(m_nativeMethodCount);
        for (const NativeMethodEntry* r = nativeMethods; r->methodIndex != NativeMethodEntry::kEndOfTable;
             ++r)
            m_nativeMethods[r->methodIndex] = r;
    }
    if (nativeClasses) {
        auto indexOf = [](const NativeClassEntry& r) { return r.classIndex; };
        m_nativeClassCount = rowCount(nativeClasses, indexOf);
        m_nativeClasses = std::make_unique<const NativeClassEntry*[]>(m_nativeClassCount);
        for (const NativeClassEntry* r = nativeClasses; r->classIndex != NativeClassEntry::kEndOfTable; ++r)
            m_nativeClasses[r->classIndex] = r;
    }
}

PoolObject* BlockBindings::parseAndInit(TvmCore* core, Domain* domain, Toplevel* toplevel)
{
    // The descriptor's bytes are the program's data (or, for tests, kept
    // by the caller for the pool's life), so no holder object is needed.
    return TqbParser::decodeBlock(
        core, block(), size_t(blockLength()), toplevel, domain, this, kLibraryApiVersion);
}

} // namespace tvmplus
