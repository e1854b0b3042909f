// player/input/MouseState.h
//
// MouseState: what the player keeps of the pointer between input calls
// (CorePlayer::mouse()): the button and position the view saw last, the
// press and click bookkeeping of the mouse dispatch, the node under the
// pointer for roll events, a sprite being dragged, and the cursor script
// asked for. Only the view's input paths and the player's mouse dispatch
// write it.
//
// Invariants:
//  1. Nodes are held weakly (a node the collector frees stops being the
//     press, click or roll target), except dragNode, which the drag drops as
//     soon as the node leaves its display list.
//  2. dragBounds is the empty marker exactly when the drag has no bounds.
//  3. The record roots its own fields (the weak references live in
//     collector memory).
#pragma once

#include "player/display/DisplayGeometry.h"
#include "runtime/gc/GCRoot.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DisplayList;
class SObject;
class View;

namespace VHgc {
class GC;
class GCWeakRef;
} // namespace VHgc

// The player's cursors by index (MouseState::scriptCursor).
inline constexpr const char* kMouseCursorNames[] = { "auto", "arrow", "button", "hand", "ibeam" };
inline constexpr int32_t kMouseCursorCount
    = int32_t(sizeof(kMouseCursorNames) / sizeof(kMouseCursorNames[0]));

struct MouseState {
    explicit MouseState(VHgc::GC* gc);
    MouseState(const MouseState&) = delete;
    MouseState& operator=(const MouseState&) = delete;

    // 1 while the button is down over the view, 0 when up, -1 before any
    // pointer input, after a point outside the stage in content before
    // version 6 or after a focus reset.
    int32_t mouseButtonState = -1;
    // View pixels.
    SPOINT mousePosition { 0, 0 };
    DisplayList* mouseDisplayList = nullptr;
    bool mouseDown = false;
    bool buttonDown = false;
    bool panning = false;
    SPOINT panStart { 0, 0 };
    // Set while a mouse up is handled: actions that need a user gesture
    // test it.
    bool userAction = false;
    // The platform's own mouse-button-down flag, cleared when the up and
    // double-click entry points return.
    bool platformButtonDown = false;
    // The three buttons' down flags (primary, secondary, middle), each set
    // by its own press and cleared by its release; MouseEvent.buttonDown is
    // whether any is set.
    bool buttonDownFlags[3] = {};
    bool anyButtonDown() const { return buttonDownFlags[0] || buttonDownFlags[1] || buttonDownFlags[2]; }
    // The player holds pointer input back (the shell's input-suspended
    // flag).
    bool inputSuspended = false;

    SObject* pressedTarget() const { return target(m_pressed); }
    void setPressedTarget(SObject* node) { set(m_pressed, node); }
    SObject* lastClicked() const { return target(m_lastClicked); }
    void setLastClicked(SObject* node) { set(m_lastClicked, node); }
    // Player clock in milliseconds; 0 when none. A click this old or older
    // is forgotten by the next move or tick.
    int32_t lastClickTime = 0;
    static constexpr int32_t kClickExpiryMs = 501;
    SObject* rollTarget() const { return target(m_roll); }
    void setRollTarget(SObject* node) { set(m_roll, node); }
    // The chain of a roll target that left the stage, nearest first.
    std::vector<SObject*> savedRollChain() const;
    void setSavedRollChain(const std::vector<SObject*>& chain);

    SObject* dragNode = nullptr;
    bool dragging = false;
    // View pixels, as mousePosition.
    SPOINT dragStart { 0, 0 };
    // Twips in the dragged node's parent space.
    SRECT dragBounds;
    bool dragLockCenter = false;
    // What lay under the pointer when the dragged node last moved.
    SObject* dropTarget() const { return target(m_dropTarget); }
    void setDropTarget(SObject* node) { set(m_dropTarget, node); }
    // Its slash-separated target path when it belongs to a legacy clip,
    // else empty (older content's "_droptarget").
    std::string legacyDropTarget;

    // An index of kMouseCursorNames.
    int32_t scriptCursor = 0;
    bool mouseHidden = false;
    // The node last asked for "useHandCursor" and its answer.
    SObject* handCursorNode = nullptr;
    bool handCursorAllowed = true;

    // Forgets the press, click, roll and drag (a reset of the player).
    void reset();

private:
    static SObject* target(VHgc::GCWeakRef* ref);
    static void set(VHgc::GCWeakRef*& ref, SObject* node);

    VHgc::GCWeakRef* m_pressed = nullptr;
    VHgc::GCWeakRef* m_lastClicked = nullptr;
    VHgc::GCWeakRef* m_roll = nullptr;
    VHgc::GCWeakRef* m_dropTarget = nullptr;
    static constexpr size_t kSavedChainLength = 64;
    VHgc::GCWeakRef* m_savedChain[kSavedChainLength] = {};
    size_t m_savedChainCount = 0;
    // Last: it covers the fields above.
    std::unique_ptr<VHgc::GCRoot> m_root;
};
