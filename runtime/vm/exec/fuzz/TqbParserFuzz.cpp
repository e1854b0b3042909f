// runtime/vm/exec/fuzz/TqbParserFuzz.cpp
//
// libFuzzer target of the block parser: each input is parsed as a block of
// a compiled-block descriptor (the way every block reaches the VM) and, when
// it is 24 bytes, also as a stub; every pool it yields is then scanned into
// the debugger's source model. A refusal is a VerifyError; anything else
// (a crash, a sanitizer report, a hang) is a fault.
//
// Build: cmake -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
//        -DVH_SANITIZE=ON -DVH_FUZZ=ON ..., target tqb_parser_fuzz.
// Seeds: build/<dir>/gen/vmtest/corpus (the generated test blocks).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/vm/core/Debugger.h"
#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/TqbParser.h"
#include "runtime/vm/exec/fuzz/FuzzHost.h"

namespace {

using namespace tvmplus;
using fuzz::FuzzCore;
using fuzz::FuzzInput;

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

// A debugger that never stops: it only builds source models.
class ModellingDebugger final : public Debugger {
public:
    using Debugger::Debugger;
    void enterDebugger() override { }
    bool notifyException(Exception*, bool) override { return false; }
    bool breakRequested() override { return false; }
};

// Refusals are the expected outcome of most inputs.
void tryDecode(TvmCore* core, Domain* domain, const std::vector<uint8_t>& bytes, BlockBindings* bindings)
{
    try {
        PoolObject* pool
            = TqbParser::decodeBlock(core, bytes.data(), bytes.size(), nullptr, domain, bindings, 0);
        readLazily(pool);
        core->debugger()->processPool(pool, bytes.size(), nullptr);
    } catch (const ScriptException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::createFuzzHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    CompiledBlockDescriptor* list[] = { &input.named };
    const CompiledBlockTable table { 1, list };
    FuzzCore core(input.gc());
    ModellingDebugger debugger(&core, 0);
    core.setDebugger(&debugger);
    Domain* domain = Domain::create(&core, nullptr);
    BlockBindings bindings(&input.descriptor, nullptr, nullptr, BlockBindings::Bytes::Temporary);
    tryDecode(&core, domain, input.bytes, &bindings);
    // As a movie's stub, found by digest.
    installCompiledBlockTable(&table);
    tryDecode(&core, domain, input.bytes, nullptr);
    installCompiledBlockTable(nullptr);
    core.setDebugger(nullptr);
    return 0;
}
