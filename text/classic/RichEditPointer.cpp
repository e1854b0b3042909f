// text/classic/RichEditPointer.cpp: presses, drags and releases (selection
// by character, word and paragraph), touch scrolling, auto-scroll while the
// pointer is held outside the field, links and inline images under the
// pointer, and the edit bounds reported to the platform's text input.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "player/core/CorePlayer.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/core/net/URLRequest.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/input/MouseState.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "text/classic/ImageTag.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextFieldHooks.h"
#include "text/classic/TextInputController.h"

namespace {

// A tap opens a link only when the pointer moved at most this far.
constexpr int32_t kTapSlop = 4;
// Horizontal touch scrolling: the dead zone and the step.
constexpr int32_t kTouchScrollSlop = 5;
constexpr int32_t kTouchScrollStep = 16;
// Auto-scroll waits more than this many milliseconds between steps.
constexpr int32_t kAutoScrollInterval = 99;

// Leading blanks are skipped and letter case is ignored, so " Event:go" matches and leaves rest at
// "go". When the scheme does not match, rest is not written, so callers must test the result
// first.
bool startsWithEventScheme(const char* url, const char** rest)
{
    while (*url == ' ' || *url == '\t' || *url == '\n' || *url == '\r')
        ++url;
    static constexpr char kScheme[] = "event:";
    // The bound leaves out the terminator of kScheme. A url shorter than the scheme stops at its
    // own terminator, which matches no scheme letter, so the loop does not read past the string.
    for (size_t i = 0; i + 1 < sizeof kScheme; ++i) {
        const char c = url[i];
        const char lower = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        if (lower != kScheme[i])
            return false;
    }
    *rest = url + sizeof kScheme - 1;
    return true;
}

} // namespace

int32_t RichEdit::now() const
{
    return m_player ? m_player->clock() : 0;
}

// Converts the point in place from pointer units to the layout units of the text. It must run once
// per point: a second pass would shift and transform coordinates that are already converted.
// Without embedded fonts the point stays as it is.
void RichEdit::mapPointer(int32_t* x, int32_t* y)
{
    if (!embedFonts())
        return;
    const TextFieldHooks& hooks = textFieldHooks();
    const int shift = hooks.rasterSupersampleShift ? std::clamp(hooks.rasterSupersampleShift(this), 0, 4) : 0;
    // The supersample shift comes before the matrix: with a shift of 2, x = 100 enters the
    // transform as 400. The unsigned cast keeps the shift well defined for negative coordinates,
    // left of or above the origin.
    SPOINT p { int32_t(uint32_t(*x) << shift), int32_t(uint32_t(*y) << shift) };
    deviceToText.transformPoint(p, &p);
    *x = p.x;
    *y = p.y;
}

bool RichEdit::mouseEvent(int32_t x, int32_t y, int32_t type, int32_t value)
{
    // Assumes that the event changes something; the handlers below clear the flag again where
    // nothing needs drawing.
    needsRedraw = true;
    if (type == kHover) {
        needsRedraw = false;
        return false;
    }
    // The unmapped point is kept because release measures the tap distance in pointer units,
    // whatever the scale of the text.
    const int32_t rawX = x;
    const int32_t rawY = y;
    mapPointer(&x, &y);
    lastMouseX = x;
    lastMouseY = y;
    switch (type) {
    case kPress: {
        const bool result = press(x, y, rawX, rawY, value);
        // Set after press and, for a release, cleared after release has run, because release still
        // reads it to decide whether to extend the selection a last time.
        pointerDown = true;
        return result;
    }
    case kMove:
        return move(x, y);
    case kRelease: {
        const bool result = release(x, y, rawX, rawY);
        pointerDown = false;
        return result;
    }
    default:
        return false;
    }
}

int64_t RichEdit::nearestBoundary(int32_t x, int32_t y)
{
    return getIndexAtPoint(x, y);
}

// Widens both ends outward to the unit of the mode: 1 takes whole words, 2 whole paragraphs
// without the closing break, and other values take the indices as they are. Callers pass begin <=
// end; a drag from the middle of one word to the middle of another thus covers both words.
void RichEdit::selectByMode(int32_t mode, int64_t begin, int64_t end)
{
    if (mode == 1)
        setSelection(wordStart(begin), wordEnd(end), true, false, true, false);
    else if (mode == 2)
        setSelection(getFirstCharInParagraph(begin), getParagraphEnd(end), true, false, true, false);
    else
        setSelection(begin, end, true, false, true, false);
}

bool RichEdit::press(int32_t x, int32_t y, int32_t rawX, int32_t rawY, int32_t clicks)
{
    pressTime = now();
    pressX = x;
    pressY = y;
    pressRawX = rawX;
    pressRawY = rawY;
    // Reference point for touchScroll, which moves it on with each step it takes, while pressX and
    // pressY stay where the press was.
    dragX = x;
    dragY = y;
    downInSelection = false;
    pressActive = true;
    TextInputController* controller = inputController();
    if (!controller || !isSelectable() || nativeEditingActive() || interactionMode != 1) {
        selecting = false;
    } else if (!selecting) {
        // The anchor is fixed at the press, so that a later drag selects from here. In the other
        // branch selecting stays off, and move takes the anchor from the press position if a drag
        // starts after all.
        selectionMode = 0;
        dragAnchor = getIndexAtPoint(x, y);
        selecting = true;
    }
    if (clicks == 1) {
        // 1. Over a link or not, a field that cannot be selected does no more.
        std::string target;
        const bool overLink = !linkAt(x, y, &target, false).empty();
        if (!isSelectable()) {
            needsRedraw = false;
            return overLink;
        }
        // 2. A press inside the selection may start a drag of it.
        int64_t c = nearestBoundary(x, y);
        // The index may fall between the two halves of a surrogate pair; stepping past it keeps
        // the caret from splitting one character.
        if (splitsSurrogatePair(c))
            ++c;
        // The range is half open: for a selection of 3 to 7, index 6 is inside and 7 is not. An
        // empty selection contains no index, so a plain caret does not count as a hit.
        if (c >= std::min(selectionBegin, selectionEnd) && c < std::max(selectionBegin, selectionEnd)) {
            downInSelection = true;
            return false;
        }
        // 3. A press outside the composition ends it; inside, it selects there.
        if (isEditable() && m_node && !compositionUpdate && compositionBegin != compositionEnd
            && controller) {
            // Both ends of the composition count as inside, so a press right at its edge keeps it
            // open.
            if (c < compositionBegin || c > compositionEnd)
                controller->endComposition();
            else
                controller->compositionRangeSelected(selectionBegin, selectionEnd);
        }
        // 4. With an input controller, the click waits for the release.
        if (controller && !nativeEditingActive()) {
            // Placing the caret is put off until release, since the press may still turn into a
            // scroll or a drag; both clear this flag.
            pendingClick = true;
            return true;
        }
        // 5. Otherwise the caret goes where the press is.
        selectionMode = 0;
        dragAnchor = dragCaret = c;
        selectByMode(0, c, c);
    } else if (clicks == 2) {
        if (!isSelectable())
            return true;
        // An existing selection is kept and can be dragged further; word selection starts from a
        // bare caret.
        if (selectionBegin != selectionEnd) {
            selecting = true;
        } else if (flags & kPassword) {
            // The whole text is selected instead of a word, so the selection does not show where
            // words begin and end in hidden text.
            setSelection(0, textLength, true, false, true, false);
        } else {
            const int64_t i = getIndexAtPoint(x, y);
            setSelection(wordStart(i), wordEnd(i), true, false, true, false);
            // Kept for extendToPoint, so that dragging on after the double click grows the
            // selection word by word.
            selectionMode = 1;
        }
    } else if (clicks >= 3) {
        if (!isSelectable())
            return true;
        const int64_t i = getIndexAtPoint(x, y);
        selectByMode(2, i, i);
        // An empty paragraph yields an empty selection; the mode and anchor then stay as they
        // were.
        if (selectionBegin != selectionEnd) {
            dragAnchor = dragCaret = i;
            selectionMode = 2;
            selecting = true;
        }
    }
    return true;
}

// Moves the free end of the selection while dragAnchor stays put. The ends are ordered before they
// are widened, so dragging backward works too: with the anchor at 10 and the pointer at 4,
// selectByMode gets 4 and 10.
void RichEdit::extendToPoint(int32_t x, int32_t y)
{
    int64_t i = nearestBoundary(x, y);
    // Inside a surrogate pair the index steps away from the anchor, so the pair is taken in whole.
    // With the anchor at 10, a split at 5 becomes 4; with the anchor at 2, it becomes 6.
    if (splitsSurrogatePair(i))
        i += i < dragAnchor ? -1 : 1;
    dragCaret = i;
    selectByMode(selectionMode, std::min(dragAnchor, i), std::max(dragAnchor, i));
}

// Taken only when a press or a selection of this field is in progress (a
// field that cannot be selected: while it scrolls under the pointer), so
// that other moves reach the rest of the stage.
bool RichEdit::move(int32_t x, int32_t y)
{
    TextInputController* controller = inputController();
    if (!isSelectable()) {
        if (!controller || nativeEditingActive())
            return false;
        touchScroll(x, y);
        return pointerDown;
    }
    if (!selecting && !pressActive)
        return false;
    if (!controller)
        return true;
    // Unless native editing is active, a move selects text only in interaction mode 1 with the
    // pointer down; otherwise it is treated as a touch scroll.
    if (!nativeEditingActive() && (interactionMode != 1 || !pointerDown)) {
        touchScroll(x, y);
        return true;
    }
    if (!selecting) {
        selecting = true;
        // The selection starts late, so its anchor comes from the stored press position and not
        // from the current point; otherwise the text passed over since the press would be left
        // out.
        int64_t anchor = nearestBoundary(pressX, pressY);
        if (splitsSurrogatePair(anchor))
            ++anchor;
        dragAnchor = anchor;
    }
    extendToPoint(x, y);
    pendingClick = false;
    return true;
}

void RichEdit::touchScroll(int32_t x, int32_t y)
{
    if (!pointerDown)
        return;
    needsRedraw = false;
    int32_t h = 0;
    if (!lines.empty()) {
        LineMetrics m;
        getLineMetrics(0, &m);
        h = m.height;
    }
    int32_t step = 0;
    if (int64_t(y) > int64_t(dragY) + h) {
        dragY = y;
        step = -1;
    } else if (int64_t(y) < int64_t(dragY) - h) {
        dragY = y;
        step = 1;
    }
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. A
    // scroll position beyond the current maximum is pulled back here even when step is 0.
    const int32_t next = std::clamp(int32_t(std::min<int64_t>(int64_t(scrollV) + step, getMaxScrollV())), 0,
        std::max(0, getMaxScrollV()));
    if (next != scrollV) {
        needsRedraw = true;
        scrollV = next;
        // The caret travels by the same number of lines as the text, which collapses any
        // selection.
        if (isSelectable()) {
            const int64_t caret = indexLinesAway(selectionEnd, step);
            setSelection(caret, caret, false, false, true, false);
        }
    } else if (!(wordWrap() && !(flags & kScrollHSet))) {
        int32_t h2 = scrollH;
        if (int64_t(x) < int64_t(dragX) - kTouchScrollSlop) {
            h2 += kTouchScrollStep;
            dragX = x;
        } else if (int64_t(x) > int64_t(dragX) + kTouchScrollSlop) {
            h2 -= kTouchScrollStep;
            dragX = x;
        }
        h2 = std::clamp(h2, 0, std::max(0, getMaxScrollH()));
        if (h2 != scrollH) {
            scrollH = h2;
            needsRedraw = true;
        }
    }
    // Cleared even when nothing scrolled: once a touch move arrives with the pointer down, the
    // release no longer places the caret.
    pendingClick = false;
}

bool RichEdit::release(int32_t x, int32_t y, int32_t rawX, int32_t rawY)
{
    TextInputController* controller = inputController();
    // 1. The input controller may refuse the release.
    if (controller && !controller->acceptsRelease())
        return true;
    // 2. The press ends; a link under the pointer opens on a tap.
    pressActive = false;
    std::string target;
    const std::string url = linkAt(x, y, &target, false);
    if (!url.empty()) {
        // An image link opens however far the pointer travelled, while a text link needs a tap
        // within kTapSlop on both axes. During a selection, the image case goes on to the steps
        // below.
        if (imageAt(x, y, false)) {
            openLink(url.c_str(), target.c_str());
            if (!selecting)
                return true;
        } else if (std::abs(int64_t(rawX) - pressRawX) <= kTapSlop
            && std::abs(int64_t(rawY) - pressRawY) <= kTapSlop) {
            openLink(url.c_str(), target.c_str());
            return true;
        }
    }
    // 3. A press and release inside the selection puts the caret there.
    if (downInSelection && !selecting && selectionBegin != selectionEnd) {
        int64_t c = nearestBoundary(x, y);
        if (splitsSurrogatePair(c))
            ++c;
        setSelection(c, c, true, false, true, false);
        return true;
    }
    // 4. A pending click places the caret now.
    if (controller && !nativeEditingActive()) {
        if (!isSelectable() || !selecting) {
            if (pendingClick) {
                selectionMode = 0;
                dragAnchor = dragCaret = getIndexAtPoint(x, y);
                selectByMode(0, dragAnchor, dragCaret);
                pendingClick = false;
            } else {
                // No click was waiting, so there is no caret to move and nothing to draw.
                needsRedraw = false;
            }
        } else {
            if (pointerDown)
                extendToPoint(x, y);
            return true;
        }
    }
    // 5. The selection is done.
    selecting = false;
    return true;
}

// Links take one of two ways: an "event:" link in a field with a script object goes to the
// dispatch hook with the text after the scheme, and other links become a queued request.
void RichEdit::openLink(const char* url, const char* target)
{
    if (!m_node || !url)
        return;
    const TextFieldHooks& hooks = textFieldHooks();
    const char* rest = nullptr;
    if (hooks.hasScriptObject && hooks.hasScriptObject(this) && startsWithEventScheme(url, &rest)) {
        if (hooks.dispatchLink)
            hooks.dispatchLink(this, rest);
        // Returns even without a dispatch hook, so such an event link is not sent on as a URL
        // request.
        return;
    }
    if (!m_player)
        return;
    // Links never open a new window on this platform: the link's target
    // stands.
    auto* request = new URLRequest(m_player);
    request->setUrl(url);
    request->setTarget(target && *target ? target : "_self");
    if (m_movie)
        request->setSecurityContext(m_movie->securityContext());
    // The request names the legacy clip whose timeline holds the field, when
    // it has a legacy object: that object runs the link's functions.
    if (ScriptThread* timeline = m_node->parent() ? m_node->parent()->thread() : nullptr;
        timeline && m_player->clipScriptObject(timeline))
        request->setOriginClip(timeline);
    request->userInitiated = true;
    // Must follow setSecurityContext, because the privilege is worked out from the context stored
    // in the request.
    request->privileged = m_player->isPrivilegedContext(request->securityContext());
    m_player->queueURLRequest(request);
}

// Returns an empty string when there is no link at the point. Pass mapPoint as true only for raw
// pointer coordinates; the handlers above pass false because mouseEvent has already mapped theirs.
std::string RichEdit::linkAt(int32_t x, int32_t y, std::string* outTarget, bool mapPoint)
{
    // Cleared first, so that the early returns do not leave the target of an earlier lookup
    // behind.
    if (outTarget)
        outTarget->clear();
    if (!(flags & kHtml))
        return {};
    if (mapPoint)
        mapPointer(&x, &y);
    if (x < textBounds.xmin || x > textBounds.xmax || y < textBounds.ymin || y > textBounds.ymax)
        return {};
    // An image takes precedence over text at the same point. If it has no link, the result is
    // empty and the text is not looked at.
    if (ImageTag* image = imageAt(x, y, false)) {
        if (outTarget)
            *outTarget = image->linkTarget;
        return image->linkUrl;
    }
    int32_t line = 0;
    int32_t offset = 0;
    hitTest(x, y, &line, &offset, false, true);
    if (line < 0)
        return {};
    EChar c {};
    if (!getCharAt(charIndexOf(line, offset), &c))
        return {};
    const ECharFormat* format = charFormatAt(c.charFormat);
    if (!format)
        return {};
    if (outTarget)
        *outTarget = format->target;
    return format->url.c_str();
}

// Returns the first image in the list whose box holds the point, or null. The comparisons are
// strict, so a point exactly on an edge is outside.
ImageTag* RichEdit::imageAt(int32_t x, int32_t y, bool mapPoint)
{
    if (mapPoint)
        mapPointer(&x, &y);
    const int32_t above = heightAboveScroll();
    for (ImageTag* image = images; image; image = image->next) {
        // Spacing counts on both sides and belongs to the area that can be hit. An image 100 wide
        // with an hspace of 8 gives 2000 + 320 = 2320 units before the device conversion.
        const int32_t height = toDevice(image->height * 20 + 2 * image->vspace * 20, true);
        const int32_t width = toDevice(image->width * 20 + 2 * image->hspace * 20, false);
        const int64_t left = image->alignRight ? int64_t(textBounds.xmax) - width : textBounds.xmin;
        // image->y is measured from the top of the whole text, so the height scrolled out above is
        // taken off to get the visible position.
        const int64_t top = int64_t(textBounds.ymin) + image->y - above;
        if (x > left && x < left + width && y > top && y < top + height)
            return image;
    }
    return nullptr;
}

// Meant to be called repeatedly while a selection is held: each call works from the last mapped
// pointer position, does nothing while that lies within the field, and scrolls at most one step
// per interval.
void RichEdit::dragAutoScroll()
{
    if (!isSelectable())
        return;
    const bool buttonDown = m_player && m_player->mouse().buttonDown;
    if (!nativeEditingActive() && interactionMode == 1 && !buttonDown)
        return;
    if (!selecting)
        return;
    const int32_t x = lastMouseX;
    const int32_t y = lastMouseY;
    if (x >= textBounds.xmin && x <= textBounds.xmax && y >= textBounds.ymin && y <= textBounds.ymax)
        return;
    const int32_t time = now();
    // Computed in 64 bits so that the difference cannot overflow. After a step at 1000, a call at
    // 1099 is still too early and one at 1100 goes through.
    if (int64_t(time) - lastAutoScrollTime <= kAutoScrollInterval)
        return;
    bool moved = false;
    if (y < textBounds.ymin && selectionEnd > 0 && scrollV > 0) {
        --scrollV;
        moved = true;
    } else if (y > textBounds.ymax && selectionEnd < textLength && scrollV < getMaxScrollV()) {
        ++scrollV;
        moved = true;
    }
    int32_t offset = 0;
    const int32_t line = lineOfIndex(selectionEnd, &offset);
    if (!wordWrap() && line >= 0 && line < lineCount()) {
        // A quarter of the visible width, but at least 16: a width of 4000 gives 1000, a width of
        // 40 gives 16 instead of 10.
        const int32_t step = std::max<int32_t>(16, (int64_t(textBounds.xmax) - textBounds.xmin) / 4);
        int32_t lineEnd = 0;
        getCharX(line, 0, &lineEnd);
        const int32_t width = int32_t(int64_t(lineEnd) - textBounds.xmin);
        if (x > textBounds.xmax && offset < lineCharCount(line)) {
            // The limit of width - step stops the scroll one step short of the full line width;
            // for a line narrower than a step it is 0.
            const int32_t target = std::min<int32_t>(scrollH + step, std::max(0, width - step));
            if (target != scrollH) {
                scrollH = target;
                moved = true;
            }
        } else if (x < textBounds.xmin && offset > 0) {
            // setScrollH may end at a different value than asked for, so the change is found by
            // comparing and not assumed.
            const int32_t before = scrollH;
            setScrollH(scrollH - step);
            moved = moved || scrollH != before;
        }
    }
    if (moved) {
        // The tick at the last position: it only marks the field to be
        // drawn again (the point is in layout units already).
        lastAutoScrollTime = time;
        needsRedraw = true;
    }
}

void RichEdit::reportEditBounds()
{
    if (movieVersion() < 8 || !m_node || !m_node->displayList())
        return;
    TextInputController* controller = inputController();
    if (!controller || isReadOnly()) {
        // Forgetting the last bounds makes the next editable state report again, even if the field
        // has not moved in between.
        reportedEditBounds = SRECT {};
        return;
    }
    if (!m_player)
        return;
    const SRECT stage = m_player->coordinates().getBoundsOnStage(m_node);
    // The controller hears of changes only, so this can be called often without repeating the same
    // rectangle.
    if (stage == reportedEditBounds)
        return;
    reportedEditBounds = stage;
    controller->editBoundsChanged(stage.xmin, stage.ymin, stage.xmax, stage.ymax);
}
