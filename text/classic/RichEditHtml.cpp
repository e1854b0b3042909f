// text/classic/RichEditHtml.cpp: replacing a field's text from HTML or
// plain text, the styles and size cap the import applies, and the default
// format read from the field's definition.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/StreamReader.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/TvmCore.h"
#include "text/classic/HtmlImport.h"
#include "text/classic/RichEdit.h"
#include "text/classic/StyleSheetImpl.h"
#include "text/classic/TextFormatFieldOps.h"
#include "text/classic/base/TextFormatRecord.h"

namespace {

// The compatibility bit that lets content keep sizes above 127 pixels.
constexpr uint32_t kLargeFontsFlag = 0x100;
// Content of this version and later keeps large sizes when no script code
// runs.
constexpr int kLargeFontsVersion = 12;

bool isBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Plain texts compare equal when their characters do, a carriage return
// matching a line feed.
bool samePlainText(const std::string& a, const char* b)
{
    const size_t n = strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i] && !(isBreak(a[i]) && isBreak(b[i])))
            return false;
    return true;
}

VHgc::TelemetrySession* telemetryOf(CorePlayer*)
{
    // The player keeps no telemetry session yet; the span costs a null test.
    return nullptr;
}

} // namespace

bool RichEdit::setHtmlText(const char* text, bool asHtml)
{
    // 1.
    VHgc::TelemetrySpan span(telemetryOf(m_player), ".rend.text.set");
    if (!text)
        text = "";
    const int version = movieVersion();
    // 2.
    const bool parseHtml = styleSheet || (asHtml && (flags & kHtml));
    // 3. Text equal to what the field shows changes nothing unless the
    // device matrix or the default format changed meanwhile.
    bool deviceUpdated = false;
    auto somethingChanged = [&] {
        deviceUpdated = true;
        return updateDeviceMatrix() || defaultFormatChanged;
    };
    if (asHtml) {
        if ((flags & kHtml) && inHtmlImport)
            return false;
        const std::string current = getHtmlText();
        const bool equal = parseHtml ? current == text : samePlainText(current, text);
        if (version < 9 || !formatsFromCaret || !variablePath.empty()) {
            currentCharFormat.setUrl("", true);
        } else {
            currentCharFormat = savedCharFormat;
            currentParaFormat = savedParaFormat;
            formatsFromCaret = false;
        }
        if (equal && !somethingChanged())
            return false;
    } else if (selectionBegin == 0 && selectionEnd == 0 && int64_t(strlen(text)) == textLength
        && getPlainText(0, textLength, "\r") == text && !somethingChanged()) {
        return false;
    }
    // 4.
    defaultFormatChanged = false;
    if (styleSheet) {
        styledHtmlSource = text;
        // The saved link characters belong to the text being replaced.
        anchorStyle.reset();
    }
    if (!deviceUpdated)
        updateDeviceMatrix();
    const int64_t keptBegin = selectionBegin;
    const int64_t keptEnd = selectionEnd;
    if (textLength) {
        setSelection(0, textLength, false);
        deleteText(0, textLength);
        setSelection(0, 0, false);
    }
    // Only the first interned format stays: no character points past it now.
    if (charFormats.size() > 1)
        charFormats.resize(1);
    if (parseHtml) {
        // 7 to 12.
        inHtmlImport = true;
        struct ImportFlag {
            bool& flag;
            ~ImportFlag() { flag = false; }
        } importing { inHtmlImport };
        std::optional<SecurityContextScope> security;
        if (m_player && m_movie)
            security.emplace(m_player, m_movie->securityContext());
        HtmlImport(*this).run(text);
    } else {
        // 5.
        settingText = true;
        std::string copy(text);
        std::replace(copy.begin(), copy.end(), '\r', '\n');
        insertEncodedText(copy.data(), int32_t(copy.size()), false);
    }
    // 13.
    setScrollV(std::clamp(scrollV, 0, getMaxScrollV()));
    setScrollH(std::clamp(scrollH, 0, getMaxScrollH()));
    setSelection(
        std::clamp<int64_t>(keptBegin, 0, textLength), std::clamp<int64_t>(keptEnd, 0, textLength), false);
    lastSelectionBegin = std::clamp<int64_t>(lastSelectionBegin, 0, textLength);
    lastSelectionEnd = std::clamp<int64_t>(lastSelectionEnd, 0, textLength);
    settingText = false;
    return true;
}

std::string RichEdit::getHtmlText()
{
    if (styleSheet)
        return styledHtmlSource;
    if (flags & kHtml)
        return exportHtml(0, textLength);
    return getPlainText(0, textLength, "\r");
}

bool RichEdit::applyStyle(const char* name, int32_t* display)
{
    if (!styleSheet || !name)
        return false;
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    const TextFormatRecord* style = styleSheet->findStyle(lower.c_str());
    if (!style)
        return false;
    applyToFormats(*style, currentCharFormat, currentParaFormat, movieVersion(),
        TextFormatApplyRules { !sizeCapApplies() });
    formatsFromCaret = false;
    if (display)
        *display = style->display;
    return true;
}

bool RichEdit::sizeCapApplies()
{
    tvmplus::TvmCore* core = m_player && m_player->vmBinding() ? m_player->vmBinding()->vmCore() : nullptr;
    if (core && core->currentCodeContext())
        return !(core->currentCompatibilityFlags() & kLargeFontsFlag);
    return movieVersion() < kLargeFontsVersion;
}

void RichEdit::readDefaultFormat(ECharFormat& charFormat, EParaFormat* paraFormat)
{
    charFormat.setUrl("", true);
    charFormat.setTarget("");
    const int version = movieVersion();
    StreamReader reader;
    const int32_t length = std::max(0, m_definitionLength - definitionOffset);
    reader.init(
        m_definition ? m_definition + std::min(definitionOffset, m_definitionLength) : nullptr, 0, length);
    // Reads past the end give 0.
    auto u16 = [&] {
        const uint16_t v = reader.readU16();
        return reader.error() ? uint16_t(0) : v;
    };
    auto u8 = [&] {
        const uint8_t v = reader.readU8();
        return reader.error() ? uint8_t(0) : v;
    };
    // 1.
    const uint16_t definitionFlags = u16();
    uint16_t fontId = 0;
    int32_t height = 0;
    bool hasClass = false;
    if (definitionFlags & kHasFont) {
        fontId = u16();
        height = u16();
    } else if ((definitionFlags & kHasFontClass) && m_movie && m_movie->isTX3()) {
        const char* name = reader.readString();
        hasClass = name != nullptr && !reader.error();
        height = u16();
    }
    charFormat.size = -height;
    // 2.
    uint32_t color = 0xFF000000u;
    if (definitionFlags & kHasTextColor) {
        const uint32_t rgba = reader.readColorARGB(true);
        color = reader.error() ? 0 : rgba;
    }
    charFormat.color = color;
    // 3.
    if (version >= 8) {
        if (definitionFlags & kHasMaxChars)
            u16();
        if (paraFormat && (definitionFlags & kHasLayout)) {
            paraFormat->align = u8();
            paraFormat->leftMargin = u16();
            paraFormat->rightMargin = u16();
            paraFormat->indent = int16_t(u16());
            paraFormat->leading = int16_t(u16());
        }
    }
    // 4. A font class names a font of the script domain, read with the
    // domain; a font id of 0 is the built-in default.
    if (!m_movie || hasClass || (definitionFlags & kHasFontClass))
        return;
    if (fontId == 0)
        charFormat.set("Times New Roman", -240, 0, color, version);
    charFormat.invalidateMetrics();
}
