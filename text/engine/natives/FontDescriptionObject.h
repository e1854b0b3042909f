// text/engine/natives/FontDescriptionObject.h
//
// FontDescriptionObject and FontDescriptionClass: the native halves of
// vexa.text.engine.FontDescription, the font a format asks for: a name (or
// a comma-separated list of names), where to look it up (the device or
// the movie's embedded compact fonts), weight, posture, rendering mode and
// hinting. The enumerated properties are kept as codes.
//
// Invariants:
//  1. Once locked a description never changes again: every setter, locked
//     itself included, raises IllegalOperationError 2185 before any other
//     check. A format locks the description it is given.
//  2. A setter that raises leaves every field as it was.
#pragma once

#include "gen/platform/FontDescription.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

#include <string>

namespace tvmplus {

class String;
struct EnumNameRow;

class FontDescriptionObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    // --- Natives ------------------------------------------------------------------
    String* getFontName();
    void setFontName(String* value);
    String* getFontWeight();
    void setFontWeight(String* value);
    String* getFontPosture();
    void setFontPosture(String* value);
    String* getFontLookup();
    void setFontLookup(String* value);
    String* getRenderingMode();
    void setRenderingMode(String* value);
    String* getCffHinting();
    void setCffHinting(String* value);
    bool getLocked() const { return m_locked; }
    void setLocked(bool value);

    // Locks the description unless it is locked already (what a format
    // does with the description it is given).
    void lockInUse() { m_locked = true; }

    // --- What the engine reads ---------------------------------------------------------
    const std::u16string& fontNameText() const { return m_fontName; }
    bool bold() const { return m_bold; }
    bool italic() const { return m_italic; }
    bool embeddedCFF() const { return m_fontLookup == 1; }
    int32_t renderingModeCode() const { return m_renderingMode; }
    int32_t cffHintingCode() const { return m_cffHinting; }

private:
    // IllegalOperationError 2185 once locked.
    void checkUnlocked();
    int32_t accepted(const EnumNameRow* rows, const char* property, String* value);

    int32_t m_renderingMode = 0;
    int32_t m_fontLookup = 0;
    std::u16string m_fontName;
    bool m_italic = false;
    bool m_bold = false;
    int32_t m_cffHinting = 1;
    bool m_locked = false;
};

class FontDescriptionClass final : public ClassClosure {
public:
    using InstanceType = FontDescriptionObject;
    explicit FontDescriptionClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // Whether the movie embeds a compact font of that name and style that
    // the engine opens; false for a null or empty name.
    bool isFontCompatible(String* fontName, String* fontWeight, String* fontPosture);
    // Whether the device has a font of that name. Weight and posture are
    // checked but take no part in the lookup.
    bool isDeviceFontCompatible(String* fontName, String* fontWeight, String* fontPosture);
};

} // namespace tvmplus
