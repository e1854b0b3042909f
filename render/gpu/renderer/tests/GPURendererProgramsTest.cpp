// Programs: keys, the cache's hashing, matching and growth, the pieces a
// key composes, and that every composed text compiles and links on the
// system's driver, on the fixed-function path and on the shader blend path.
#include "render/3d/glsl/GLSLProgramBuilder.h"
#include "render/gpu/renderer/ProgramComposer.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"

#include <set>
#include <string>

namespace rendertest {
namespace {

// Follows a ProgramKey from its making to a linked program: programKey builds it from kind, flags,
// blend mode, stroke and gradient, programFor finds or composes the program, and bindProgram makes
// it current. Checks on the shader text go through fragmentOf instead, which runs the composers
// directly and leaves the renderer's cache alone. The ProgramCacheTest cases need no fixture,
// since they fill a cache of their own with empty GLSLProgram objects.
class GPURendererProgramsTest : public RendererFixture { };

// Picks the composer from the key's kind and returns only the fragment text. The options are the
// caller's, not the renderer's, so a text meant to match what programFor builds needs the same
// options passed in.
std::string fragmentOf(const ProgramKey& key, const ComposeOptions& options = {})
{
    GLSLProgramBuilder builder;
    // The range test relies on the texture rectangle kinds having consecutive values. A kind that
    // neither branch takes ends up in the fill composer.
    if (key.kind >= kProgramTextureRect && key.kind <= kProgramTextureRectOffset)
        composeTextureRectProgram(builder, key, options);
    else if (key.kind == kProgramGlyphs)
        composeGlyphProgram(builder, key, options);
    else
        composeFillProgram(builder, key, options);
    return builder.sourceOf(GLSLProgramBuilder::kFragment);
}

TEST_F(GPURendererProgramsTest, SolidAndBitmapFillsAreTwoPrograms)
{
    GLSLProgram* solid = renderer->programFor(renderer->programKey(kProgramSolidFill, 0, kBlendNormal));
    GLSLProgram* bitmap = renderer->programFor(renderer->programKey(kProgramBitmapFill, 0, kBlendNormal));
    ASSERT_NE(solid, nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_NE(solid, bitmap);
    EXPECT_EQ(renderer->programCache().count(), 2u);
    // Found again, not composed again.
    EXPECT_EQ(renderer->programFor(renderer->programKey(kProgramSolidFill, 0, kBlendNormal)), solid);
    EXPECT_EQ(renderer->programCache().count(), 2u);

    // Binding skips a program that is already current.
    GLCallLog log;
    renderer->bindProgram(solid);
    renderer->bindProgram(solid);
    renderer->bindProgram(bitmap);
    // Three binds, two GL calls: solid is bound, its repeat is skipped, then bitmap is bound.
    EXPECT_EQ(log.count(GLCall::glUseProgram), 2);
    // Composing forgets the current program, so the new one is bound anew.
    GLSLProgram* glyphs = renderer->programFor(renderer->programKey(kProgramGlyphs, 0, kBlendNormal));
    ASSERT_NE(glyphs, nullptr);
    EXPECT_EQ(renderer->currentProgram(), nullptr);
}

TEST_F(GPURendererProgramsTest, AnAlphaOnlyTransformGetsTheAlphaScalePiece)
{
    const std::string alphaOnly = fragmentOf(renderer->programKey(
        kProgramBitmapFill, kProgramColorTransform | kProgramAlphaOnlyTransform, kBlendNormal));
    EXPECT_NE(alphaOnly.find("uniform float u_alpha_scale;\n"), std::string::npos);
    EXPECT_NE(alphaOnly.find("  cur_color *= u_alpha_scale;\n"), std::string::npos);
    // The alpha scale replaces the general transform instead of joining it, so the vec4 uniforms
    // must be absent.
    EXPECT_EQ(alphaOnly.find("u_ct_scale"), std::string::npos);
    const std::string full
        = fragmentOf(renderer->programKey(kProgramBitmapFill, kProgramColorTransform, kBlendNormal));
    // Searching for both declarations as one string also fixes their order, scale directly before
    // bias.
    EXPECT_NE(full.find("uniform vec4 u_ct_scale;\nuniform vec4 u_ct_bias;\n"), std::string::npos);
    EXPECT_EQ(full.find("u_alpha_scale"), std::string::npos);
    const std::string none = fragmentOf(renderer->programKey(kProgramBitmapFill, 0, kBlendNormal));
    EXPECT_EQ(none.find("u_ct_scale"), std::string::npos);
    EXPECT_EQ(none.find("u_alpha_scale"), std::string::npos);

    GLSLProgram* a = renderer->programFor(renderer->programKey(
        kProgramBitmapFill, kProgramColorTransform | kProgramAlphaOnlyTransform, kBlendNormal));
    GLSLProgram* b = renderer->programFor(
        renderer->programKey(kProgramBitmapFill, kProgramColorTransform, kBlendNormal));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The keys differ only in the alpha-only flag. If they shared a program, one of the two fills
    // would set uniforms its program does not declare.
    EXPECT_NE(a, b);
}

TEST(ProgramCacheTest, TheNinthInsertionGrowsSixteenBucketsToThirtyTwo)
{
    ProgramCache cache;
    ASSERT_EQ(cache.bucketCount(), 16u);
    std::vector<ProgramKey> keys;
    std::vector<GLSLProgram*> programs;
    for (uint32_t i = 0; i < 9; ++i) {
        ProgramKey key;
        key.kind = kProgramSolidFill;
        // The factor puts the index in both 16-bit halves of the word, so that index 2 gives
        // 0x20002 and all nine keys differ.
        key.word = i * 0x10001;
        keys.push_back(key);
        programs.push_back(new GLSLProgram);
        cache.insert(programs.back(), key, 1);
        // Eight entries fill half of the 16 buckets and leave the size alone; the ninth, at index
        // 8, doubles it to 32.
        EXPECT_EQ(cache.bucketCount(), i < 8 ? 16u : 32u) << "after insertion " << i + 1;
    }
    // Every entry is found again after the rehash.
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(cache.lookup(keys[i]), programs[i]);
    cache.clear();
    EXPECT_EQ(cache.count(), 0u);
    // Clearing also gives up the growth: the table is back at its starting size, not just empty.
    EXPECT_EQ(cache.bucketCount(), 16u);
    EXPECT_EQ(cache.lookup(keys[0]), nullptr);
}

TEST(ProgramCacheTest, AnEntryWithoutExtraWordsMatchesProbesWithThemNotTheReverse)
{
    ProgramKey plain;
    plain.kind = 0x101;
    plain.word = 7;
    WordList words;
    words.append(3);
    words.append(4);
    ProgramKey withWords = plain;
    withWords.extra = &words;
    WordList other;
    other.append(3);
    other.append(5);
    ProgramKey withOther = plain;
    withOther.extra = &other;

    // The first argument is the cached entry and the second the probe. An entry without extra
    // words ignores those of the probe, while an entry with words needs a probe with equal ones,
    // so swapping the arguments changes the result.
    EXPECT_TRUE(programKeyMatches(plain, withWords));
    EXPECT_FALSE(programKeyMatches(withWords, plain));
    EXPECT_TRUE(programKeyMatches(withWords, withWords));
    EXPECT_FALSE(programKeyMatches(withWords, withOther));
    ProgramKey otherOwner = plain;
    // The list's address serves only as a value that differs from the plain key's owner. Owners
    // are compared even when the entry has no extra words.
    otherOwner.owner = &words;
    EXPECT_FALSE(programKeyMatches(plain, otherOwner));

    // The cache keeps a deep copy of the extra words.
    ProgramCache cache;
    auto* program = new GLSLProgram;
    cache.insert(program, withWords, 1);
    // The probe now reads 3, 9 while the entry still holds 3, 4, so the lookup misses. Had the
    // cache kept the pointer, both would have changed together and still matched.
    words.items[1] = 9;
    EXPECT_EQ(cache.lookup(withWords), nullptr);
    words.items[1] = 4;
    EXPECT_EQ(cache.lookup(withWords), program);
    EXPECT_EQ(cache.lookup(plain), nullptr);
    // The keys point at these lists without owning them, so they are freed only after the last
    // lookup.
    words.free();
    other.free();
}

// The keys worth composing: every kind, every feature bit a fill uses,
// every stroke kind and gradient type, each blend mode on a few of them.
std::vector<ProgramKey> everyComposedKey(const GPURenderer2D& renderer)
{
    std::vector<ProgramKey> keys;
    const uint32_t bitmapFlags[]
        = { 0, kProgramColorTransform, kProgramColorTransform | kProgramAlphaOnlyTransform,
              kProgramProjective, kProgramProjective | kProgramRepeat, kProgramRepeat, kProgramSwapRedBlue,
              kProgramYUV, kProgramYUVAlpha, kProgramYUV | kProgramYUVFullRange, kProgramPerVertexUVT,
              kProgramProjective | kProgramPerVertexUVT, kProgramNineSlice,
              kProgramNineSlice | kProgramNineSliceMapping };
    for (uint32_t flags : bitmapFlags)
        keys.push_back(renderer.programKey(kProgramBitmapFill, flags, kBlendNormal));
    // Each stroke kind adds five keys: one solid, one bitmap and three gradients, 35 in all.
    for (uint32_t stroke : { 0u, 1u, 2u, 3u, 4u, 5u, 6u }) {
        keys.push_back(renderer.programKey(kProgramSolidFill, 0, kBlendNormal, stroke));
        keys.push_back(renderer.programKey(kProgramBitmapFill, 0, kBlendNormal, stroke));
        for (uint32_t gradient : { 0u, 1u, 2u })
            keys.push_back(renderer.programKey(kProgramGradientFill, 0, kBlendNormal, stroke, gradient));
    }
    // Stroke kind 1 is left out of the nine-slice combinations.
    for (uint32_t stroke : { 0u, 2u, 3u, 4u, 5u, 6u })
        keys.push_back(renderer.programKey(kProgramSolidFill, kProgramNineSlice, kBlendNormal, stroke));
    // Each of the 16 blend modes adds eight keys: one solid, six texture rectangles and one for
    // glyphs.
    for (int32_t blend = 0; blend <= 15; ++blend) {
        keys.push_back(renderer.programKey(kProgramSolidFill, 0, blend));
        for (uint32_t flags : { 0u, 1u, 0x2001u }) {
            keys.push_back(renderer.programKey(kProgramTextureRect, flags, blend));
            keys.push_back(renderer.programKey(kProgramTextureRectOffset, flags, blend));
        }
        keys.push_back(renderer.programKey(kProgramGlyphs, 0, blend));
    }
    return keys;
}

TEST_F(GPURendererProgramsTest, EveryComposedTextCompilesAndLinks)
{
    for (auto fetch :
        { RendererDeviceCaps::FramebufferFetch::kNone, RendererDeviceCaps::FramebufferFetch::kEXT }) {
        SCOPED_TRACE(
            fetch == RendererDeviceCaps::FramebufferFetch::kNone ? "fixed-function" : "shader blending");
        context.caps.framebufferFetch = fetch;
        // The renderer is made again after the capability changes, so every program below is
        // composed for the new blend path and none comes from the previous round's cache.
        remake();
        for (const ProgramKey& key : everyComposedKey(*renderer)) {
            SCOPED_TRACE(testing::Message() << std::hex << "kind " << key.kind << " word " << key.word);
            GLSLProgram* program = renderer->programFor(key);
            // A null program means that composing, compiling or linking failed. The fragment text
            // is composed a second time only then, for the message, with options that repeat this
            // round's fetch setting.
            ASSERT_NE(program, nullptr) << "fragment:\n" << fragmentOf(key, { fetch, true });
        }
    }
}

TEST_F(GPURendererProgramsTest, WithoutProjectiveLookupTheShaderDivides)
{
    ComposeOptions options;
    options.projectiveLookupAllowed = false;
    const ProgramKey key = renderer->programKey(kProgramBitmapFill, kProgramProjective, kBlendNormal);
    // The same key gives two texts, because the choice depends on the options: here the shader
    // divides by z itself, while texture2DProj does the division as part of the lookup.
    EXPECT_NE(fragmentOf(key, options).find("fract(v_texCoord.xy/v_texCoord.z)"), std::string::npos);
    EXPECT_NE(fragmentOf(key).find("texture2DProj(u_texture, v_texCoord.xyz)"), std::string::npos);
}

TEST_F(GPURendererProgramsTest, AKindOfAnotherUserIsNotComposedHere)
{
    EXPECT_EQ(renderer->programFor(renderer->programKey(0x101, 0, kBlendOpaque)), nullptr);
    // The refused key leaves no entry behind, so a null program is never stored as a result.
    EXPECT_EQ(renderer->programCache().count(), 0u);
}

} // namespace
} // namespace rendertest
