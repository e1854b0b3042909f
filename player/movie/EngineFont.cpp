// player/movie/EngineFont.cpp
#include "player/movie/EngineFont.h"

#include "player/movie/CharacterDefinition.h"
#include "player/movie/FontCharacter.h"
#include "text/fonts/FontEngine.h"
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"

using namespace fontengine;

namespace {

// Connects font characters to the font engine, creating each engine object on first need. openFont
// gives the instance that lookups and scaling depend on, and getGlyphScaler builds on it. To read
// an outline, call beginGlyphOutline and then nextOutlineSegment until kEnd; both share the
// outline buffer, read position and pen in the record's EngineFont, so a record can have only one
// outline in progress.
constexpr uint16_t kTagDefineFont4 = 91;
constexpr uint32_t kAroundOpenInstance = 4;

// Finds the engine part of a font record. With make false it creates nothing, so null can mean
// either a record of another kind or a font whose engine part is not made yet.
EngineFont* engineOf(CharacterDefinition* record, bool make)
{
    if (!record || record->kind != CharacterDefinition::kFont)
        return nullptr;
    if (!record->font) {
        if (!make)
            return nullptr;
        record->font = std::make_shared<FontCharacterData>();
    }
    if (!record->font->engine && make)
        record->font->engine = std::make_shared<EngineFont>();
    return record->font->engine.get();
}

// Engine coordinates are 16.16 pixels; twips are 20 a pixel.
int32_t toTwips(int32_t v)
{
    // The added 128 rounds to the nearest twip. 1.5 pixels is 98304: shifted to 384, times 20 is
    // 7680, plus 128 is 7808, and the last shift gives 30.
    return int32_t((int64_t(v >> 8) * 20 + 128) >> 8);
}

} // namespace

EngineFont::~EngineFont()
{
    if (outline.words)
        fontHeapAllocator()->free(fontHeapAllocator(), outline.words);
    // Torn down in reverse order of creation: the scaler was made from the instance, and the
    // instance from the accessor.
    glyphScalerDestroy(scaler);
    if (ownsInstance)
        fontClose(instance);
    fontFileDestroy(accessor);
}

uint32_t engineFontKey(const void* instance)
{
    uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(instance));
    key = ~key + (key << 18);
    key ^= key >> 31;
    key *= 21;
    key ^= key >> 11;
    key *= 65;
    key ^= key >> 22;
    // Only 24 bits survive the mixing, so two instances can share a key; equal keys do not prove
    // the same instance.
    return uint32_t(key) & 0xFFFFFF;
}

void initEngineFont(CharacterDefinition* record, FontInstance* instance)
{
    record->kind = CharacterDefinition::kFont;
    record->tagCode = kTagDefineFont4;
    // Replaces any font data the record had. With the instance set below, openFont returns it at
    // once and needs no embedded data.
    record->font = std::make_shared<FontCharacterData>();
    record->font->font4 = true;
    EngineFont* engine = engineOf(record, true);
    engine->instance = instance;
    // The destructor will leave the instance open, so whoever opened it must keep it alive while
    // the record uses it and close it afterwards.
    engine->ownsInstance = false;
    engine->flags = kAroundOpenInstance;
    engine->fontKey = engineFontKey(instance);
}

FontInstance* openFont(CharacterDefinition* record)
{
    EngineFont* engine = engineOf(record, false);
    if (engine && engine->instance)
        return engine->instance;
    // Only a DefineFont4 record that carries its font file opens one.
    if (!record || record->kind != CharacterDefinition::kFont || record->tagCode != kTagDefineFont4
        || !record->data || record->length <= 0 || record->length == CharacterDefinition::kLengthUnset)
        return nullptr;
    // Made only after the checks above, so a record that cannot be opened here does not gain an
    // engine part.
    engine = engineOf(record, true);
    FontStatus status = 0;
    // The accessor is kept even when opening fails below, so a later call reuses it.
    if (!engine->accessor)
        engine->accessor
            = fontFileFromMemory(fontHeapAllocator(), &status, record->data, record->length, nullptr);
    if (!engine->accessor || fontFailed(&status))
        return nullptr;
    engine->instance = fontOpenDefault(fontHeapAllocator(), &status, engine->accessor, 0);
    if (!engine->instance || fontFailed(&status)) {
        fontClose(engine->instance);
        // Back to null, so the destructor does not close it again and the next call tries afresh.
        engine->instance = nullptr;
        return nullptr;
    }
    // Set only once the open has succeeded; from here the destructor closes the instance.
    engine->ownsInstance = true;
    fontSetClientData(engine->instance, record, nullptr);
    return engine->instance;
}

uint32_t glyphForChar(CharacterDefinition* record, uint32_t code)
{
    FontInstance* instance = openFont(record);
    if (!instance)
        return 0xFFFF;
    FontStatus status = 0;
    const uint32_t glyph = fontGlyphForChar(&status, instance, code);
    // Glyph 0 counts as no glyph, so callers have a single value, 0xFFFF, to test for.
    return fontFailed(&status) || glyph == 0 ? 0xFFFF : glyph;
}

uint32_t codeForGlyph(CharacterDefinition* record, uint32_t glyph)
{
    FontInstance* instance = openFont(record);
    EngineFont* engine = engineOf(record, false);
    if (!instance || !engine)
        return 0xFFFF;
    if (!engine->glyphCodesMade) {
        // Codes are walked upwards, so the first code found for a glyph is
        // its smallest. A failed lookup maps its code to nothing.
        engine->glyphCodesMade = true;
        for (uint32_t code = 0; code < 0xFFFF; ++code) {
            FontStatus status = 0;
            const uint32_t g = fontGlyphForChar(&status, instance, code);
            if (fontFailed(&status) || g == 0)
                continue;
            // The table grows to the highest glyph met, and the gaps are filled with 0xFFFF. That
            // value can mark an empty entry because the walk stops before it.
            if (g >= engine->glyphCodes.size())
                engine->glyphCodes.resize(size_t(g) + 1, 0xFFFF);
            // If codes 32 and 160 both give glyph 3, the entry is set at 32 and left alone at 160.
            if (engine->glyphCodes[g] == 0xFFFF)
                engine->glyphCodes[g] = uint16_t(code);
        }
    }
    return glyph < engine->glyphCodes.size() ? engine->glyphCodes[glyph] : 0xFFFF;
}

GlyphScaler* getGlyphScaler(CharacterDefinition* record)
{
    FontInstance* instance = openFont(record);
    EngineFont* engine = engineOf(record, false);
    if (!instance || !engine)
        return nullptr;
    if (!engine->scaler) {
        FontStatus status = 0;
        engine->scaler = glyphScalerCreate(fontHeapAllocator(), &status, instance, fontHeapAllocator(), 2, 1);
        if (!engine->scaler || fontFailed(&status)) {
            glyphScalerDestroy(engine->scaler);
            // Cleared so that a later call tries again and the destructor does not destroy it
            // twice.
            engine->scaler = nullptr;
            return nullptr;
        }
        // Read only here, so unitsPerEm is 0 until a scaler has been made.
        engine->unitsPerEm = fontGetUnitsPerEm(&status, instance);
        // nextOutlineSegment understands only moves, lines and quadratics, and ends the outline at
        // any other command.
        glyphScalerSetOutlineForm(engine->scaler, &status, OutlineFormQuadratic);
    }
    return engine->scaler;
}

bool beginGlyphOutline(CharacterDefinition* record, uint32_t glyph, const MATRIX& matrix)
{
    GlyphScaler* scaler = getGlyphScaler(record);
    EngineFont* engine = engineOf(record, false);
    if (!scaler || !engine)
        return false;
    // The conversion to fixed point is done on a copy, leaving the caller's matrix as it was. Its
    // translation is not passed to the engine; placement is left to the matrix given to
    // nextOutlineSegment.
    MATRIX fixed = matrix;
    fixed.toFixed();
    // Engine space has y up.
    const GlyphTransform transform { fixed.a, -fixed.b, fixed.c, -fixed.d, 0, 0 };
    FontStatus status = 0;
    // Writes over the record's previous outline, so finish reading one glyph before starting the
    // next.
    glyphScalerGetOutline(scaler, &status, glyph, &transform, &engine->outline);
    engine->readPosition = 0;
    engine->pen = {};
    if (fontFailed(&status)) {
        // An empty count makes nextOutlineSegment answer kEnd, even if the caller ignores the
        // false result.
        engine->outline.wordCount = 0;
        return false;
    }
    return true;
}

int nextOutlineSegment(CharacterDefinition* record, const MATRIX* matrix, ShapeCurve* curve)
{
    EngineFont* engine = engineOf(record, false);
    if (!engine || !engine->outline.words || engine->readPosition >= engine->outline.wordCount)
        return EngineFont::kEnd;
    const uint32_t* words = engine->outline.words;
    const uint32_t count = engine->outline.wordCount;
    const auto point = [&](SPOINT* out) {
        // Guards against a command whose coordinates are cut off; the callers of this lambda then
        // end the outline.
        if (engine->readPosition + 2 > count)
            return false;
        out->x = toTwips(int32_t(words[engine->readPosition]));
        out->y = toTwips(int32_t(words[engine->readPosition + 1]));
        engine->readPosition += 2;
        // Applied after the conversion, so the matrix's translation is in twips.
        if (matrix)
            matrix->transformPoint(*out, out);
        return true;
    };
    // A move or line takes three words with its command, a quadratic five.
    const uint32_t kind = words[engine->readPosition++];
    SPOINT a;
    SPOINT b;
    switch (kind) {
    case OutlineMove:
        if (!point(&a))
            return EngineFont::kEnd;
        // The pen is stored already transformed, so the same matrix must be passed for the whole
        // outline or segments would not join.
        engine->pen = a;
        curve->anchor2 = a;
        return EngineFont::kMoveTo;
    case OutlineLine:
        if (!point(&a))
            return EngineFont::kEnd;
        *curve = ShapeCurve::line(engine->pen, a);
        engine->pen = a;
        return 0;
    case OutlineQuad:
        // The control point comes first in the stream, and the left-to-right evaluation of ||
        // keeps that order.
        if (!point(&a) || !point(&b))
            return EngineFont::kEnd;
        curve->anchor1 = engine->pen;
        curve->control = a;
        curve->anchor2 = b;
        curve->isLine = false;
        engine->pen = b;
        return 0;
    default:
        // The quadratic form asked for has no other commands.
        return EngineFont::kEnd;
    }
}

bool addGlyphShape(CharacterDefinition* record, uint32_t glyph, const MATRIX& matrix, EdgeBuilder& builder)
{
    // Moves need no action because each curve carries its own start point. The last callback adds
    // the line that closes a contour ending away from its start.
    return walkClosedGlyphOutline(
        record, glyph, &matrix, [](SPOINT) {}, [&](const ShapeCurve& curve) { builder.addCurve(curve); },
        [&](SPOINT pen, SPOINT start) { builder.addCurve(ShapeCurve::line(pen, start)); });
}
