// render/gpu/shapes/draw/GPUShapeDecoding.h
//
// Decoding a shape, glyph or morph character's records into GPU objects,
// once, when it is first drawn on the GPU: the style arrays become fill and
// line style objects, the edge records are played into the renderer's shape
// builder (or, for morphs, its morph recorder), and the parts are collected
// in a render group. Bit reading is the movie reader's; this fixes the order
// of the fields and what is made of them.
//
// Every failure (an unknown fill type, records that run out of data before
// their end record) gives null and leaves nothing behind: the caller draws
// nothing for the character.
#pragma once

#include "player/display/ShapeParser.h"
#include "render/gpu/shapes/GPUMorphRecorder.h"
#include "render/gpu/shapes/GPUShapeBuilder.h"
#include "render/gpu/shapes/ShapeRenderGroup.h"

#include <cstdint>
#include <memory>
#include <vector>

class BitReader;

// What the display code hands the decoding of one character.
struct GPUShapeDecodeContext {
    // Over the records (after the character's bounds); its error flag is set
    // when a read runs past the loaded data, whose reads then give 0.
    BitReader* reader = nullptr;
    // Colours carry alpha (RGBA records).
    bool rgba = false;
    // Applies to the non-smoothed bitmap fills.
    bool forceSmoothing = false;
    bool nonZeroWinding = false;
    // Bitmap characters of the movie, by id.
    CharacterLookup lookup;
    // The player's content version (morph bitmap matrices below 8).
    int32_t version = 0;
};

// One decode's style arrays, on the caller's stack.
class ShapeStyleDecoder {
public:
    ShapeStyleDecoder() = default;
    ShapeStyleDecoder(const ShapeStyleDecoder&) = delete;
    ShapeStyleDecoder& operator=(const ShapeStyleDecoder&) = delete;

    GPUShapeBuilder* sink = nullptr;
    GPUMorphRecorder* morphSink = nullptr;
    bool evenOdd = true;
    // Entry i is style i + 1; handed to the part that uses them.
    std::vector<std::unique_ptr<GPUFillStyle>> fills;
    std::vector<std::unique_ptr<GPULineStyle>> lines;
    int32_t fillCount() const { return int32_t(fills.size()); }
    int32_t lineCount() const { return int32_t(lines.size()); }
};

// A 0xFF count byte escapes to a 16-bit count.
bool readFillStyles(ShapeStyleDecoder& decoder, GPUShapeDecodeContext& context);
bool readLineStyles(ShapeStyleDecoder& decoder, GPUShapeDecodeContext& context, bool lineStyle2);
bool readMorphFillStyles(ShapeStyleDecoder& decoder, GPUShapeDecodeContext& context);
bool readMorphLineStyles(ShapeStyleDecoder& decoder, GPUShapeDecodeContext& context, bool lineStyle2);

std::unique_ptr<ShapeRenderGroup> decodeShapeForGPU(ShapeStyleDecoder& decoder, GPUShapeBuilder& builder,
    GPUShapeDecodeContext& context, bool lineStyle2, bool wideSplit);
// One fill style, no line styles, the nonzero rule; no style arrays read.
std::unique_ptr<GPUShape> decodeGlyphForGPU(
    ShapeStyleDecoder& decoder, GPUShapeBuilder& builder, BitReader& reader, bool wideSplit);
std::unique_ptr<MorphRenderGroup> decodeMorphShapeForGPU(ShapeStyleDecoder& decoder,
    GPUMorphRecorder& recorder, GPUShapeDecodeContext& context, bool lineStyle2, bool wideSplit);
