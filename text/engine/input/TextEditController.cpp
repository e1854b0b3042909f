// text/engine/input/TextEditController.cpp
#include "text/engine/input/TextEditController.h"

#include "platform/ios/PlatformView.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/core/PlayerPacing.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/input/InputScriptHooks.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/movie/CharacterDefinition.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/GCWeakRef.h"
#include "text/classic/ECharFormat.h"
#include "text/classic/EFont.h"
#include "text/classic/EParaFormat.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextFieldHooks.h"
#include "text/engine/input/StageViewPan.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace texteditcontroller {

// From this content version a field's bounds reach the editor in pixels
// of the stage, not as they stand.
constexpr int kBoundsInPixelsVersion = 8;
// The field's soft-keyboard type code to the editor's keyboard type.
constexpr int32_t kKeyboardTypes[8] = { 0, 2, 3, 4, 6, 7, 5, 8 };
// A single-line editor narrower than this many points has no clear button.
constexpr double kClearButtonMinWidth = 80;
constexpr int32_t kClearButtonNever = 0;
constexpr int32_t kClearButtonAlways = 3;
// The single-line editor's "done" return key; correction off.
constexpr int32_t kReturnKeyDone = 9;
constexpr int32_t kAutocorrectionNo = 1;
// The editors' alignments.
constexpr int32_t kAlignLeft = 0;
constexpr int32_t kAlignCenter = 1;
constexpr int32_t kAlignRight = 2;

bool isTextField(SObject* node)
{
    return node && node->characterType() == CharacterDefinition::kEditText && node->editText();
}

// The field's text with "\n" line ends.
std::u16string fieldText(RichEdit* field)
{
    return field->getText(0, field->textLength, u'\n');
}

// The controller the fields' text-input hook asks: the newest one.
TextEditController* g_active = nullptr;

TextInputController* inputControllerOf(RichEdit* field)
{
    return g_active ? g_active->inputControllerFor(field) : nullptr;
}

} // namespace texteditcontroller

namespace tec = texteditcontroller;

TextEditController::TextEditController(CorePlayer* player, const void* stageView)
    : m_player(player)
    , m_stageView(stageView)
{
    if (m_player && m_player->gc())
        m_heldRoot = std::make_unique<VHgc::GCRoot>(m_player->gc(), &m_held, sizeof(m_held));
    // The fields find the controller of their native editing through their
    // hooks; the other hooks stay as they are.
    tec::g_active = this;
    if (textFieldHooks().textInputController != &tec::inputControllerOf) {
        TextFieldHooks hooks = textFieldHooks();
        hooks.textInputController = &tec::inputControllerOf;
        setTextFieldHooks(hooks);
    }
    m_keyboardObserver
        = SoftKeyboard::shared().addObserver([this](SoftKeyboard::Notice notice, const NativeRect& frame) {
              switch (notice) {
              case SoftKeyboard::Notice::WillShow:
                  break;
              case SoftKeyboard::Notice::DidShow:
                  keyboardDidShow(frame);
                  break;
              case SoftKeyboard::Notice::WillHide:
                  keyboardWillHide();
                  break;
              case SoftKeyboard::Notice::DidHide:
                  keyboardDidHide();
                  break;
              }
          });
}

TextEditController::~TextEditController()
{
    if (tec::g_active == this)
        tec::g_active = nullptr;
    SoftKeyboard::shared().removeObserver(m_keyboardObserver);
    // The editors go without calling back into a controller that is going.
    for (NativeTextView* editor : { m_textInputField.get(), m_textInputView.get() })
        if (editor)
            editor->setDelegate(nullptr);
}

View* TextEditController::view() const
{
    DisplayList* list = m_player ? m_player->mainDisplayList() : nullptr;
    return list ? &list->view() : nullptr;
}

RichEdit* TextEditController::fieldOf(VHgc::GCWeakRef* ref) const
{
    SObject* node = ref ? ref->getAs<SObject>() : nullptr;
    return tec::isTextField(node) ? node->editText() : nullptr;
}

RichEdit* TextEditController::editedField() const
{
    return fieldOf(m_held.focusedField);
}

RichEdit* TextEditController::focusedEditText() const
{
    DisplayList* list = m_player ? m_player->mainDisplayList() : nullptr;
    SObject* focus = list ? list->focusNode() : nullptr;
    return tec::isTextField(focus) ? focus->editText() : nullptr;
}

std::unique_ptr<NativeTextView> TextEditController::makeEditor(bool multiline)
{
    // Hidden until a session, black system text, on the stage view.
    auto editor = std::make_unique<NativeTextView>(multiline);
    editor->textColor = 0xFF000000;
    editor->fontSize = 17;
    editor->hidden = true;
    editor->superview = m_stageView;
    editor->setDelegate(this);
    return editor;
}

NativeTextView& TextEditController::textInputField()
{
    if (!m_textInputField) {
        m_textInputField = makeEditor(false);
        m_textInputField->clearButtonMode = tec::kClearButtonAlways;
        m_textInputField->returnKeyType = tec::kReturnKeyDone;
    }
    return *m_textInputField;
}

NativeTextView& TextEditController::textInputView()
{
    if (!m_textInputView) {
        m_textInputView = makeEditor(true);
        m_textInputView->autocorrectionType = tec::kAutocorrectionNo;
    }
    return *m_textInputView;
}

TextInputController* TextEditController::inputControllerFor(RichEdit* field)
{
    return field && !m_editSessionEnded && field == fieldOf(m_held.editFieldObject) ? &m_fieldInput : nullptr;
}

void TextEditController::FieldInput::editBoundsChanged(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax)
{
    // The field's bounds on the stage, in twips.
    m_owner.onEditTextGlobalBoundsChanged(m_owner.editedField(), SRECT { xmin, xmax, ymin, ymax });
}

double TextEditController::scaleFactor() const
{
    DisplayList* list = m_player ? m_player->mainDisplayList() : nullptr;
    PlatformView* platform = list ? list->platformView() : nullptr;
    if (!platform)
        return 1;
    const SRECT frame = list->movieFrame();
    const double contentWidth = (double(frame.xmax) - frame.xmin) / 20;
    const PlatformView::Bounds bounds = platform->bounds();
    return contentWidth > 0 && bounds.width > 0 ? bounds.width / contentWidth : 1;
}

NativeRect TextEditController::twipsToFrame(const SRECT& twips) const
{
    // The screen's scale first, truncated, then (from version 8) twips to
    // points of the stage view.
    const double s = StageViewPan::shared().screenScale() > 0 ? StageViewPan::shared().screenScale() : 1;
    const double x = std::trunc(twips.xmin / s), y = std::trunc(twips.ymin / s);
    const double width = std::trunc((double(twips.xmax) - twips.xmin) / s);
    const double height = std::trunc((double(twips.ymax) - twips.ymin) / s);
    if (m_player && m_player->currentQMVVersion() < tec::kBoundsInPixelsVersion)
        return { x, y, width, height };
    const double f = scaleFactor();
    return { x / 20 * f, y / 20 * f, width / 20 * f, height / 20 * f };
}

NativeRect TextEditController::editFieldBounds(RichEdit* field) const
{
    SObject* node = field->node();
    return twipsToFrame(node && m_player ? m_player->coordinates().getBoundsOnStage(node) : SRECT {});
}

namespace texteditcontroller {

// Twice the scale of the field's node and its ancestors below the root:
// the field's gutter, as the editor's insets must match it.
void gutterOf(SObject* node, double* x, double* y)
{
    double scaleX = 1, scaleY = 1;
    for (SObject* at = node; at && at->parent(); at = at->parent()) {
        scaleX *= std::hypot(at->matrix.getA(), at->matrix.getB());
        scaleY *= std::hypot(at->matrix.getC(), at->matrix.getD());
    }
    *x = 2 * scaleX;
    *y = 2 * scaleY;
}

} // namespace texteditcontroller

void TextEditController::setNativeEditorFrame(const NativeRect& frame, RichEdit* field)
{
    m_cachedEditFieldBounds = frame;
    const double s = StageViewPan::shared().screenScale() > 0 ? StageViewPan::shared().screenScale() : 1;
    const bool retina = s > 1;
    const double margin = scaleFactor() * field->currentParaFormat.leftMargin / 20;
    double gx = 2, gy = 2;
    tec::gutterOf(field->node(), &gx, &gy);
    const double gutterX = -(gx - 2) / s, gutterY = -(gy - 2) / s;
    if (field->flags & RichEdit::kMultiline) {
        // The text view takes the field's frame; its margins put its text
        // over the field's, the insets letting it scroll to them.
        NativeTextView& editor = textInputView();
        editor.frame = frame;
        const int32_t align = field->currentParaFormat.align;
        const double a = align == EParaFormat::kCenter ? (retina ? -3 : 4)
            : align == EParaFormat::kRight             ? (retina ? -4.5 : 8)
                                                       : 0;
        m_textInputViewLeftMargin = (retina ? 7 : 6) + a + gutterX - margin / s - 3.5 * gx;
        m_textInputViewTopMargin = (retina ? 8.5 : 7) + gutterY;
        editor.contentInset = { -m_textInputViewTopMargin, -m_textInputViewLeftMargin, 0, 0 };
    } else {
        NativeTextView& editor = textInputField();
        const double dx = (retina ? -1 : -2) + gutterX - margin / s;
        const double dy = (retina ? 0.2 : -1) + gutterY;
        editor.frame = { frame.x - dx, frame.y - dy, frame.width + dx, frame.height + dy };
        editor.clearButtonMode
            = frame.width + dx < tec::kClearButtonMinWidth ? tec::kClearButtonNever : tec::kClearButtonAlways;
    }
    if (StageViewPan::shared().panningEnabled())
        scrollEditTextIntoView();
}

bool TextEditController::showSoftKeyboard(bool show)
{
    View* shown = view();
    if (!shown)
        return false;
    // 1. A full screen that takes no typing shows no keyboard.
    if (shown->isFullScreen() && !shown->client().isFullScreenInteractive())
        return false;
    // 2. Nothing to do when the keyboard is already as asked for this field.
    RichEdit* field = focusedEditText();
    if (show == m_keyboardActive && field && field == editedField())
        return true;
    // 3. A visible editor's session ends.
    for (NativeTextView* editor : { m_textInputView.get(), m_textInputField.get() })
        if (editor && !editor->hidden) {
            m_editSessionEnded = true;
            editor->resignFirstResponder();
        }
    // 4. Hold the focused field, with no edit in progress.
    m_held.focusedField = field ? VHgc::GC::getWeakRef(field->node()) : nullptr;
    m_held.editFieldObject = nullptr;
    // 5. Only an editable field the content lets have the keyboard.
    bool prevented = false;
    if (field && show && !field->isReadOnly())
        prevented = shown->onSoftKeyboard(View::kSoftKeyboardActivating, 0, 0, 0, 0, false);
    field = editedField();
    if (!field || !show || field->isReadOnly() || prevented) {
        m_held.focusedField = nullptr;
        return true;
    }
    // 6. Start the edit: the native editor takes the field's text, format and selection.
    m_softKeyboardHidingPanningEnabled = false;
    m_suppressSelectionChange = false;
    m_triggerType = 0;
    m_held.editFieldObject = m_held.focusedField;
    m_held.lastEditedField = m_held.focusedField;
    m_editFieldMaxChars = std::max(field->maxChars, 0);
    const ECharFormat& format = field->currentCharFormat;
    const int version = field->movieVersion();
    const double s = StageViewPan::shared().screenScale() > 0 ? StageViewPan::shared().screenScale() : 1;
    const double fontSize = std::abs(format.size) / 20.0 / s;
    const bool multiline = field->flags & RichEdit::kMultiline;
    NativeTextView& editor = multiline ? textInputView() : textInputField();
    editor.fontName = format.font ? format.font->faceFor(version).c_str() : "";
    editor.fontSize = std::trunc(fontSize * scaleFactor() + 0.5);
    editor.textColor = format.color;
    const int32_t align = field->currentParaFormat.align;
    editor.textAlignment = align == EParaFormat::kCenter ? tec::kAlignCenter
        : align == EParaFormat::kRight                   ? tec::kAlignRight
                                                         : tec::kAlignLeft;
    const int32_t code = field->softKeyboardCode;
    editor.keyboardType = code >= 0 && code < 8 ? tec::kKeyboardTypes[code] : 0;
    editor.secureTextEntry = (field->flags & RichEdit::kPassword) != 0;
    setNativeEditorFrame(editFieldBounds(field), field);
    editor.setText(tec::fieldText(field));
    const int64_t begin = std::min(field->selectionBegin, field->selectionEnd);
    const int64_t length = std::llabs(field->selectionEnd - field->selectionBegin);
    if (multiline) {
        // 7. The field's first visible line at the top.
        editor.setContentOffset({ m_textInputViewLeftMargin,
            m_textInputViewTopMargin + editor.lineHeight() * std::max(field->scrollV, 0) });
        m_selectionRange = { begin, length };
        editor.setSelectedRange(m_selectionRange);
    }
    editor.becomeFirstResponder();
    if (multiline)
        editor.scrollRangeToVisible(editor.selectedRange());
    // 9. The keyboard is up: panning may hide it again.
    m_softKeyboardHidingPanningEnabled = true;
    return true;
}

void TextEditController::startEditingSession(bool multiline)
{
    m_editSessionEnded = false;
    NativeTextView& editor = multiline ? textInputView() : textInputField();
    editor.hidden = false;
    if (multiline)
        editor.scrollEnabled = true;
    if (RichEdit* field = fieldOf(m_held.editFieldObject))
        enterPlayer(m_player, [&] {
            // The editor shows the text now: the field draws none of its own.
            field->flags |= RichEdit::kNativeEditing;
            if (SObject* node = field->node())
                node->invalidate();
        });
}

void TextEditController::endEditingSession(bool multiline)
{
    m_editSessionEnded = true;
    // The session's field draws again, also after Return has stopped its
    // write-back: a field left marked as edited natively would never show
    // its text again.
    if (RichEdit* field = editedField())
        enterPlayer(m_player, [&] {
            field->flags &= ~RichEdit::kNativeEditing;
            // The editor's scroll first: the invalidation tells the field's
            // listeners of a scroll it brings, which a scroll set after it
            // would change unheard.
            if (multiline)
                adjustFieldScroll(field);
            if (SObject* node = field->node())
                node->invalidate();
            m_player->pacing().updateDisplay();
        });
    NativeTextView& editor = multiline ? textInputView() : textInputField();
    editor.hidden = true;
    if (multiline)
        editor.scrollEnabled = false;
    m_held.focusedField = nullptr;
}

void TextEditController::adjustFieldScroll(RichEdit* field)
{
    if (!(field->flags & RichEdit::kMultiline) || !m_textInputView)
        return;
    // The editor opened at its top margin plus the field's scroll in lines;
    // its whole lines past that margin are the field's scroll. Dividing by
    // the line height cut to whole points, or taking the unscaled margin,
    // would hand a field scrolled far down a line more than it had.
    const double height = m_textInputView->lineHeight();
    if (height < 1)
        return;
    const double line = std::round((m_textInputView->contentOffset().y - m_textInputViewTopMargin) / height);
    field->setScrollV(int32_t(std::clamp(line, 0.0, double(field->getMaxScrollV()))));
}

void TextEditController::didScroll(NativeTextView& editor)
{
    // The multi-line editor scrolls up and down only.
    if (&editor == m_textInputView.get() && editor.contentOffset().x != m_textInputViewLeftMargin)
        editor.setContentOffset({ m_textInputViewLeftMargin, editor.contentOffset().y });
}

bool TextEditController::setTextAndDispatchEvents(const std::u16string& text)
{
    bool result = true;
    enterPlayer(m_player, [&] {
        RichEdit* field = fieldOf(m_held.editFieldObject);
        if (m_editSessionEnded || !field || !editedField())
            return;
        const std::u16string before = tec::fieldText(field);
        m_suppressSelectionChange = true;
        field->setTextUtf8("");
        m_suppressSelectionChange = false;
        // Unfiltered: the editor kept the field's limits as it was typed.
        field->insertText(reinterpret_cast<const uint16_t*>(text.data()),
            int32_t(std::min<size_t>(text.size(), INT32_MAX)), false, false);
        if (!(field->flags & RichEdit::kNativeEditing))
            if (SObject* node = field->node())
                node->invalidate();
        const TextFieldHooks& hooks = textFieldHooks();
        if (tec::fieldText(field) != before && hooks.hasScriptObject && hooks.hasScriptObject(field)
            && hooks.dispatchScriptEvent)
            hooks.dispatchScriptEvent(field, "change", "[textChangeEvent]");
        // A "change" listener may have ended the session or let the field go.
        field = fieldOf(m_held.editFieldObject);
        if (field && m_selectionRange.location != NativeRange::kNotFound)
            field->setSelection(m_selectionRange.location,
                m_selectionRange.location + m_selectionRange.length, !m_editSessionEnded, false, true, false);
    });
    return result;
}

void TextEditController::onEditTextGlobalBoundsChanged(RichEdit* field, const SRECT& twips)
{
    if (!fieldOf(m_held.editFieldObject) || field != editedField())
        return;
    setNativeEditorFrame(twipsToFrame(twips), field);
}

bool TextEditController::editTextNeedsNewGlobalBounds(RichEdit* field) const
{
    return field && field == editedField();
}

void TextEditController::onEditTextSelectionChanged(bool noScroll)
{
    RichEdit* field = fieldOf(m_held.editFieldObject);
    if (!field || focusedEditText() != editedField())
        return;
    if (!m_textInputView || m_textInputView->hidden || noScroll || m_suppressSelectionChange)
        return;
    const int64_t length = int64_t(m_textInputView->text().size());
    const int64_t begin = std::min(std::min(field->selectionBegin, field->selectionEnd), length);
    const int64_t count = std::llabs(field->selectionEnd - field->selectionBegin);
    if (begin != m_selectionRange.location || count != m_selectionRange.length) {
        m_selectionRange = { begin, count };
        m_textInputView->setSelectedRange(m_selectionRange);
    }
    m_textInputView->scrollRangeToVisible(m_textInputView->selectedRange());
}

bool TextEditController::isTouchPointInsideSoftKeyboardViewArea(double, double y) const
{
    return m_keyboardActive && y >= StageViewPan::shared().bounds().height - m_cachedKeyboardHeight;
}

void TextEditController::scrollEditTextIntoView()
{
    StageViewPan& pan = StageViewPan::shared();
    const NativeRect bounds = pan.bounds();
    if (fieldOf(m_held.editFieldObject) && m_keyboardActive && editedField()) {
        const double visible = bounds.height - m_cachedKeyboardHeight;
        NativeRect rect = m_cachedEditFieldBounds;
        rect.height = std::min(rect.height, visible);
        pan.scrollRectIntoView(rect, { bounds.x, bounds.y, bounds.width, visible });
    } else {
        pan.scrollRectIntoView(bounds, bounds);
    }
}

void TextEditController::didBeginEditing(NativeTextView& editor)
{
    if (&editor == m_textInputField.get() || &editor == m_textInputView.get())
        startEditingSession(editor.multiline());
}

void TextEditController::didEndEditing(NativeTextView& editor)
{
    if (&editor == m_textInputField.get() || &editor == m_textInputView.get())
        endEditingSession(editor.multiline());
}

bool TextEditController::shouldChangeText(
    NativeTextView& editor, NativeRange range, const std::u16string& text)
{
    bool allowed = false;
    enterPlayer(m_player, [&] {
        RichEdit* field = editedField();
        if (!field)
            return;
        // The limit counts what the editor would hold.
        if (m_editFieldMaxChars > 0
            && int64_t(editor.text().size()) + int64_t(text.size()) - range.length > m_editFieldMaxChars)
            return;
        allowed = field->restrictAllows(reinterpret_cast<const uint16_t*>(text.data()),
            int32_t(std::min<size_t>(text.size(), INT32_MAX)), true);
    });
    return allowed;
}

void TextEditController::didChangeText(NativeTextView& editor)
{
    if (editor.multiline()) {
        didScroll(editor);
        m_selectionRange = editor.selectedRange();
    } else {
        m_selectionRange = { NativeRange::kNotFound, 0 };
    }
    setTextAndDispatchEvents(editor.text());
}

void TextEditController::didChangeSelection(NativeTextView& editor)
{
    if (!editor.multiline() || editor.selectedRange() == m_selectionRange)
        return;
    m_selectionRange = editor.selectedRange();
    enterPlayer(m_player, [&] {
        RichEdit* field = fieldOf(m_held.editFieldObject);
        if (!field)
            return;
        const int64_t end = m_selectionRange.location + m_selectionRange.length;
        if (field->selectionBegin != m_selectionRange.location || field->selectionEnd != end)
            field->setSelection(m_selectionRange.location, end, false, false, true, false);
    });
}

bool TextEditController::shouldReturn(NativeTextView& editor)
{
    setTextAndDispatchEvents(editor.text());
    if (fieldOf(m_held.editFieldObject) && editedField()) {
        m_triggerType = 1;
        m_held.editFieldObject = nullptr;
        // Enter down and up, then the focus goes (with its events).
        if (View* shown = view())
            shown->onNativeTextReturn();
    }
    editor.resignFirstResponder();
    return true;
}

void TextEditController::keyboardDidShow(const NativeRect& frame)
{
    m_cachedKeyboardHeight = frame.height;
    m_cachedKeyboardWidth = frame.width;
    m_keyboardActive = true;
    View* shown = view();
    if (!editedField() || !shown)
        return;
    const double s = StageViewPan::shared().screenScale() > 0 ? StageViewPan::shared().screenScale() : 1;
    const double boundsHeight = StageViewPan::shared().bounds().height;
    shown->onSoftKeyboard(View::kSoftKeyboardActivate, 0,
        int32_t(s * int32_t(boundsHeight - m_cachedKeyboardHeight)), int32_t(s * m_cachedKeyboardWidth),
        int32_t(s * m_cachedKeyboardHeight), false);
    if (StageViewPan::shared().panningEnabled())
        scrollEditTextIntoView();
}

void TextEditController::keyboardWillHide()
{
    m_controllerShouldPan = editedField() != nullptr;
}

void TextEditController::keyboardDidHide()
{
    m_keyboardActive = false;
    m_cachedKeyboardHeight = 0;
    if (!m_controllerShouldPan)
        return;
    m_controllerShouldPan = false;
    enterPlayer(m_player, [&] {
        View* shown = view();
        InputScriptHooks* hooks = m_player->inputScriptHooks();
        SObject* owner = shown ? shown->softKeyboardOwner() : nullptr;
        if (shown && owner && hooks && hooks->interactiveOf(owner).needsSoftKeyboard) {
            shown->onSoftKeyboard(View::kSoftKeyboardDeactivate, 0, 0, 0, 0, m_triggerType == 1);
        } else if (hooks) {
            // The keyboard of a field that asked nothing of it goes for the
            // whole stage: the field last edited hears it, and it bubbles.
            SObject* field = m_held.lastEditedField ? m_held.lastEditedField->getAs<SObject>() : nullptr;
            hooks->setSoftKeyboardRect(SRECT { 0, 0, 0, 0 });
            if (field)
                hooks->dispatchSoftKeyboardEvent(
                    field, "softKeyboardDeactivate", false, nullptr, "userTriggered");
        }
    });
    if (StageViewPan::shared().panningEnabled() && m_softKeyboardHidingPanningEnabled)
        scrollEditTextIntoView();
    m_triggerType = 0;
}
