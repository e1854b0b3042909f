// render/gpu/renderer/GPURenderer2D.h
//
// GPURenderer2D: draws the display list with GL ES 2 programs it composes
// itself. The GL display context makes one on first request and keeps it;
// the renderer owns every GL resource of 2D drawing. Built so far: the
// frame, the render-target stack with its clips, deferred clears and depth
// layers, the stencil state of masks, the program cache and composition,
// and the blend modes. Coordinates handed to it are device pixels times
// the anti-alias factor; rectangles are SRECTs {xmin, xmax, ymin, ymax}.
//
// Invariants:
//  1. Between a successful frame begin and endFrame the display context's
//     GPU lock is held once by the frame and the window target is at the
//     bottom of the target stack; outside a frame the frame holds no lock.
//  2. The blend key names the GL blend state last set (-1: unknown), and
//     blendEnabled mirrors GL_BLEND whenever the key is not -1.
//  3. currentProgram is the program last bound in GL, or null when the
//     renderer cannot know (after composing a program).
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/gpu/renderer/BlendModes.h"
#include "render/gpu/renderer/GlyphMeshCache.h"
#include "render/gpu/renderer/ProgramCache.h"
#include "render/gpu/renderer/RendererDeviceCaps.h"
#include "render/gpu/renderer/TextureFormats.h"
#include "render/gpu/renderer/VertexAttributes.h"
#include "render/gpu/shapes/GPUMorphRecorder.h"
#include "render/gpu/shapes/GPUShapeBuilder.h"
#include "render/gpu/shapes/RenderDataCache.h"
#include "render/software/surfaces/RenderResourceList.h"

#include <cstdint>
#include <memory>
#include <vector>

class CorePlayer;
class GLSLProgram;
class GPUBitmapFill;
class GPUBufferObject;
class GPUFillStyle;
class GPUGradientFill;
class GPUGradientRamp;
class GPULineStyle;
class GPUTargetState;
class GPUTexture;
class GPUTextureSource;
class GlyphAtlasCache;
class GlyphTextureCache;
class GPUFilterRunner;
class ListedFilter;
class OffscreenTarget;
struct FilterPassThrough;
struct GPUFilterHooks;
class PixelSurface;
class RendererDisplayContext;
struct ColorTransform;
struct GradientRecord;
struct TransformState;

// The nine-slice context of a node drawn with a scale-9 grid: the inner
// rectangle, the transform of each of the nine slices, and the matrices
// to the root and of the composite.
struct NineSlice {
    SRECT inner;
    MATRIX slices[9];
    MATRIX toRoot;
    MATRIX composite;
};

// The glyph caches live above the renderer (render/gpu/shapes/glyphs): their
// target installs how they are made and dropped. Without the hooks the
// renderer has no atlas cache.
struct GlyphCacheHooks {
    GlyphAtlasCache* (*createAtlasCache)(GPURenderer2D& renderer);
    void (*destroyAtlasCache)(GlyphAtlasCache* cache);
    // Each device-text cache of the list from head drops its textures
    // (release) or is deleted, leaving the list (destroy).
    void (*releaseTextureCaches)(GlyphTextureCache* head);
    void (*destroyTextureCaches)(GlyphTextureCache* head);
};

class GPURenderer2D {
public:
    static constexpr int32_t kMaxFrameRects = 3;
    // What the render-data cache may hold of tessellated shapes.
    static constexpr uint32_t kRenderDataBudget = 20971520;

    explicit GPURenderer2D(RendererDisplayContext* context);
    virtual ~GPURenderer2D();
    GPURenderer2D(const GPURenderer2D&) = delete;
    GPURenderer2D& operator=(const GPURenderer2D&) = delete;

    // --- Object and frame ---------------------------------------------------------------
    // Makes the display context current, unless a frame is in progress.
    virtual void activate();
    virtual bool initialize();
    virtual void setFlipY(bool flag) { m_flipY = flag; }
    virtual bool getFlipY() { return m_flipY; }
    // One rectangle, no background fill; keepContents skips the depth and
    // stencil clears.
    virtual bool beginFrameOnRect(PixelSurface* surface, const SRECT& rect, bool keepContents);
    // Up to three dirty rectangles (empty ones are skipped) and the
    // background 0xAARRGGBB. False: no frame, and the GPU lock is free.
    virtual bool beginFrame(PixelSurface* surface, const SRECT* rects, int32_t count, uint32_t background);
    virtual void resetState();
    virtual void endFrame(PixelSurface* surface);
    virtual void setAntialiasFactor(int32_t factor);
    virtual int32_t getAntialiasFactor() { return m_antialiasFactor; }
    // Given to new layer targets: 0, 1 or 2, at most the device's maximum.
    int32_t multisampleLevel() const { return m_multisampleLevel; }
    // Selects the level-of-detail bias of scaled textures.
    int32_t antialiasLog2() const { return m_antialiasLog2; }
    int32_t textureSizeLimit() const { return m_textureSizeLimit; }
    virtual void releaseAllResources();
    virtual RenderResourceList* getResourceOwner() { return &m_resources; }
    // What nodes keep between frames; cleared with the GPU resources.
    virtual RenderDataCache* getRenderDataCache() { return &m_renderDataCache; }
    // The same cache as the fonts' glyph mesh tables register with.
    MeshResourceCache* getGlyphMeshCache() { return &m_glyphMeshCache; }
    // The path sinks every shape and morph of this renderer is decoded into.
    virtual GPUShapeBuilder* getShapeBuilder() { return &m_shapeBuilder; }
    virtual GPUMorphRecorder* getMorphRecorder() { return &m_morphRecorder; }
    virtual int32_t getFrameRectCount() { return m_frameRectCount; }
    virtual const SRECT* getFrameRects() { return m_frameRects; }
    virtual bool isInFrame() { return m_inFrame; }
    // The platform GL context's vendor class, unchanged (1 other, 2 to 5
    // the vendors the gradient ramps tell apart).
    virtual int32_t getGPUVendorClass();

    // --- Targets, clips, clears, depth layers ---------------------------------------------
    // Requests a colour clear of rect (null: the innermost clip).
    virtual void clearRect(const SRECT* rect, uint32_t color);
    virtual void pushClip(const SRECT& rect);
    // A scissor clip even where the device clips by stencil (for targets
    // without a stencil buffer); popped by popClip.
    void pushForcedClip(const SRECT& rect);
    virtual void popClip();
    virtual void beginDepthLayer();
    virtual void endDepthLayer();
    virtual bool isDepthLayerActive() { return m_depthLayerActive; }
    // False when the target cannot be bound (it is then not pushed).
    bool pushTarget(GPUTargetState* target);
    // The popped target; a requested colour clear still runs first, requested
    // depth and stencil clears are dropped.
    GPUTargetState* popTarget();
    GPUTargetState* currentTarget() const { return m_targets.empty() ? nullptr : m_targets.back(); }
    // The window's target and every layer or surface target above it.
    int32_t targetDepth() const { return int32_t(m_targets.size()); }
    // Runs the clears that are dirty, in use and requested: every draw calls
    // this right before its GL draw call.
    void flushPendingClears();
    void requestDepthClear(const SRECT* rect, bool restart);
    void requestStencilClear(const SRECT* rect, uint32_t mask);
    // Whether draws are skipped: the current scissor is empty.
    bool skipsDraws();

    // --- Masks (the stencil state of mask drawing) --------------------------------------------
    virtual bool isDrawingMask() { return m_drawingMask; }
    virtual int32_t getMaskDepth() { return m_maskDepth; }
    virtual void beginMask(const SRECT& rect);
    virtual void endMaskContent();
    virtual void popMask();
    // A clip to rect, in the space of matrix (none: target pixels). The
    // scissor serves for axis-aligned rectangles unless the device clips
    // by stencil; other rectangles are drawn into a stencil level.
    virtual void pushRectMask(const SRECT& rect, const MATRIX* matrix = nullptr);
    // Stencil-then-cover: beginStencilFill (0 nonzero winding, other
    // even-odd), the covering geometry, beginStencilInvert, the path's
    // triangles, beginStencilCover, the covering geometry with the real
    // fill, endStencilFill.
    virtual void beginStencilFill(int32_t value);
    virtual void beginStencilInvert();
    virtual void beginStencilCover();
    virtual void endStencilFill();
    virtual int32_t getStencilMode() { return m_stencilMode; }
    virtual int32_t getStencilValue() { return m_stencilValue; }

    // --- Programs and blending ----------------------------------------------------------------
    virtual void setGlyphBlendStack(const BlendStackView* stack, int32_t mode);
    int32_t glyphBlendMode() const { return m_glyphBlendMode; }
    virtual bool blendNeedsLayer(const BlendStackView* stack, int32_t mode, bool force);
    ProgramKey programKey(uint32_t kind, uint32_t flags, int32_t blendMode, uint32_t strokeKind = 0,
        uint32_t gradientType = 0) const;
    // The cached program of key, composing and caching it first when
    // needed; null when it does not compile or link (nothing is cached).
    GLSLProgram* programFor(const ProgramKey& key);
    void bindProgram(GLSLProgram* program);
    GLSLProgram* currentProgram() const { return m_currentProgram; }
    // GL's current program may have changed behind the renderer's back.
    void forgetProgram() { m_currentProgram = nullptr; }
    // The blend state of a draw, after its program is bound.
    void applyBlendState(int32_t mode);
    ProgramCache& programCache() { return m_programCache; }
    RendererDeviceCaps::FramebufferFetch framebufferFetch() const { return m_framebufferFetch; }

    // --- Draw set-up (RendererSetup.cpp) -------------------------------------------------------
    // Selects, binds and feeds the program of a fill. False: nothing may be
    // drawn (no program, no texture, an invisible draw). True with an empty
    // scissor too: every primitive then does nothing. blendStack is the
    // node's ancestors' blend stack, or null.
    virtual bool setupFill(const TransformState& state, const BlendStackView* blendStack,
        const NineSlice* nineSlice, uint32_t strokeKind, GPUFillStyle* fill, const GPULineStyle* line,
        int32_t blendMode, const MATRIX* nineSliceMapping);
    // Copies a texture rectangle (texture pixels) to a target rectangle;
    // the caller then draws the unit quad.
    virtual bool drawTexture(GPUTextureSource* texture, const SRECT& source, const SRECT& destination,
        const TransformState* state, const BlendStackView* blendStack, int32_t blendMode);
    virtual bool drawTextureOffset(GPUTextureSource* texture, const SRECT& source, const SRECT& destination,
        const TransformState* state, const BlendStackView* blendStack, int32_t blendMode);
    virtual bool drawTextureSource(
        GPUTextureSource* holder, const SRECT& source, const SRECT& destination, const TransformState* state);
    virtual bool setupGlyphProgram(const TransformState& state, GPUTextureSource* glyphTexture);
    virtual void setColorTransformUniforms(const ColorTransform& transform);
    virtual void setNineSliceUniforms(const NineSlice& nineSlice, const MATRIX* mapping);
    // Replaces the rectangle's pixels (target pixels) with colour.
    virtual void fillSolidRect(const SRECT& rect, uint32_t colour);
    // The texture's content as a quad of scale units per texel, under
    // state; smooth false samples the nearest texels (a Bitmap that does
    // not smooth).
    virtual bool drawTextureQuad(
        GPUTextureSource* texture, const TransformState& state, int32_t scale, bool flip, bool smooth = true);
    // points: count points of four floats (x, y used); 3 to 16 points.
    virtual bool drawTexturedPolygon(GPUTextureSource* texture, const TransformState& state, int32_t count,
        const float* points, const float textureMatrix[16]);
    // Set by every set-up from the display context's empty scissor.
    bool drawsSkipped() const { return m_skipDraws; }

    // --- Draw primitives (RendererPrimitives.cpp) ----------------------------------------------
    // Fills a rectangle with the fill set up last.
    virtual void fillRect(float x0, float y0, float x1, float y1);
    virtual void strokeRect(bool hairline, float x0, float y0, float x1, float y1);
    virtual void drawLine(const float p0[2], const float p1[2], bool hairline);
    virtual void drawIndexedLines(const float* positions, const uint16_t* indices, int32_t indexCount);
    virtual void drawUnitQuad();
    virtual void drawTriangles4(const float* positions, int32_t vertexCount);
    virtual void drawIndexedTriangles(
        const float* positions, const float* normals, const uint16_t* indices, int32_t indexCount);
    virtual void drawBufferedMesh(
        GPUBufferObject* positions, GPUBufferObject* normals, GPUBufferObject* ids, GPUBufferObject* indices);
    virtual void drawTexturedTriangles(const float* positions, const float* texCoords,
        const uint32_t* colours, const uint16_t* indices, int32_t indexCount);
    // Five floats per vertex {x, y, u, v, t}; culling > 0 culls back faces,
    // < 0 front faces, 0 none.
    virtual bool drawTrianglesUVT(const float* vertices, int32_t vertexCount, const uint16_t* indices,
        int32_t indexCount, int32_t culling);
    // Skips glVertexAttribPointer when nothing changed.
    void setAttribute(uint32_t location, const void* pointer, int32_t components, uint32_t type,
        bool normalized, int32_t stride);
    void disableAttribute(uint32_t location);
    // The owner deletes it; its GL name goes back to the free list.
    GPUBufferObject* createBufferObject();
    void removeBufferObject(GPUBufferObject* object);
    void recycleBufferName(uint32_t name) { m_freeBufferNames.push_back(name); }
    size_t freeBufferNameCount() const { return m_freeBufferNames.size(); }

    // --- Gradient ramps (GPUGradientRamp.cpp) ------------------------------------------------------
    static constexpr int32_t kRampBuckets = 512;
    // The cached ramp of the record under the colour transform (null or
    // flags 0: none).
    GPUGradientRamp* gradientRamp(const GradientRecord& record, const ColorTransform* transform);
    GPUGradientRamp* rampBucket(int32_t index) const { return m_ramps[index]; }

    // --- Textures (RendererTextures.cpp) -----------------------------------------------------------
    const TextureFormat& textureFormat(int32_t index) const { return m_formats[size_t(index)]; }
    bool formatNeedsSwizzle(int32_t index) const;
    // Each side lowered to the device's texture size limit (when known).
    void clampTextureSize(int32_t& width, int32_t& height) const;
    // A texture with no GL name, on the renderer's texture list; the
    // caller owns it.
    GPUTexture* createTexture(void* owner);
    void registerTexture(GPUTextureSource* object);
    void unregisterTexture(GPUTextureSource* object);
    bool isTextureRegistered(GPUTextureSource* object) const;
    bool unpackRowLength() const { return m_unpackRowLength; }
    bool rendersToTexture();
    // Reads every pending GL error; true when there was one. Out of memory
    // among them reaches the player (once per player) and sets
    // *outOfMemory.
    bool drainGLErrors(bool* outOfMemory = nullptr);
    // The player of the view, when the display context knows it.
    CorePlayer* player();

    // --- Glyph caches ----------------------------------------------------------------------------
    // The atlas cache, made on first request; null without the hooks.
    virtual GlyphAtlasCache* getAtlasCache();
    GlyphAtlasCache* atlasCacheIfMade() const { return m_atlasCache; }
    // The head of the device-text caches' list: each cache links itself in
    // and out; the renderer deletes those left when it goes.
    virtual GlyphTextureCache** getGlyphTextureCache() { return &m_glyphTextureCaches; }
    static void installGlyphCacheHooks(const GlyphCacheHooks* hooks);
    static const GlyphCacheHooks* glyphCacheHooks();

    // --- Layers, offscreen pools and the filter chain (RendererLayers.cpp) ------------------------
    static constexpr int32_t kFilterTargets = 3;
    // A pooled target is taken only when its cost is below this.
    static constexpr int64_t kNoTargetFits = 0xfffffff;
    // The best-fit cost of a target allocated at allocatedWidth x
    // allocatedHeight for a request of width x height: the area wasted plus
    // twice the area it must grow by.
    static int64_t offscreenTargetCost(
        int32_t allocatedWidth, int32_t allocatedHeight, int32_t width, int32_t height);
    // A target of kind from its pool (best fit) or a new one; null when
    // the display context cannot make one.
    OffscreenTarget* takeTarget(int32_t kind, int32_t width, int32_t height);
    // Back to the pool of its kind.
    void returnTarget(OffscreenTarget* target);
    const std::vector<OffscreenTarget*>& targetPool(int32_t kind) const
    {
        return m_targetPools[kind ? 1 : 0];
    }
    // Drawing goes into a new layer the size of the current target, clipped
    // to its clip and rect (target pixels, unflipped); false when it cannot.
    virtual bool beginLayer(const SRECT* rect);
    // A layer for a node drawn through filters: clipped to rect (target
    // pixels, unflipped) and the target's size but not to the target's
    // clip, so the filters read the node's real pixels beyond the frame's
    // dirty area. End it with endFilteredLayer.
    virtual bool beginFilteredLayer(const SRECT& rect);
    // Composites the layer into the target below with blendMode (nothing
    // when the layer's clip was empty) and returns the layer to its pool;
    // the result of ending the layer target.
    virtual bool endLayer(int32_t blendMode);
    // Ends the layer as endLayer does, but draws its rect (target pixels,
    // unflipped) through the filters from first; when they cannot run on
    // the GPU the layer is composited unfiltered.
    virtual bool endFilteredLayer(
        const SRECT& rect, ListedFilter* first, int32_t blendMode, float scaleX, float scaleY);
    // Runs the filters from first on source's sourceRect (texture pixels)
    // into destinationRect of the current target (target pixels). True on
    // success and when either rectangle is empty; false when a filter has
    // no GPU object (the node is then drawn another way).
    virtual bool applyFilterChain(GPUTextureSource* source, const SRECT& sourceRect,
        const SRECT& destinationRect, ListedFilter* first, const FilterPassThrough* passThrough, float scaleX,
        float scaleY);
    // A new GPU object for filter (owned by the caller), or null when its
    // kind has none.
    GPUFilterRunner* createFilter(ListedFilter* filter);
    // 0 the filters' own target, 1 and 2 the ping-pong pair; made on
    // first use (null when the display context cannot make one).
    OffscreenTarget* filterTarget(int32_t index);
    void swapPingPongTargets();
    static void installFilterHooks(const GPUFilterHooks* hooks);
    static const GPUFilterHooks* filterHooks();
    RendererDisplayContext* displayContext() const { return m_context; }

    // --- For the target states -------------------------------------------------------------------
    // The scissor of target's innermost clip, or none.
    void applyClipScissor(GPUTargetState& target);
    // Colour mask, depth and stencil state from the mask and fill state.
    void applyStencilState();

private:
    bool beginFrameShared(PixelSurface* surface, const SRECT* rects, int32_t count, bool keepContents,
        uint32_t background, bool fillBackground);
    void releaseFrameLock();
    // The parts of setupFill by fill kind.
    bool setupBitmapFill(
        GPUBitmapFill& fill, const ColorTransform* transform, const float model[6], bool world);
    void setupGradientFill(
        GPUGradientFill& fill, const ColorTransform* transform, const float model[6], bool world);
    void setStrokeUniforms(const float model[6], uint32_t strokeKind, const GPULineStyle& line);
    void setViewAndModel(const MATRIX* matrix, bool nineSlice);
    bool drawTextureWith(uint32_t kind, GPUTextureSource* texture, const SRECT& source,
        const SRECT& destination, const TransformState* state, const BlendStackView* blendStack,
        int32_t blendMode);
    void releaseRamps();
    void releaseOffscreenTargets();
    // Pops and ends the innermost layer; the layer when it has something
    // to composite (else it is back in its pool).
    // Pushes a layer the size of the current target clipped to layerClip
    // (unflipped), with its transparent clear requested.
    bool openLayer(const SRECT& layerClip);
    OffscreenTarget* closeLayer(bool* ended);
    void compositeLayer(OffscreenTarget* layer, int32_t blendMode);
    SRECT mapToTarget(const SRECT& rect) const;
    void clearSet(GPUTargetState& target, uint32_t set);
    void pushStencilLevel(GPUTargetState& target);
    void popStencilLevel(GPUTargetState& target);
    // One more mask: its scissor clip unless the device clips by stencil
    // (the answer), and its nesting bit.
    bool enterMaskDepth(const SRECT& rect);
    // The current mask's bit in use, a new stencil level written by the
    // next draws, and its clear requested.
    void startMaskLevel(GPUTargetState& target);
    // The solid-colour fill with blending off: the frame background and
    // rectangle masks. matrix maps the rectangles to anti-alias units;
    // none: they are target pixels.
    bool setupSolidFill(const MATRIX* matrix = nullptr);

    RendererDisplayContext* m_context;
    RenderResourceList m_resources;
    std::vector<GPUTargetState*> m_targets;
    int32_t m_frameRectCount = 0;
    SRECT m_frameRects[kMaxFrameRects];
    bool m_inFrame = false;
    bool m_flipY = true;
    bool m_destroying = false;
    bool m_blendEnabled = false;
    bool m_depthLayerActive = false;
    bool m_drawingMask = false;
    bool m_solidClear = false;
    int32_t m_stencilMode = 0;
    int32_t m_stencilValue = 0;
    bool m_unpackRowLength = false;
    RendererDeviceCaps::FramebufferFetch m_framebufferFetch = RendererDeviceCaps::FramebufferFetch::kNone;
    bool m_coverageClear = false;
    bool m_multiRectClear = false;
    int32_t m_maskDepth = 0;
    int32_t m_currentMaskBit = 0;
    int32_t m_maskBitsInUse = 0;
    int32_t m_stencilBits = 8;
    int32_t m_stencilMask = 0xff;
    int32_t m_blendKey = -1;
    int32_t m_glyphBlendMode = kBlendNormal;
    int32_t m_antialiasFactor = 1;
    int32_t m_multisampleLevel = 0;
    int32_t m_antialiasLog2 = 0;
    GLSLProgram* m_currentProgram = nullptr;
    ProgramCache m_programCache;
    int32_t m_textureSizeLimit = 0;
    // The solid-colour fill's colour (0xAARRGGBB).
    uint32_t m_solidFillColor = 0;
    bool m_skipDraws = false;
    struct AttributeEntry {
        const void* pointer = nullptr;
        int32_t components = 0;
        int32_t stride = 0;
        uint32_t type = 0;
        bool normalized = false;
        bool enabled = false;
    };
    AttributeEntry m_attributes[kAttributeCount];
    std::vector<GPUBufferObject*> m_bufferObjects;
    std::vector<uint32_t> m_freeBufferNames;
    // Every object released with the renderer: textures and ramps.
    std::vector<GPUTextureSource*> m_textures;
    TextureFormatTable m_formats = baseTextureFormats();
    GPUGradientRamp* m_ramps[kRampBuckets] = {};
    RenderDataCache m_renderDataCache;
    // Declared after the cache it rides on, so it goes first.
    GlyphMeshCache m_glyphMeshCache { &m_renderDataCache };
    GPUShapeBuilder m_shapeBuilder;
    GPUMorphRecorder m_morphRecorder { &m_shapeBuilder };
    bool m_frameLockHeld = false;
    GlyphAtlasCache* m_atlasCache = nullptr;
    GlyphTextureCache* m_glyphTextureCaches = nullptr;
    // Layer targets (0) and texture targets (1) not in use.
    std::vector<OffscreenTarget*> m_targetPools[2];
    std::unique_ptr<OffscreenTarget> m_filterTargets[kFilterTargets];
    // The open layers, innermost last.
    std::vector<OffscreenTarget*> m_layers;
};
