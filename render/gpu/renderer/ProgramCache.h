// render/gpu/renderer/ProgramCache.h
//
// ProgramCache: the renderer's compiled programs by key, over the player's
// keyed table. Keys hash their two words, the owner and any extra words;
// the table doubles before an insertion would take the count to the bucket
// count >> shift (callers pass 1: a load factor of at most one half).
//
// Key matching is one-sided on purpose: an entry stored without extra words
// matches any probe with equal words and owner, with or without a list,
// while an entry with a list needs a probe with the same words.
#pragma once

#include "player/core/base/KeyedTable.h"
#include "render/3d/glsl/GLSLProgram.h"

#include <cstdint>

// Kinds of the renderer's own programs; the GPU filters use other kinds.
enum ProgramKind : uint32_t {
    kProgramSolidFill = 0x10000,
    kProgramBitmapFill = 0x20000,
    kProgramGradientFill = 0x30000,
    kProgramTextureRect = 0x1000000,
    kProgramTextureRectOffset = 0x1000001,
    kProgramGlyphs = 0x2000000,
};

// Feature bits of fill programs (the low 16 bits of a key's second word).
enum ProgramFlag : uint32_t {
    kProgramColorTransform = 0x1,
    kProgramNineSlice = 0x2,
    kProgramProjective = 0x4,
    kProgramRepeat = 0x8,
    kProgramSwapRedBlue = 0x10,
    kProgramNineSliceMapping = 0x20,
    kProgramYUV = 0x40,
    kProgramYUVAlpha = 0x80,
    kProgramYUVFullRange = 0x100,
    kProgramPerVertexUVT = 0x1000,
    kProgramAlphaOnlyTransform = 0x2000,
};

// The second word: flags in bits 0-15, blend mode 16-23, shape 24-31 (the
// stroke kind in the high nibble, the gradient type in the low one).
inline uint32_t programKeyWord(uint32_t flags, uint32_t blendMode, uint32_t strokeKind, uint32_t gradientType)
{
    const uint32_t shape = ((strokeKind & 0xF) << 4) | (gradientType & 0xF);
    return (flags & 0xFFFF) | ((blendMode & 0xFF) << 16) | (shape << 24);
}

uint32_t programKeyHash(const ProgramKey& key);
uint32_t programBucketIndex(uint32_t hash, uint32_t bucketCount);
bool programKeyMatches(const ProgramKey& stored, const ProgramKey& probe);

class ProgramCache {
public:
    GLSLProgram* lookup(const ProgramKey& key) const;
    // Takes ownership of program; the key is deep-copied.
    void insert(GLSLProgram* program, const ProgramKey& key, int32_t shift);
    // Deletes every program and starts again with 16 buckets.
    void clear() { m_table.clear(); }

    uint32_t count() const { return m_table.count; }
    uint32_t bucketCount() const { return m_table.bucketCount; }

private:
    void grow();

    KeyedTable<GLSLProgram> m_table;
};
