// text/classic/RichEditHtml.cpp: replacing a field's text from HTML or
// plain text, the styles and size cap the import applies, and the default
// format read from the field's definition.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/VMBinding.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/FontCharacter.h"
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
    // 1. A null text sets an empty one.
    VHgc::TelemetrySpan span(telemetryOf(m_player), ".rend.text.set");
    if (!text)
        text = "";
    const int version = movieVersion();
    // 2. Whether the text is parsed as HTML.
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
    // 4. Replace the text, keeping the selection to put back.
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
        // 7 to 12. Import the HTML in the movie's security context.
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
        // 5. Plain text goes in as it is, with carriage returns as line feeds.
        settingText = true;
        std::string copy(text);
        std::replace(copy.begin(), copy.end(), '\r', '\n');
        insertEncodedText(copy.data(), int32_t(copy.size()), false);
    }
    // 13. The scroll and the selection are held within the new text.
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
    // 1. The font, by id or by class name, and its height.
    const uint16_t definitionFlags = u16();
    uint16_t fontId = 0;
    int32_t height = 0;
    bool hasClass = false;
    std::string className;
    if (definitionFlags & kHasFont) {
        fontId = u16();
        height = u16();
    } else if ((definitionFlags & kHasFontClass) && m_movie && m_movie->isTX3()) {
        const char* name = reader.readString();
        hasClass = name != nullptr && !reader.error();
        if (hasClass)
            className = name;
        height = u16();
    }
    charFormat.size = -height;
    // 2. The text colour, opaque black by default.
    uint32_t color = 0xFF000000u;
    if (definitionFlags & kHasTextColor) {
        const uint32_t rgba = reader.readColorARGB(true);
        color = reader.error() ? 0 : rgba;
    }
    charFormat.color = color;
    // 3. From version 8, the maximum length and the paragraph layout.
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
    // 4. A font class names the font bound to it in the movie's script
    // domain; a font id of 0 is the built-in default.
    if (!m_movie)
        return;
    CharacterDefinition* font = nullptr;
    if (definitionFlags & kHasFontClass) {
        CorePlayer::VMBinding* binding = m_player ? m_player->vmBinding() : nullptr;
        if (!hasClass || !binding)
            return;
        font = binding->findCharacterForClass(m_movie, className.c_str());
    } else if (fontId == 0) {
        charFormat.set("Times New Roman", -240, 0, color, version);
        charFormat.invalidateMetrics();
        return;
    } else {
        font = m_movie->findCharacter(fontId);
    }
    // 5. A font character gives the face and its style; an HTML field
    // takes bold and italic from its tags instead.
    font = font ? font->resolved() : nullptr;
    if (font && font->kind == CharacterDefinition::kFont && font->font && !font->font->font4) {
        const FontCharacterData& data = *font->font;
        const bool fromInfo = font->tagCode != kDefineFont2Tag && font->tagCode != kDefineFont3Tag;
        const uint8_t* name = data.nameRecord;
        uint32_t style = 0;
        if (!fromInfo) {
            style = data.flags & (ECharFormat::kBold | ECharFormat::kItalic);
            style |= data.flags & ECharFormat::kDoubleByteFont;
        } else if (data.info && data.infoLength > 0 && 1 + data.info[0] < data.infoLength) {
            const uint8_t infoFlags = data.info[1 + data.info[0]];
            style = ((infoFlags & 0x02) ? ECharFormat::kBold : 0)
                | ((infoFlags & 0x04) ? ECharFormat::kItalic : 0);
            if ((infoFlags >> 4) == 0x2)
                style |= ECharFormat::kDoubleByteFont;
        }
        if (flags & kHtml)
            style &= ~(ECharFormat::kBold | ECharFormat::kItalic);
        if (name) {
            std::string face(reinterpret_cast<const char*>(name + 1), name[0]);
            // Names are NUL-padded in some files.
            face.resize(std::strlen(face.c_str()));
            charFormat.setFace(face.c_str(), version);
        }
        charFormat.flags
            = (charFormat.flags & ~(ECharFormat::kBold | ECharFormat::kItalic | ECharFormat::kDoubleByteFont))
            | style;
    }
    charFormat.invalidateMetrics();
}
