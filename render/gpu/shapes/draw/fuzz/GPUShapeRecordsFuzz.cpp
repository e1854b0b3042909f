// Fuzz target: shape, glyph and morph records of every tag variant
// (DefineShape 1 to 4, DefineMorphShape 1 and 2, glyph outlines) decoded
// for the GPU, then every part flattened and triangulated, and every morph
// built at three ratios. The first byte picks the variant, the second the
// options (wide split, forced smoothing, nonzero winding, an old content
// version); the rest is the record body. A decode either gives a group
// whose parts the tessellation can take, or nothing.
#include "player/movie/BitReader.h"
#include "render/gpu/shapes/draw/GPUShapeDecoding.h"

#include <cstddef>
#include <cstdint>

namespace {

struct Variant {
    bool morph, glyph, rgba, lineStyle2;
};

constexpr Variant kVariants[] = {
    { false, false, false, false }, // DefineShape
    { false, false, false, false }, // DefineShape2
    { false, false, true, false }, // DefineShape3
    { false, false, true, true }, // DefineShape4
    { true, false, true, false }, // DefineMorphShape
    { true, false, true, true }, // DefineMorphShape2
    { false, true, false, false }, // a glyph outline
};

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void tessellate(GPUShape& shape, float tolerance)
{
    if (!shape.flatten(tolerance))
        return;
    check(shape.points().count() <= GPUShape::kMaxVertices);
    for (GPUFillTessellator* fill : shape.fillTessellators()) {
        if (!fill->triangulate())
            continue;
        for (uint16_t index : fill->triangleIndices())
            check(index < shape.points().count());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1 << 20)
        return 0;
    const Variant& variant = kVariants[data[0] % (sizeof(kVariants) / sizeof(kVariants[0]))];
    const uint8_t options = data[1];
    BitReader reader;
    reader.init(data + 2, 0, int32_t(size - 2));
    GPUShapeDecodeContext context;
    context.reader = &reader;
    context.rgba = variant.rgba;
    context.forceSmoothing = options & 2;
    context.nonZeroWinding = options & 4;
    context.version = (options & 8) ? 6 : 10;
    const bool wideSplit = options & 1;
    const float tolerance = float(1 << ((options >> 4) & 0x0F));

    ShapeStyleDecoder decoder;
    GPUShapeBuilder builder;
    if (variant.glyph) {
        if (auto glyph = decodeGlyphForGPU(decoder, builder, reader, wideSplit))
            tessellate(*glyph, tolerance);
        return 0;
    }
    if (variant.morph) {
        GPUMorphRecorder recorder(&builder);
        auto group = decodeMorphShapeForGPU(decoder, recorder, context, variant.lineStyle2, wideSplit);
        if (!group)
            return 0;
        check(group->firstPart() && group->firstPart() == group->lastPart());
        for (float ratio : { 0.0f, 0.5f, 1.0f })
            if (group->firstPart()->prepare(ratio))
                tessellate(*group->firstPart()->built(), tolerance);
        return 0;
    }
    auto group = decodeShapeForGPU(decoder, builder, context, variant.lineStyle2, wideSplit);
    if (!group)
        return 0;
    for (GPUShape* part = group->firstPart(); part; part = part->nextInGroup())
        tessellate(*part, tolerance);
    return 0;
}
