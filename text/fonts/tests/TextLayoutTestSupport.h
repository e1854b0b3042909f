// text/fonts/tests/TextLayoutTestSupport.h
//
// Glyph buffers filled from text, over allocators that can answer the
// layout options and fail on request.
#pragma once

#include "text/fonts/GlyphBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fontengine::test {

// The C heap, with option 3 (one paragraph for the whole range) as asked,
// and allocations failing once failAfter of them have succeeded (-1: never).
struct TestAllocator {
    // Must stay the first member: the callbacks get a FontAllocator* and cast it back to
    // TestAllocator*, which holds only while both share one address.
    FontAllocator base;
    bool oneParagraph = false;
    int64_t failAfter = -1;
    // Counts the alloc and realloc calls let through and does not drop on free, so failAfter = 2
    // lets two calls pass and refuses the third.
    int64_t allocations = 0;
    // Blocks out at the moment; 0 again once they have all been freed.
    int64_t live = 0;

    explicit TestAllocator(bool oneParagraphOption = false)
        : oneParagraph(oneParagraphOption)
    {
        base.alloc = [](FontAllocator* a, size_t size) -> void* {
            auto* self = reinterpret_cast<TestAllocator*>(a);
            if (self->failAfter >= 0 && self->allocations >= self->failAfter)
                return nullptr;
            ++self->allocations;
            ++self->live;
            // A zero size becomes 1, since malloc(0) may return null and would look like a failed
            // allocation.
            return std::malloc(size ? size : 1);
        };
        base.realloc = [](FontAllocator* a, void* block, size_t size) -> void* {
            auto* self = reinterpret_cast<TestAllocator*>(a);
            // Refusing before realloc runs leaves the old block valid and still owned by the
            // caller, so live stays as it was.
            if (self->failAfter >= 0 && self->allocations >= self->failAfter)
                return nullptr;
            ++self->allocations;
            // Only a null block makes a new one; resizing an existing block leaves live unchanged.
            if (!block)
                ++self->live;
            return std::realloc(block, size ? size : 1);
        };
        base.free = [](FontAllocator* a, void* block) {
            if (block)
                --reinterpret_cast<TestAllocator*>(a)->live;
            std::free(block);
        };
        base.queryOption = [](FontAllocator* a, int32_t option) -> int32_t {
            return option == 3 && reinterpret_cast<TestAllocator*>(a)->oneParagraph ? 1 : 0;
        };
    }
    FontAllocator* get() { return &base; }
};

// Codes from 0x10000 up become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose top bits
// 0x3D give 0xD83D and low ten bits 0x200 give 0xDE00. Lone surrogates pass through as they are.
inline std::vector<uint16_t> utf16Of(const std::vector<int32_t>& codes)
{
    std::vector<uint16_t> units;
    for (int32_t c : codes) {
        if (c >= 0x10000) {
            units.push_back(uint16_t(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(uint16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(uint16_t(c));
        }
    }
    return units;
}

// A buffer holding codes; the caller destroys it.
inline GlyphBuffer* bufferOf(
    FontAllocator* allocator, const std::vector<int32_t>& codes, int32_t baseLevel = 0)
{
    uint32_t error = 0;
    GlyphBuffer* b = glyphBufferCreate(allocator, &error, baseLevel);
    const std::vector<uint16_t> units = utf16Of(codes);
    // The length counts UTF-16 units, not codes, so a surrogate pair adds two.
    glyphBufferAppendText(b, units.data(), 0, int32_t(units.size()), glyphDecodeUtf16, 0);
    return b;
}

// Widens unit by unit without joining surrogates: a pair stays two codes, which utf16Of turns back
// into the same two units.
inline std::vector<int32_t> codesOf(const std::u16string& text)
{
    std::vector<int32_t> codes;
    for (char16_t c : text)
        codes.push_back(c);
    return codes;
}

} // namespace fontengine::test
