// render/gpu/shapes/draw/GPUNodeDrawing.cpp
#include "render/gpu/shapes/draw/GPUNodeDrawing.h"

#include "player/display/BitmapNodeEdges.h"
#include "player/display/BitmapNodeHooks.h"
#include "player/display/BitmapSampling.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/CharacterRecordSource.h"
#include "player/display/DeviceText.h"
#include "player/display/DisplayList.h"
#include "player/display/EditTextEdges.h"
#include "player/display/GPUNodeHooks.h"
#include "player/display/GlyphMeshTable.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/ShapeParser.h"
#include "player/display/StaticTextGlyphRun.h"
#include "player/display/StaticTextGlyphs.h"
#include "player/display/TextLineEdges.h"
#include "player/display/VectorDrawing.h"
#include "player/display/VideoNodeHooks.h"
#include "player/movie/BitReader.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/SharedDataBuffer.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTextureSource.h"
#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/gpu/shapes/draw/GPUDrawingBuilder.h"
#include "render/gpu/shapes/draw/GPUShapeDecoding.h"
#include "render/gpu/shapes/draw/GlyphShapeMesh.h"
#include "render/gpu/shapes/draw/NineSliceMapping.h"
#include "render/gpu/shapes/draw/ShapeDrawing.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace {

bool beginFrame(GPURenderer2D* renderer, PixelSurface* surface, const SRECT* rects, int32_t count,
    uint32_t clearColor, int32_t scale)
{
    renderer->setAntialiasFactor(scale);
    return renderer->beginFrame(surface, rects, count, clearColor);
}

void endFrame(GPURenderer2D* renderer, PixelSurface* surface)
{
    renderer->endFrame(surface);
}

// Whether the character's bounds (the first rectangle after its id) reach
// past 16-bit coordinates in any direction: the builder then splits its
// edges wider.
bool wideBounds(const ShapeDrawRequest& request)
{
    BitReader reader;
    reader.attach(request.data, request.start, request.end);
    reader.readU16();
    SRECT bounds;
    reader.readRect(&bounds);
    const auto wide = [](int32_t v) { return v > 0x7FFF || v < -0x7FFF; };
    return !reader.error()
        && (wide(bounds.xmin) || wide(bounds.xmax) || wide(bounds.ymin) || wide(bounds.ymax));
}

// A character's decoded render groups, and what a drawing is built into,
// stay in its mesh slots and in the renderer's render-data cache between
// frames: slot 1 for nodes under their parent's smoothing override (it
// changes the bitmap fills a decoding makes), slot 0 otherwise.
int meshSlotOf(bool forceSmoothing)
{
    return forceSmoothing ? 1 : 0;
}

bool underSmoothingOverride(const SObject* node)
{
    return node->parent() && (node->parent()->aux().auxFlags & SObjectAuxiliaryData::kSmoothBitmapFills) != 0;
}

void dropGroup(void* group)
{
    // Its destructor takes it out of its cache.
    delete static_cast<RenderDataObject*>(group);
}

void groupEvicted(void* slots, RenderDataObject* group)
{
    static_cast<CharacterMeshSlots*>(slots)->forget(group);
}

// The group the slot keeps, when this renderer's cache holds it (another
// renderer's buffers are not this one's).
template <class Group> Group* keptGroup(const CharacterMeshSlots& slots, int32_t slot, RenderDataCache* cache)
{
    auto* kept = static_cast<RenderDataObject*>(slots.mesh(slot));
    if (!kept || kept->cache() != cache)
        return nullptr;
    kept->touch();
    return static_cast<Group*>(kept);
}

// Into the cache, then the slot; the cache empties the slot when it drops
// the group, and the slots' owner drops it when it goes first.
template <class Group>
Group* keepGroup(
    std::unique_ptr<Group> group, CharacterMeshSlots& slots, int32_t slot, RenderDataCache* cache)
{
    Group* kept = group.get();
    kept->setEvictionCallback(groupEvicted, &slots);
    cache->insert(group.release());
    slots.set(slot, kept, dropGroup);
    return kept;
}

// A drawing made by script: its batches built once into a group of shapes
// and triangle meshes, kept until the drawing changes.
bool drawDrawing(SObject* node, const VectorDrawing& drawing, GPURenderer2D* renderer,
    const TransformState& state, const NineSlice* nineSlice)
{
    const int32_t slot = meshSlotOf(underSmoothingOverride(node));
    RenderDataCache* cache = renderer->getRenderDataCache();
    if (auto* kept = keptGroup<ShapeRenderGroup>(drawing.gpuGeometry(), slot, cache))
        return kept->draw(renderer, state, nineSlice);
    GPUDrawingBuilder builder(*renderer->getShapeBuilder());
    const std::vector<GpuPathBatch> styles = drawing.buildGpuPaths(builder, node->getContentVersion());
    auto group = std::make_unique<ShapeRenderGroup>();
    for (std::unique_ptr<GPUShape>& shape : builder.build(styles))
        group->addPart(std::move(shape));
    return keepGroup(std::move(group), drawing.gpuGeometry(), slot, cache)->draw(renderer, state, nineSlice);
}

// A shape or morph character decoded from its definition on its first
// draw; a corrupt one draws nothing.
bool drawCharacter(
    SObject* node, GPURenderer2D* renderer, const TransformState& state, const NineSlice* nineSlice)
{
    const CharacterDefinition* character = node->character();
    const CharacterRecordSource source = characterRecordSource();
    ShapeDrawRequest request;
    ShapeTagLayout layout;
    if (!character || !source || !source(node->character(), &request)
        || !locateShapeBody(request.tagCode, request.data, request.start, request.end, &layout))
        return false;
    const bool forceSmoothing = underSmoothingOverride(node);
    const int32_t slot = meshSlotOf(forceSmoothing);
    RenderDataCache* cache = renderer->getRenderDataCache();
    if (layout.morph) {
        if (auto* kept = keptGroup<MorphRenderGroup>(character->meshSlots, slot, cache)) {
            kept->draw(renderer, state, nineSlice, float(node->ratio()) / 65536.0f);
            return true;
        }
    } else if (auto* kept = keptGroup<ShapeRenderGroup>(character->meshSlots, slot, cache)) {
        kept->draw(renderer, state, nineSlice);
        return true;
    }
    BitReader reader;
    reader.attach(request.data, layout.bodyStart, request.end);
    GPUShapeDecodeContext context;
    context.reader = &reader;
    context.rgba = layout.rgba;
    context.lookup = request.lookup;
    context.version = request.movieVersion;
    context.forceSmoothing = forceSmoothing;
    const bool wideSplit = wideBounds(request);
    ShapeStyleDecoder decoder;
    if (layout.morph) {
        auto group = decodeMorphShapeForGPU(
            decoder, *renderer->getMorphRecorder(), context, layout.lineStyle2, wideSplit);
        if (!group)
            return false;
        keepGroup(std::move(group), character->meshSlots, slot, cache)
            ->draw(renderer, state, nineSlice, float(node->ratio()) / 65536.0f);
        return true;
    }
    // DefineShape4's non-zero flag holds for content of version 10 on, as
    // in software.
    context.nonZeroWinding = (layout.shapeFlags & 0x4) && node->getContentVersion() >= 10;
    auto group
        = decodeShapeForGPU(decoder, *renderer->getShapeBuilder(), context, layout.lineStyle2, wideSplit);
    if (!group)
        return false;
    keepGroup(std::move(group), character->meshSlots, slot, cache)->draw(renderer, state, nineSlice);
    return true;
}

// Twips per bitmap pixel: the quad's unit, as the node's matrix maps twips.
constexpr int32_t kTwipsPerPixel = 20;

// A Bitmap node: its bitmap's texture as one quad under the node's state,
// its translation snapped as the software copy snaps it, smoothed when the
// Bitmap asks. A node showing no bitmap, or an empty one, draws nothing.
bool drawBitmap(SObject* node, GPURenderer2D* renderer, const TransformState& state)
{
    const BitmapNodeSource source = bitmapNodeSource(node);
    SBitmapCore* bitmap = source.bitmap;
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return false;
    GPUTextureSource* texture = bitmap->textureFace();
    if (!texture)
        return false;
    TransformState snapped = state;
    snapBitmapTranslation(&snapped.matrix, renderer->getAntialiasFactor(), source.pixelSnapping);
    return renderer->drawTextureQuad(texture, snapped, kTwipsPerPixel, false, source.smoothing);
}

// A video node: its frame source's picture drawn as a texture stretched
// over the node's rectangle, as the software fill draws it. The texture is
// the source's GPU target, which takes the decoded planes and converts
// them as it is drawn, or, when the source has none, the 32-bit bitmap it
// converts each shown picture into.
bool drawVideo(SObject* node, GPURenderer2D* renderer, const TransformState& state)
{
    // A stage video's node draws nothing itself, as in software.
    SBitmapCore* picture = node->videoCoreIfAny();
    if (!picture || node->isStageVideoPlaceholder())
        return false;
    GPUTextureSource* texture = nullptr;
    if (!picture->hasBits()) {
        const VideoNodeHooks& video = videoNodeHooks();
        PixelSurface* target = video.gpuTarget ? video.gpuTarget(node) : nullptr;
        texture = dynamic_cast<GPUTextureSource*>(target);
        // Asking for the target may have set the core up again.
        picture = node->videoCoreIfAny();
    } else {
        texture = picture->textureFace();
    }
    TransformState placed = state;
    if (!texture || !picture || !videoPictureMatrix(node, picture, state.matrix, &placed.matrix))
        return false;
    const BitmapNodeSource source;
    snapBitmapTranslation(&placed.matrix, renderer->getAntialiasFactor(), source.pixelSnapping);
    return renderer->drawTextureQuad(texture, placed, kTwipsPerPixel, false, source.smoothing);
}

std::atomic<uint64_t> g_glyphOutlinesDecoded { 0 };

// Releases the reference the drawing code holds while it draws.
struct HeldMesh {
    GlyphShapeMesh* mesh = nullptr;
    ~HeldMesh()
    {
        if (mesh)
            mesh->release();
    }
};

// What a static-text walk draws with, and whether it drew.
struct GlyphDrawing {
    GPURenderer2D* renderer;
    const TransformState* state;
    ShapeStyleDecoder decoder;
    bool drawn = false;
};

// One glyph's outline from its font's shape data, filled with the run's
// colour under the glyph's matrix. A glyph the font cannot give, or whose
// records are corrupt, draws nothing; the walk goes on.
bool drawStaticGlyph(const StaticGlyphInfo& glyph, void* data)
{
    auto& drawing = *static_cast<GlyphDrawing*>(data);
    const CharacterDefinition* font = glyph.font;
    // Fonts the font engine draws have no outlines here.
    if (!font || !font->font || font->font->font4 || glyph.glyph >= font->font->glyphCount)
        return true;
    const int64_t offset = fontGlyphShapeOffset(font, glyph.glyph);
    const ScriptPlayer* movie = font->movie;
    SharedDataBuffer* buffer = movie ? movie->reader().buffer() : nullptr;
    if (offset < 0 || offset >= font->length || !buffer || !buffer->data() || !font->data)
        return true;
    // The font's data must lie in its own movie's buffer.
    const uintptr_t from = reinterpret_cast<uintptr_t>(buffer->data());
    const uintptr_t at = reinterpret_cast<uintptr_t>(font->data);
    if (at < from || !buffer->covers(int64_t(at - from), int64_t(at - from) + font->length))
        return true;
    // The font keeps each glyph's mesh between frames, under its offset;
    // one another renderer made holds that renderer's buffers.
    MeshResourceCache* cache = drawing.renderer->getGlyphMeshCache();
    GlyphMeshTable*& table = font->font->glyphMeshes.table;
    const uint32_t key = uint32_t(offset);
    HeldMesh held;
    GPUShape* outline = nullptr;
    if (auto* kept = static_cast<GlyphShapeMesh*>(GlyphMeshTable::find(table, key));
        kept && kept->owner == cache) {
        outline = kept->shape.get();
    } else {
        const int64_t base = int64_t(at - from);
        BitReader reader;
        reader.attach(buffer, int32_t(base + offset), int32_t(base + font->length));
        std::unique_ptr<GPUShape> decoded
            = decodeGlyphForGPU(drawing.decoder, *drawing.renderer->getShapeBuilder(), reader, false);
        g_glyphOutlinesDecoded.fetch_add(1, std::memory_order_relaxed);
        if (!decoded)
            return true;
        held.mesh = new GlyphShapeMesh(std::move(decoded), cache);
        outline = held.mesh->shape.get();
    }
    GPUSolidFill fill;
    fill.setColour(glyph.color);
    fill.setTransparent((glyph.color >> 24) < 0xFF);
    TransformState placed = *drawing.state;
    placed.matrix = glyph.matrix;
    drawing.drawn |= outline->draw(drawing.renderer, placed, nullptr, &fill);
    // Kept after its first draw, so the cache charges its flattened
    // buffers too; not when the key is taken (by another renderer's mesh)
    // or the table cannot be made.
    if (held.mesh && !GlyphMeshTable::find(table, key))
        GlyphMeshTable::add(table, cache, key, held.mesh);
    return true;
}

// What a highlight walk draws with, and whether it drew.
struct HighlightDrawing {
    GPURenderer2D* renderer;
    const TransformState* state;
    GPUSolidFill fill;
    bool drawn = false;
};

// A selected glyph's highlight: its box grown as in software, filled with
// the selection colour under the glyph's matrix.
bool drawGlyphHighlight(const StaticGlyphInfo& glyph, void* data)
{
    auto& drawing = *static_cast<HighlightDrawing*>(data);
    SRECT box;
    if (!glyph.selected || !glyphHighlightBox(glyph.font, glyph.glyph, glyph.height, &box) || box.isEmpty())
        return true;
    TransformState placed = *drawing.state;
    placed.matrix = glyph.matrix;
    if (!drawing.renderer->setupFill(placed, nullptr, nullptr, 0, &drawing.fill, nullptr, 0, nullptr))
        return true;
    drawing.renderer->fillRect(float(box.xmin), float(box.ymin), float(box.xmax), float(box.ymax));
    drawing.drawn = true;
    return true;
}

// The highlights of the selected glyphs, all before any glyph: in software
// they lie in layers below every glyph, so a highlight reaching past its
// glyph never covers a neighbour. A mask's coverage takes none.
bool drawSelectionHighlights(SObject* node, GPURenderer2D* renderer, const TransformState& state)
{
    const TextSelection* selection = node->textSelection();
    if (!selection || selection->selectedCount <= 0 || renderer->isDrawingMask())
        return false;
    HighlightDrawing drawing { renderer, &state, {} };
    drawing.fill.setColour(selection->color);
    drawing.fill.setTransparent((selection->color >> 24) < 0xFF);
    SObject::walkStaticGlyphs(node, &state.matrix, drawGlyphHighlight, &drawing);
    return drawing.drawn;
}

// A static-text walk whose glyphs the glyph renderer may take: the run is
// made at the first glyph, once the text's matrix is known, where the node
// and its settings ask for the renderer (as in software).
struct GlyphRunDrawing {
    GlyphDrawing outlines;
    SObject* node;
    int32_t rasterScale;
    bool decided = false;
    std::unique_ptr<StaticTextGlyphRun> run;
};

// Glyphs the renderer takes are queued on the run; the rest (too large,
// or of a font it cannot read) are drawn as outlines.
bool queueOrDrawGlyph(const StaticGlyphInfo& glyph, void* data)
{
    auto& drawing = *static_cast<GlyphRunDrawing*>(data);
    if (!drawing.decided) {
        drawing.decided = true;
        const StaticTextGlyphRunMaker maker = staticTextGlyphRunMaker();
        DisplayList* list = drawing.node->displayList();
        if (maker && drawing.node->staticTextUsesGlyphRenderer(glyph.textMatrix, drawing.rasterScale)) {
            const TransformState& state = *drawing.outlines.state;
            drawing.run = maker(drawing.node, list ? list->player() : nullptr, glyph.textMatrix, state.matrix,
                state.colorTransform.flags ? &state.colorTransform : nullptr, true);
        }
    }
    const CharacterDefinition* font = glyph.font;
    if (drawing.run && font && font->font && !font->font->font4 && glyph.glyph < font->font->glyphCount
        && drawing.run->takesHeight(glyph.height)) {
        // A code the table lacks is left out, as in software.
        const int32_t code = glyphCharacterCode(font, glyph.glyph);
        if (code >= 0)
            drawing.run->addGlyph(
                const_cast<CharacterDefinition*>(font), uint16_t(code), glyph.color, glyph.height, glyph.pen);
        return true;
    }
    return drawStaticGlyph(glyph, &drawing.outlines);
}

// Static text: the selection's highlights, then every glyph, as the
// software raster fills them: outlines, or the glyph renderer's coverage
// through the glyph atlas after the walk.
// Device text on the GPU: each run's glyphs, as the platform's device
// fonts give their outlines, become one shape filled with the run's colour
// under the node's colour transform. The outlines come in kDeviceTextFine
// units a raster unit, drawn back to raster units.
constexpr int32_t kDeviceTextFine = 4;

struct DeviceTextPaths {
    GPURenderer2D* renderer;
    const TransformState* state;
    GPUShapeBuilder* builder;
    bool begun = false;
    bool drawn = false;
    // Path units a raster unit.
    int32_t fine = kDeviceTextFine;

    void begin()
    {
        if (begun)
            return;
        builder->setWideSplit(false);
        builder->begin(1, 0);
        builder->setFill1(1, false);
        begun = true;
    }
};

const DeviceTextCanvas::Paths kDeviceTextPaths {
    nullptr,
    [](void* context, SPOINT to) {
        auto* paths = static_cast<DeviceTextPaths*>(context);
        paths->begin();
        paths->builder->moveTo(to.x, to.y);
    },
    [](void* context, SPOINT to) {
        auto* paths = static_cast<DeviceTextPaths*>(context);
        paths->begin();
        paths->builder->lineTo(to.x, to.y);
    },
    [](void* context, SPOINT control, SPOINT to) {
        auto* paths = static_cast<DeviceTextPaths*>(context);
        paths->begin();
        paths->builder->curveTo(control.x, control.y, to.x, to.y);
    },
    [](void* context, uint32_t argb) {
        auto* paths = static_cast<DeviceTextPaths*>(context);
        if (!paths->begun)
            return;
        paths->begun = false;
        std::unique_ptr<GPUShape> shape = paths->builder->end();
        if (!shape)
            return;
        GPUSolidFill fill;
        fill.setColour(argb);
        fill.setTransparent((argb >> 24) < 0xFF);
        TransformState placed = *paths->state;
        placed.matrix = MATRIX {};
        placed.matrix.a = placed.matrix.d = MATRIX::kOne / std::max(paths->fine, 1);
        paths->drawn |= shape->draw(paths->renderer, placed, nullptr, &fill);
    },
};

// Static text while its list shows device text: drawn by the platform's
// device fonts when they can draw it (not into a mask, whose coverage is
// taken from outlines, nor as a clip); false when it is drawn from its
// fonts' outlines.
bool drawDeviceText(SObject* node, GPURenderer2D* renderer, const TransformState& state)
{
    const DeviceTextTarget* drawer = deviceTextDrawer();
    const DisplayList* list = node->displayList();
    GPUShapeBuilder* builder = renderer->getShapeBuilder();
    const CharacterDefinition* text = node->character();
    if (!drawer || !builder || !list || !list->showsDeviceText || renderer->isDrawingMask()
        || node->clipDepth() != 0 || !text || text->deviceTextState == 2)
        return false;
    const int32_t scale = std::max(renderer->getAntialiasFactor(), 1);
    const MATRIX pixels = deviceTextPixels(state.matrix, scale);
    DeviceTextPaths paths { renderer, &state, builder };
    DeviceTextCanvas::Paths sink = kDeviceTextPaths;
    sink.context = &paths;
    DeviceTextCanvas canvas;
    canvas.node = node;
    canvas.rasterScale = scale * kDeviceTextFine;
    canvas.paths = &sink;
    DeviceTextTarget into = *drawer;
    into.context = &canvas;
    const bool drawn = SObject::drawDeviceText(node, pixels, into);
    if (paths.begun)
        builder->end();
    return drawn;
}

bool drawStaticText(SObject* node, GPURenderer2D* renderer, const TransformState& state)
{
    if (drawDeviceText(node, renderer, state))
        return true;
    const bool highlighted = drawSelectionHighlights(node, renderer, state);
    DisplayList* list = node->displayList();
    GlyphRunDrawing drawing { { renderer, &state, {} }, node,
        list && list->rootTarget() ? list->rootTarget()->rasterScale() : 4, false, nullptr };
    // A mask's coverage is taken from outlines.
    if (renderer->isDrawingMask())
        drawing.decided = true;
    SObject::walkStaticGlyphs(node, &state.matrix, queueOrDrawGlyph, &drawing);
    const bool queued = drawing.run && drawing.run->drawOnGpu(*renderer);
    return highlighted || drawing.outlines.drawn || queued;
}

bool drawNode(
    SObject* node, GPURenderer2D* renderer, const TransformState& state, const Scale9Mapping* scale9)
{
    NineSlice sliced;
    const NineSlice* nineSlice = nullptr;
    if (scale9) {
        sliced = nineSliceOf(*scale9);
        nineSlice = &sliced;
    }
    // A drawing made by script stands for the node's character.
    if (const VectorDrawing* drawing = node->vectorDrawing())
        return drawDrawing(node, *drawing, renderer, state, nineSlice);
    const int32_t type = node->characterType();
    if (type == CharacterDefinition::kBitmapShape)
        return drawBitmap(node, renderer, state);
    if (type == CharacterDefinition::kVideo)
        return drawVideo(node, renderer, state);
    if (type == CharacterDefinition::kStaticText)
        return drawStaticText(node, renderer, state);
    // The text fields draw their own, above this library.
    if (type == CharacterDefinition::kEditText) {
        const EditTextGPUDrawer draw = editTextGPUDrawer();
        return draw && draw(node, renderer, state);
    }
    // So do the text-block engine's lines.
    if (type == CharacterDefinition::kTextLine) {
        const TextLineGPUDrawer draw = textLineGPUDrawer();
        return draw && draw(node, renderer, state);
    }
    if (type != CharacterDefinition::kShape && type != CharacterDefinition::kMorphShape)
        return false;
    return drawCharacter(node, renderer, state, nineSlice);
}

void beginMask(GPURenderer2D* renderer, const SRECT& pixels)
{
    renderer->beginMask(pixels);
}

void endMaskContent(GPURenderer2D* renderer)
{
    renderer->endMaskContent();
}

void popMask(GPURenderer2D* renderer)
{
    renderer->popMask();
}

bool blendNeedsLayer(GPURenderer2D* renderer, int32_t mode)
{
    return renderer->blendNeedsLayer(nullptr, mode, false);
}

bool beginLayer(GPURenderer2D* renderer, const SRECT& pixels)
{
    return renderer->beginLayer(&pixels);
}

bool drawCachedSurface(GPURenderer2D* renderer, const CachedSurfaceDraw& surface)
{
    GPUTextureSource* texture = surface.pixels ? surface.pixels->textureFace() : nullptr;
    if (!texture)
        return false;
    TransformState placed;
    placed.matrix = surface.matrix;
    placed.colorTransform = surface.colour;
    return renderer->drawTextureQuad(texture, placed, surface.scale, false, true);
}

bool beginFilteredLayer(GPURenderer2D* renderer, const SRECT& pixels)
{
    return renderer->beginFilteredLayer(pixels);
}

void endLayer(GPURenderer2D* renderer, const SRECT& pixels, int32_t blendMode, ListedFilter* first,
    double scaleX, double scaleY)
{
    if (first)
        renderer->endFilteredLayer(pixels, first, blendMode, float(scaleX), float(scaleY));
    else
        renderer->endLayer(blendMode);
}

bool insideLayer(GPURenderer2D* renderer)
{
    return renderer->targetDepth() > 1;
}

const GPUNodeHooks kHooks { beginFrame, endFrame, drawNode, beginMask, endMaskContent, popMask,
    blendNeedsLayer, beginLayer, endLayer, beginFilteredLayer, drawCachedSurface, insideLayer };

} // namespace

void installGPUNodeDrawing()
{
    installGPUShapeDrawing();
    setGPUNodeHooks(&kHooks);
}

uint64_t staticGlyphOutlinesDecoded()
{
    return g_glyphOutlinesDecoded.load(std::memory_order_relaxed);
}

bool drawOutlinePaths(GPURenderer2D* renderer, const TransformState& state,
    const std::function<void(const DeviceTextCanvas::Paths& paths)>& emit)
{
    GPUShapeBuilder* builder = renderer ? renderer->getShapeBuilder() : nullptr;
    if (!builder)
        return false;
    DeviceTextPaths paths { renderer, &state, builder };
    paths.fine = 1;
    DeviceTextCanvas::Paths sink = kDeviceTextPaths;
    sink.context = &paths;
    emit(sink);
    // Contours no fill closed are dropped.
    if (paths.begun)
        builder->end();
    return paths.drawn;
}

bool drawFontGlyphOutline(GPURenderer2D* renderer, const TransformState& state,
    const CharacterDefinition* font, uint32_t glyph, uint32_t argb)
{
    if (!renderer || !renderer->getShapeBuilder())
        return false;
    GlyphDrawing drawing { renderer, &state, {} };
    StaticGlyphInfo info;
    info.font = font;
    info.glyph = glyph;
    info.color = argb;
    info.matrix = state.matrix;
    drawStaticGlyph(info, &drawing);
    return drawing.drawn;
}
