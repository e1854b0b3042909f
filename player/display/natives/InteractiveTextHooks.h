// player/display/natives/InteractiveTextHooks.h
//
// What InteractiveObject asks of the classic text field behind a node: the
// field record (its soft-keyboard code, whether it is selectable) and the
// editing state of a display list's current text target. The text fields
// are bound to nodes above this target, so they install this table at
// start-up; without it no node has a text field record and there is no
// text target.
#pragma once

#include <cstdint>

class DisplayList;
class SObject;

namespace tvmplus {

// The state of the text target the clipboard items are computed from.
struct TextTargetState {
    bool input = false; // an input field, not a dynamic one
    bool password = false;
    bool hasStyleSheet = false;
    bool hasSelection = false; // a non-empty selection
};

struct InteractiveTextHooks {
    // Whether node has a text field record; null: none has.
    bool (*hasTextRecord)(SObject* node) = nullptr;
    // The record's not-selectable flag is clear.
    bool (*isSelectable)(SObject* node) = nullptr;
    // The soft-keyboard code kept in the record (0..7), and its store.
    int32_t (*softKeyboardCode)(SObject* node) = nullptr;
    void (*setSoftKeyboardCode)(SObject* node, int32_t code) = nullptr;
    // The display list's current text target and its state; false when it
    // has none (and for a null list, an object on no display list).
    bool (*textTarget)(DisplayList* list, TextTargetState* out) = nullptr;
    // The hyperlink target under a local point (pixels) of the text target;
    // an empty result is no link. Writes at most capacity bytes.
    bool (*linkAt)(DisplayList* list, double localX, double localY, char* out, int32_t capacity) = nullptr;
    // A TextField's tabEnabled while its legacy property is unset: an
    // input field is tabbable, a dynamic one is not.
    bool (*tabEnabledByDefault)(SObject* node) = nullptr;
};

// Installs hooks (copied); a default table uninstalls.
void setInteractiveTextHooks(const InteractiveTextHooks& hooks);
const InteractiveTextHooks& interactiveTextHooks();

} // namespace tvmplus
