// runtime/vm/exec/fuzz/TqbParserFuzz.cpp
//
// libFuzzer target of the block parser: each input is parsed as a block of
// a compiled-block descriptor (the way every block reaches the VM) and, when
// it is 24 bytes, also as a stub. A refusal is a VerifyError; anything else
// (a crash, a sanitizer report, a hang) is a fault.
//
// Each input gets a collector and core of its own, so that no pool, string
// or namespace of one input lives on into the next; the process heap stays.
//
// Build: cmake -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
//        -DVH_SANITIZE=ON -DVH_FUZZ=ON ..., target tqb_parser_fuzz.
// Seeds: build/<dir>/gen/vmtest/corpus (the generated test blocks).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/TqbParser.h"

namespace {

using namespace tvmplus;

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

// What the pool decodes later without checks, relying on the parse: every
// string, every multiname (one by one and all at once) and the type each
// names.
void readLazily(PoolObject* pool)
{
    for (uint32_t i = 0; i < pool->stringCount(); ++i)
        pool->getString(i);
    for (uint32_t i = 1; i < pool->multinameCount(); ++i) {
        Multiname name;
        pool->parseMultinameAt(i, name, nullptr);
        pool->resolveTypeName(i, nullptr);
    }
    pool->precomputeMultinames();
}

// Refusals are the expected outcome of most inputs.
void tryDecode(TvmCore* core, Domain* domain, const std::vector<uint8_t>& bytes, BlockBindings* bindings)
{
    try {
        readLazily(TqbParser::decodeBlock(core, bytes.data(), bytes.size(), nullptr, domain, bindings, 0));
    } catch (const ScriptErrorRaised&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VHgc::GCHeapSettings settings;
    settings.hardLimit = ~size_t(0);
    settings.softLimit = 0;
    VHgc::GCHeap::create(settings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy: a read past the input's end is a sanitizer report.
    const std::vector<uint8_t> bytes(data, data + size);
    // Descriptors outlive the collector, whose destruction takes the pools
    // out of their lists.
    CompiledBlockDescriptor own {};
    own.block = bytes.data();
    own.blockLength = bytes.size();
    CompiledBlockDescriptor named = own;
    if (size >= 4 + CompiledBlockDescriptor::kDigestSize)
        std::copy(bytes.begin() + 4, bytes.begin() + 4 + CompiledBlockDescriptor::kDigestSize, named.digest);
    CompiledBlockDescriptor* list[] = { &named };
    const CompiledBlockTable table { 1, list };

    VHgc::EnterFrame frame;
    VHgc::GCInitialSettings gcSettings;
    gcSettings.mode = VHgc::GCMode::NonIncremental;
    auto gc = std::make_unique<VHgc::GC>(VHgc::GCHeap::instance(), gcSettings);
    {
        FuzzCore core(gc.get());
        Domain* domain = Domain::create(&core, nullptr);
        BlockBindings bindings(&own, nullptr, nullptr, BlockBindings::Bytes::Temporary);
        tryDecode(&core, domain, bytes, &bindings);
        // As a movie's stub: found by digest (the input names itself).
        installCompiledBlockTable(&table);
        tryDecode(&core, domain, bytes, nullptr);
        installCompiledBlockTable(nullptr);
    }
    gc.reset();
    return 0;
}
