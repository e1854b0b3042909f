// platform/ios/text/CTEFont.h
//
// CTEFont: the platform's EFont. Besides the face names (the base's) it
// keeps the UIFont chosen for them and the format style it was chosen for;
// every change of names, and a change of style, chooses again.
//
// uiFont tries each comma-separated piece of the (generic-mapped) face name
// in order; a piece that is valid UTF-8 always gives a font (the system
// font for families that are not installed). When no piece gives one, a
// last resort by content version and the field's language decides.
#pragma once

#include "text/classic/EFont.h"

#include <cstdint>
#include <string>
#include <vector>

class CorePlayer;
class RichEdit;
class UIFont;

class CTEFont final : public EFont {
public:
    explicit CTEFont(ECharFormat* owner)
        : EFont(owner)
    {
    }
    ~CTEFont() override;

    void setFace(const char* name, int version) override
    {
        refresh();
        setFaceName(name, version);
    }
    void copyFrom(const EFont& other) override
    {
        copyNames(other);
        refresh();
    }
    void refresh() override;

    // The font for field at the content version (not retained for the
    // caller; the font keeps it until it chooses again). Null only when
    // even the last resort cannot be made.
    UIFont* uiFont(CorePlayer* player, RichEdit* field, int version);
    // The point size the format's size gives in field.
    double pointSize(RichEdit* field) const;

private:
    UIFont* m_uiFont = nullptr; // retained
    uint32_t m_chosenStyle = 0;
};

// The point size of a format's size value: minus a negative value (the
// pixel height), a tenth of a positive one.
int32_t pointSizeOfSizeValue(int32_t sizeValue);
// Scaled by the vertical scale d of the field's matrix: rounded to the
// nearest in the float form (content of version 8 on, in a version-8
// context), else s x d / 65536 truncated; from version 8 a size of 0 is 1.
int32_t scaledPointSize(int32_t size, double d, bool floatForm, int32_t fixedD, int version);
// An embedded-font field of content version 13 or later lays its text out
// in the sub-pixels of the raster it draws into: its size is divided by the
// raster's scale factor (when that is 1 or more).
int32_t rasterScaledSize(int32_t size, bool embedFonts, int version, int32_t rasterFactor);
// The names tried, in order, when no piece of a face name gave a font: by
// the double-byte style bit before version 6, by the field's language
// code (2 Japanese, 3 Korean, 4 and 5 Chinese) after.
std::vector<std::string> deviceFontLastResorts(
    const std::string& lastPiece, int version, uint32_t formatFlags, int language);
