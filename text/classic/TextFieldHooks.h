// text/classic/TextFieldHooks.h
//
// What a classic text field asks of the layers above it: the field's script
// object (newer script VM), its legacy text object and its display node's
// render settings. Those are built above this target, so they install a
// table of functions here at start-up; a missing entry answers "nobody
// listens", "nothing queued" and "no advanced rendering".
#pragma once

#include <cstdint>
#include <string>

class RichEdit;
class Saffron;
class TextClipboard;
class TextInputController;

struct TextFieldHooks {
    // Action kinds of the legacy notifications.
    static constexpr int kChangedKind = 19;
    static constexpr int kScrollerKind = 20;

    // The field's script object has a listener for type (willTrigger).
    bool (*scriptObjectListens)(RichEdit* field, const char* type) = nullptr;
    // Dispatches an Event of type (not bubbling, not cancelable) on the
    // field's script object, when it has one, under a call-stack entry with
    // samplerLabel.
    void (*dispatchScriptEvent)(RichEdit* field, const char* type, const char* samplerLabel) = nullptr;
    // Queues the legacy notification handler (an action kind) for the
    // field's legacy text object on the player's action list; true when it
    // was queued.
    bool (*queueLegacyNotification)(RichEdit* field, const char* handler, int kind) = nullptr;
    // The node's side of the advanced renderer choice: the node uses
    // advanced anti-aliasing, neither it nor an ancestor carries a filter or
    // the no-advanced mark, and textToDevice's transform kind allows it.
    bool (*nodeAllowsAdvancedText)(RichEdit* field) = nullptr;
    // The supersampling shift of the node's raster (0 without one).
    int (*rasterSupersampleShift)(RichEdit* field) = nullptr;
    // The rows, top and bottom in the units textToDevice maps into, where
    // what the field draws can show; false when nothing bounds them.
    bool (*verticalWindow)(RichEdit* field, double* top, double* bottom) = nullptr;
    // The glyph renderer fields draw with; without this entry, the
    // player's (CorePlayer::getSaffron).
    Saffron* (*glyphRenderer)(RichEdit* field) = nullptr;

    // The field's node has a script object.
    bool (*hasScriptObject)(RichEdit* field) = nullptr;
    // Dispatches a cancelable, bubbling "textInput" TextEvent with the UTF-8
    // text on the field's script object; false when it was cancelled.
    bool (*dispatchTextInput)(RichEdit* field, const char* utf8) = nullptr;
    // Dispatches a bubbling, non-cancelable "link" TextEvent with the text.
    void (*dispatchLink)(RichEdit* field, const char* text) = nullptr;
    // Calls the script method copyRichText of the field; true with the
    // string it returned.
    bool (*copyRichText)(RichEdit* field, std::string* out) = nullptr;
    // Calls the script method pasteRichText; false when it returned false.
    bool (*pasteRichText)(RichEdit* field, const char* richText) = nullptr;
    // The platform clipboard (null: one that holds nothing).
    TextClipboard* (*clipboard)() = nullptr;
    // The display list's text-input controller for the field (null: none).
    TextInputController* (*textInputController)(RichEdit* field) = nullptr;
};

// Installs hooks (copied); a default table uninstalls.
void setTextFieldHooks(const TextFieldHooks& hooks);
const TextFieldHooks& textFieldHooks();
