// player/display/TextFieldNodeHooks.h
//
// What the display list and the pointer paths ask of the classic text field
// a node shows: pointer events, the link and inline image under a point,
// its flags, focus, hover and the edit bounds of a render pass. The fields
// are bound to nodes above this target, so they install this table when
// the first field is bound to a node; without it a text field takes no
// pointer input, shows no link or image, and focus changes reach no field.
//
// Points are in the node's local twips.
#pragma once

#include <cstdint>
#include <string>

#include "player/display/DisplayGeometry.h"

class CorePlayer;
class SObject;

// What a timeline seek keeps of the focused text field while its tags run:
// a field they make again at the same depth, bound to the same variable,
// gets its selection and scroll back.
struct TextFocusSnapshot {
    bool valid = false;
    int32_t depth = 0;
    std::string variablePath;
    int64_t selectionBegin = 0;
    int64_t selectionEnd = 0;
    int32_t scrollH = 0;
    int32_t scrollV = 0;
};

struct TextFieldNodeHooks {
    // The field's flags word bits the hit test reads.
    static constexpr uint32_t kWasStatic = 0x400;
    static constexpr uint32_t kNoSelect = 0x1000;
    static constexpr uint32_t kReadOnly = 0x8;
    // Pointer event types.
    enum PointerType : int32_t { kPress = 0, kMove = 1, kRelease = 2 };

    // The field's flags word; 0 for a node without a field.
    uint32_t (*textFlags)(SObject* node) = nullptr;
    // Gives the field a pointer event (value: the click count of a press);
    // true when the field took it. The field redraws itself when the event
    // changed what it shows.
    bool (*mouseEvent)(SObject* node, SPOINT local, int32_t type, int32_t value) = nullptr;
    // A double click (clickCount 2 and more), reported after its release:
    // word or paragraph selection; true when the field took it.
    bool (*doubleClick)(SObject* node, SPOINT local, int32_t clickCount) = nullptr;
    // A link, or an inline image, lies under the point.
    bool (*linkAt)(SObject* node, SPOINT local) = nullptr;
    bool (*imageAt)(SObject* node, SPOINT local) = nullptr;
    // The field is extending a selection with the pointer.
    bool (*selecting)(SObject* node) = nullptr;
    // The field gains or loses the text focus.
    void (*setFocus)(SObject* node, bool focused) = nullptr;
    // The pointer is over the display list at the point (hover styles).
    void (*pointerAt)(SObject* node, SPOINT local) = nullptr;
    // A render pass of the field's display list.
    void (*reportEditBounds)(SObject* node) = nullptr;
    // The field's box in the node's twips, as auto-sizing leaves it; false
    // for a node without a field (its own bounds stand in).
    bool (*fieldBounds)(SObject* node, SRECT* out) = nullptr;
    // The field lets the pointer through: a mouse or touch call that hits
    // it dispatches nothing.
    bool (*mouseTransparent)(SObject* node) = nullptr;
    // Gives the field's box a new width (or, vertical, height) of twips
    // from its left (top) edge and lays the field out again.
    void (*setFieldSize)(SObject* node, bool vertical, int32_t twips) = nullptr;
    // The node is marked changed with reason bits: the field checks whether
    // its scroll position moved (telling its listeners) and sets
    // *scrollChanged, when given, if it did.
    void (*invalidated)(SObject* node, uint32_t reason, bool* scrollChanged) = nullptr;
    // The pointer is held: a selecting field whose pointer lies beyond its
    // box scrolls toward it (a line at most every 100 ms).
    void (*dragAutoScroll)(SObject* node) = nullptr;
    // Makes the field of a placed edit-text node from its definition.
    void (*placed)(SObject* node, CorePlayer* player) = nullptr;
    // Fills out from the node's field; false for a node without one.
    bool (*snapshot)(SObject* node, TextFocusSnapshot* out) = nullptr;
    // The focused field shows its selection again after its text changed.
    void (*refreshSelection)(SObject* node) = nullptr;
    // The player consumed a queued legacy notification (an action kind) of
    // the node's field: the field may queue the next one.
    void (*notificationConsumed)(SObject* node, int32_t kind) = nullptr;
    // A timeline rewind replayed the node's frame: its field binds its
    // variable again and shows the value it holds now.
    void (*refreshBinding)(SObject* node) = nullptr;
    // A file loaded into a clip (clip: the loaded movie's root, named as
    // the clip it replaced) is in, width × height pixels: a field beside
    // it whose inline image waits for that file takes it.
    void (*fileArrivedInClip)(SObject* clip, int32_t width, int32_t height) = nullptr;
};

// Installs hooks (copied); a default table uninstalls.
void setTextFieldNodeHooks(const TextFieldNodeHooks& hooks);
const TextFieldNodeHooks& textFieldNodeHooks();

// The point (raster units of node's display list) in node's local twips;
// false when node's matrix up to the stage has no inverse.
bool stagePointToNode(SObject* node, SPOINT rasterPoint, SPOINT* local);

// node shows a classic text field that its engine marks transparent to the
// pointer.
bool isMouseTransparentField(SObject* node);
