// player/core/vm/tests/ScriptBufferTest.cpp: a block view holds the movie's
// bytes only when the block lies inside them, for as long as it exists.
#include <gtest/gtest.h>

#include "player/core/vm/ScriptBuffer.h"

namespace tvmplus {
namespace {

TEST(ScriptBufferTest, HoldsTheMovieDataOnlyForBlocksInsideIt)
{
    static const uint8_t movieData[64] = {};
    static const uint8_t elsewhere[8] = {};
    SharedDataBuffer* movie = SharedDataBuffer::create(movieData, sizeof movieData, false, nullptr);
    const struct {
        const uint8_t* data;
        size_t length;
        bool held;
    } cases[] = {
        { movieData + 8, 24, true },
        { movieData, sizeof movieData, true },
        { movieData + 48, 24, false }, // runs past the end
        { elsewhere, sizeof elsewhere, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data - movieData);
        {
            const ScriptBuffer block(c.data, c.length, movie);
            EXPECT_EQ(block.holdsMovieData(), c.held);
            EXPECT_EQ(movie->refCount(), c.held ? 2 : 1);
        }
        EXPECT_EQ(movie->refCount(), 1);
    }
    const ScriptBuffer unowned(elsewhere, sizeof elsewhere, nullptr);
    EXPECT_FALSE(unowned.holdsMovieData());
    SharedDataBuffer::release(movie);
}

} // namespace
} // namespace tvmplus
