// render/bitmap/codecs/MovieBitmapDefinition.h
//
// MovieBitmapDefinition: a movie bitmap core's definition: a counted
// reference on the movie's shared data buffer and the tag's place in it,
// and the movie whose shared JPEG tables a code-6 record needs, forgotten
// once the movie frees the character. It decodes the core's half-size
// levels straight from the record at 1/2, 1/4 or 1/8.
#pragma once

#include "render/bitmap/core/BitmapDefinition.h"

#include <cstdint>

class CorePlayer;
class ScriptPlayer;
class SharedDataBuffer;

class MovieBitmapDefinition final : public BitmapDefinition {
public:
    // Takes one reference on buffer.
    MovieBitmapDefinition(CorePlayer* player, SharedDataBuffer* buffer, int32_t tagStart, int32_t tagLength,
        ScriptPlayer* movie);
    ~MovieBitmapDefinition() override;

    bool decodeReduced(SBitmapCore* level, SBitmapCore* root, uint32_t reduction) override;
    void orphaned() override { m_movie = nullptr; }

    CorePlayer* player() const { return m_player; }
    SharedDataBuffer* buffer() const { return m_buffer; }
    int32_t tagStart() const { return m_tagStart; }
    int32_t tagLength() const { return m_tagLength; }
    ScriptPlayer* movie() const { return m_movie; }

private:
    CorePlayer* m_player;
    SharedDataBuffer* m_buffer;
    int32_t m_tagStart;
    int32_t m_tagLength;
    ScriptPlayer* m_movie;
};

// Decodes root's definition at 1 / reduction into level for the
// half-size levels; false for any record that cannot be reduced.
bool decodeReducedFromDefinition(
    SBitmapCore* level, SBitmapCore* root, const MovieBitmapDefinition& definition, uint32_t reduction);
