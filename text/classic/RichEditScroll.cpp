// text/classic/RichEditScroll.cpp: the vertical scroll limit and the visible
// lines, keeping the caret in view, the widest line and the text height,
// the horizontal scroll limit, autosize, scroll notifications and the
// advanced renderer choice.
#include <algorithm>
#include <cmath>

#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "text/classic/EDevice.h"
#include "text/classic/ImageTag.h"
#include "text/classic/RichEdit.h"
#include "text/classic/SSaffronRenderer.h"
#include "text/classic/TextFieldHooks.h"
#include "text/classic/TextRenderSettings.h"

namespace {

// The tallest visible line, in device pixels, the advanced renderer draws.
constexpr int32_t kMaxAdvancedLineHeight = 5120;
// The smallest horizontal step of keeping the caret in view.
constexpr int32_t kMinScrollStep = 16;
// Autosize leaves 2 pixels around the text.
constexpr int32_t kAutoSizeGutter = 40;

int32_t clampScrollValue(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The smallest multiple of step (at least one) that covers distance.
int64_t stepsCovering(int64_t distance, int64_t step)
{
    return std::max<int64_t>(1, (distance + step - 1) / step) * step;
}

} // namespace

bool RichEdit::usesNewerScriptVM() const
{
    return m_movie && m_movie->isTX3();
}

int32_t RichEdit::linesCountedForExtent()
{
    int32_t count = lineCount();
    // The empty line after a final break of a read-only field is not shown
    // as a line of its own. (Style sheets, which count here as well, are
    // not attached yet.)
    if ((flags & kReadOnly) && count > 1 && lines.back()->count() == 0)
        --count;
    return count;
}

int32_t RichEdit::getMaxScrollV()
{
    if (lineCount() < 2)
        return 0;
    const int32_t considered = linesCountedForExtent();
    const bool leadingCounts = movieVersion() >= 8;
    const int64_t room = int64_t(textBounds.ymax) - textBounds.ymin;
    LineMetrics last;
    getLineMetrics(considered - 1, &last);
    const int64_t lastLeading = leadingCounts ? std::max(last.leading, 0) : 0;
    int64_t below = 0; // heights of the lines below the one tried
    int32_t top = -1;
    for (int32_t i = considered - 1; i >= 0; --i) {
        LineMetrics m;
        getLineMetrics(i, &m);
        int64_t total = below + m.ascent + m.descent;
        if (leadingCounts)
            total += std::max(m.leading, 0) - lastLeading;
        if (total > room)
            break;
        top = i;
        below += m.height;
    }
    return top < 0 ? lineCount() - 1 : top;
}

void RichEdit::setScrollV(int32_t line)
{
    scrollV = line == 0 ? 0 : std::clamp(line, 0, getMaxScrollV());
}

void RichEdit::scrollBy(int32_t n)
{
    scrollV = clampScrollValue(std::clamp<int64_t>(int64_t(scrollV) + n, 0, getMaxScrollV()));
}

int32_t RichEdit::visibleLineCount()
{
    int32_t count = 0;
    int64_t height = 0;
    for (int32_t i = std::max(scrollV, 0); i < lineCount(); ++i) {
        LineMetrics m;
        getLineMetrics(i, &m);
        if (int64_t(textBounds.ymin) + height + m.ascent + m.descent > textBounds.ymax)
            break;
        height += m.height;
        ++count;
    }
    return std::max(count, 1);
}

int32_t RichEdit::heightAboveScroll()
{
    int64_t height = 0;
    for (int32_t i = 0; i < std::min(scrollV, lineCount()); ++i) {
        LineMetrics m;
        getLineMetrics(i, &m);
        height += m.height;
    }
    return clampScrollValue(height);
}

void RichEdit::scrollToCaret()
{
    int32_t caretLine = 0;
    int32_t caretOffset = 0;
    findLine(selectionEnd, &caretLine, &caretOffset);
    // 1. Vertically.
    if (caretLine < scrollV) {
        scrollV = caretLine;
    } else {
        const int32_t visible = visibleLineCount();
        if (int64_t(caretLine) >= int64_t(scrollV) + visible)
            scrollV = std::clamp(caretLine - visible + 1, 0, getMaxScrollV());
    }
    if (wordWrap())
        return;
    // 2. Horizontally.
    const int64_t xmin = textBounds.xmin;
    const int64_t xmax = textBounds.xmax;
    if (getTextWidth() < xmax - xmin) {
        setScrollH(0);
        return;
    }
    const bool right = currentParaFormat.align == EParaFormat::kRight;
    const int64_t e = int64_t(std::floor(getCharX(caretLine, caretOffset))) - scrollH;
    int64_t h = xmax - 4;
    if (right)
        h = xmax - 1;
    else if (autoSize && movieVersion() >= 9)
        h = xmax;
    const int64_t step = std::max<int64_t>(kMinScrollStep, (xmax - xmin) / 4);
    int64_t target = scrollH;
    if (e < xmin)
        target -= right ? xmin - e : stepsCovering(xmin - e, step);
    else if (e >= h)
        target += right ? e - h : stepsCovering(e - h, step);
    else if (right)
        target += e - h; // the caret sits at the right edge
    setScrollH(clampScrollValue(target));
}

int32_t RichEdit::getTextWidth()
{
    if (cachedTextWidth == -1) {
        const bool fromBounds = movieVersion() <= 6;
        int64_t widest = 0;
        for (int32_t i = 0; i < lineCount(); ++i) {
            const int64_t end = int64_t(std::floor(getCharX(i, lines[size_t(i)]->count())));
            const int64_t start = fromBounds ? textBounds.xmin : int64_t(std::floor(getCharX(i, 0)));
            widest = std::max(widest, end - start);
        }
        cachedTextWidth = clampScrollValue(widest);
    }
    return cachedTextWidth;
}

int32_t RichEdit::getTextHeight()
{
    const int32_t count = linesCountedForExtent();
    if (count <= 0)
        return 0;
    const int32_t single = singleFormatLineHeight();
    int64_t height = 0;
    LineMetrics lastCounted;
    if (single) {
        height = int64_t(single) * count;
        getLineMetrics(0, &lastCounted);
    } else {
        for (int32_t i = 0; i < count; ++i) {
            getLineMetrics(i, &lastCounted);
            height += lastCounted.height;
        }
    }
    if (movieVersion() >= 8 && count > 1)
        height -= lastCounted.leading;
    return clampScrollValue(height);
}

int32_t RichEdit::getMaxScrollH()
{
    if (wordWrap())
        return 0;
    const bool unplaced = movieVersion() >= 9 && textBounds.isEmpty();
    const int64_t xmin = unplaced ? 0 : textBounds.xmin;
    const int64_t xmax = unplaced ? 0 : textBounds.xmax;
    int64_t widest = 0;
    for (int32_t i = 0; i < lineCount(); ++i) {
        int32_t end = 0;
        getCharX(i, 0, &end);
        widest = std::max(widest, int64_t(end) - xmin);
    }
    // Room for the caret after the text of an editable field.
    if (!(flags & kReadOnly))
        widest += std::max<int64_t>(kMinScrollStep, (xmax - xmin) / 4);
    return clampScrollValue(std::max<int64_t>(0, xmin + widest - xmax));
}

void RichEdit::setScrollH(int32_t value)
{
    if (value == 0) {
        scrollH = 0;
        return;
    }
    const bool scrollable = !(flags & (kWordWrap | kNoSelect)) || (flags & kScrollHSet);
    scrollH = scrollable ? std::clamp(value, 0, getMaxScrollH()) : 0;
}

const SRECT& RichEdit::applyAutoSize()
{
    if (autoSize == 0 || autoSizeValid)
        return bounds;
    const int version = movieVersion();
    // 1. The widest margins.
    int64_t margins = 0;
    if (version >= 8) {
        for (int32_t i = 0; i < lineCount(); ++i) {
            LineLayoutInfo info;
            layoutLineRuns(i, &info);
            const int64_t lead = std::max<int64_t>(int64_t(info.firstLineOffset) + info.leftMargin, 0);
            margins = std::max(margins, lead + info.rightMargin);
        }
    }
    // 2. The text's rectangle, with room for the caret in an editable field.
    SRECT rect { 0, clampScrollValue(margins + getTextWidth()), 0, getTextHeight() };
    if (!(flags & kReadOnly)) {
        currentCharFormat.updateMetrics(m_device, version);
        rect.xmax = clampScrollValue(int64_t(rect.xmax) + std::max(currentCharFormat.tabUnit, 0) / 2);
    }
    // 3. To twips, and the gutter.
    if (!embedFonts() && !rect.isEmpty()) {
        SRECT twips;
        deviceToText.transformRect(rect, &twips);
        rect = twips;
    }
    rectOutset(&rect, kAutoSizeGutter);
    const int64_t width = rect.isEmpty() ? 0 : int64_t(rect.xmax) - rect.xmin;
    const int64_t height = rect.isEmpty() ? 0 : int64_t(rect.ymax) - rect.ymin;
    // 4. Horizontally by alignment, unless lines wrap.
    const int32_t oldXmax = bounds.xmax;
    const int32_t oldYmax = bounds.ymax;
    if (!wordWrap()) {
        switch (autoSize) {
        case 3:
            bounds.xmin = clampScrollValue(int64_t(bounds.xmax) - width);
            break;
        case 2: {
            const int64_t middle = (int64_t(bounds.xmin) + bounds.xmax) / 2;
            bounds.xmin = clampScrollValue(middle - width / 2);
            bounds.xmax = clampScrollValue(middle + width / 2);
            break;
        }
        default:
            bounds.xmax = clampScrollValue(int64_t(bounds.xmin) + width);
            break;
        }
    }
    // 5. Vertically; each image raises the bottom (and from version 11,
    // without wordWrap, the right edge) to hold it.
    bounds.ymax = clampScrollValue(int64_t(bounds.ymin) + height);
    const int32_t units = toDevice(2000, true);
    const double s = units ? 100.0 / units : 1.0;
    for (const ImageTag* image = images; image; image = image->next) {
        const double bottom = (s * image->y + image->height + 2.0 * image->vspace) * 20;
        bounds.ymax = clampScrollValue(std::max<int64_t>(bounds.ymax, int64_t(std::min(bottom, 2.0e9))));
        if (movieVersion() >= 11 && !wordWrap())
            bounds.xmax = clampScrollValue(
                std::max<int64_t>(bounds.xmax, int64_t(image->width) * 20 + int64_t(image->hspace) * 40));
    }
    // 6. Note a change of bounds and scroll back to the top.
    if (bounds.ymax != oldYmax || bounds.xmax != oldXmax)
        boundsChanged = true;
    scrollV = 0;
    scrollH = 0;
    autoSizeValid = true;
    return bounds;
}

void RichEdit::notifyScroll(uint32_t reason, bool* changed)
{
    if (movieVersion() < 6 || !m_node)
        return;
    const TextFieldHooks& hooks = textFieldHooks();
    const bool newer = usesNewerScriptVM();
    // A newer-VM field with nobody to tell skips the work of a plain redraw.
    if (newer && reason == kPlainRedrawReason && !changed && !images
        && !(hooks.scriptObjectListens && hooks.scriptObjectListens(this, "scroll")))
        return;
    const int32_t maxV = getMaxScrollV();
    const int32_t maxH = getMaxScrollH();
    if (scrollV == notifiedScrollV && maxV == notifiedMaxScrollV && scrollH == notifiedScrollH
        && maxH == notifiedMaxScrollH)
        return;
    notifiedScrollV = scrollV;
    notifiedMaxScrollV = maxV;
    notifiedScrollH = scrollH;
    notifiedMaxScrollH = maxH;
    if (newer) {
        if (hooks.dispatchScriptEvent)
            hooks.dispatchScriptEvent(this, "scroll", "[textScrollEvent]");
    } else if (!scrollEventSent && hooks.queueLegacyNotification) {
        scrollEventSent = hooks.queueLegacyNotification(this, "onScroller", TextFieldHooks::kScrollerKind);
    }
    repositionImages();
    if (changed)
        *changed = true;
}

void RichEdit::updateSaffron()
{
    if (m_player && m_player->isShuttingDown())
        return;
    saffronActive = false;
    const TextFieldHooks& hooks = textFieldHooks();
    if (!embedFonts() || !m_node || movieVersion() < 8 || !hooks.nodeAllowsAdvancedText
        || !hooks.nodeAllowsAdvancedText(this))
        return;
    if (cachedMaxLineHeight == -1) {
        int64_t tallest = 0;
        for (int32_t i = std::max(scrollV, 0); i < lineCount(); ++i) {
            LineMetrics m;
            getLineMetrics(i, &m);
            tallest = std::max<int64_t>(tallest, m.height);
        }
        const int shift = hooks.rasterSupersampleShift ? hooks.rasterSupersampleShift(this) : 0;
        const double scale = std::hypot(textToDevice.getC(), textToDevice.getD());
        const double pixels = double(tallest) * double(20 >> std::clamp(shift / 2, 0, 31)) * scale;
        cachedMaxLineHeight = pixels >= double(INT32_MAX) ? INT32_MAX : int32_t(std::max(pixels, 0.0));
    }
    saffronActive = cachedMaxLineHeight <= kMaxAdvancedLineHeight;
    // The field's renderer, made once and set up again for a new matrix.
    Saffron* renderer = !saffronActive ? nullptr
        : hooks.glyphRenderer          ? hooks.glyphRenderer(this)
        : m_player                     ? m_player->getSaffron()
                                       : nullptr;
    if (!renderer)
        return;
    if (!saffron)
        saffron = new SSaffronRenderer(renderer, m_node, this, textToDevice);
    else
        saffron->setup(renderer, m_node, this, textToDevice);
    // A field forced onto the glyph renderer places its glyphs unfitted.
    const TextRenderSettings* settings = m_node->textRenderSettings();
    saffron->forceAdvanced = settings && settings->forceAdvanced;
}
