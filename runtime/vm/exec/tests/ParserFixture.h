// runtime/vm/exec/tests/ParserFixture.h
//
// A core (CoreFixture) plus the generated test blocks and a way to parse
// them the way the VM does: through a compiled-block descriptor over the
// block's bytes, with bindings that say the bytes are temporary.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <string_view>

#include "gen/vmtest/TestBlocks.h"
#include "runtime/vm/core/BuiltinErrorRaise.h"
#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/TqbParser.h"

namespace tvmplus {

struct BlockBytes {
    const uint8_t* bytes;
    size_t size;
};

// The generated block of that name; fails the test when there is none.
inline BlockBytes testBlock(std::string_view name)
{
    for (const testblocks::TestBlock& b : testblocks::kTestBlocks)
        if (name == b.name)
            return { b.bytes, b.size };
    ADD_FAILURE() << "no test block named " << name;
    return { nullptr, 0 };
}

// What a parse answered: 0 for a pool, else the error's number.
struct ParseOutcome {
    PoolObject* pool = nullptr;
    int32_t errorId = 0;
    std::string arg1;
    std::string arg2;
};

class ParserFixture : public CoreFixture {
protected:
    // A descriptor over the bytes. Descriptors live for the whole process:
    // pools leave their descriptor's list when the collector destroys them,
    // after the fixture's own members are gone.
    static CompiledBlockDescriptor* descriptorFor(const uint8_t* bytes, size_t size)
    {
        static std::deque<CompiledBlockDescriptor> descriptors;
        CompiledBlockDescriptor& d = descriptors.emplace_back();
        d.block = bytes;
        d.blockLength = size;
        return &d;
    }

    PoolObject* parse(const uint8_t* bytes, size_t size, CompiledBlockDescriptor* descriptor = nullptr)
    {
        BlockBindings bindings(descriptor ? descriptor : descriptorFor(bytes, size), nullptr, nullptr,
            BlockBindings::Bytes::Temporary);
        return TqbParser::decodeBlock(core(), bytes, size, nullptr, nullptr, &bindings, 0);
    }
    PoolObject* parse(std::string_view name)
    {
        const BlockBytes b = testBlock(name);
        return parse(b.bytes, b.size);
    }

    ParseOutcome tryParse(const uint8_t* bytes, size_t size)
    {
        ParseOutcome out;
        try {
            out.pool = parse(bytes, size);
        } catch (const BuiltinErrorThrown& e) {
            out.errorId = e.errorId;
            out.arg1 = e.arg1;
            out.arg2 = e.arg2;
        }
        return out;
    }
    ParseOutcome tryParse(std::string_view name)
    {
        const BlockBytes b = testBlock(name);
        return tryParse(b.bytes, b.size);
    }
};

} // namespace tvmplus
