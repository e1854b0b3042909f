// player/display/SObject.h
//
// SObject: a node of the display tree, a finalised object of the player's
// collector. It holds its links, the character it shows with its type
// code, the depth, the state flags, the instance name, the bound script
// object, the timeline thread, the local matrix, its two local rectangles,
// the cached scales and rotation, the script-visible child list, the cached
// target paths, the frame script due for the node's timeline, and a link to
// an auxiliary record (SObjectAuxiliaryData) with what most nodes lack.
//
// Invariants:
//  1. The name is a legacy value and the script object (and metadata) a
//     script object; they are counted references where their kind counts.
//     The links, the name, the script objects, the private auxiliary record
//     and the cached paths are traced.
//  2. A child's parent link names the node whose child chain holds it, and
//     keeps that parent alive while the child is reachable. A node with no
//     parent carries kDetached once it has been removed or released.
//  3. characterType is the character's kind code, -1 when there is none.
//  4. The thread is not owned; whichever of the node and its thread goes
//     first clears the other's link to it.
//  5. The auxiliary link is the shared default record tagged with bit 0
//     (read-only, never written) or the node's private record; a setter
//     that would store the value already there leaves the shared default.
//  6. Unless kChildListStale is set, the child list holds exactly the
//     chain's children in order (those the list skips aside); every entry
//     is also on the chain, which keeps it alive.
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "player/display/DisplayGeometry.h"
#include "runtime/gc/GCObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct BitmapReference;
struct CharacterDefinition;
class FrameSource;
class RichEdit;
class SBitmapCore;
class TextRenderSettings;
class CorePlayer;
class DisplayList;
class RColor;
struct REdge;
class RenderTarget;
struct Scale9Mapping;
class GPURenderer2D;
class IGPUCompositing;
struct RebuildRecord;
class ScanlineRasterizer;
class ShapeParser;
class StrokeSink;
struct ShapeBuildNotes;
struct Matrix3D;
struct PerspectiveProjection;
class SurfaceTransform3D;
class ScriptThread;
class SObject;
class TextureInterface;
struct DeviceTextTarget;
struct BlendEntry;
struct StaticGlyphInfo;
struct StaticGlyphRunInfo;
struct TextFieldAuxData;
struct TextSelection;
struct TouchCandidate;
struct TouchSearch;
class VectorDrawing;

namespace tvmplus {
class PlayerToplevel;
class ScriptObject;
} // namespace tvmplus
namespace VHgc {
class RCObject;
} // namespace VHgc

// What the calc pass hands down the tree: the world matrix, the world
// colour transform and a word carried along unchanged; the render passes
// add the blend groups the node is drawn in (innermost, or none).
struct TransformState {
    MATRIX matrix;
    ColorTransform colorTransform;
    uint32_t word = 0;
    const BlendEntry* blend = nullptr;
};

// Combines a parent's colour transform with a node's: multiplier p x n >> 8,
// addend pa + (pm x na >> 8); an identity (flags 0) on either side copies
// the other.
ColorTransform combineColorTransforms(const ColorTransform& parent, const ColorTransform& node);

// What most nodes lack. A node reads the shared default (all members empty)
// until one of these is set to something else.
class SObjectAuxiliaryData : public VHgc::GCFinalizedObject {
public:
    // auxFlags bits 0-1: the focus-rectangle setting (bit 1: none, the
    // stage's applies; else bit 0).
    static constexpr uint32_t kFocusRectUnset = 0x2;
    static constexpr uint32_t kFocusRectOn = 0x1;

    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // For a masked node its mask, for a mask the node it masks.
    SObject* maskLink = nullptr;
    int32_t tabIndex = -1;
    ColorTransform colorTransform;
    SRECT scale9Grid;
    uint16_t videoFrame = 0;
    // Masks the following siblings up to this depth; 0: none.
    uint16_t clipDepth = 0;
    // 0..15 (BlendMode.h), 1 normal.
    uint8_t blendMode = 1;
    uint16_t ratio = 0;
    // auxFlags bit 3: the bitmap fills of the node's child shapes are drawn
    // smoothed.
    static constexpr uint32_t kSmoothBitmapFills = 0x8;
    // auxFlags bits 4-5: tabEnabled as script set it on a node without a
    // timeline, which has no legacy object to keep it (bit 4: set; bit 5:
    // its value).
    static constexpr uint32_t kTabEnabledSet = 0x10;
    static constexpr uint32_t kTabEnabledOn = 0x20;
    uint32_t auxFlags = kFocusRectUnset;
    // What script drew into the node (owned; VectorDrawing.cpp).
    VectorDrawing* drawing = nullptr;
    // The bitmap a legacy clip attached shows on a bitmap node, with its
    // snapping and smoothing (owned; VectorDrawing.cpp).
    BitmapReference* bitmapHolder = nullptr;
    // The classic text field an edit-text node shows (owned). Its class
    // lives above the display list, which installs the deleter with the
    // first field it attaches.
    RichEdit* editText = nullptr;
    static inline void (*deleteEditText)(RichEdit* field) = nullptr;
    // The field's selection as its anchor and caret, and its setter; the
    // text fields install both with the deleter.
    static inline void (*editTextSelection)(const RichEdit* field, int32_t* anchor, int32_t* caret) = nullptr;
    static inline void (*setEditTextSelection)(RichEdit* field, int32_t begin, int32_t end) = nullptr;
    // The name of the variable the field is bound to ("" for none, as it
    // was given); installed with the deleter.
    static inline std::string (*editTextVariableName)(const RichEdit* field) = nullptr;
    // The field's placement taken again from its node's chain, as when its
    // subtree comes into a display list; installed with the deleter.
    static inline void (*updateEditTextPlacement)(RichEdit* field) = nullptr;
    // The anti-alias settings of a text node (owned), made by the glyph
    // renderer above the display list, which installs the deleter with the
    // first record it attaches.
    TextRenderSettings* textRenderSettings = nullptr;
    static inline void (*deleteTextRenderSettings)(TextRenderSettings* settings) = nullptr;
    // The glyph selection of a static-text node (owned), or none.
    TextSelection* textSelection = nullptr;
    // The node's own perspective projection (owned), or none.
    PerspectiveProjection* perspective = nullptr;
    // The script Matrix3D bound to the node's 3D matrix (traced), or none:
    // every read of the node's matrix3D gives this one object.
    tvmplus::ScriptObject* matrix3DObject = nullptr;
    // The script object that lay under the node when a drag of it last
    // moved or ended (counted), or none: what its dropTarget reads.
    tvmplus::ScriptObject* dropTarget = nullptr;
    // Script's cacheAsBitmapMatrix: the matrix the node's cached surface
    // is painted through in place of the node's own, or none.
    std::optional<MATRIX> cacheAsBitmapMatrix;
    // While not 0 the node's own surface is ignored: it is calculated,
    // drawn and hit-tested from its vectors as a node without one.
    uint16_t cacheSuspendCount = 0;
    // Selects the node's cache-matrix list (DisplayList::cacheMatrixNodes):
    // the matrix changed and the surface waits to be painted through it.
    bool cacheMatrixRefresh = false;
    // The text-block engine's record of a node it lays out. Neither owned
    // nor traced: the engine that stores it keeps and frees it.
    TextFieldAuxData* auxData = nullptr;
    // A counted object kept alive for the node (traced), or none.
    VHgc::RCObject* auxObject = nullptr;
    // A video node's frame source (one reference held) and the bitmap core
    // its pictures reach the renderers through (owned); the node's release
    // lets go of both.
    FrameSource* frameSource = nullptr;
    SBitmapCore* videoCore = nullptr;
    ~SObjectAuxiliaryData() override;
};

class SObject : public VHgc::GCFinalizedObject {
public:
    enum Flag : uint32_t {
        // The node's own content changed: its render data is rebuilt.
        kContentChanged = 0x1,
        // Some descendant changed.
        kDescendantChanged = 0x2,
        // Script has taken over the node's transform and display
        // properties: the timeline no longer places it.
        kScriptTransform = 0x4,
        // Drawn on its render target: its area there is dirty when it leaves.
        kDrawn = 0x8,
        kVisible = 0x10,
        // Its timeline was initialised (initPlacedNode).
        kInitialised = 0x20,
        // Its legacy object is being constructed (initPlacedNode), set on the
        // node and its ancestors for the duration.
        kConstructing = 0x40,
        // The clip is a lock root: "_root" below it names it.
        kLockRoot = 0x80,
        // Collecting the subtrees of queued nodes stops climbing here.
        kStopClimbing = 0x100,
        // The mask of another node.
        kMask = 0x200,
        // Made by script; initPlacedNode constructs it at once when the
        // player's immediate-construction setting is on.
        kScriptCreated = 0x400,
        // The child list is stale and is rebuilt on next use.
        kChildListStale = 0x800,
        // Its unload clip event has fired (the unload walk fires it once).
        kUnloadFired = 0x1000,
        // A button node's state, 1 up, 2 over, 3 down, 4 out-down.
        kButtonStateMask = 0xE000,
        // Its instance name does not become a property of its parent.
        kNoAutomaticNaming = 0x10000,
        // Not in a tree (removed or released).
        kDetached = 0x20000,
        // The next calculation pass refreshes the node's area (visibility
        // changes and insertion ask for it).
        kRefreshArea = 0x40000,
        // Only the position changed.
        kPositionChanged = 0x100000,
        // Set while a frame is drawn for a node that changed (telemetry).
        kChangedThisFrame = 0x800000,
        // Owns its character and frees it on release.
        kOwnsCharacter = 0x200000,
        // The root of a loaded movie.
        kLoadedMovieRoot = 0x400000,
        // Waits in a queue being rebuilt.
        kQueued = 0x1000000,
        // The script object is held weakly.
        kWeakScriptObject = 0x2000000,
        // Only the pixels of the node's bitmap changed.
        kPixelsChanged = 0x8000000,
        // A removal of the node is in progress.
        kRemoving = 0x10000000,
        // The calc pass recomputes the whole subtree.
        kForceCalc = 0x20000000,
        // On the VM binding's construction list, waiting for its script
        // object.
        kConstructionPending = 0x40000000,
        // The movie of the node's thread runs TX3 code.
        kTX3Thread = 0x80000000,
    };
    // Depth of every child inserted, moved or removed by script.
    static constexpr int32_t kScriptDepth = -61440;

    // A detached node showing character (none for a null one), with an
    // undefined name, empty bounds and the shared auxiliary record.
    static SObject* create(VHgc::GC* gc, CharacterDefinition* character);
    ~SObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // Frees what the node holds and unbinds its script object; the node
    // ends detached. Only the first call does anything.
    void release();
    bool isReleased() const { return m_released; }

    // --- Tree -------------------------------------------------------------------------
    SObject* parent() const { return m_parent; }
    // A subtree drawn into a bitmap is drawn as if it had no parent: the
    // link up alone is cut for the duration (the parent still lists the
    // node) and put back after.
    SObject* cutParentLink()
    {
        SObject* parent = m_parent;
        m_parent = nullptr;
        return parent;
    }
    void restoreParentLink(SObject* parent) { m_parent = parent; }
    SObject* firstChild() const { return m_firstChild; }
    SObject* nextSibling() const { return m_nextSibling; }
    // Appends child (not in a tree) as the last child.
    void appendChild(SObject* child);
    // Unlinks child from this node's chain; false when it is not there.
    bool removeChild(SObject* child);
    // Links child (not in a tree) after after, or first when after is null.
    void linkChildAfter(SObject* child, SObject* after);
    // The node at the top of this node's tree (itself when it has no parent).
    SObject* top();
    // Whether node is this node or lies below it.
    bool contains(const SObject* node) const;

    // --- Script-visible child list ----------------------------------------------------
    // The children in script order, rebuilt when stale.
    std::vector<SObject*> childList();
    SObject* childAt(uint32_t index);
    uint32_t childListCount() const { return m_childListCount; }
    void rebuildChildList();
    void invalidateChildList();
    // child was linked last: an up-to-date list takes it at its end.
    void noteChildAppended(SObject* child);

    // --- Identity ---------------------------------------------------------------------
    CharacterDefinition* character() const { return m_character; }
    // Shows a video character marked for stage video (a view's
    // placeholder): hit tests pass it by.
    bool isStageVideoPlaceholder() const;
    int32_t characterType() const { return m_characterType; }
    // Shows character from now on (a timeline move); the type follows.
    void setCharacter(CharacterDefinition* character);
    // The private copy this node shows (a bitmap wrapped for placement, a
    // duplicate's changed character): taken from its movie, which frees
    // it no more, and freed with the node.
    void adoptCharacter(std::unique_ptr<CharacterDefinition> own);
    int32_t depth = 0;
    uint32_t flags() const { return m_flags; }
    bool hasFlag(Flag flag) const { return (m_flags & flag) != 0; }
    void setFlag(Flag flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~uint32_t(flag)); }
    void addFlags(uint32_t bits) { m_flags |= bits; }
    void clearFlags(uint32_t bits) { m_flags &= ~bits; }

    // The instance name, a legacy value: a string for a named instance.
    ScriptAtom name() const { return m_name; }
    bool hasTextName() const { return m_name.isText(); }
    // Stores name (seen through a holder).
    void setName(ScriptAtom name);
    // The name was given by the player ("instanceN"), not by the movie.
    bool autoNamed = false;

    // With kWeakScriptObject the field holds the object's weak reference,
    // which reads null once the object has been collected.
    tvmplus::ScriptObject* scriptObject() const
    {
        return hasFlag(kWeakScriptObject) ? weakScriptObject() : m_scriptObject;
    }
    // Binds object strongly (null unbinds).
    void setScriptObject(tvmplus::ScriptObject* object);
    // Binds object weakly: the node does not keep it alive (the root of a
    // legacy movie and its wrapping display object).
    void setWeakScriptObject(tvmplus::ScriptObject* object);
    // The metadata object the placement of the node carried (counted), or
    // null; the display object reads it once constructed.
    tvmplus::ScriptObject* metadata() const { return m_metadata; }
    void setMetadata(tvmplus::ScriptObject* object);

    // The timeline thread that placed the node (a clip's own timeline), or
    // null.
    ScriptThread* thread() const { return m_thread; }
    void setThread(ScriptThread* thread) { m_thread = thread; }
    // The QMV version of the node's content: that of its thread's movie,
    // 43 without a thread, 0 when the thread has no movie.
    int getContentVersion() const;

    // The frame script of the node's current frame (the timeline's), run by
    // the queued frame work; none when empty.
    std::function<void()> frameScript;

    // --- Changes (SObjectBounds.cpp) --------------------------------------------------
    // Records a change: sets bits on the node and marks its ancestors. An
    // edit-text node's field first checks its scroll position; scrollChanged,
    // when given, tells whether it moved.
    void invalidate(uint32_t bits = kContentChanged, bool* scrollChanged = nullptr);
    // Sets kDescendantChanged on every ancestor up to the first that has it.
    void markAncestorsDirty();
    // Every edit-text node of the subtree, depth first, has its field look
    // at its scroll position again (telling its listeners of a change).
    void refreshTextFields();
    // The subtree leaves (or moves within) the tree: the area each drawn
    // node of it covered goes to that node's render target's dirty
    // rectangles, as the calc pass no longer reaches it to do so.
    void invalidateTargetAreas();

    // --- Geometry ---------------------------------------------------------------------
    MATRIX matrix;
    // The node's own bounds in its own space (twips), strokes included;
    // empty until the content gives them.
    SRECT bounds;
    // The edge outline without strokes; empty: the same as bounds.
    SRECT edgeBounds;
    // The line-scaling bits of the content's strokes (bit 0 scaled, bit 1
    // unscaled; 255: none known).
    uint8_t lineScaling = 255;
    // Kind 1 includes stroke widths, kind 0 is the edge outline (the shape
    // bounds for content below version 8).
    SRECT getLocalBounds(int kind) const;
    // What the node draws, in its own space: a morph's bounds at its ratio
    // (its local bounds are its start shape's), any other node's local
    // bounds.
    SRECT getDrawnBounds(int kind) const;
    // The bounds of the node and its subtree under m, which maps the node's
    // space to the measuring one (SObjectTreeBounds.cpp); empty when
    // nothing in the subtree has bounds.
    SRECT getTreeBounds(const MATRIX& m, bool strokes) const;
    // The node's bounds under m; empty without a character. The raster's
    // sub-pixel scale s and the running content's version decide the
    // stroke margin (SObjectBounds.cpp).
    SRECT getTransformedBounds(const MATRIX& m, int32_t rasterScale, int runningVersion) const;
    // Transforms inner by m and grows it by the stroke margin between inner
    // and outer, by mode (0 and 1 scaled strokes, 2 hairline, 3 both).
    SRECT strokeAdjustedBounds(const SRECT& inner, const SRECT& outer, const MATRIX& m, int mode,
        int32_t rasterScale, int runningVersion) const;
    // The node's own grid is set, or it is a shape in a parent with one.
    bool hasScale9() const;

    // The stage matrix and focus-rectangle setting of the display list
    // whose top this node is.
    MATRIX stageMatrix;
    bool focusRect = true;
    // A text field whose editor takes no input.
    bool readOnlyText = false;
    // The transform properties kept beside the matrix: scales in percent,
    // rotation in degrees, the axis angles in signed 16.16 degrees.
    double xScale = 100;
    double yScale = 100;
    double rotation = 0;
    int32_t xAxisAngle = 0;
    int32_t yAxisAngle = 0;
    // Recomputes the properties from the matrix (in the player's form).
    void updateCachedTransform(CorePlayer* player);
    // Stores m; content of version 9 and later (or a node without a
    // timeline) recomputes the properties from it.
    void setMatrixAndProperties(const MATRIX& m);
    // Legacy writes of x-scale (2), y-scale (3), width (8), height (9) and
    // rotation (10); other kinds only rebuild the matrix from the
    // properties.
    enum TransformKind : int {
        kXScaleProperty = 2,
        kYScaleProperty = 3,
        kWidthProperty = 8,
        kHeightProperty = 9,
        kRotationProperty = 10
    };
    void setTransformProperty(CorePlayer* player, int kind, double value);
    // Builds the matrix from the properties (NaN counts as 0).
    void rebuildMatrixFromProperties(CorePlayer* player);
    // The node's bounds in its parent's space.
    SRECT boundsInParent() const;

    // --- Drawing (SObjectCalc.cpp) ---------------------------------------------------
    // The target the node draws into (counted), linked to its parent's
    // effective one by the calc pass; the list's root target for its top.
    RenderTarget* renderTarget() const { return m_renderTarget; }
    void setRenderTarget(RenderTarget* target);
    // The node's own surface (cache as bitmap, filters), counted; none
    // until asked for.
    RenderTarget* ownTarget() const { return m_ownTarget; }
    RenderTarget* ensureOwnTarget(CorePlayer* player);
    // Whether the node draws through its own surface.
    bool rendersThroughOwnSurface() const;
    // The node's own surface, when it draws through one, is painted whole
    // at the next frame (its content changed in a way no dirty rectangle
    // of its subtree describes).
    void markSurfaceForRedraw();

    // The cache suspend count (SObjectCacheMatrix.cpp): while it is not 0
    // the node draws from its vectors, its children into its parent's
    // target; the surface is kept and painted whole again on resuming.
    uint16_t cacheSuspendCount() const { return aux().cacheSuspendCount; }
    void suspendCache();
    void resumeCache();

    // --- Three-dimensional transform (SObject3D.cpp) ---------------------------------
    // The 3D record of the node's own surface, or none.
    SurfaceTransform3D* transform3D() const;
    // The node has a 3D record and its own surface is in 3D mode.
    bool is3DActive() const;
    // Makes the node three-dimensional, its 3D matrix starting as its 2D
    // matrix (which becomes the identity), and refreshes the 3D chain
    // through it: done by the renderer (Surface3DHooks), nothing without it.
    // Its scales and rotation carry on as the 3D ones when they describe the
    // 2D matrix, so that a mirrored node stays mirrored rather than reading
    // as turned half round.
    void enable3D(CorePlayer* player);
    // Back to two dimensions: the 3D record destroyed, the 3D mode cleared,
    // the surface redrawn and the 3D chain refreshed. The caller releases a
    // bound Matrix3D first.
    void disable3D(CorePlayer* player);
    // Every node between this one and its nearest 3D ancestor, and between
    // it and any 3D descendant, becomes three-dimensional too.
    void refresh3DChain(CorePlayer* player);
    // The nearest 3D-active ancestor (not the node itself), or null.
    SObject* find3DAncestor() const;
    // The node's world 3D matrix in raster units (eye at the origin under
    // projection); false (and the identity) when it has none.
    bool getMatrix3D(Matrix3D& out, const PerspectiveProjection* projection) const;
    // The projection record in force: the node's own, else the nearest
    // ancestor's; a movie root without one gets its default.
    PerspectiveProjection* projectionInForce(CorePlayer* player);
    // The default projection of a movie root, made and kept on first need.
    PerspectiveProjection* makeDefaultPerspective(CorePlayer* player);
    PerspectiveProjection* ownProjection() const { return aux().perspective; }
    // Takes ownership of projection (null removes and destroys the node's).
    void setOwnProjection(PerspectiveProjection* projection);
    tvmplus::ScriptObject* matrix3DObject() const { return aux().matrix3DObject; }
    void setMatrix3DObject(tvmplus::ScriptObject* object);
    // The raster factor of the node's surfaces (its own target's, else its
    // render target's, else 4).
    int32_t rasterFactor3D() const;
    // The stage rectangle of the node's movie (twips): its timeline's movie,
    // else its parent's, else 0 to 10000 in both directions.
    SRECT movieStageRect() const;

    // --- The 3D layout pass (SObject3DLayout.cpp) ------------------------------------
    // The cached-surface pre-pass over the subtree, before the calc pass:
    // each node that owns a projection (a movie root with 3D content below
    // it gets its default) has it serve the display list's raster, its
    // raster centre derived from its pixel centre in the node's place, and
    // lays out the 3D nodes below it.
    void prepareCachedSurfaces(const MATRIX& stageMatrix);
    // Makes projection (this node's or the one it owns) serve a raster of
    // factor under stageMatrix as the layout and the drawing use it: the
    // raster centre where this node's placement puts its pixel centre, the
    // viewport the identity (world matrices hold the stage matrix), sized
    // for this node's movie stage.
    void fitProjectionToRaster(PerspectiveProjection* projection, const MATRIX& stageMatrix, float factor);
    // The 3D layout below this node under projection: the projection
    // recomputed for the stage rectangle, then each 3D node's world matrix,
    // surface rectangle, projected polygon, bounds and mapping.
    void layout3DChildren(
        PerspectiveProjection* projection, const SRECT& stageRect, const MATRIX& stageMatrix);
    // Lays out the 3D nodes of this subtree into a raster of their own (a
    // bitmap being drawn into): a chain starts at this node when it is 3D,
    // else at each topmost 3D node below it, placed by placement (this
    // node's) and its 2D ancestors up to this node, under projection,
    // which must already serve that raster with the identity as its
    // viewport. Layouts below that this one does not reach are forgotten.
    // True when some node was laid out.
    bool layout3DTreeInto(PerspectiveProjection* projection, const MATRIX& placement);
    // Every layout in the subtree is forgotten: nothing draws or hit-tests
    // through it until the next layout pass.
    void forget3DLayouts();
    // The bounds of the subtree's laid-out 3D nodes in the raster of their
    // layout: the projected bounds of each, whose surfaces hold their 2D
    // descendants, so 3D descendants turned out of their plane are
    // measured as drawn. False when no node of the subtree is laid out.
    bool get3DTreeBounds(SRECT* out) const;
    // What the node's children draw into: its own surface when that has
    // pixels to draw into, else its render target.
    RenderTarget* effectiveTarget() const;
    // The raster the node's content is drawn with: its own surface's while
    // that surface is in use, else its render target's (the list's main
    // raster on the root target); null without a target or a rasteriser.
    ScanlineRasterizer* getRaster() const;
    // getRaster while its target has a pixel surface to draw into, which
    // fills are then made for; else null, and the raster that takes the
    // shape makes them its own.
    ScanlineRasterizer* paintingRaster() const;
    // The display list of the node's render target.
    DisplayList* displayList() const;
    // Device bounds in raster units of the render target.
    SRECT deviceBounds;
    // What the subtree can paint on its list's root target: the device
    // bounds of the node and of every descendant, as the calc pass last
    // measured them. A paint whose clip misses them skips the subtree.
    // Unknown (the subtree is always walked) until measured there, and for
    // anything that may paint past its device bounds: a node with its own
    // surface or in 3D, and the children of a scale-9 grid.
    SRECT subtreeBounds;
    bool subtreeBoundsKnown = false;
    // Whether the software paint with raster can skip the whole subtree.
    bool subtreeMissesPaint(ScanlineRasterizer* raster) const;
    // Bit 0x20 not drawn, bit 4 drawn by the surface's texture interface.
    static constexpr uint32_t kDrawnByInterface = 0x4;
    static constexpr uint32_t kNotDrawn = 0x20;
    uint32_t drawnState = 0;
    // Where a masked subtree's pixels can show on a target: its
    // invalidations there are cut to it.
    struct ShownArea {
        const RenderTarget* target = nullptr;
        SRECT rect;
    };
    // Concatenates world matrices and colour transforms down the changed
    // parts of the tree and invalidates old and new device bounds (within
    // shown, when given).
    void calcTree(const TransformState& parent, uint32_t inherited, const ShownArea* shown = nullptr);
    // Measures subtreeBounds from the node's device bounds and its
    // children's (after the calc pass has reached them).
    void measureSubtree();
    // Whether a surface's texture interface can draw the whole subtree.
    bool canCompositeTree(
        CorePlayer* player, TextureInterface* textureInterface, const ColorTransform& parent);

    // --- Render data (SObjectRenderData.cpp, ActiveMasks.cpp, ShapeEdges.cpp) ---------
    // The fills of the node's content (newest first), the edges built from
    // it, and the copies of mask edges put back into a raster; the node owns
    // them until freeEdges.
    RColor* colors = nullptr;
    REdge* edges = nullptr;
    REdge* edges2 = nullptr;
    void freeEdges();
    // A shape's render data that only moves with its node: its edges depend
    // on nothing but where its outline lies (solid or gradient fills, no
    // scale-9 grid, no mask, strokes not snapped or snapped only by whole
    // pixels, old content's 16-bit range never reached), so a move leaves
    // the same edges moved by as much. The calc pass sets them aside
    // instead of freeing them, and the next build under the same linear
    // part, colour transform and raster moves them back in place of
    // building them again; gradients take the sampling a build there would
    // give them.
    struct MovableRenderData {
        bool movable = false; // the data in place was built so
        bool wholePixelsOnly = false;
        bool outlineOnly = false;
        // Content before version 13: a move keeps the data only while its
        // edges, within extent, stay inside the 16-bit range.
        bool oldRange = false;
        bool gradients = false;
        MATRIX matrix;
        ColorTransform colorTransform;
        const ScanlineRasterizer* raster = nullptr;
        const RenderTarget* target = nullptr;
        const CharacterDefinition* character = nullptr;
        int32_t rasterScale = 1;
        int32_t version = 0;
        // The parser's raster scale, which the gradients were sampled at.
        int32_t fillScale = 0;
        SRECT extent;
        REdge* edges = nullptr; // set aside by the calc pass
        RColor* colors = nullptr;
    };
    // The calc pass's step for a changed node: set its render data aside
    // when only its position may have changed and the data can move, else
    // free it.
    void releaseEdgesForChange(bool contentChanged);
    // The build's two ends for movable data: true when what was set aside
    // is moved into place for state, and the record of a fresh build.
    bool moveKeptEdges(CorePlayer* player, const TransformState& state, int32_t version, bool outlineOnly);
    void noteMovableBuild(
        const TransformState& state, int32_t version, StrokeSink* strokes, const ShapeBuildNotes& notes);
    // freeEdges on the node and every node below it. A subtree that leaves
    // its list drops its render data: fills may share the player's
    // gradient ramps, and the nodes may be swept after the player is gone.
    void freeSubtreeEdges();
    // A solid fill of color under state's colour transform, premultiplied
    // when translucent, at the head of colors with layer *layerCounter,
    // which then counts up. Null without the raster's records.
    RColor* addSolidColor(const ColorChannels& color, const TransformState& state, uint32_t* layerCounter);
    // The scale-9 mapping the node draws with (Scale9Mapping.h).
    Scale9Mapping* getScale9Mapping(
        CorePlayer* player, const MATRIX& matrix, Scale9Mapping* mapping, Scale9Mapping* parentMapping);
    // The mask that clips the node, or none when the relation is inactive.
    SObject* getActiveMask();
    // Copies of the edges of the node and its subtree to raster as shapes
    // without fills, kept on edges2; nodes drawn through their own surface
    // are skipped with their subtrees.
    void addMaskEdgesToRaster(ScanlineRasterizer* raster);
    // Shape and morph characters into colors and edges (ShapeParser.h).
    bool buildShapeEdges(ShapeParser& parser, bool hasStyles, bool clip);
    // The static-text branch of buildRenderData: glyph outlines (and
    // selection highlights) into the node's edges and colours; false when
    // the text or a glyph is corrupt (SObjectStaticText.cpp).
    bool buildStaticTextEdges(CorePlayer* player, const TransformState& state, bool clip);
    // Whether the anti-aliased glyph renderer would draw this static text:
    // its settings ask for advanced anti-aliasing, the raster's sub-pixel
    // scale is below 5, content of version 6 on, no mask or clipping layer
    // at or above the node, and a text matrix without skew or zero scale.
    bool staticTextUsesGlyphRenderer(const MATRIX& textToDevice, int32_t rasterScale) const;
    bool buildMorphEdges(ShapeParser& parser);
    // A clipping layer's fills become one mask fill and its lines none.
    void applyMaskColours(ShapeParser& parser, bool replaceFills);

    // --- Render data and passes (SObjectBuildRenderData.cpp, SObjectRenderPasses.cpp) -
    // Builds the node's software render data under state unless it has some:
    // once, kept until freeEdges. Data built for outline only (hit tests) is
    // rebuilt whole when drawn. A corrupt definition aborts the player and
    // keeps what was parsed.
    void buildRenderData(
        CorePlayer* player, const TransformState& state, Scale9Mapping* scale9, bool outlineOnly, bool clip);
    // The render data was built for outlines only.
    bool outlineOnlyData = false;
    // The render data is static text drawn by the platform's device fonts
    // (not its fonts' outlines).
    bool deviceTextData = false;
    // The clip fill a mask made for the node it masks (owned, with the edge
    // copies on edges2 that point at it).
    RColor* maskColor = nullptr;
    // Made by the first build of movable data, kept with the node.
    std::unique_ptr<MovableRenderData> movableData;
    // Draws the node and its subtree into raster. clipChain is the clip
    // fill in force (0: none), as an integer (RasterFrameHooks.h).
    void renderTree(ScanlineRasterizer* raster, const TransformState& parent, uintptr_t clipChain,
        Scale9Mapping* parentScale9, bool cachedOnly);
    void updateRender(ScanlineRasterizer* raster, const TransformState& state, uintptr_t clipChain,
        Scale9Mapping* scale9, bool cachedOnly);
    // Draws this clip layer and the siblings it clips; the sibling after
    // the bracket.
    SObject* renderClipBracket(
        ScanlineRasterizer* raster, const TransformState& parent, uintptr_t clipChain, bool cachedOnly);
    // Files mask's subtree as a clip fill under *clipChain, which becomes it.
    void pushMask(
        ScanlineRasterizer* raster, SObject* mask, uintptr_t* clipChain, const TransformState* state);

    // --- GPU drawing passes (SObjectRenderGPU.cpp) -----------------------------------------
    // The same walk through the GPU renderer: each node's content drawn by
    // the registered GPU node hooks, clip layers and masks as stencil masks
    // of the renderer. scale is the raster scale of the tree's matrices.
    // parentScale9 is the scale-9 mapping the parent draws with, if any.
    // The GPU vector pre-pass: the GPU surfaces of the cached nodes at and
    // below this one brought up to date through g before the tree is drawn
    // (a cached node's subtree is rendered into its surface, so the walk
    // does not go below it). True when some surface was refreshed.
    bool refreshCachedSurfacesGPU(IGPUCompositing* g, const TransformState& parent);
    void renderTreeGPU(GPURenderer2D* renderer, const TransformState& parent, int32_t scale,
        Scale9Mapping* parentScale9 = nullptr);
    SObject* renderClipBracketGPU(GPURenderer2D* renderer, const TransformState& parent, int32_t scale,
        Scale9Mapping* parentScale9 = nullptr);
    // The node's own content and its children under state (the node's
    // own), without its mask, filters or blend layer: what a GPU surface
    // of the node holds.
    void renderContentGPU(
        GPURenderer2D* renderer, const TransformState& state, int32_t scale, Scale9Mapping* parentScale9);

    // --- Hit tests (SObjectHitTest.cpp) ----------------------------------------------------
    // Points are in the raster units of the node's render target; parent is
    // the state the node's parent hands it (as the drawing passes do).
    // With singleNode: this node when point hits it or its subtree, else
    // null. Without (clip layers): the next sibling to test, past the
    // siblings this layer clips when it was missed. hits, when given, is the
    // count of nodes hit that the subtree adds to.
    SObject* hitTestSubtree(
        const TransformState& parent, Scale9Mapping* scale9, SPOINT point, bool singleNode, int32_t* hits);
    // Whether point hits this node's own content under state; a candidate
    // record also takes the nearest point within its radius.
    bool hitTestNode(const TransformState& state, Scale9Mapping* scale9, SPOINT point,
        TouchCandidate* candidate, bool buttonMode);
    // The shape hit test of the subtree: *hit becomes the last node hit
    // (children after their parent), each hit also appended to touchList;
    // nearest collects the closest miss of a touch. Invisible nodes take
    // part only when forced; a mask's outside misses the masked subtree.
    // Below a node drawn through its own surface the point is in that
    // surface's units; masks, drawn where they stand, are tested at
    // stagePoint (the point in the root target's units; null: point).
    void hitTestShape(SObject** hit, const TransformState& parent, SPOINT point, TouchSearch* nearest,
        bool forced, bool clipShape, std::vector<SObject*>* touchList, const SPOINT* stagePoint = nullptr);
    // The hit tests' step into the node's own target: *matrix (the node's
    // world matrix on entry) and *point become what its content and
    // children are tested with. A 3D node finds rasterPoint (in the root
    // target's units) on its plane and carries it into its surface; a
    // surface or scroll window clips and moves it. False when the point
    // misses what the node shows; through3D tells which way it went.
    bool mapHitIntoOwnTarget(MATRIX* matrix, SPOINT* point, SPOINT rasterPoint, bool* through3D);
    // The node's active mask is drawn through 3D: hit tests pass the node by.
    bool hasMaskIn3D();
    // The shape test of the subtree at a stage point in twips: the last node
    // hit (null for none), each hit appended to hits when given.
    SObject* hitTestStagePoint(SPOINT stageTwips, std::vector<SObject*>* hits);
    // The nodes of the subtree (this one left out) whose shapes lie under a
    // stage point in twips, in hit order.
    void collectObjectsUnderPoint(SPOINT stageTwips, std::vector<SObject*>* out);

    // --- Pointer hit test (player/display/buttons/ButtonTrackingHitTest.cpp) -----------
    // The interactive hit test of the subtree: *result becomes the object
    // under point (raster units, parent the state this node's parent hands
    // it) that pointer input goes to: a sprite, button or text field, never
    // a plain shape, and nothing inside a button. Script settings decide
    // (mouseEnabled, mouseChildren); nearest, when given, collects the
    // closest miss of a touch. buttonOnly looks for button-like nodes only.
    void findInteractiveAt(SObject** result, const TransformState& parent, SPOINT point, TouchSearch* nearest,
        bool clipShape, bool buttonOnly);
    // Whether the parent is a button: the node is part of the button's look.
    bool isInButton() const;
    // The node belongs to content of the current script VM: it has a script
    // object or its timeline's movie runs TX3 code.
    bool isScriptContent() const { return scriptObject() || hasFlag(kTX3Thread); }
    // --- Subtree operations (SObjectSubtree.cpp) ---------------------------------------
    // Whether a sprite or loaded-movie root with a timeline takes the
    // pointer like a button: with a script object, when it is a Sprite in
    // button mode; without one, for content older than TX3, when its legacy
    // object has press, release, roll or drag clip events.
    bool actsAsButton(CorePlayer* player) const;
    // The bounds the pointer and the focus see (SObjectSurfaceBounds.cpp):
    // a button's hit-test state (local: the states it shows), a sprite's
    // subtree, an edit text's field; empty for other nodes. Under m (the
    // node's space to the measuring one), or in the render target's space.
    SRECT getSurfaceBoundsUnder(const MATRIX& m, bool local) const;
    SRECT getSurfaceBounds(bool local) const;
    // The node's matrix through its ancestors and the stage matrix into its
    // list's raster, brought back to pixels: a to d times 20 over the raster
    // scale, the translation in twips of raster pixels (20 to a pixel).
    // Relative to the stage the stage matrix is left out, so the result is
    // the node's matrix up to its list's root, whatever the stage's scale
    // and offset. Off a list both are that chain.
    MATRIX getConcatenatedMatrix(bool relativeToStage) const;
    // The content bounds a scale-9 grid is laid over, in the node's space:
    // its own content and that of each direct child, the child's matrix
    // applied from version 12 content on.
    SRECT getScale9Bounds(CorePlayer* player) const;
    // Whether other is this node or one of its ancestors.
    bool isDescendantOf(const SObject* other) const;
    // The render target, made for the player's main display list when the
    // node has none.
    RenderTarget* getRenderTarget(CorePlayer* player);
    // Answers whether the unload clip event of node had handlers (and
    // queued them).
    using UnloadEventFirer = std::function<bool(SObject* node)>;
    // Takes the children down for an unload, each child's own children
    // first. A sprite whose unload event has handlers stays until the event
    // ran, and so does every sprite after it in the list; other children
    // are released. True when any child stays. Without fire, the unload
    // event is fired on each sprite's timeline.
    bool unloadChildren(CorePlayer* player, const UnloadEventFirer& fire = nullptr);
    // Parks node, a child of parent waiting for its unload handlers, at
    // depth -depth - 1: below every timeline depth, where no placement
    // finds it.
    static void moveToUnloadDepth(SObject* parent, SObject* node);
    // Releases every child subtree; visited, when given, collects the
    // released nodes and keeps a node from being released twice.
    void releaseChildren(CorePlayer* player, std::vector<SObject*>* visited);
    // Moves the subtree to list: each node's own surface and timeline take
    // it, and a node where either changed drops its render data.
    void setDisplayListRecursive(DisplayList* list);

    // --- Node queries (SObjectQueries.cpp) ---------------------------------------------
    // Whether target is node or one of its ancestors. The raster's own node
    // and its ancestors would count too, but no raster keeps one.
    static bool isSelfOrAncestor(
        const SObject* node, const ScanlineRasterizer* raster, const SObject* target);
    // The toplevel of the movie of the first timeline up node's chain (the
    // display natives answer it); null without one.
    static tvmplus::PlayerToplevel* getToplevelForNode(const SObject* node);
    // The innermost backward-seek rebuild under way in node's player (its
    // display list's, else its timeline's); null outside one.
    static const RebuildRecord* currentRebuild(const SObject* node);

    // --- Run-time drawing (VectorDrawing.cpp) ------------------------------------------
    // The node's drawing, or none.
    VectorDrawing* vectorDrawing() const;
    // The node's drawing, made and cleared on first use.
    VectorDrawing* ensureVectorDrawing();
    // Replaces the node's drawing (none removes it) and invalidates the node.
    void installVectorDrawing(std::unique_ptr<VectorDrawing> drawing);
    // The bitmap holder a bitmap node (character kind 12) shows when no
    // Bitmap display object stands over it, or none; binding one replaces
    // (and frees) the previous and invalidates the node.
    BitmapReference* bitmapHolder() const { return aux().bitmapHolder; }
    void bindBitmapHolder(std::unique_ptr<BitmapReference> holder);

    // --- Auxiliary record -------------------------------------------------------------
    const SObjectAuxiliaryData& aux() const { return *auxPointer(); }
    bool hasPrivateAux() const { return (reinterpret_cast<uintptr_t>(m_aux) & 1) == 0; }
    // The node's own record, made on first need.
    SObjectAuxiliaryData* ensureAux();
    int32_t tabIndex() const { return aux().tabIndex; }
    void setTabIndex(int32_t index);
    // The clip's own focus-rectangle setting: -1 inherits the display
    // list's, else 0 or 1.
    int8_t ownFocusRect() const;
    void setOwnFocusRect(int8_t setting);
    // tabEnabled kept on a node without a timeline: -1 unset, else 0 or 1.
    int8_t ownTabEnabled() const;
    void setOwnTabEnabled(bool enabled);
    const ColorTransform& colorTransform() const { return aux().colorTransform; }
    // A transform different in any field invalidates the node first.
    void setColorTransform(const ColorTransform& transform);
    SObject* maskLink() const { return aux().maskLink; }
    void setMaskLink(SObject* node);
    // The drag code's slot: set on the dragged node each time its drag
    // looks for what lies under it; a counted reference, the previous one
    // released.
    tvmplus::ScriptObject* dropTarget() const { return aux().dropTarget; }
    void setDropTarget(tvmplus::ScriptObject* object);
    const SRECT& scale9Grid() const { return aux().scale9Grid; }
    void setScale9Grid(const SRECT& grid);
    // cacheAsBitmapMatrix as script set it, or null. Setting another one
    // (null clears) invalidates the node and paints its surface again.
    const MATRIX* bitmapCacheMatrix() const;
    void setBitmapCacheMatrix(const MATRIX* m);
    // The cacheAsBitmapMatrix in effect: set, cacheAsBitmap asked for, the
    // node no mask and not 3D; else null.
    const MATRIX* getCacheAsBitmapMatrix() const;
    // A node with a cacheAsBitmapMatrix whose record asks for it: its
    // surface is measured, calculated and painted at once, under state
    // (its world transform into its parent target).
    void refreshCachedSurface(ScanlineRasterizer* raster, const TransformState& state);
    // The display list whose cache-matrix lists hold the node (not owned),
    // or none. Kept on the node, not its auxiliary record, so that a dying
    // node can still unlink itself: the list and the node each unlink the
    // other when they go.
    DisplayList* cacheMatrixList() const { return m_cacheMatrixList; }
    void setCacheMatrixList(DisplayList* list) { m_cacheMatrixList = list; }
    // rect (raster units of the list's root target) is invalidated where it
    // lands in the surface the node draws into, passing its cached
    // ancestors' surfaces, and the node is marked changed.
    void invalidateRectThroughCaches(const SRECT& rect);
    uint16_t clipDepth() const { return aux().clipDepth; }
    void setClipDepth(uint16_t depth);
    uint8_t blendMode() const { return aux().blendMode; }
    void setBlendMode(uint8_t code);
    uint16_t ratio() const { return aux().ratio; }
    void setRatio(uint16_t ratio);
    void clearTabIndex() { setTabIndex(-1); }
    // The frame source the node shows (a reference held), the previous one
    // released; null detaches it.
    void attachFrameSource(FrameSource* source);
    FrameSource* frameSource() const { return aux().frameSource; }
    // The bitmap core a video node's pictures go into, made on first use.
    SBitmapCore* videoCore();
    SBitmapCore* videoCoreIfAny() const { return aux().videoCore; }
    RichEdit* editText() const { return aux().editText; }
    // The node shows field from now on (owned), the previous one deleted.
    void setEditText(RichEdit* field);
    TextRenderSettings* textRenderSettings() const { return aux().textRenderSettings; }
    // The node keeps settings from now on (owned), the previous record
    // deleted; the same record again changes nothing.
    void setTextRenderSettings(TextRenderSettings* settings);
    void setSmoothBitmapFills(bool on);
    TextFieldAuxData* auxData() const { return aux().auxData; }
    // Stored without comparing: even null gives the node its own record,
    // which the text-block engine then writes in place.
    void setAuxData(TextFieldAuxData* data);
    VHgc::RCObject* auxObject() const { return aux().auxObject; }
    // Counted: the previous object is released, the new one retained.
    void setAuxObject(VHgc::RCObject* object);

    // --- Static text (StaticTextGlyphs.cpp) ------------------------------------------
    // Calls callback once per glyph in text order; false for a node that is
    // no static text, a missing font or one without a glyph table, or when
    // a callback answered false. The glyph matrix ends in matrix's space
    // when given, else in the node's parent's.
    using StaticGlyphCallback = bool (*)(const StaticGlyphInfo& glyph, void* userData);
    static bool walkStaticGlyphs(
        SObject* node, const MATRIX* matrix, StaticGlyphCallback callback, void* userData);
    const TextSelection* textSelection() const { return aux().textSelection; }
    static bool ensureTextSelection(SObject* node, int32_t glyphCount);
    static void clearTextSelection(SObject* node);
    static void setTextSelectColor(SObject* node, int32_t glyphCount, uint32_t color);
    static void setTextSelected(
        SObject* node, int32_t glyphCount, int32_t first, int32_t last, uint8_t value);
    static bool isTextSelected(SObject* node, int32_t first, int32_t last);
    static bool staticGlyphBox(SObject* node, const CharacterDefinition* font, uint32_t glyph, SRECT* out);
    static int32_t hitTestGlyphs(SObject* node, int32_t x, int32_t y, int32_t runOffset,
        int32_t* nearestIndex, int64_t* nearestDistanceSq);
    // One record per glyph with beginIndex <= index <= endIndex, appended to
    // out; false when a font name cannot be read (the player aborts).
    static bool getTextRunInfo(
        SObject* node, int32_t beginIndex, int32_t endIndex, std::vector<StaticGlyphRunInfo>* out);
    // The node's characters beginIndex..endIndex (clamped to the last),
    // lineSeparator (when not empty) between text lines; false when the
    // text cannot be read.
    static bool getStaticText(SObject* node, int32_t beginIndex, int32_t endIndex,
        const std::u16string& lineSeparator, std::u16string* out, bool* hadLineBreaks);
    static uint32_t fontGlyphToCode(const CharacterDefinition* font, uint32_t glyph);
    // Draws a DefineText node through the platform's device fonts; false
    // when they cannot draw it (its fonts refused, or a rotated or skewed
    // matrix), and the caller renders it as usual (SObjectDeviceText.cpp).
    static bool drawDeviceText(SObject* node, const MATRIX& transform, const DeviceTextTarget& target);
    // Masks the node with mask (null: unmasks it). 0 when node and mask are
    // one node (nothing changes), else 1.
    int setMask(SObject* mask);

    // --- Legacy display accessors (SObjectLegacyAccessors.cpp) ------------------------
    // A setter given no argument does nothing.
    bool getLegacyCacheAsBitmap() const;
    void setLegacyCacheAsBitmap(CorePlayer* player, const ScriptAtom* args, int argc);
    // Stores the mode's name as a legacy string; leaves out alone for a
    // code without a name.
    void getLegacyBlendMode(CorePlayer* player, ScriptAtom* out) const;
    void setLegacyBlendMode(CorePlayer* player, const ScriptAtom* args, int argc);
    // A new legacy Array of filter objects made from the node's filters
    // (empty without an own target or the filter lists registered).
    void getLegacyFilters(CorePlayer* player, ScriptAtom* out) const;
    // The node's filters from now on: those of the filter objects in the
    // legacy array (other elements skipped; a non-object clears them).
    void setLegacyFilters(CorePlayer* player, const ScriptAtom* args, int argc);

    // --- Cached target paths ('/' form in 0, '.' form in 1) ---------------------------
    // Kept in collector memory, traced, so a node holds no memory of its own.
    bool cachedPath(char separator, std::string* out) const;
    void storeCachedPath(char separator, const std::string& path);
    // Drops the cached paths of this node and of every node below it.
    void dropCachedPaths();

    // The listener tallies of the node's subtree: touch and gesture
    // listeners of the script objects, as the display list totals them.
    struct ListenerCounts {
        int32_t touch = 0;
        int32_t gesture = 0;
    };
    // Adds those of this node and every node below it to counts, each
    // node's as tally tells them.
    using ListenerTally = ListenerCounts (*)(void* context, SObject* node);
    void sumListenerCounts(ListenerCounts& counts, ListenerTally tally, void* context) const;

private:
    explicit SObject(CharacterDefinition* character);
    static int pathSlot(char separator) { return separator == '/' ? 0 : 1; }
    SObjectAuxiliaryData* auxPointer() const
    {
        return reinterpret_cast<SObjectAuxiliaryData*>(reinterpret_cast<uintptr_t>(m_aux) & ~uintptr_t(1));
    }
    void dropPrivateAux();
    // Seeds a new 3D record's rotations and scales from the properties.
    void keepFlatComponents(const MATRIX& flat);

    bool m_released = false;
    RenderTarget* m_renderTarget = nullptr; // counted
    RenderTarget* m_ownTarget = nullptr; // counted
    SObject* m_parent = nullptr;
    SObject* m_nextSibling = nullptr;
    SObject* m_firstChild = nullptr;
    CharacterDefinition* m_character;
    struct OwnCharacterDeleter {
        void operator()(CharacterDefinition* character) const;
    };
    std::unique_ptr<CharacterDefinition, OwnCharacterDeleter> m_ownCharacter;
    int32_t m_characterType;
    uint32_t m_flags = 0;
    ScriptAtom m_name = ScriptAtom::undefined(); // counted where its kind counts
    tvmplus::ScriptObject* weakScriptObject() const;

    // Counted, or with kWeakScriptObject a VHgc::GCWeakRef (not counted).
    tvmplus::ScriptObject* m_scriptObject = nullptr;
    tvmplus::ScriptObject* m_metadata = nullptr; // counted
    ScriptThread* m_thread = nullptr;
    // Tagged: the shared default with bit 0 set.
    SObjectAuxiliaryData* m_aux;
    // In collector memory, scanned, so a node holds no memory of its own.
    SObject** m_childList = nullptr;
    uint32_t m_childListCapacity = 0;
    uint32_t m_childListCount = 0;
    void appendToChildList(SObject* child);
    // Room for capacity children, the listed ones kept.
    void growChildList(uint32_t capacity);
    // Zero-terminated texts; null when not cached.
    char* m_paths[2] = { nullptr, nullptr };
    DisplayList* m_cacheMatrixList = nullptr;
};
