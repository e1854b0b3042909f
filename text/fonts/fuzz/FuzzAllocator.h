// text/fonts/fuzz/FuzzAllocator.h
//
// The heap the font-engine fuzz targets give the engine: the C heap, and
// one allocator option answered as the input asks.
#pragma once

#include "text/fonts/FontEngine.h"

#include <cstdint>
#include <cstdlib>

namespace fontengine::fuzz {

struct FuzzAllocator {
    FontAllocator base;
    int32_t option;
    bool answer;
};

// Answers 1 to option when answer is set, 0 to every other question.
inline FuzzAllocator makeAllocator(int32_t option, bool answer)
{
    FuzzAllocator a {};
    a.base.alloc = [](FontAllocator*, size_t size) { return std::malloc(size ? size : 1); };
    a.base.realloc
        = [](FontAllocator*, void* block, size_t size) { return std::realloc(block, size ? size : 1); };
    a.base.free = [](FontAllocator*, void* block) { std::free(block); };
    a.base.queryOption = [](FontAllocator* allocator, int32_t asked) -> int32_t {
        const auto* self = reinterpret_cast<FuzzAllocator*>(allocator);
        return asked == self->option && self->answer ? 1 : 0;
    };
    a.option = option;
    a.answer = answer;
    return a;
}

} // namespace fontengine::fuzz
