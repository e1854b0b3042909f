// runtime/vm/exec/fuzz/FuzzHost.h
//
// What the VM's fuzz targets share: the process heap, a core that ignores
// interrupts and stack overflows, and one input's world.
//
// Each input gets a collector and core of its own, so that no pool, string
// or namespace of one input lives on into the next; the process heap stays.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledBlockDescriptor.h"

namespace tvmplus::fuzz {

// The process heap, without limits (LLVMFuzzerInitialize).
inline void createFuzzHeap()
{
    VHgc::GCHeapSettings settings;
    settings.hardLimit = ~size_t(0);
    settings.softLimit = 0;
    VHgc::GCHeap::create(settings);
}

class FuzzCore : public TvmCore {
public:
    explicit FuzzCore(VHgc::GC* gc)
        : TvmCore(gc, 0)
    {
    }
    int32_t getDefaultApiVersion() override { return 0; }
    void interrupt(MethodEnv*, int32_t) override { }
    void stackOverflow(MethodEnv*) override { }
};

// One input: an exact-size copy of its bytes (a read past the input's end
// is a sanitizer report), block descriptors over them and a collector of
// its own. Members go in reverse order, so the collector, which sweeps the
// pools that point at the descriptor, goes first. A core made on gc() must
// go before the input.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size)
        : bytes(data, data + size)
    {
        descriptor.block = bytes.data();
        descriptor.blockLength = bytes.size();
        named = descriptor;
        if (size >= 4 + CompiledBlockDescriptor::kDigestSize)
            std::copy(data + 4, data + 4 + CompiledBlockDescriptor::kDigestSize, named.digest);
        VHgc::GCInitialSettings settings;
        settings.mode = VHgc::GCMode::NonIncremental;
        m_gc = std::make_unique<VHgc::GC>(VHgc::GCHeap::instance(), settings);
    }
    VHgc::GC* gc() const { return m_gc.get(); }

    const std::vector<uint8_t> bytes;
    CompiledBlockDescriptor descriptor {};
    // The same block under the digest its bytes 4 to 23 name, as a movie's
    // stub finds it.
    CompiledBlockDescriptor named {};

private:
    VHgc::EnterFrame m_frame;
    std::unique_ptr<VHgc::GC> m_gc;
};

} // namespace tvmplus::fuzz
