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
// Operations are defined by topic: DisplayList.cpp (life, state, resets),
// DisplayListFocus.cpp (setFocus and the focus events), and
// DisplayListTabOrder.cpp (tab order and keyboard navigation).
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "player/display/DisplayGeometry.h"
#include "runtime/gc/GCRoot.h"

#include <cstdint>
#include <memory>
#include <vector>

class CorePlayer;
class DisplayListEvents;
class PlatformView;
class ScriptPlayer;
class SObject;

namespace VHgc {
class GCWeakRef;
}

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

    // Clears the focus and zoom state (a reset of the player).
    void reset();

    // The touch and gesture listeners of the script objects in the tree,
    // kept as subtrees come and go.
    int32_t touchListeners = 0;
    int32_t gestureListeners = 0;
    // A subtree leaving the tree: the node that drew the focus rectangle or
    // a focused node inside it stops being one.
    void forgetNodesInside(SObject* subtree);

private:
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

    int currentVersion() const;

    CorePlayer* m_player;
    SObject* m_top;
    PlatformView* m_platformView = nullptr;
    ScriptPlayer* m_rootMovie = nullptr;
    VHgc::GCWeakRef* m_focus = nullptr;
    VHgc::GCWeakRef* m_tabFocus = nullptr;
    VHgc::GCWeakRef* m_textFocus = nullptr;
    VHgc::GCWeakRef* m_buttonFocus = nullptr;
    VHgc::GCWeakRef* m_lastFocus = nullptr;
    VHgc::GCWeakRef* m_savedTabFocus = nullptr;
    FocusEventDispatch m_focusDispatch = nullptr;
    void* m_focusDispatchContext = nullptr;
    std::unique_ptr<DisplayListEvents> m_events;
    // Last: it covers the fields above.
    std::unique_ptr<VHgc::GCRoot> m_root;
};
