// text/engine/input/TextEditController.h
//
// TextEditController: soft-keyboard editing of classic text fields. When
// the player asks for the soft keyboard while an input field has the
// focus, a native editor (a single-line text field, or a multi-line text
// view for a multiline field) is laid over the field and given its text,
// font, colour, alignment, secure entry, keyboard type and selection, and
// becomes first responder. Each change typed into it is written back into
// the field with a "change" event; selections flow both ways; Return in a
// single-line editor is an Enter press that clears the focus. While the
// editor edits, the field does not draw its own text; when editing ends
// the editor hides and the field draws again. The controller follows the
// keyboard's notices, tells the player's view about the keyboard and pans
// the stage so that the field stays in sight (unless the descriptor's
// softKeyboardBehavior is "none").
//
// The field is held weakly (through its display node): a field that goes
// while it is edited stops every write-back. One controller serves one
// stage view; it lives on the player's main thread and enters the player
// for every write and event.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "text/classic/TextInputController.h"
#include "text/engine/input/NativeTextView.h"

#include <cstdint>
#include <memory>

class CorePlayer;
class RichEdit;
class SObject;
class View;

namespace VHgc {
class GCRoot;
class GCWeakRef;
} // namespace VHgc

class TextEditController final : public NativeTextViewDelegate {
public:
    // stageView: the opaque view the editors are added to.
    TextEditController(CorePlayer* player, const void* stageView);
    ~TextEditController() override;
    TextEditController(const TextEditController&) = delete;
    TextEditController& operator=(const TextEditController&) = delete;

    // Raises (or, show false, ends) the native editing of the player's
    // focused input field; true when the request was handled.
    bool showSoftKeyboard(bool show);
    // The focused field's stage bounds (twips) moved.
    void onEditTextGlobalBoundsChanged(RichEdit* field, const SRECT& twips);
    bool editTextNeedsNewGlobalBounds(RichEdit* field) const;
    // The player changed the focused field's selection; the flag says the
    // change needs no scroll into view.
    void onEditTextSelectionChanged(bool noScroll);
    bool isKeyboardActive() const { return m_keyboardActive; }
    // A point (stage view points) lies on the keyboard.
    bool isTouchPointInsideSoftKeyboardViewArea(double x, double y) const;
    void scrollEditTextIntoView();
    // The RichEdit of the view's focused display object when that is a
    // text field, else null.
    RichEdit* focusedEditText() const;

    // The editors, made on first use.
    NativeTextView& textInputField();
    NativeTextView& textInputView();
    // The field being edited, or null.
    RichEdit* editedField() const;
    // The field's native text-input controller while this controller's
    // editor edits it (the fields' hook asks the newest controller), else
    // null.
    TextInputController* inputControllerFor(RichEdit* field);

    // NativeTextViewDelegate
    void didBeginEditing(NativeTextView& view) override;
    void didEndEditing(NativeTextView& view) override;
    bool shouldChangeText(NativeTextView& view, NativeRange range, const std::u16string& text) override;
    void didChangeText(NativeTextView& view) override;
    void didChangeSelection(NativeTextView& view) override;
    bool shouldReturn(NativeTextView& view) override;
    void didScroll(NativeTextView& view) override;

private:
    // What the edited field asks while the editor lies over it: the editor
    // edits it and takes the pointer's releases; a field that moves moves
    // the editor.
    class FieldInput final : public TextInputController {
    public:
        explicit FieldInput(TextEditController& owner)
            : m_owner(owner)
        {
        }
        bool nativeEditing() override { return true; }
        void keyPressed(bool) override { }
        bool acceptsRelease() override { return false; }
        bool acceptsSelectAll() override { return false; }
        void endComposition() override { }
        void compositionRangeSelected(int64_t, int64_t) override { }
        void editBoundsChanged(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax) override;
        // The field's selection reaches the multi-line editor.
        void caretMoved(bool noScroll) override { m_owner.onEditTextSelectionChanged(noScroll); }

    private:
        TextEditController& m_owner;
    };

    std::unique_ptr<NativeTextView> makeEditor(bool multiline);
    View* view() const;
    RichEdit* fieldOf(VHgc::GCWeakRef* ref) const;
    // Stage-view points per stage pixel (the view's bounds over the
    // content's size).
    double scaleFactor() const;
    NativeRect editFieldBounds(RichEdit* field) const;
    NativeRect twipsToFrame(const SRECT& twips) const;
    void setNativeEditorFrame(const NativeRect& frame, RichEdit* field);
    bool setTextAndDispatchEvents(const std::u16string& text);
    // The multi-line editor's scroll, as whole lines, becomes the field's.
    void adjustFieldScroll(RichEdit* field);
    void startEditingSession(bool multiline);
    void endEditingSession(bool multiline);
    void keyboardDidShow(const NativeRect& frame);
    void keyboardWillHide();
    void keyboardDidHide();

    CorePlayer* m_player;
    const void* m_stageView;
    std::unique_ptr<NativeTextView> m_textInputField;
    std::unique_ptr<NativeTextView> m_textInputView;
    int32_t m_keyboardObserver = 0;
    bool m_keyboardActive = false;
    bool m_controllerShouldPan = false;
    bool m_suppressSelectionChange = false;
    bool m_softKeyboardHidingPanningEnabled = true;
    double m_cachedKeyboardHeight = 0;
    double m_cachedKeyboardWidth = 0;
    int32_t m_editFieldMaxChars = 0;
    NativeRect m_cachedEditFieldBounds;
    // Where the multi-line editor's text sits against the field's.
    double m_textInputViewLeftMargin = 0;
    double m_textInputViewTopMargin = 0;
    NativeRange m_selectionRange { NativeRange::kNotFound, 0 };
    // The field being edited and the one write-back goes to, through
    // their display nodes (both null when none); the last edited field
    // hears the keyboard's going after the focus has left it. Rooted.
    struct Held {
        VHgc::GCWeakRef* focusedField = nullptr;
        VHgc::GCWeakRef* editFieldObject = nullptr;
        VHgc::GCWeakRef* lastEditedField = nullptr;
    } m_held;
    std::unique_ptr<VHgc::GCRoot> m_heldRoot;
    bool m_editSessionEnded = true;
    FieldInput m_fieldInput { *this };
    int32_t m_triggerType = 0;
};
