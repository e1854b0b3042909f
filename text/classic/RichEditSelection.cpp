// text/classic/RichEditSelection.cpp: the selection, caret movement by
// character, word, line, page and paragraph, and focus changes.
#include <algorithm>

#include "player/core/CorePlayer.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextFieldHooks.h"
#include "text/classic/TextInputController.h"

namespace {

bool isCaretSpace(uint16_t code)
{
    return code == '\t' || code == '\n' || code == '\r' || code == ' ';
}

} // namespace

void RichEdit::setSelection(
    int64_t begin, int64_t end, bool noScroll, bool keepAsLast, bool takeFormats, bool force)
{
    // 1. Clamp the range to the text; an unchanged one does nothing unless forced.
    const int64_t cappedBegin = std::min(begin, textLength);
    const int64_t cappedEnd = std::min(end, textLength);
    begin = std::clamp<int64_t>(begin, 0, textLength);
    end = std::clamp<int64_t>(end, 0, textLength);
    const bool changed = begin != selectionBegin || end != selectionEnd;
    if (!changed && !force)
        return;
    // 2. Store the selection, and keep it as the last one when asked.
    selectionBegin = begin;
    selectionEnd = end;
    if (cappedBegin > 0 || cappedEnd > 0 || keepAsLast) {
        lastSelectionBegin = begin;
        lastSelectionEnd = end;
    }
    // 3. The character whose formats the caret takes.
    const int version = movieVersion();
    int32_t caretOffset = 0;
    const int32_t caretLine = lineOfIndex(end, &caretOffset);
    int64_t m = end;
    if (version == 8) {
        m = selecting ? end - 1 : end;
    } else if (version >= 9) {
        if (begin == end)
            m = caretOffset == 0 ? end : end - 1;
        else
            m = selecting ? end - 1 : end;
    }
    // 4. The caret's x, unless it is kept for moving up and down.
    if (!keepCaretX)
        caretX = int32_t(getCharX(caretLine, caretOffset));
    keepCaretX = false;
    // 5. The caret's character lends its formats to what is typed next.
    EChar at {};
    if (takeFormats && (!force || changed) && getCharAt(std::max<int64_t>(m, 0), &at)) {
        if (!formatsFromCaret) {
            savedCharFormat = currentCharFormat;
            savedParaFormat = currentParaFormat;
        }
        currentCharFormat = *charFormatAt(at.charFormat);
        if (version >= 9)
            currentParaFormat = *paraFormatAt(at.paraFormat);
        formatsFromCaret = true;
    }
    // 6. Report the caret, and scroll to it unless asked not to.
    reportCaret(noScroll);
    if (!noScroll) {
        updateDeviceMatrix();
        scrollToCaret();
    }
}

void RichEdit::reportCaret(bool noScroll)
{
    // Only the focused field's caret matters to the platform's text input.
    DisplayList* list = m_player ? m_player->mainDisplayList() : nullptr;
    if (!m_node || !list || list->focusNode() != m_node)
        return;
    TextInputController* controller = inputController();
    if (!controller)
        return;
    controller->caretMoved(noScroll);
    SRECT caret {};
    if (!controller->wantsCaretRect() || !getCharBoundaries(selectionEnd, &caret, true))
        return;
    // The caret where the field shows it: less the scroll, inside the
    // text's bounds, on the stage.
    const int64_t left = int64_t(scrollH) * 20;
    const int64_t above = heightAboveScroll();
    auto within = [](int64_t v, int32_t low, int32_t high) {
        return int32_t(std::clamp<int64_t>(v, low, std::max(low, high)));
    };
    caret.xmin = within(caret.xmin - left, textBounds.xmin, textBounds.xmax);
    caret.xmax = within(caret.xmax - left, textBounds.xmin, textBounds.xmax);
    caret.ymin = within(caret.ymin - above, textBounds.ymin, textBounds.ymax);
    caret.ymax = within(caret.ymax - above, textBounds.ymin, textBounds.ymax);
    controller->caretRectChanged(m_player->coordinates().localRectOnStage(m_node, caret));
}

void RichEdit::moveRight(bool byWord, bool extend)
{
    if (!isSelectable())
        return;
    int64_t caret = selectionEnd;
    if (byWord) {
        caret = nextWordEnd(selectionEnd);
        EChar c {};
        while (caret < textLength && getCharAt(caret, &c) && isCaretSpace(c.code))
            ++caret;
    } else if (selectionBegin == selectionEnd || extend || interactionMode == 1) {
        caret = std::min(selectionEnd + 1, textLength);
    } else {
        caret = std::max(selectionBegin, selectionEnd);
    }
    if (splitsSurrogatePair(caret))
        ++caret;
    const bool keepAnchor = extend || interactionMode == 1;
    setSelection(keepAnchor ? selectionBegin : caret, caret, false, false, true, false);
    scrollToCaret();
}

void RichEdit::moveLeft(bool byWord, bool extend)
{
    if (!isSelectable())
        return;
    int64_t caret = selectionEnd;
    if (byWord)
        caret = previousWordStart(selectionEnd);
    else if (selectionBegin == selectionEnd || extend || interactionMode == 1)
        caret = std::max<int64_t>(selectionEnd - 1, 0);
    else
        caret = std::min(selectionBegin, selectionEnd);
    if (splitsSurrogatePair(caret))
        --caret;
    const bool keepAnchor = extend || interactionMode == 1;
    setSelection(keepAnchor ? selectionBegin : caret, caret, false, false, true, false);
    scrollToCaret();
}

void RichEdit::moveUp(bool extend)
{
    moveByLine(-1, extend);
}

void RichEdit::moveDown(bool extend)
{
    moveByLine(1, extend);
}

void RichEdit::moveByLine(int32_t step, bool extend)
{
    if (!isSelectable())
        return;
    int32_t offset = 0;
    const int32_t line = lineOfIndex(selectionEnd, &offset);
    const int64_t target = int64_t(line) + step;
    int64_t caret = selectionEnd;
    // The first and the last line keep the caret; otherwise it goes to the
    // remembered x on the next line.
    if (target >= 0 && target < lineCount()) {
        keepCaretX = true;
        caret = charIndexOf(int32_t(target), getOffsetNearX(int32_t(target), caretX, 0));
        if (splitsSurrogatePair(caret))
            ++caret;
    }
    const bool keepAnchor = extend || interactionMode == 1;
    setSelection(keepAnchor ? selectionBegin : caret, caret, false, false, true, false);
    keepCaretX = false;
    scrollToCaret();
}

int64_t RichEdit::indexLinesAway(int64_t index, int32_t step)
{
    int32_t offset = 0;
    const int32_t line = lineOfIndex(index, &offset);
    const int64_t target = int64_t(line) + step;
    if (target < 0)
        return 0;
    if (target > lineCount() - 1)
        return textLength;
    const auto to = int32_t(target);
    return charIndexOf(to, std::min(offset, lineCharCount(to)));
}

void RichEdit::pageUp(bool extend)
{
    if (!isSelectable())
        return;
    const int32_t page = visibleLineCount();
    scrollV = std::max(0, int32_t(std::min<int64_t>(int64_t(scrollV) - page, getMaxScrollV())));
    const int64_t caret = indexLinesAway(selectionEnd, -page);
    setSelection(extend ? selectionBegin : caret, caret, false, false, true, false);
    scrollToCaret();
}

void RichEdit::pageDown(bool extend)
{
    if (!isSelectable())
        return;
    const int32_t page = visibleLineCount();
    scrollV = std::max(0, int32_t(std::min<int64_t>(int64_t(scrollV) + page, getMaxScrollV())));
    const int64_t caret = indexLinesAway(selectionEnd, page);
    setSelection(extend ? selectionBegin : caret, caret, false, false, true, false);
    scrollToCaret();
}

void RichEdit::moveToLineStart(bool extend)
{
    int32_t offset = 0;
    const int32_t line = lineOfIndex(selectionEnd, &offset);
    const int64_t caret = charIndexOf(line, 0);
    setSelection(extend ? selectionBegin : caret, caret, false, false, true, false);
}

void RichEdit::moveToLineEnd(bool extend)
{
    int32_t offset = 0;
    const int32_t line = lineOfIndex(selectionEnd, &offset);
    int32_t end = lineCharCount(line);
    const ELine* each = lines.empty() ? nullptr : lines[size_t(line)];
    if (each && end > 0 && ((*each)[end - 1].code == '\n' || (*each)[end - 1].code == '\r'))
        --end;
    const int64_t caret = charIndexOf(line, end);
    setSelection(extend ? selectionBegin : caret, caret, false, false, true, false);
}

void RichEdit::toParagraphStart()
{
    const int64_t p = getFirstCharInParagraph(selectionEnd);
    setSelection(p, p, false, false, true, false);
}

void RichEdit::extendToParagraphStart()
{
    setSelection(getFirstCharInParagraph(selectionBegin), selectionEnd, false, false, true, false);
}

void RichEdit::toParagraphEnd()
{
    const int64_t q = getParagraphEnd(selectionEnd);
    setSelection(q, q, false, false, true, false);
}

void RichEdit::extendToParagraphEnd()
{
    setSelection(selectionBegin, getParagraphEnd(selectionEnd), false, false, true, false);
}

void RichEdit::extendToDocumentEnd()
{
    setSelection(selectionBegin, textLength, false, false, true, false);
}

void RichEdit::selectAll(bool noScroll)
{
    if (!isSelectable())
        return;
    setSelection(0, textLength, noScroll, false, true, false);
    if (!noScroll)
        scrollH = 0;
    if (TextInputController* controller = inputController(); controller && controller->acceptsSelectAll())
        selecting = true;
}

void RichEdit::setFocus(bool focused)
{
    const TextFieldHooks& hooks = textFieldHooks();
    if (focused) {
        reportCaret(false);
    } else {
        if (hooks.hasScriptObject && hooks.hasScriptObject(this))
            saveSelection();
        if (!alwaysShowSelection)
            setSelection(0, 0, true, false, true, true);
    }
    setInteractionMode(0);
}

void RichEdit::saveSelection()
{
    lastSelectionBegin = selectionBegin;
    lastSelectionEnd = selectionEnd;
}

void RichEdit::restoreSelection()
{
    if (lastSelectionBegin < 0 && lastSelectionEnd < 0)
        setSelection(0, textLength, false, false, true, false);
    else
        setSelection(lastSelectionBegin, lastSelectionEnd, false, true, true, false);
}

void RichEdit::setInteractionMode(int32_t mode)
{
    if (mode == interactionMode)
        return;
    interactionMode = mode;
    const TextFieldHooks& hooks = textFieldHooks();
    if (hooks.dispatchScriptEvent)
        hooks.dispatchScriptEvent(this, "textInteractionModeChange", nullptr);
    selecting = mode == 1;
}

TextInputController* RichEdit::inputController() const
{
    const TextFieldHooks& hooks = textFieldHooks();
    return hooks.textInputController ? hooks.textInputController(const_cast<RichEdit*>(this)) : nullptr;
}

bool RichEdit::nativeEditingActive() const
{
    TextInputController* controller = inputController();
    return controller && controller->nativeEditing();
}
