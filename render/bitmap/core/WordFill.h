// render/bitmap/core/WordFill.h: rows of one 32-bit word.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// count words of a row set to value. The compiler stores a filled row a word
// at a time; rows of one colour (a span's inside, a panel) take four a step.
inline void fillWords32(uint32_t* out, size_t count, uint32_t value)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(int32_t(value));
    for (; i + 4 <= count; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
#endif
    for (; i < count; ++i)
        out[i] = value;
}

// The same for whole rows of a surface (fillRect): sixteen words a step
// from an aligned word, the stores' own width, which a short span's set-up
// would not repay.
inline void fillRowWords32(uint32_t* out, size_t count, uint32_t value)
{
    size_t i = 0;
#if defined(__SSE2__)
    if (count >= 32 && (reinterpret_cast<uintptr_t>(out) & 3) == 0) {
        const __m128i v = _mm_set1_epi32(int32_t(value));
        for (; (reinterpret_cast<uintptr_t>(out + i) & 15) != 0; ++i)
            out[i] = value;
        for (; i + 16 <= count; i += 16) {
            auto* at = reinterpret_cast<__m128i*>(out + i);
            _mm_store_si128(at, v);
            _mm_store_si128(at + 1, v);
            _mm_store_si128(at + 2, v);
            _mm_store_si128(at + 3, v);
        }
    }
#endif
    fillWords32(out + i, count - i, value);
}
