// player/input/View.h
//
// View: the stage view of one display list, made with the list and owned
// by it; the seam between a platform window (its ViewClient) and the
// player.
//
// Sizing and zooming (View.cpp, static: they act on the list): the stage
// size follows the platform view's bounds (content of API level 9 and
// later only without zoom) or the root movie's frame; a changed size is
// announced to the stage object and as "Stage" "onResize" to older
// content. The zoom rectangle stays inside the movie's frame.
//
// The display surface (player/display/ViewDisplay.cpp): the view owns its list's
// DisplayContext, which its client makes on the first frame that needs
// one, resizes in place when the window changes, and releases on any
// failure, on a render-mode change and when the view goes; the next frame
// makes a new one. Each frame (render) paints the list's dirty rectangles
// into the context and presents them. The context is reached through the
// player's DisplayContextEntry table; the view never holds one without it.
//
// Pointer input (ViewMouse.cpp, ViewCursor.cpp): every platform pointer
// event enters the player through onMouseMove, onMouseDown, onMouseUp or
// onDoubleClick, which run legacy clip events and "Mouse" listeners, then
// button tracking and focus on click (trackMouse), then the player's mouse
// dispatch (CorePlayer::mouseEvent). They drop the input while the player is
// paused, holds input back or is shutting down, and pointer input until the
// root movie is ready; each answers whether anything handled it.
// Coordinates are view pixels; under mouse lock (full screen only) down and
// up report (0, 0) and hit nothing.
//
// Invariants:
//  1. The client is never null (a default client, which makes no context,
//     until the platform sets its own).
//  2. The context pointer changes only under the view's mutex, and the
//     display list always holds the view's current context.
#pragma once

#include "player/core/base/TMutex.h"
#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BitmapCacheItem;
class IIMEClientInterface;
class IMECompositionClauses;
class CorePlayer;
class DisplayContext;
class DisplayList;
class IVideoPlane;
class PixelSurface;
class ViewClient;
class SObject;
namespace tvmplus {
class ScriptObject;
}
namespace VHgc {
class GCRoot;
class GCWeakRef;
class TelemetrySession;
}
struct DisplayContextEntry;
class MediaDecoder;
struct StageVideoEntry;
struct StageVideoState;
struct GestureEventData;
struct SPOINT;
struct TouchEventData;
struct VexaKey;

// From this content version on buttons are tracked by the interactive
// record (record 1) rather than the legacy one.
inline constexpr int kInteractiveVersion = 9;

class View {
public:
    enum : int { kRedrawNow = 1, kScheduleRedraw = 2 };
    // Render mode indexes; kRenderModeNames names them.
    enum RenderMode : int32_t {
        kAuto = 0,
        kCpu = 1,
        kGpu = 2,
        kDirect = 3,
        kWindowless = 4,
        kTransparent = 5,
    };
    static const char* const kRenderModeNames[6];
    // releaseDisplayContext's codes for failures the view itself sees.
    enum DisplayError : int32_t {
        kNoError = 0,
        kSurfaceInvalid = 1,
        kResizeFailed = 2,
        kModeSwitchFailed = 3,
        kRenderModeChanged = 4,
    };

    // --- Sizing and zooming (View.cpp) -----------------------------------------------
    static void updateStageSize(DisplayList& list);
    // Updates the stage size, the quality flags and the view rectangle.
    static void resize(DisplayList& list, int mode);
    // Zooms to a rectangle of size (twips) centred on centre.
    static void zoomTo(DisplayList& list, const SRECT& size, SPOINT centre);
    // Scales the visible rectangle by a 16.16 factor around centre (the
    // rectangle's own centre when null).
    static void zoomBy(DisplayList& list, int32_t factor, const SPOINT* centre);
    static void showAll(DisplayList& list);
    static void applyFullView(DisplayList& list);
    static void redrawFocusRect(DisplayList& list);

    // What drives a view's per-tick work (the 3D API's plane will be one);
    // none is registered yet.
    class Controller {
    public:
        virtual ~Controller() = default;
        virtual void tick(View& view) = 0;
        // The stage's matrix changed: the view's layers outside the tree
        // (a Stage3D) follow it.
        virtual void placeLayers(View&) { }
    };
    // The network step's per-tick step of list's view: its controller's
    // tick when the view has a display surface and a controller
    // (ViewTick.cpp).
    static void tick(DisplayList& list);

    // --- The view object -------------------------------------------------------------
    View(CorePlayer* player, DisplayList* list);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    CorePlayer* player() const { return m_player; }
    DisplayList& displayList() const { return *m_list; }
    ViewClient& client() const { return *m_client; }
    // Replaces the client (the old one is deleted); null restores the
    // default client.
    void setClient(std::unique_ptr<ViewClient> client);

    // The player's render mode until a setter stores one.
    int32_t getRenderMode() const;
    void setRenderMode(int32_t mode) { m_renderMode = mode; }
    bool isFullScreen() const;
    // How the stage's full-screen sides follow the device: 0 as the view
    // reports them, 1 portrait (the shorter side across), 2 landscape.
    int32_t orientationMode = 0;
    // The view's size in device pixels: the screen the client fills in
    // full screen (its fit rectangle).
    void viewPixelSize(int32_t out[2]) const;
    // The stage's content rectangle in pixels: the root movie's frame;
    // empty without a movie.
    SRECT stageContentRect() const;
    // The display mode the view wants (true until a context disagrees).
    bool getGPUMode() const { return m_gpuMode; }
    void setGPUMode(bool on) { m_gpuMode = on; }
    bool displayEnabled = true;
    bool allowGPU = true;
    // The controller the per-tick step runs; null for none. Not owned.
    void setController(Controller* controller) { m_controller = controller; }
    // Re-places the controller's layers after a stage-matrix change.
    void placeLayers()
    {
        if (m_controller)
            m_controller->placeLayers(*this);
    }
    bool modeSwitchFailed() const { return m_modeSwitchFailed; }

    // The vector the client made for the stage's orientation queries, cached
    // until the client is replaced.
    tvmplus::ScriptObject* clientVector() const { return m_held.clientVector; }
    void cacheClientVector(tvmplus::ScriptObject* vector);

    // Makes the display context's GPU renderer current, when it has one:
    // every input entry does so before script sees the input.
    void makeRendererCurrent() const;

    // --- Full screen, orientation and the view clip (ViewStageChanges.cpp) -----------
    // Leaves or enters full screen through the client.
    void setFullScreen(bool on, bool interactive);
    bool fullScreenChanging() const { return m_fullScreenChanging; }
    // The client's report of a change: the stage's "fullScreen" event,
    // then the legacy Stage listeners' "onFullScreen".
    void onFullScreen(bool fullScreen, bool interactive);
    // The device is about to turn from before to after (orientation names):
    // whether content prevented it, in which case the orientation stays.
    bool onOrientationChanging(const char* before, const char* after);
    // The device turned.
    void onOrientationChange(const char* before, const char* after);
    // The clip the display list applies to its present rectangles; the
    // empty marker (every side 0x7ffffff) until set.
    void setViewClip(const SRECT& clip) { m_viewClip = clip; }
    void getViewClip(SRECT* out) const { *out = m_viewClip; }
    // The forced aspect ratio: 0 any, 1 landscape, 2 portrait.
    enum AspectRatio : int32_t { kAspectAny = 0, kAspectLandscape = 1, kAspectPortrait = 2 };
    int32_t aspectRatio = kAspectAny;
    // The aspect ratio a descriptor's value names ("landscape", "portrait";
    // anything else is any).
    static int32_t aspectRatioNamed(const char* name);

    // --- Pointer input (ViewMouse.cpp) -----------------------------------------------
    // Input listeners: a listener that consumes an event takes it from the
    // player.
    class EventListener {
    public:
        virtual ~EventListener() = default;
        virtual bool mouseDown(View& view, int32_t x, int32_t y) = 0;
        virtual bool mouseMove(View& view, int32_t x, int32_t y) = 0;
        virtual bool mouseUp(View& view, int32_t x, int32_t y) = 0;
    };
    void addInputListener(EventListener* listener);
    void removeInputListener(EventListener* listener);
    // force makes an unchanged position count; relative marks motion
    // reported as deltas.
    bool onMouseMove(int32_t x, int32_t y, bool force, bool relative);
    bool onMouseDown(int32_t x, int32_t y, int32_t clickCount);
    bool onMouseUp(int32_t x, int32_t y, int32_t clickCount);
    // The shell passes 2 for a double tap.
    bool onDoubleClick(int32_t x, int32_t y, int32_t clickCount);
    // Button tracking and focus on click for the node under point; true
    // when a button transition ran.
    bool trackMouse(SPOINT point, bool buttonDown, int32_t clickCount);
    // The frame's re-check of a still pointer: buttons and roll targets
    // follow content that moves under it.
    void updatePointer();
    // 0 none, 1 over a link, 2 over selectable text.
    int32_t textCursorKind() const { return m_textCursorKind; }
    // A reset of the player: the text cursor and mouse lock end and the
    // client releases the mouse.
    void resetInput();

    // --- Touch and gesture input (ViewTouch.cpp) -------------------------------------
    // The platform's touch-point and gesture records; whether anything
    // handled them. Nothing happens while no object on the display list
    // listens for touch (or gesture) events.
    bool onTouch(const TouchEventData& record);
    bool onGesture(const GestureEventData& record);

    // --- Key input (ViewKeys.cpp) ----------------------------------------------------
    // *prevented (may be null) starts true and becomes whether the keyDown's
    // default was prevented when the key is processed.
    bool onKeyDown(const VexaKey& key, bool* prevented);
    bool onKeyUp(const VexaKey& key);
    // A character, or a special key sent as a press; allowAfterPrevented
    // lets it through a prevented keyDown.
    bool onKeyPress(const VexaKey& key, bool allowAfterPrevented, bool* handled);
    // Tab order and focus-rectangle navigation; whether the key was taken.
    bool handleFocusKey(VexaKey& key);
    // A native text field's Return: an Enter down and up, then no focus.
    void onNativeTextReturn();

    // --- Soft keyboard and text input (ViewSoftKeyboard.cpp) -------------------------
    // The client's native text input.
    bool isTextInputEnabled();
    void setTextInputEnabled(bool on);
    enum SoftKeyboardChange : int32_t {
        kSoftKeyboardDeactivate = 0,
        kSoftKeyboardActivate = 1,
        kSoftKeyboardActivating = 2,
    };
    // The platform's keyboard deactivated, showed over (x, y, width,
    // height) pixels, or is about to show; userTriggered tells who made
    // it. The event's answer: for kSoftKeyboardActivating whether content
    // prevented the keyboard.
    bool onSoftKeyboard(
        int32_t kind, int32_t x, int32_t y, int32_t width, int32_t height, bool userTriggered);
    // The user dismissed the keyboard.
    void onSoftKeyboardHidden();
    // The object whose keyboard a deactivation ends: the one that last
    // lost the focus (DisplayList::setFocus).
    void setSoftKeyboardOwner(SObject* node);
    SObject* softKeyboardOwner() const;
    // A tap on the focused field: its caret (else its top edge) and its
    // bounds go to the player's soft-keyboard pan while the keyboard shows;
    // nothing for a read-only field.
    void scrollFocusIntoView(SObject* field);

    // --- The input method (ViewIME.cpp) ----------------------------------------------
    // The client a listener of "imeStartComposition" gave, held until
    // replaced (null clears it).
    void setIMEClient(IIMEClientInterface* client);
    // The text-input client the platform edits: the one set, else the
    // focused object's (a text field edits itself; another interactive
    // object hands the edits to its script's client), null without focus.
    IIMEClientInterface* imeClient() const;
    // While set, a composition is under way and nothing is committed.
    void setIMEComposing(bool composing) { m_imeComposing = composing; }
    bool imeComposing() const { return m_imeComposing; }
    // The composition in progress, made on first use and let go when
    // inserted: its clauses and its text (UTF-16).
    IMECompositionClauses& imeClauses();
    std::u16string& imeText();
    bool holdsIMEText() const { return m_imeText != nullptr; }
    // The composition ends unconfirmed: its text and clauses are let go.
    void cancelIMEComposition();
    // The input method confirmed its composition with character code: the
    // client commits it when it handles the input method itself, else the
    // view inserts it unless the client takes the code as its own key.
    void commitIMEText(uint32_t code);
    // The composition text goes into the field that has the text focus, or
    // with code to the focused object; then the composition is let go.
    void insertIMEText(uint32_t code);
    // The step of a mouse up that raises, keeps or hides the soft keyboard
    // after a tap at point (view pixels).
    void softKeyboardAfterTap(SPOINT point);
    bool keyDownPrevented() const { return m_keyDownPrevented; }
    int32_t keysDown() const { return m_keysDown; }

    // --- Cursor and mouse lock (ViewCursor.cpp) --------------------------------------
    // The cursor kind: 0 hidden, 1 arrow, 2 button, 3 hand, 4 I-beam; also
    // kept as cursor().
    int32_t computeCursor();
    // Computes the cursor and hands it to the player.
    void handCursorToPlayer();
    int32_t cursor() const { return m_cursor; }
    bool showsCursor() const;
    // In force only in full screen, where the player allows it, while the
    // player is not suspended.
    bool isMouseLocked();
    void setMouseLock(bool on);
    // Whether frames wait for the display's refresh; content changes it only
    // where the display context reports vsync control.
    bool vsyncEnabled() const { return m_vsyncEnabled; }
    void setVsyncEnabled(bool on) { m_vsyncEnabled = on; }

    // --- The display surface (player/display/ViewDisplay.cpp) ---------------------------------------
    DisplayContext* displayContext() const { return m_context; }
    // Creates or resizes the context; with drawNow also paints the list.
    // The client's endDraw answer, 0 when nothing could be drawn.
    int ensureDisplay(bool drawNow);
    DisplayContext* createDisplayContext(const SRECT& rect);
    void installDisplayContext(DisplayContext* context);
    // The collector's telemetry session the display surface's spans go to;
    // null when none records.
    VHgc::TelemetrySession* displayTelemetry() const;
    // Detaches and deletes the context; the next frame makes a new one.
    void releaseDisplayContext(int32_t error);
    // Run first by releaseDisplayContext while the context still exists:
    // the 3D API disposes the context of the stage's first Stage3D, which
    // draws through it (registered at start-up; null for none).
    using DisplayContextReleaseHook = void (*)(View& view);
    static void setDisplayContextReleaseHook(DisplayContextReleaseHook hook);
    // The hook's step alone: run as well when the context releases its GPU
    // resources and stays (a new configuration, a quality change), since
    // the Stage3D's context draws through those.
    void releaseStage3DContexts();
    // Marks a GPU context's surface for re-creation at the next frame.
    void resetDisplayContext();
    // One frame: paints the list's dirty rectangles and presents them.
    void render();
    void paintDirtyRects(int32_t count, const SRECT* rects);
    int paintRect(const SRECT* rect, bool presentAfter);
    void present();
    // Hands the dirty rectangles to the client as redraw requests.
    void flushInvalidRects();
    void setNeedsDisplay(bool forceFull);
    // Through the context, or the client when there is none and flags has
    // kClientSurface; else null. The caller owns the surface.
    PixelSurface* createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags);
    static constexpr uint32_t kClientSurface = 0x100;
    // A video texture through the context (DisplayContextEntry's
    // createTextureSurface); null without a context or one that makes
    // none. The caller owns it.
    PixelSurface* createTextureSurface(int32_t width, int32_t height, uint32_t flags);
    // Whether the redraw flag is set (setNeedsDisplay); a painted frame
    // clears it.
    bool needsDisplay() const { return m_needsDisplay; }
    // The last error a release reported.
    int32_t lastDisplayError() const { return m_lastError; }
    // The bitmap-cache kind of display surfaces.
    static constexpr int32_t kDisplaySurfaceItem = 11;

    // --- Stage video (ViewStageVideo.cpp) ------------------------------------------------
    // How many stage videos the stage offers: the context's hardware
    // planes, else one software stage video from content version 26 on.
    int32_t stageVideoCapacity();
    // Makes the list match the capacity; whether it has entries.
    bool syncStageVideos();
    void releaseStageVideos();
    // Attaches the entries' planes in depth order (only when marked dirty).
    void updateStageVideoPlanes();
    // viewport: xmin, ymin, xmax, ymax in stage pixels; {0, 0, 0, 0} unless
    // shown with a positive size.
    SRECT stageVideoPixelRect(const double viewport[4], bool shown) const;
    // The context's hardware plane, else a new software plane; the caller
    // owns it.
    IVideoPlane* getVideoPlane();
    // A decoder of codec (7, H.264, is the one asked for): the context's
    // hardware decoder unless stage video is held in software while
    // hardware is preferred; without one, null when hardware is preferred,
    // else the client's. The caller owns it.
    MediaDecoder* createVideoDecoder(int32_t codec, bool preferHardware);
    void detachStageVideo(StageVideoEntry* entry);
    StageVideoState& stageVideo();
    // The same list, held by whoever must see it go with the view (a
    // frame source's plane attached to an entry).
    std::shared_ptr<StageVideoState> sharedStageVideo();
    // The view's end: the frame sources of the placeholders give up their
    // planes while the view they were made for exists, and the
    // placeholders are released.
    void releaseStageVideoNodes();
    // The platform's setting: stage video always in software, without
    // hardware planes or decoders.
    bool softwareStageVideo() const;

private:
    // A placeholder node for a stage video at the list's root; null when
    // the list has no root or the placement is refused.
    SObject* placeStageVideoPlaceholder();
    const DisplayContextEntry& entry() const;
    bool surfaceValid() const;
    // Step 3 of ensureDisplay: checks, switches or resizes the context;
    // false when it was released.
    bool checkDisplayContext(const SRECT& window);
    bool paintsOnGPU() const;
    // Counts the context's root surface in the player's bitmap cache, once
    // per surface.
    void accountSurface();

    CorePlayer* m_player;
    DisplayList* m_list;
    TMutex m_mutex;
    DisplayContext* m_context = nullptr;
    std::unique_ptr<ViewClient> m_client;
    Controller* m_controller = nullptr;
    int32_t m_renderMode = -1;
    bool m_gpuMode = true;
    bool m_modeSwitchFailed = false;
    bool m_needsDisplay = false;
    int32_t m_lastError = 0;
    std::unique_ptr<BitmapCacheItem> m_surfaceItem;
    // Made on first use (ViewStageVideo.cpp owns the type).
    std::shared_ptr<StageVideoState> m_stageVideo;
    // Pointer input.
    bool enterInput(bool pointer) const;
    // The player's pointer (stage twips, what mouseX and mouseY read)
    // follows a view point that the mouse came to.
    void placePointer(SPOINT viewPoint);
    std::vector<EventListener*> m_listeners;
    int32_t m_cursor = 1;
    int32_t m_textCursorKind = 0;
    bool m_mouseLocked = false;
    bool m_vsyncEnabled = true;
    bool m_fullScreenChanging = false;
    SRECT m_viewClip;
    // Key input.
    bool m_keyDownPrevented = false;
    int32_t m_keysDown = 0;
    int32_t m_keyLocation = 0;
    // The input method.
    IIMEClientInterface* m_imeClient = nullptr;
    std::unique_ptr<IMECompositionClauses> m_imeClauses;
    std::unique_ptr<std::u16string> m_imeText;
    bool m_imeComposing = false;
    // What the view holds in collector memory, rooted. imeClientObject is
    // the collected object behind m_imeClient (counted), null when the
    // client is not one.
    struct Held {
        tvmplus::ScriptObject* clientVector = nullptr;
        VHgc::GCWeakRef* softKeyboardOwner = nullptr;
        tvmplus::ScriptObject* imeClientObject = nullptr;
    } m_held;
    std::unique_ptr<VHgc::GCRoot> m_heldRoot;
};

// A surface of the view's (flags as View::createPixelSurface takes them) when
// it makes one of that size with pixels, else one of plain memory; null when
// neither has pixels. A null view gives plain memory. The caller owns it.
PixelSurface* createPixelSurfaceOrMemory(
    View* view, int32_t width, int32_t height, int32_t format, uint32_t flags);
