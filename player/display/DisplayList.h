// player/display/DisplayList.h
//
// DisplayList: the display tree of one view, from its top node, with what
// the player keeps per view: the platform view (may be absent), the root
// movie (absent: level 0), the stage size and scaling, the zoom rectangle,
// the keyboard focus with its rectangle, and the tab focus with its bounds.
//
// The player owns its display lists (CorePlayer::displayLists, the main one
// first). Focused nodes are held weakly: a node the collector frees stops
// being the focus. The list lives on the C++ heap and roots its own fields.
//
// The list also draws: it holds the root render target (counted, made with
// the list) into which its tree is invalidated, the stage matrix from stage
// twips to raster units, the background colour and the display context the
// view gives it.
//
// Operations are defined by topic: DisplayList.cpp (life, state, resets),
// DisplayListStage.cpp (stage matrix, background, raster scale, render
// target), DisplayListFocus.cpp (setFocus and the focus events), and
// DisplayListTabOrder.cpp (tab order and keyboard navigation).
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "player/display/DisplayGeometry.h"
#include "player/display/TextFieldNodeHooks.h"
#include "runtime/gc/GCRoot.h"

#include <cstdint>
#include <memory>
#include <vector>

class CorePlayer;
class DisplayContext;
struct DisplayContextEntry;
class DisplayListEvents;
class GPURenderer2D;
class PixelSurface;
class IGPUCompositing;
class PlatformView;
class RenderTarget;
class RColor;
struct REdge;
class ScanlineRasterizer;
class ScriptPlayer;
class SObject;
class View;
class ViewClient;

namespace VHgc {
class GCWeakRef;
}

// The contents scale factor (0), the browser zoom factor (1) and their
// product (2).
struct ContentScale {
    float factor[3] = { 1, 1, 1 };

    // Index 0 or 1; false (nothing stored) for another index, a value of 0
    // or below, or the value already there.
    bool set(int index, float value);
    // 0 for an index above 2.
    float get(int index) const { return index >= 0 && index <= 2 ? factor[index] : 0; }
    int32_t toDevice(int32_t length) const;
    int32_t fromDevice(int32_t length) const;
    SRECT rectFromDevice(const SRECT& rect) const;
    bool differs(const ContentScale& other) const
    {
        return factor[0] != other.factor[0] || factor[1] != other.factor[1];
    }
};

class DisplayList {
public:
    // Scale mode 3 follows the stage without zoom; bit 0x1000 zooms the
    // view to its full size.
    static constexpr uint32_t kScaleModeMask = 0xF;
    static constexpr uint32_t kNoScale = 3;
    static constexpr uint32_t kFullView = 0x1000;

    DisplayList(CorePlayer* player, SObject* top);
    ~DisplayList();
    DisplayList(const DisplayList&) = delete;
    DisplayList& operator=(const DisplayList&) = delete;

    CorePlayer* player() const { return m_player; }
    SObject* top() const { return m_top; }
    // The broadcast and render listener lists of the list's tree.
    DisplayListEvents& events() { return *m_events; }
    PlatformView* platformView() const { return m_platformView; }
    void setPlatformView(PlatformView* view) { m_platformView = view; }
    // The list's root movie; the player's level 0 when it has none.
    ScriptPlayer* rootMovie() const;
    void setRootMovie(ScriptPlayer* movie) { m_rootMovie = movie; }
    // The root movie's frame in twips.
    SRECT movieFrame() const;

    // --- View state ------------------------------------------------------------------
    uint32_t viewFlags = kNoScale;
    uint32_t scaleMode() const { return viewFlags & kScaleModeMask; }
    SRECT zoomRect;
    int32_t stageWidth = 0;
    int32_t stageHeight = 0;
    float contentScale = 1;
    float sizeFactor = 1;
    // The two quality flags the renderer reads.
    bool qualityFlags[2] = { false, false };
    // What the view last handed the list to show: the rectangle in twips,
    // the quality level and the flags.
    void setViewRectangle(const SRECT& rect, int32_t quality, uint32_t flags);
    SRECT viewRect;
    int32_t viewQuality = 0;
    uint32_t viewRectFlags = 0;
    // Redraws the platform view asks for: now or scheduled.
    int32_t redrawsNow = 0;
    int32_t redrawsScheduled = 0;
    void redraw(bool now);

    // --- Keyboard focus (setFocus) ---------------------------------------------------
    SObject* focusNode() const { return weakTarget(m_focus); }
    // The rectangle drawn around the focus node; empty when none.
    SRECT focusRect;
    // The display list's focus-rectangle setting.
    bool focusRectSetting = true;
    // The focus rectangle a frame frames now, in raster units: the focus
    // node's rectangle, else the keyboard highlight's (focusRectBounds),
    // while its node is in the tree, visible and its rectangle shown;
    // empty otherwise. *framed (when given) is the node it frames.
    SRECT shownFocusRect(SObject** framed = nullptr) const;
    // The rectangle the last frame framed (empty: none), on the stage.
    const SRECT& drawnFocusRect() const { return m_drawnFocusRect; }
    // Where that frame is drawn: the target the framed node draws into
    // (the root target, or a cached or 3D node's surface), and the
    // rectangle in that target's raster units. None while nothing is
    // framed.
    const RenderTarget* drawnFocusTarget() const { return m_drawnFocusTarget; }
    const SRECT& drawnFocusArea() const { return m_drawnFocusArea; }
    // The Stage's showDefaultContextMenu.
    bool showDefaultContextMenu = true;
    // Moves the keyboard focus; with eventFlag the focus events run. True
    // when the previous focus was an editable text field or the new one is a
    // read-only text field.
    bool setFocus(SObject* node, bool eventFlag);
    // The legacy and newer focus events of a change (reason: change kind).
    void onFocusChange(SObject* oldNode, SObject* newNode, int reason);

    // --- Tab order and keyboard navigation ------------------------------------------
    struct TabEntry {
        SObject* node;
        SRECT bounds;
        int32_t key;
    };
    enum ChangeKind : int {
        kPointer = 1,
        kKeyboard = 2,
        kProgrammatic = 3,
        kProgrammaticAlt = 4,
        kActivation = 5
    };
    // Whether a node takes part in tab order; tabIndex its index (-1 for
    // the list's top or a node without one).
    bool isTabEnabled(SObject* node, int32_t* tabIndex) const;
    // False when a parent of node keeps its children out of focus (its
    // "tabChildren" is false).
    bool parentsLetChildrenFocus(SObject* node) const;
    int32_t collectTabbable(
        SObject* node, bool* explicitIndex, bool rootMoviesOnly, std::vector<SObject*>& out) const;
    // The sorted tab order; empty when nothing is tabbable.
    std::vector<TabEntry> buildTabOrder() const;
    void tabToNext(bool backward, int32_t* wrap);
    // 0 up, 1 down, 2 right, 3 left.
    void moveFocusInDirection(int direction);
    void activateFocus();
    void resyncFocus();
    void setButtonFocusState(SObject* node, bool pressed, int kind);
    void focusNode(SObject* node, int kind, bool pressed, SObject* related);
    // The cancellable focus event of newer content; true when prevented.
    bool dispatchFocusChange(SObject* node, int kind, int32_t keyCode);
    // A clip with a button handler (onPress, onRelease, ...) acts as one.
    bool actsAsButton(SObject* node) const;
    // What a button transition runs (event 0..8, the button condition
    // numbers): legacy actions, clip events and button sounds
    // (player/display/buttons/ButtonStates.cpp).
    void runButtonAction(SObject* node, int event);
    // --- Button tracking (player/display/buttons/ButtonTracking*.cpp) -----------------
    // The pointer's state machine over buttons: state 1 up (no node), 2
    // over, 3 down, 4 pressed with the pointer outside. Record 0 is the
    // mouse's; content of version 9 and later also keeps record 1. A record
    // keeps its node's parent, character, depth and ratio so that a
    // re-placed button keeps its state.
    struct ButtonTrack {
        VHgc::GCWeakRef* node = nullptr;
        int32_t state = 1;
        VHgc::GCWeakRef* parent = nullptr;
        const void* character = nullptr;
        int32_t depth = 0;
        uint16_t ratio = 0;
    };
    const ButtonTrack& buttonTrack(int record) const { return m_buttonTracks[record & 1]; }
    SObject* trackedButton(int record) const { return weakTarget(m_buttonTracks[record & 1].node); }
    // Moves the record's state machine for the node under the pointer (or
    // none) and whether the button is pressed; selector 1 picks record 1 in
    // content of version 9 and later. True when a transition ran.
    bool trackButton(SObject* node, bool pressed, int selector);
    // Carries out transition event (the button condition codes 0 to 8) on
    // node for record second.
    void setTrackedButtonState(SObject* node, int event, bool second);
    // A node leaving the tree: records that name it track nothing.
    void forgetButtonNode(SObject* node);
    // A button placed where a record tracked one of the same parent,
    // character, depth and ratio takes the record over (a timeline that
    // places its button again keeps the pointer's state); the state the
    // record holds, or 1 (up) when none matches.
    int32_t adoptTrackedButton(SObject* node);
    // Records that name from name to instead: a rebuild that keeps the old
    // instance of a re-placed button hands it back the record the new
    // instance took.
    void moveButtonTracking(SObject* from, SObject* to);
    // The button-like node under a view point (pixels) for pointer input,
    // a nearby one standing in for a small target; cached per point and
    // kind until clearHitCache.
    SObject* findButtonAt(SPOINT viewPoint, int eventKind);
    // The topmost node the shape hit test finds at a view point.
    SObject* hitTestPoint(SPOINT viewPoint);
    // The interactive object under a view point (mode 1: buttons only), or
    // null.
    SObject* hitTestMouse(SPOINT viewPoint, int mode);
    // Drops the cached result of findButtonAt (mouse settings changed).
    void clearHitCache();
    // A view point (pixels) in the raster units of the root target.
    SPOINT viewToRaster(SPOINT viewPoint) const;

    // Forgets the cached node under the pointer and the button tracking,
    // so the next input event finds its targets afresh (a change of
    // mouseEnabled, buttonMode or hitArea).
    void resetMouseTracking();
    // Only nodes of movies whose root sits at the movie-root depth are
    // tabbable (a player option).
    bool rootMoviesOnly = false;

    // The newer generation's events of focus changes ("keyFocusChange",
    // "mouseFocusChange", "focusIn", "focusOut", "click") on target, with
    // the related node and a key code or reason; answers whether the event
    // was prevented. Installed by the event dispatch of script objects;
    // without it no such event is sent.
    using FocusEventDispatch
        = bool (*)(void* context, SObject* target, const char* type, SObject* related, int32_t detail);
    void setFocusEventDispatch(FocusEventDispatch dispatch, void* context)
    {
        m_focusDispatch = dispatch;
        m_focusDispatchContext = context;
    }

    SObject* tabFocus() const { return weakTarget(m_tabFocus); }
    void setTabFocus(SObject* node) { setWeak(m_tabFocus, node); }
    SRECT focusBounds;
    SObject* textFocus() const { return weakTarget(m_textFocus); }
    void setTextFocus(SObject* node) { setWeak(m_textFocus, node); }
    // Moves the text focus to node (a text field) or to none: the field
    // that had it loses the focus, then node gains it (its selection and
    // caret follow). Nothing when node has it already.
    void moveTextFocus(SObject* node);
    // The focused field as a seek found it, while the seek's tags run
    // (CorePlayer::snapshotFocusedText).
    TextFocusSnapshot& rememberedTextFocus() { return m_rememberedTextFocus; }
    // The focused field edits text (takes typed keys), and the box the
    // platform's text input keeps visible (the field's node bounds in
    // raster units); false when no field has the focus.
    bool isTextFocusEditing();
    // Once a frame while the pointer is held: the focused field, when it is
    // selecting with the pointer beyond its box, scrolls toward it.
    void autoScrollTextFocus();
    bool reportTextFocusRect(SRECT* out);
    // Tells every visible text field the pointer's position (view pixels),
    // for the hover styles of its links.
    void notifyTextFieldsOfPointer(SPOINT viewPoint);
    // A render pass: every text field of the tree reports its edit bounds.
    void reportTextFieldEditBounds();
    SObject* buttonFocus() const { return weakTarget(m_buttonFocus); }
    SObject* lastFocus() const { return weakTarget(m_lastFocus); }
    SRECT focusRectBounds;
    int32_t focusRectMode = 0;
    int32_t keyState = -1;
    // The render context's twips per pixel: newer content's first tab
    // starts from the point 10 pixels above and left of the origin.
    int32_t rasterValue = 20;
    // The tab focus kept when the application went inactive.
    SObject* savedTabFocus() const { return weakTarget(m_savedTabFocus); }
    SRECT savedFocusBounds;
    void saveTabFocus()
    {
        setWeak(m_savedTabFocus, tabFocus());
        savedFocusBounds = focusBounds;
    }

    // A node's bounds in the list's coordinates (its matrices composed up
    // to the top); empty for a node without bounds.
    SRECT surfaceBounds(SObject* node) const;

    // Clears the focus and zoom state and the draw root, and links the tree
    // to the list's render target again (a reset of the player).
    void reset();

    // --- Drawing (DisplayListStage.cpp) ----------------------------------------------
    // Scale modes and alignment of updateStageMatrix's flags.
    enum StageFlags : uint32_t {
        kShowAll = 0,
        kNoBorder = 1,
        kExactFit = 2,
        kAlignLeft = 0x10,
        kAlignRight = 0x20,
        kAlignTop = 0x40,
        kAlignBottom = 0x80,
        kShowRegion = 0x100,
    };
    SObject* getRoot() const { return m_top; }
    RenderTarget* rootTarget() const { return m_rootTarget; }
    // The root movie is the player's main movie for the main list; another
    // list without one makes its own movie, kept as long as the list, over
    // a root node below the list's top (an extension's library movie is
    // loaded so). The render target records the player.
    void createRootPlayer();
    DisplayContext* displayContext() const { return m_displayContext; }
    // Stores the context (not owned) and gives the root target its surface.
    void setDisplayContext(DisplayContext* context);
    // The list's view, made with the list; it owns the display context.
    View& view() const { return *m_view; }
    // Null while the list lets go of its view.
    View* viewIfAny() const { return m_view.get(); }
    // --- One frame's paint (DisplayListRender.cpp) -----------------------------------
    // The dirty rectangles of this frame in pixels, at most 4, into rects,
    // after the calc pass; the list keeps them until render paints them.
    int32_t collectDirtyRects(SRECT rects[4]);
    // One drawn frame: the calc pass, then each dirty rectangle updated and
    // painted in turn, recorded for presentation, and the dirty list
    // emptied, between the context's beginFrame and endFrame.
    void render();
    // Set while nobody reads the frames (a headless run that writes only
    // some): a software frame into a context that keeps its back buffer
    // runs the calc pass and paints nothing, its dirty rectangles set
    // aside, so the next frame painted paints what every frame since the
    // last would have. Other frames paint as ever. Set aside, they are not
    // what collectDirtyRects answers: the view sees each frame's own.
    bool framesUnread = false;
    // Frames nobody read left rectangles unpainted; render paints them
    // with the next frame painted.
    bool holdsUnpaintedRects() const { return m_unpaintedCount > 0; }
    // The rectangles set aside join the dirty list again.
    void restoreUnpaintedRects();
    // The calc pass over the tree from the stage matrix.
    void calculate();
    // Draws the tree into the rectangles (pixels) and paints them; in
    // software, given the changed pieces of the one rectangle, only those
    // are committed to the display.
    void updateAndPaint(
        const SRECT* rects, int32_t count, const SRECT* changed = nullptr, int32_t changedCount = 0);
    // The update through the GPU renderer: all rectangles in one frame.
    void paintGPU(GPURenderer2D* renderer, PixelSurface* surface, const SRECT* rects, int32_t count);
    // The view's plane drawn in software, its picture filed under the
    // tree at its rectangle; false when none shows.
    bool addVideoUnderlays(ScanlineRasterizer* raster);
    // Adds the four bars of the focus rectangle to raster when the frame is
    // drawn into target (none: null); the edges and *fill are freed after
    // the paint (freeFocusRect).
    REdge* drawFocusRect(const RenderTarget* target, ScanlineRasterizer* raster, RColor** fill) const;
    static void freeFocusRect(REdge* bars, RColor* fill);
    // The same frame as an outline through the GPU compositor, drawing
    // into target's surface, scale raster units a pixel (0: the target's).
    void drawFocusRectGPU(const RenderTarget* target, IGPUCompositing* g, int32_t scale = 0) const;
    // Records one painted rectangle (pixels) for presentation.
    void addPresentRect(const SRECT& rect);
    // The calc pass, then the dirty list as presentation rectangles, at
    // most 4, without painting or emptying it.
    int32_t getPresentRects(SRECT out[4]);
    void resetPresentRects() { m_presentCount = 0; }
    int32_t presentCount() const { return m_presentCount; }
    const SRECT& presentRect(int32_t i) const { return m_presentRects[i]; }
    // Set only inside render.
    bool rendering() const { return m_rendering; }
    // Frees the render data every node of the tree built (its edges and
    // fills, depth first); the next paint of a node builds it again. The
    // raster keeps no colour caches of its own.
    void freeRenderCaches();
    // Installs raster as the list's rasteriser (its root target's, bound to
    // the player) and answers the previous one, which the caller swaps
    // back before the list goes; null without a root target.
    ScanlineRasterizer* swapRaster(ScanlineRasterizer* raster);
    // --- Covered areas (DisplayListCoveredRects.cpp) ----------------------------------
    // Rebuilt at the end of every calc pass: where the tree draws, in
    // pixels, as few rectangles as touch none of the others; one empty
    // rectangle when nothing draws. Empty when the list is abandoned (a
    // video plane, more than 256 pieces) or the context is not a view's.
    void collectCoveredRects();
    const std::vector<SRECT>& coveredRects() const { return m_coveredRects; }
    ViewClient* viewClient() const { return m_viewClient; }
    void setViewClient(ViewClient* client) { m_viewClient = client; }
    // None when the player disabled GPU compositing or there is no context.
    IGPUCompositing* getGPUCompositing() const;
    // Tells the display context which compositing face the display code
    // draws into next, at this list's raster scale (rect: the area).
    void setCompositingTarget(IGPUCompositing* target, const SRECT* rect) const;
    // The raster scale of list, else of the player's main list; 2 without
    // either. The node form takes the node's list through its target.
    static int32_t getRasterScale(const DisplayList* list, CorePlayer* player);
    static int32_t getRasterScale(const SObject* node, CorePlayer* player);
    void invalidateAll();
    // Raster units; expanded by 2 raster pixels.
    void invalidateRect(const SRECT& rect);
    // Applies at level -1 or above the stored level; a new colour first
    // invalidates the whole root target.
    void setBackgroundColor(int32_t color, int32_t level);
    int32_t backgroundColor() const { return m_backgroundColor; }
    int32_t backgroundLevel() const { return m_backgroundLevel; }
    // movieRect in twips, viewRect in pixels; shift is the anti-aliasing
    // shift (raster scale 1 << shift).
    void updateStageMatrix(const SRECT& movieRect, const SRECT& viewRect, int32_t shift, uint32_t flags);
    void applyStageMatrix();
    // After the stage's transform changed: the hook runs for each direct
    // child of the stage (the display natives' hook tells those whose
    // display object asked for it). Without a hook nothing happens.
    void notifyStageLayoutChildren();
    using StageLayoutHook = void (*)(SObject* child);
    static void setStageLayoutHook(StageLayoutHook hook);
    static StageLayoutHook stageLayoutHook();
    const MATRIX& getStageMatrix() const { return m_stageMatrix; }
    // The stage matrix with the raster scale divided out.
    void getViewMatrix(MATRIX* out) const;
    // What the 3D projections map their raster positions through: the
    // stage's zoom (its linear part in view units) and its translation in
    // raster units. The identity for a stage shown at its own size.
    MATRIX getProjectionViewMatrix() const;
    // Pixels per stage pixel in x and y; 1 on a frozen target unless both
    // are within 0.0001 of 1.
    void getViewScale(double out[2]) const;
    // The list's nodes take their parent's target again; a node's own
    // surface records the list, a movie's root node attaches its movie.
    void relinkSubtree(SObject* node);

    // Frames drawn on a transparent background (clear colour 0).
    bool transparent = false;
    ColorTransform rootColorTransform;
    // Set: a recomputation at the current raster scale changes nothing.
    int32_t freezeStageMatrix = 0;
    // When set only nodes inside its subtree are drawn.
    SObject* drawRoot = nullptr;
    // The raster flag word: 1 anti-aliased without the first quality flag,
    // plus 4 with the second.
    uint32_t rasterFlags = 0;
    // Device-font text fields draw every line their bounds show instead of
    // only those inside the raster's rows; the player sets it on every list
    // at once (CorePlayer::setDisplayListFlag).
    bool fieldWindowOff = false;
    // The player's linear-light setting as last copied into the raster.
    bool rasterLinearLight = false;
    // The graphics-extraction bytes: horizontal edges kept, curves not
    // split, and the 3D and cached-surface shortcuts off while set.
    bool graphicsExtraction[3] = { false, false, false };
    // The triangle drawing's pass-through flags, set together. While the
    // first is set the line stroker outlines nothing: a stroke's segments
    // become its edges unchanged, with its fill and width recorded. While
    // only the second is, the same holds for strokes of style flags 0 and
    // a solid colour.
    bool strokePassThrough[2] = { false, false };
    void setStrokePassThrough(bool every, bool plainSolid)
    {
        strokePassThrough[0] = every;
        strokePassThrough[1] = plainSolid;
    }
    bool needsCalc = false;
    // Set once a node shown by the list became three-dimensional: from
    // then on each calc pass is preceded by the 3D layout pass.
    bool holds3DContent = false;
    uint32_t redrawRegionColor = 0xFFFF0000;
    float baseStageScale = 1;
    // Used by the view's resize in place of the movie rectangle (except in
    // no-scale mode) when set.
    SRECT stageRectOverride;
    ContentScale contentScales[2];
    // The display context's fit: a scale and an offset in pixels.
    float fitScale = 1;
    int32_t fitOffsetX = 0;
    int32_t fitOffsetY = 0;
    // Times the stage matrix changed the raster scale (told to the view).
    int32_t rasterScaleChanges = 0;

    // The touch and gesture listeners of the script objects in the tree,
    // kept as subtrees come and go.
    int32_t touchListeners = 0;
    // An edit-text definition without outlines was met: the list shows
    // text drawn with the device's fonts.
    bool showsDeviceText = false;
    int32_t gestureListeners = 0;
    // A subtree leaving the tree: the node that drew the focus rectangle or
    // a focused node inside it stops being one, and its nodes leave the
    // cache-matrix lists.
    void forgetNodesInside(SObject* subtree);
    // A focused node leaves: the area of its focus rectangle (or, without
    // one, the node's own) is painted again from the root target.
    void clearFocusRectArea(SObject* node);

    // --- Nodes with a cacheAsBitmapMatrix (DisplayListCacheMatrix.cpp) --------------
    // Two lists, the node's record selecting one: nodes whose surface waits
    // to be painted through a new matrix (1), and the others (0). A node is
    // on at most one list of one display list, which its record names.
    // Registers node (with a cacheAsBitmapMatrix, on no list yet).
    void addBitmapCacheObject(SObject* node);
    // Takes node off its list.
    void removeBitmapCacheObject(SObject* node);
    // The node's record now selects the other list.
    void moveBitmapCacheObject(SObject* node, bool refresh);
    // Paints the surface of each node that waits for it, in this list's
    // tree, at once (SObject::refreshCachedSurface); each then joins list 0.
    void refreshCacheMatrixSurfaces();
    const std::vector<SObject*>& cacheMatrixNodes(int which) const { return m_cacheMatrixNodes[which & 1]; }

private:
    // This frame's paint is skipped for nobody reading it (framesUnread).
    bool skipsUnreadPaint(const DisplayContextEntry* entry, DisplayContext* context) const;
    static SObject* weakTarget(VHgc::GCWeakRef* ref);
    static void setWeak(VHgc::GCWeakRef*& ref, SObject* node);
    void setFocusNode(SObject* node) { setWeak(m_focus, node); }
    static bool isOlderGeneration(const SObject* node);
    // A node's legacy object as a value, null without one.
    ScriptAtom legacyObjectOf(SObject* node) const;
    void callLegacyHandler(SObject* node, const char* name, ScriptAtom argument);
    // The player's list that shows node, or null.
    DisplayList* listOf(SObject* node) const;
    // A legacy boolean property of a node's object; fallback when unset.
    bool legacyBoolean(SObject* node, const char* name, bool fallback) const;
    // A button's enabled setting (legacy "enabled", or its script object's).
    bool buttonEnabled(SObject* node) const;

    int currentVersion() const;
    // Clears the owner link of the own surfaces below node that name this
    // list (the list is going).
    void forgetOwnTargets(SObject* node);

    // The tree's part in a GL context's release of its GPU resources.
    class GPUData;
    // Before the release: the tree's surfaces go (each is made again when
    // next drawn) and the next frame draws the whole stage.
    void dropGPUData();

    CorePlayer* m_player;
    std::unique_ptr<GPUData> m_gpuData;
    SObject* m_top;
    PlatformView* m_platformView = nullptr;
    ScriptPlayer* m_rootMovie = nullptr;
    std::unique_ptr<ScriptPlayer> m_ownRootMovie;
    VHgc::GCWeakRef* m_focus = nullptr;
    VHgc::GCWeakRef* m_tabFocus = nullptr;
    VHgc::GCWeakRef* m_textFocus = nullptr;
    TextFocusSnapshot m_rememberedTextFocus;
    VHgc::GCWeakRef* m_buttonFocus = nullptr;
    VHgc::GCWeakRef* m_lastFocus = nullptr;
    VHgc::GCWeakRef* m_savedTabFocus = nullptr;
    FocusEventDispatch m_focusDispatch = nullptr;
    void* m_focusDispatchContext = nullptr;
    RenderTarget* m_rootTarget = nullptr; // counted
    DisplayContext* m_displayContext = nullptr;
    ViewClient* m_viewClient = nullptr;
    MATRIX m_stageMatrix;
    SRECT m_drawnFocusRect;
    RenderTarget* m_drawnFocusTarget = nullptr; // counted
    SRECT m_drawnFocusArea;
    VHgc::GCWeakRef* m_drawnFocusHost = nullptr; // the surface's node
    // The frame's rectangle moved, or went, or came: its old and new places
    // are painted again, in the targets they lie in. True when one of them
    // is a node's surface, whose change the calc pass carries out.
    bool refreshFocusFrame();
    void releaseFocusFrame();
    void eraseFocusFrame(bool beforeCalc);
    void forgetFocusFrame();
    RenderTarget* focusFrameTarget(SObject** framed, SRECT* shown, SRECT* area) const;
    bool m_focusFrameInSurface = false;
    int32_t m_backgroundColor = -1;
    int32_t m_backgroundLevel = 0;
    int32_t m_backgroundColorCopy = -1;
    bool m_rendering = false;
    // The calc pass saw a changed tree with surfaces of its own: the next
    // GPU frame refreshes them first.
    bool m_gpuVectorPending = false;
    int32_t m_presentCount = 0;
    SRECT m_presentRects[4];
    int64_t m_presentAreas[4] = {};
    // What frames nobody read left unpainted (raster units), merged as the
    // dirty list merges.
    SRECT m_unpaintedRects[4];
    int64_t m_unpaintedAreas[4] = {};
    int32_t m_unpaintedCount = 0;
    std::vector<SRECT> m_coveredRects;
    ButtonTrack m_buttonTracks[2];
    // findButtonAt's last answer.
    struct HitCache {
        VHgc::GCWeakRef* node = nullptr;
        SPOINT point { 0, 0 };
        int32_t kind = 0;
        bool valid = false;
    } m_hitCache;
    std::unique_ptr<DisplayListEvents> m_events;
    std::unique_ptr<View> m_view;
    // Not traced: every node on them is in the list's tree, and leaves them
    // when it leaves the tree or dies.
    std::vector<SObject*> m_cacheMatrixNodes[2];
    // Last: it covers the fields above.
    std::unique_ptr<VHgc::GCRoot> m_root;
};
