// text/classic/GlyphFont.cpp
#include "text/classic/GlyphFont.h"

#include "player/core/CorePlayer.h"
#include "text/classic/GlyphFontData.h"
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphScaler.h"

#include <cstdlib>

// Opens in three stages, file, instance, then scaler, each tried only when the one before gave a
// pointer. A non-null scaler marks the engine as open, so repeat calls return at once.
bool GlyphFont::openFontEngine()
{
    using namespace fontengine;
    if (scaler)
        return true;
    if (kind != kKind91 || !data || length <= 0)
        return false;
    FontStatus status = 0;
    fontFile = fontFileFromMemory(fontHeapAllocator(), &status, data, length, nullptr);
    if (fontFile)
        fontInstance = fontOpen(fontHeapAllocator(), &status, fontFile, 0, nullptr);
    if (fontInstance)
        scaler = glyphScalerCreate(
            fontHeapAllocator(), &status, fontInstance, fontHeapAllocator(), RenderGrey, 0);
    // A nonzero status counts as failure even when a scaler came back. Closing drops the stages
    // that did open, so a later call starts from the file again.
    if (!scaler || status) {
        closeFontEngine();
        return false;
    }
    return true;
}

// Releases in the reverse of the opening order, since the scaler was made from the instance and
// the instance from the file. Every pointer is reset because both a failed open and the destructor
// come here.
void GlyphFont::closeFontEngine()
{
    using namespace fontengine;
    glyphScalerDestroy(scaler);
    scaler = nullptr;
    fontClose(fontInstance);
    fontInstance = nullptr;
    fontFileDestroy(fontFile);
    fontFile = nullptr;
    std::free(outline.words);
    outline = {};
    std::free(bitmap.pixels);
    bitmap = {};
}

uint32_t superFastHash(const uint8_t* data, uint32_t length)
{
    // Built byte by byte, so data needs no alignment and the hash is the same on any byte order.
    auto unit = [](const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8; };
    uint32_t h = length;
    for (uint32_t blocks = length >> 2; blocks; --blocks, data += 4) {
        h += unit(data);
        h ^= h << 16;
        h ^= unit(data + 2) << 11;
        h += h >> 11;
    }
    // The one to three bytes left after the four-byte blocks: a length of 7 is one block and case
    // 3.
    switch (length & 3) {
    case 3:
        h += unit(data);
        h ^= h << 16;
        h ^= uint32_t(data[2]) << 18;
        h += h >> 11;
        break;
    case 2:
        h += unit(data);
        h ^= h << 11;
        h += h >> 17;
        break;
    case 1:
        h += data[0];
        h ^= h << 10;
        h += h >> 1;
        break;
    default:
        break;
    }
    h ^= h << 3;
    h += h >> 5;
    h ^= h << 2;
    h += h >> 15;
    h ^= h << 10;
    return h;
}

uint32_t fontDefinitionHash(GlyphFont* font, CorePlayer* player)
{
    if (!font)
        return 0;
    if (font->identity)
        return font->identity;
    if (!font->data || font->length <= 0)
        return 0;
    if (font->kind == GlyphFont::kKind91) {
        // Font files past 4 GiB cannot be embedded; hash what a 32-bit length holds.
        const uint32_t length = font->length > UINT32_MAX ? UINT32_MAX : uint32_t(font->length);
        font->identity = superFastHash(font->data, length);
        return font->identity;
    }
    GlyphFontData view(*font);
    const int64_t codeTable = view.codeTableOffset();
    const int64_t shapesStart = view.offsetTableEnd();
    // Equal offsets pass: with no shape bytes the hash is 0, and the abort flag stays untouched.
    if (codeTable < shapesStart || codeTable > font->length) {
        if (player)
            player->setAbortFlag(true);
        return 0;
    }
    // With shapes from 6 and the code table at 50, the 44 bytes between are hashed; character
    // codes don't affect the identity.
    font->identity = superFastHash(font->data + shapesStart, uint32_t(codeTable - shapesStart));
    return font->identity;
}
