// text/classic/RichEditText.cpp: inserting, deleting and replacing text,
// the restrict pattern and the selection's bounds.
#include <algorithm>
#include <cstring>
#include <new>

#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/core/Utf8Codec.h"
#include "text/classic/EDevice.h"
#include "text/classic/ImageTag.h"
#include "text/classic/RestrictSet.h"
#include "text/classic/RichEdit.h"
#include "text/classic/base/ConvertDoubleByteText.h"

namespace {

// The pattern as code units: UTF-8 from version 6, the code page before.
std::u16string patternUnits(const VexaString& pattern, int version)
{
    std::u16string units;
    if (pattern.length() <= 0)
        return units;
    if (version < 6) {
        int32_t count = 0;
        char16_t* codes = convertDoubleByteText::multiByteToUtf16(pattern.c_str(), pattern.length(), &count);
        if (codes) {
            units.assign(codes, size_t(count));
            VHgc::systemFree(codes);
        }
        return units;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(pattern.c_str());
    const int32_t needed = tvmplus::utf8ToUtf16(bytes, pattern.length(), nullptr, 0, false);
    if (needed > 0) {
        units.resize(size_t(needed));
        tvmplus::utf8ToUtf16(bytes, pattern.length(), units.data(), needed, false);
    }
    return units;
}

} // namespace

int32_t RichEdit::lineOfIndex(int64_t index, int32_t* offset) const
{
    // Appending (an import, typing at the end) asks for the end: no walk
    // (textLength is the sum of the lines' counts).
    if (index >= textLength && !lines.empty())
        return endOfText(offset);
    int64_t start = 0;
    for (int32_t i = 0; i < lineCount(); ++i) {
        const int32_t count = lines[size_t(i)]->count();
        if (index < start + count) {
            *offset = int32_t(std::max<int64_t>(0, index - start));
            return i;
        }
        start += count;
    }
    return endOfText(offset);
}

int32_t RichEdit::endOfText(int32_t* offset) const
{
    // After a final line break the next (perhaps missing) line.
    const ELine* last = lines.back();
    if (last->endsWithBreak()) {
        *offset = 0;
        return lineCount();
    }
    *offset = last->count();
    return lineCount() - 1;
}

void RichEdit::setSelection(int64_t begin, int64_t end, bool)
{
    selectionBegin = std::clamp<int64_t>(begin, 0, textLength);
    selectionEnd = std::clamp<int64_t>(end, 0, textLength);
    if (selectionBegin || selectionEnd) {
        lastSelectionBegin = selectionBegin;
        lastSelectionEnd = selectionEnd;
    }
}

bool RichEdit::overwriteMode() const
{
    return m_player && m_player->textOverwriteMode();
}

bool RichEdit::fillInsertBuffer(const uint16_t* characters, int32_t count, bool filtered,
    const RestrictSet& restrictSet, uint16_t charIndex, uint16_t paraIndex, std::vector<EChar>& buffer)
{
    const int version = movieVersion();
    const bool embed = embedFonts();
    const bool patternInForce = version >= 9 ? hasRestrict : restrict.length() > 0;
    const bool test = embed || patternInForce;
    if (embed && m_device)
        m_device->selectFormat(&currentCharFormat, version);
    buffer.clear();
    for (int32_t i = 0; i < count && characters[i]; ++i) {
        uint16_t code = characters[i];
        if (test && !isLineBreak(code)) {
            bool passes = true;
            // Glyph test: the embedded font must hold the character.
            if (embed) {
                bool found = m_device && m_device->glyphIndex(code) != TextRunRenderer::kNoGlyph;
                if (!found && filtered) {
                    const uint16_t other = uint16_t(otherLetterCase(code));
                    if (other != code && m_device->glyphIndex(other) != TextRunRenderer::kNoGlyph) {
                        code = other;
                        found = true;
                    }
                }
                passes = found || (!filtered && version >= 6);
            }
            // Restrict test: typed characters only.
            if (passes && filtered && restrictSet.enabled() && !restrictSet.allows(code)) {
                const uint16_t other = uint16_t(otherLetterCase(code));
                if (other != code && restrictSet.allows(other))
                    code = other;
                else
                    passes = false;
            }
            if (!passes)
                continue;
        }
        buffer.push_back(EChar { code, charIndex, paraIndex });
    }
    return true;
}

void RichEdit::insertText(const uint16_t* characters, int32_t count, bool filtered, bool notify)
{
    ++m_textEdits;
    const int version = movieVersion();
    // 1. The pattern in force.
    const std::u16string pattern = patternUnits(restrict, version);
    const RestrictSet restrictSet(pattern.data(), int32_t(pattern.size()), hasRestrict);
    // 2. Measuring brackets the whole insertion.
    MeasuringScope measuring(m_device);
    if (count < 0 || !characters)
        return;
    if (count == 0) {
        if (version >= 8)
            deleteSelection(notify);
        return;
    }
    // 3. The selection goes; insertion starts at the caret.
    deleteSelection(notify);
    int32_t offset = 0;
    int32_t lineIndex = lineOfIndex(selectionEnd, &offset);
    if (lineIndex >= lineCount())
        insertLine(lineCount());
    // 4. The characters with their interned formats.
    const int32_t charIndex = internCharFormat(currentCharFormat);
    const int32_t paraIndex = charIndex < 0 ? -1 : internParaFormat(currentParaFormat);
    if (charIndex < 0 || paraIndex < 0)
        return;
    // A buffer the allocator cannot give stops the player; one it fails
    // to give stops the insertion.
    if ((uint64_t(count) + 1) * sizeof(EChar) > kMaxTextBlockBytes)
        VHgc::abortTooLargeAllocation();
    std::vector<EChar> buffer;
    try {
        buffer.reserve(size_t(count) + 1);
    } catch (const std::bad_alloc&) {
        return;
    }
    fillInsertBuffer(
        characters, count, filtered, restrictSet, uint16_t(charIndex), uint16_t(paraIndex), buffer);
    // 5. Whether typing overwrites.
    const bool overwrite = filtered && overwriteMode();
    cachesStale();

    // 6. Segment by segment, each ending after a line break.
    const int32_t firstLine = lineIndex;
    int64_t caret = selectionEnd;
    const int64_t caretBefore = caret;
    size_t at = 0;
    while (at < buffer.size()) {
        size_t segmentEnd = at;
        while (segmentEnd < buffer.size() && !isLineBreak(buffer[segmentEnd].code))
            ++segmentEnd;
        if (segmentEnd < buffer.size())
            ++segmentEnd; // the break belongs to the segment
        int32_t n = int32_t(segmentEnd - at);
        ELine* current = lines[size_t(lineIndex)];
        // a. maxChars holds typed text to its length.
        if (filtered && maxChars > 0) {
            while (n > 0
                && textLength + n - (current->overwriteEnd(offset, &buffer[at], n, overwrite) - offset)
                    > maxChars)
                --n;
            if (n == 0)
                break;
        }
        const bool endsWithBreak = isLineBreak(buffer[at + size_t(n) - 1].code);
        // b.
        if (!current->insertChars(offset, &buffer[at], n, overwrite))
            break;
        offset += n;
        caret += n;
        at += size_t(n);
        if (!endsWithBreak)
            break;
        // c. What followed the insertion point moves to a new line; d.
        // otherwise a new empty line follows.
        insertLine(lineIndex + 1);
        if (offset < current->count()) {
            ELine* next = lines[size_t(lineIndex) + 1];
            if (!next->insertChars(0, current->chars() + offset, current->count() - offset, false)) {
                deleteLines(lineIndex + 1, lineIndex + 1);
                break;
            }
            current->removeChars(offset, current->count() - offset);
        }
        ++lineIndex;
        offset = 0;
    }
    const int32_t lastLine = std::min(lineIndex, lineCount() - 1);

    // 7. An HTML import of version 8 or later lays out once at its end.
    if (inHtmlImport && version >= 8) {
        selectionBegin = selectionEnd = caret;
        lastSelectionBegin = lastSelectionEnd = caret;
        return;
    }
    // 8. Re-wrap from the insertion line (one line earlier from version 7),
    // keeping the lines after the last one inserted into.
    if (wordWrap() && images && version >= 9) {
        // Version 9 lays the whole text out again around the images, whose
        // anchors after the insertion point move with the text.
        const int64_t inserted = caret - caretBefore;
        for (ImageTag* image = images; image; image = image->next)
            if (image->charIndex >= caretBefore && inserted)
                image->charIndex += int32_t(inserted);
        clearLineMargins();
        unplaceImages();
        relayoutFrom(0, 0);
        placeTrailingImages();
        if (m_node)
            m_node->invalidate();
        if (autoSize)
            boundsChanged = true;
    } else if (wordWrap()) {
        const int32_t keep = lineCount() - 1 - lastLine;
        const int32_t wrapFrom = version < 7 ? firstLine : std::max(0, firstLine - 1);
        relayoutFrom(wrapFrom, keep);
        if (version <= 6)
            reflowLinesLegacy(std::max(0, wrapFrom - 1));
    }
    // 9. The caret follows the inserted text.
    if (caret != caretBefore && !settingText)
        setSelection(caret, caret, notify);
}

void RichEdit::insertEncodedText(const char* bytes, int32_t length, bool filtered)
{
    if (!bytes || length < 0)
        return;
    std::vector<uint16_t> units;
    if (movieVersion() < 6) {
        int32_t count = 0;
        char16_t* codes = convertDoubleByteText::multiByteToUtf16(bytes, length, &count);
        if (codes) {
            units.assign(codes, codes + count);
            VHgc::systemFree(codes);
        }
    } else {
        // Up to the NUL, as the copy the conversion reads ends there.
        const int32_t n = int32_t(strnlen(bytes, size_t(length)));
        const auto* data = reinterpret_cast<const uint8_t*>(bytes);
        const int32_t needed = tvmplus::utf8ToUtf16(data, n, nullptr, 0, false);
        if (needed > 0) {
            units.resize(size_t(needed));
            tvmplus::utf8ToUtf16(data, n, reinterpret_cast<char16_t*>(units.data()), needed, false);
        }
    }
    insertText(units.data(), int32_t(units.size()), filtered, true);
}

void RichEdit::setTextUtf8(const char* text)
{
    deleteText(0, textLength);
    if (text)
        insertEncodedText(text, int32_t(strlen(text)), false);
}

void RichEdit::deleteText(int64_t begin, int64_t end)
{
    ++m_textEdits;
    begin = std::clamp<int64_t>(begin, 0, textLength);
    end = std::clamp<int64_t>(end, 0, textLength);
    if (begin >= end || lines.empty())
        return;
    cachesStale();
    if (images)
        removeImagesInRange(begin, end);
    int32_t firstOffset = 0;
    int32_t lastOffset = 0;
    const int32_t first = lineOfIndex(begin, &firstOffset);
    int32_t last = lineOfIndex(end, &lastOffset);
    if (last >= lineCount()) { // past a final break: the whole last line goes
        last = lineCount() - 1;
        lastOffset = lines[size_t(last)]->count();
    }
    if (first == last) {
        lines[size_t(first)]->removeChars(firstOffset, int32_t(end - begin));
    } else {
        ELine* head = lines[size_t(first)];
        head->removeChars(firstOffset, head->count() - firstOffset);
        lines[size_t(last)]->removeChars(0, lastOffset);
        if (last - 1 > first)
            deleteLines(first + 1, last - 1);
    }
    // Lines left without a break take in the next one again. Re-wrapping
    // stops at the first stable line: the lines after the first are kept
    // unless the wrap reaches them.
    if (movieVersion() < 7)
        reflowLinesLegacy(std::max(0, first - 1));
    else
        relayoutFrom(std::max(0, first - 1), lineCount() - 1 - first);
}

void RichEdit::deleteSelection(bool notify)
{
    if (selectionBegin == selectionEnd)
        return;
    const int64_t low = std::min(selectionBegin, selectionEnd);
    deleteText(low, std::max(selectionBegin, selectionEnd));
    setSelection(low, low, notify);
}

void RichEdit::setRestrict(const char16_t* pattern, int32_t length, bool isNull)
{
    if (isNull) {
        restrict = "";
        hasRestrict = false;
        return;
    }
    VexaString converted("");
    if (pattern && length > 0) {
        std::string bytes(size_t(tvmplus::utf16ToUtf8Length(pattern, length)), '\0');
        tvmplus::utf16ToUtf8(
            pattern, length, reinterpret_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()));
        converted = bytes.c_str();
    }
    if (converted.length() > 0) {
        restrict = converted;
        hasRestrict = true;
        return;
    }
    // No text: from version 9 an empty pattern blocks typing; before, a
    // pattern in force is emptied and restricts nothing.
    if (movieVersion() >= 9) {
        restrict = "";
        hasRestrict = true;
    } else if (hasRestrict) {
        restrict = "";
    }
}

bool RichEdit::restrictAllows(const uint16_t* characters, int32_t count, bool enabled) const
{
    if (!enabled || count <= 0 || !hasRestrict)
        return true;
    const int version = const_cast<RichEdit*>(this)->movieVersion();
    const std::u16string pattern = patternUnits(restrict, version);
    const RestrictSet set(pattern.data(), int32_t(pattern.size()), true);
    if (version < 9 && !set.hasBitmap())
        return true;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t code = characters[i];
        if (!set.allows(code) && !set.allows(otherLetterCase(code)) && !isLineBreak(code))
            return false;
    }
    return true;
}
