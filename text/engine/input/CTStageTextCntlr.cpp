// text/engine/input/CTStageTextCntlr.cpp
#include "text/engine/input/CTStageText.h"
#include "text/engine/input/StageViewPan.h"

#include <algorithm>
#include <cmath>

CTStageTextCntlr::CTStageTextCntlr(CTStageText* owner, const PlatformStageText::InitOptions& options)
    : m_stageText(owner)
    , m_multiline(options.multiline)
    , m_panning(StageViewPan::shared().panningEnabled())
{
    m_keyboardObserver
        = SoftKeyboard::shared().addObserver([this](SoftKeyboard::Notice notice, const NativeRect& endFrame) {
              keyboardNotice(notice, endFrame);
          });
}

CTStageTextCntlr::~CTStageTextCntlr()
{
    *m_alive = false;
    SoftKeyboard::shared().removeObserver(m_keyboardObserver);
    if (m_textView)
        m_textView->setDelegate(nullptr);
}

NativeTextView& CTStageTextCntlr::textView()
{
    if (m_textView)
        return *m_textView;
    m_textView = std::make_unique<NativeTextView>(m_multiline);
    NativeTextView& view = *m_textView;
    if (!m_multiline)
        view.clearButtonMode = 1;
    view.setDelegate(this);
    view.autocapitalizationType = 0;
    view.autocorrectionType = 1;
    view.returnKeyType = 0;
    view.textColor = 0xFF000000;
    view.fontSize = 12;
    return view;
}

void CTStageTextCntlr::setStage(const void* stageView)
{
    textView().superview = stageView;
}

void CTStageTextCntlr::updateViewPort(const NativeRect& points)
{
    textView().frame = points;
}

void CTStageTextCntlr::setText(std::u16string text)
{
    if (!m_multiline)
        std::replace(text.begin(), text.end(), u'\t', u' ');
    textView().setText(std::move(text));
}

int32_t CTStageTextCntlr::convertToViewModeEnum(const std::string& mode)
{
    return mode == "never" ? 0 : mode == "unlessEditing" ? 2 : mode == "always" ? 3 : 1;
}

void CTStageTextCntlr::setClearButton(const std::string& mode)
{
    if (m_multiline)
        return;
    textView().clearButtonMode = m_editable ? convertToViewModeEnum(mode) : 0;
}

void CTStageTextCntlr::setEditable(bool editable)
{
    if (m_multiline)
        textView().editable = editable && !m_disableInteraction;
    m_editable = editable;
    if (!m_multiline && !editable)
        setClearButton("never");
    if (!editable)
        endEditing();
}

bool CTStageTextCntlr::editable() const
{
    if (m_textView && m_textView->superview && m_disableInteraction)
        return false;
    return m_editable;
}

void CTStageTextCntlr::setDisableInteraction(bool disable)
{
    m_disableInteraction = disable;
    if (disable)
        endEditing();
}

void CTStageTextCntlr::beginEditing()
{
    textView().becomeFirstResponder();
}

void CTStageTextCntlr::endEditing()
{
    if (m_textView)
        m_textView->resignFirstResponder();
}

int32_t CTStageTextCntlr::selectionStartIndex() const
{
    if (!m_multiline || !m_textView)
        return m_multiline ? 0 : -1;
    return int32_t(m_textView->selectedRange().location);
}

int32_t CTStageTextCntlr::selectionEndIndex() const
{
    if (!m_multiline)
        return -1;
    if (!m_textView)
        return 0;
    const NativeRange range = m_textView->selectedRange();
    return range.location == NativeRange::kNotFound ? -1 : int32_t(range.location + range.length);
}

void CTStageTextCntlr::setSelection(int32_t from, int32_t to)
{
    NativeTextView& view = textView();
    const uint32_t length = uint32_t(view.text().size());
    // Unsigned: a negative index counts as past the end.
    const uint32_t a = uint32_t(from) > length ? length : uint32_t(from);
    const uint32_t b = uint32_t(to) > length ? length : uint32_t(to);
    const uint32_t low = std::min(a, b);
    const uint32_t high = std::max(a, b);
    if (m_multiline) {
        view.setSelectedRange({ int64_t(low), int64_t(high - low) });
        return;
    }
    // A single-line field keeps its own selection; selecting all of it is
    // the one choice it takes, under a compatibility switch that current
    // content leaves off.
}

bool CTStageTextCntlr::shouldBeginEditing(NativeTextView&)
{
    if (!m_editable || m_disableInteraction)
        return false;
    // A keyboard already up (another field's) raises no new activating.
    if (SoftKeyboard::shared().shown())
        return true;
    return !m_stageText->softKeyboardActivating();
}

void CTStageTextCntlr::didBeginEditing(NativeTextView&)
{
    m_stageText->editingChanged(true);
}

void CTStageTextCntlr::didEndEditing(NativeTextView&)
{
    m_stageText->editingChanged(false);
}

bool CTStageTextCntlr::shouldChangeText(
    NativeTextView& view, NativeRange range, const std::u16string& replacement)
{
    const uint32_t most = m_stageText->maxCharsLimit();
    if (most != 0) {
        const int64_t delta = int64_t(replacement.size()) - range.length;
        const int64_t grown = int64_t(view.text().size()) + delta;
        // Unsigned: a negative limit sets none. Deleting is always allowed.
        if (delta >= 1 && uint64_t(grown) > uint64_t(most))
            return false;
    }
    if (replacement.empty() || !m_restrictMap)
        return true;
    return std::all_of(replacement.begin(), replacement.end(),
        [this](char16_t unit) { return m_restrictMap->isCharAvailable(unit, false); });
}

void CTStageTextCntlr::didChangeText(NativeTextView&)
{
    m_stageText->textChanged();
}

bool CTStageTextCntlr::shouldReturn(NativeTextView& view)
{
    const std::shared_ptr<bool> alive = m_alive;
    if (m_stageText->returnKey())
        return false;
    if (!*alive)
        return true; // the key's listeners disposed of the control
    m_deactivateTriggerType = 1;
    view.resignFirstResponder();
    return true;
}

void CTStageTextCntlr::keyboardNotice(SoftKeyboard::Notice notice, const NativeRect& endFrame)
{
    switch (notice) {
    case SoftKeyboard::Notice::WillShow:
        break;
    case SoftKeyboard::Notice::DidShow:
        keyboardDidShow(endFrame);
        break;
    case SoftKeyboard::Notice::WillHide:
        m_dispatchDeactivate = m_textView && m_textView->isFirstResponder();
        break;
    case SoftKeyboard::Notice::DidHide:
        keyboardDidHide();
        break;
    }
}

void CTStageTextCntlr::keyboardDidShow(const NativeRect& endFrame)
{
    if (!m_textView || !m_textView->isFirstResponder())
        return;
    // Device pixels of the keyboard's points.
    const int32_t scale = int32_t(StageViewPan::shared().screenScale());
    SRECT keyboard { int32_t(endFrame.x) * scale, int32_t(endFrame.x + endFrame.width) * scale,
        int32_t(endFrame.y) * scale, int32_t(endFrame.y + endFrame.height) * scale };
    if (keyboard.xmax < keyboard.xmin || keyboard.ymax < keyboard.ymin)
        keyboard.setEmpty();
    panStageForVisibility(endFrame);
    m_stageText->softKeyboardActivated(keyboard);
}

void CTStageTextCntlr::keyboardDidHide()
{
    if (!m_dispatchDeactivate)
        return;
    m_stageText->softKeyboardDeactivated(m_deactivateTriggerType);
    m_deactivateTriggerType = 0;
    if (m_panning) {
        const NativeRect bounds = StageViewPan::shared().bounds();
        StageViewPan::shared().scrollRectIntoView(bounds, bounds);
    }
    m_dispatchDeactivate = true;
}

void CTStageTextCntlr::panStageForVisibility(const NativeRect& keyboard)
{
    if (!m_panning || !m_textView)
        return;
    StageViewPan& pan = StageViewPan::shared();
    NativeRect visible = pan.bounds();
    visible.height = std::max(0.0, visible.height - keyboard.height);
    NativeRect field = m_textView->frame;
    field.height = std::min(field.height, visible.height);
    pan.scrollRectIntoView(field, visible);
}
