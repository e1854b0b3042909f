// text/classic/RichEditStyles.cpp: the field's side of a style sheet:
// attaching one (the field becomes read-only to the user and its HTML is
// imported again) and the pointer styles of the link under the pointer.
#include <algorithm>
#include <string>

#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/input/MouseState.h"
#include "text/classic/RichEdit.h"
#include "text/classic/StyleSheetImpl.h"
#include "text/classic/TextFormatFieldOps.h"
#include "text/classic/base/TextFormatRecord.h"

void RichEdit::setStyleSheet(StyleSheetImpl* sheet)
{
    styleSheet = sheet;
    reapplyStyleSheet();
}

void RichEdit::reapplyStyleSheet()
{
    if (!styleSheet)
        return;
    // The field gives up its styled copy: setHtmlText stores the new one.
    std::string source = std::move(styledHtmlSource);
    styledHtmlSource.clear();
    if (source.empty())
        source = exportHtml(0, textLength);
    setHtmlText(source.c_str(), true);
}

std::vector<EChar> RichEdit::saveChars(int64_t begin, int64_t end) const
{
    std::vector<EChar> saved;
    if (end - begin <= 0 || begin < 0 || end > textLength)
        return saved;
    saved.reserve(size_t(end - begin) + 1);
    for (int64_t i = begin; i < end; ++i) {
        EChar c {};
        if (!getCharAt(i, &c))
            break;
        saved.push_back(c);
    }
    saved.push_back(EChar {});
    return saved;
}

void RichEdit::restoreChars(int64_t begin, const std::vector<EChar>& saved)
{
    int32_t offset = 0;
    int32_t line = lineOfIndex(begin, &offset);
    for (const EChar& each : saved) {
        if (each.code == 0 && each.charFormat == 0 && each.paraFormat == 0)
            break;
        while (line < lineCount() && offset >= lines[size_t(line)]->count()) {
            ++line;
            offset = 0;
        }
        if (line >= lineCount())
            break;
        // Only the saved characters' own slots are written back, and the
        // formats they name were interned before and never go away.
        lines[size_t(line)]->chars()[offset] = each;
        lines[size_t(line)]->invalidateLayout();
        ++offset;
    }
}

void RichEdit::updateLinkHover(int32_t x, int32_t y)
{
    // The pointer in text coordinates.
    mapPointer(&x, &y);
    // The link under the pointer: its characters' range.
    int32_t state = AnchorStyleInfo::kNone;
    int64_t begin = -1;
    int64_t end = -1;
    const bool inside
        = x >= textBounds.xmin && x <= textBounds.xmax && y >= textBounds.ymin && y <= textBounds.ymax;
    if (inside && !imageAt(x, y, false) && !lines.empty()) {
        int32_t line = 0;
        int32_t offset = 0;
        hitTest(x, y, &line, &offset, false, false);
        EChar at {};
        const int64_t index = line < 0 ? -1 : charIndexOf(line, offset);
        if (index >= 0 && getCharAt(index, &at)) {
            const ECharFormat* format = charFormatAt(at.charFormat);
            if (format && format->url.length() > 0) {
                const std::string url = format->url.c_str();
                auto sameLink = [&](int64_t i) {
                    EChar c {};
                    if (!getCharAt(i, &c))
                        return false;
                    if (c.charFormat == at.charFormat)
                        return true;
                    const ECharFormat* other = charFormatAt(c.charFormat);
                    return other && url == other->url.c_str();
                };
                begin = index;
                while (begin > 0 && sameLink(begin - 1))
                    --begin;
                end = index + 1;
                while (end < textLength && sameLink(end))
                    ++end;
                state = m_player && m_player->mouse().buttonDown ? AnchorStyleInfo::kActive
                                                                 : AnchorStyleInfo::kHover;
            }
        }
    }
    // An unchanged hover does nothing; otherwise the old link's characters come back.
    if (state == anchorStyle.state && begin == anchorStyle.begin && end == anchorStyle.end)
        return;
    if (m_node)
        m_node->invalidate(1);
    if (!anchorStyle.savedChars.empty()) {
        int32_t unused = 0;
        const int32_t oldFirstLine = lineOfIndex(std::max(anchorStyle.begin, 0), &unused);
        restoreChars(anchorStyle.begin, anchorStyle.savedChars);
        cachesStale();
        if (state == AnchorStyleInfo::kNone) {
            unplaceImages();
            relayoutFrom(std::max(oldFirstLine - 1, 0), 0);
        }
    }
    anchorStyle.reset();
    anchorStyle.state = state;
    anchorStyle.begin = int32_t(begin);
    anchorStyle.end = int32_t(end);
    // The new link takes its hover or active style.
    if (state == AnchorStyleInfo::kNone)
        return;
    anchorStyle.savedChars = saveChars(begin, end);
    if (!styleSheet)
        return;
    const TextFormatRecord* style
        = styleSheet->findStyle(state == AnchorStyleInfo::kActive ? "A:active" : "A:hover");
    if (style)
        applyToRange(*style, *this, begin, end, TextFormatApplyRules { !sizeCapApplies() });
}
