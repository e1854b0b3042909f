// legacy/objects/LazyNamePool.h
//
// LazyNamePool: the names a movie's code block refers to by index, interned
// only when first read. An entry holds the byte offset of its text in the
// block's text (an integer word) until then, and the name value after.
// The text block belongs to the movie and outlives the pool.
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "runtime/gc/GCObject.h"

#include <cstdint>

class CorePlayer;

class LazyNamePool : public VHgc::GCObject {
public:
    // count entries, entry i naming the zero-terminated text at offsets[i]
    // of text, a block of textLength bytes. Texts are cut at the block's end;
    // an offset past it names the empty text.
    static LazyNamePool* create(
        VHgc::GC* gc, const char* text, uint32_t textLength, const uint32_t* offsets, uint32_t count);

    // The name of entry index, interned with the running movie's version on
    // first read; undefined for an index past the end.
    ScriptAtom get(CorePlayer* player, uint32_t index);
    uint32_t count() const { return m_count; }

private:
    LazyNamePool(const char* text, uint32_t textLength, uint32_t count);
    ScriptAtom* entries() { return reinterpret_cast<ScriptAtom*>(this + 1); }

    const char* m_text;
    uint32_t m_textLength;
    uint32_t m_count;
};
