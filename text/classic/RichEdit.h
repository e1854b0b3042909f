// text/classic/RichEdit.h
//
// RichEdit: the engine behind every classic text field. It owns the text
// (lines of EChar), the two tables of interned formats the characters point
// into, the formats used for new text, the selection, the bounds and the
// measuring device. This class holds the records, construction from a
// text-field definition, the format tables, inserting and deleting text
// (RichEdit.cpp, RichEditText.cpp), line layout (RichEditLayout.cpp,
// RichEditWrap.cpp), scrolling and autosize (RichEditScroll.cpp), queries
// (RichEditQueries.cpp), positions and hit testing (RichEditHitTest.cpp),
// word boundaries (RichEditWords.cpp), HTML text (RichEditHtml.cpp with
// HtmlImport, RichEditHtmlExport.cpp), inline images (RichEditImages.cpp)
// and variable binding (RichEditVariable.cpp).
//
// Invariants:
//  1. lineCount() >= 1, and textLength is the sum of the lines' counts.
//  2. Once layout has run, only the last character of a line is 13 or 10.
//  3. selectionBegin and selectionEnd lie in 0..textLength.
//  4. Format tables never shrink while text is edited, and hold at most
//     65,536 entries each: EChar's indices are 16 bits, so a full table
//     refuses new formats (-1) and the insertion stops.
//
// Layout units: twips for embedFonts fields; otherwise twips scaled by
// textToDevice (toDevice), so that device text is measured at its shown
// size. Behaviour follows the movie version (movieVersion): up to 5, 6, 7,
// 8 and later, with switches at 9 and 10.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "player/core/base/VexaString.h"
#include "player/display/DisplayGeometry.h"
#include "text/classic/ECharFormat.h"
#include "text/classic/ELine.h"
#include "text/classic/EParaFormat.h"
#include "text/classic/EditTextCharacter.h"
#include "text/classic/base/BoundVariableLink.h"

class CorePlayer;
class EDevice;
class PixelSurface;
class RColor;
class SBitmapCore;
class ScanlineRasterizer;
struct REdge;
class ImageTag;
class SObject;
class StyleSheetImpl;
class ScriptPlayer;
class RestrictSet;
class SSaffronRenderer;
class TextInputController;
class URLRequest;
struct SurfaceClip;
struct TextFormatRecord;

// A key as the player hands it to the focused field: a character code, or
// a special-key identifier when isSpecial, with its modifiers.
struct FieldKeyEvent {
    uint32_t code = 0;
    bool isSpecial = false;
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool command = false;
};

// The link shown with a pointer style (hover or active) and the link's own
// characters as they were before the style was applied.
struct AnchorStyleInfo {
    enum State : int32_t { kNone = 0, kHover = 1, kActive = 2 };
    int32_t state = kNone;
    int32_t begin = -1;
    int32_t end = -1;
    // Ended by an EChar of zeros; empty when nothing is saved.
    std::vector<EChar> savedChars;
    void reset()
    {
        state = kNone;
        begin = -1;
        end = -1;
        savedChars.clear();
    }
};

// What the run cache of a line reports with it.
struct LineLayoutInfo {
    const EParaFormat* paraFormat = nullptr;
    int32_t firstLineOffset = 0;
    int32_t leftMargin = 0;
    int32_t rightMargin = 0;
    int32_t reserved = 0;
    const LineRunCache* runs = nullptr;
    const void* renderer = nullptr;
};

class RichEdit : public BoundVariableLink {
public:
    // The flags word; the low 16 bits are the definition's flags as stored.
    enum Flag : uint32_t {
        kHasFont = 0x1,
        kHasMaxChars = 0x2,
        kHasTextColor = 0x4,
        kReadOnly = 0x8,
        kPassword = 0x10,
        kMultiline = 0x20,
        kWordWrap = 0x40,
        kHasText = 0x80,
        kEmbedFonts = 0x100,
        kHtml = 0x200,
        kWasStatic = 0x400,
        kBorder = 0x800,
        kNoSelect = 0x1000,
        kHasLayout = 0x2000,
        kAutoSizeFlag = 0x4000,
        kHasFontClass = 0x8000,
        kNativeEditing = 0x20000,
        kScrollHSet = 0x80000,
        kUseRichTextClipboard = 0x100000,
        kBackground = 0x200000,
    };
    // The version every test reads as newest when there is neither a node
    // nor a player.
    static constexpr int kNewestVersion = 43;
    // The font tags whose records carry their own name, flags and
    // language, and the information record that carries a language.
    static constexpr uint16_t kDefineFont2Tag = 48;
    static constexpr uint16_t kDefineFont3Tag = 75;
    static constexpr uint16_t kDefineFontInfo2Tag = 62;
    static constexpr int32_t kMaxFormats = 65536;

    // A measuring field without a node: flags 0, format copied into both
    // current and saved character formats, text scaled by 1/20.
    RichEdit(CorePlayer* player, ScriptPlayer* movie, const ECharFormat& format);
    // A field for a display node (may be null) showing character.
    RichEdit(CorePlayer* player, SObject* node, const EditTextCharacter& character);
    ~RichEdit();
    RichEdit(const RichEdit&) = delete;
    RichEdit& operator=(const RichEdit&) = delete;

    // --- Identity and version ---------------------------------------------------
    CorePlayer* player() const { return m_player; }
    SObject* node() const { return m_node; }
    ScriptPlayer* movie() const { return m_movie; }
    int movieVersion();
    bool embedFonts() const { return flags & kEmbedFonts; }
    bool wordWrap() const { return flags & kWordWrap; }
    EDevice* device() const { return m_device; }
    // The font id the definition names (0 when none).
    uint16_t definitionFontId() const { return m_fontId; }
    // The font class the definition names instead, in a movie of the newer
    // script generation; empty otherwise.
    const std::string& definitionFontClass() const { return m_fontClass; }

    // --- Format tables -----------------------------------------------------------
    int32_t internCharFormat(const ECharFormat& format);
    int32_t internParaFormat(const EParaFormat& format);
    ECharFormat* charFormatAt(int32_t index);
    EParaFormat* paraFormatAt(int32_t index);
    int32_t charFormatCount() const { return int32_t(charFormats.size()); }
    int32_t paraFormatCount() const { return int32_t(paraFormats.size()); }

    // --- Text ---------------------------------------------------------------------
    // The one way text enters a field. filtered: typed or pasted by the
    // user (restrict, glyph and maxChars rules apply, overwrite possible).
    void insertText(const uint16_t* characters, int32_t count, bool filtered, bool notify);
    // Movies before 6 convert from the code page, later ones from UTF-8;
    // a length of -1 inserts nothing.
    void insertEncodedText(const char* bytes, int32_t length, bool filtered);
    void deleteText(int64_t begin, int64_t end);
    void deleteSelection(bool notify);
    void setTextUtf8(const char* text);
    void setTextColor(uint32_t color);
    void setRestrict(const char16_t* pattern, int32_t length, bool isNull = false);
    const VexaString& getRestrict() const { return restrict; }
    bool restrictAllows(const uint16_t* characters, int32_t count, bool enabled) const;
    // The selection, clamped to the text (the editing code adds the rest).
    void setSelection(int64_t begin, int64_t end, bool notify);
    // The line holding character index and the offset in it; index
    // textLength gives the last line's end.
    int32_t lineOfIndex(int64_t index, int32_t* offset) const;
    // lineOfIndex of textLength.
    int32_t endOfText(int32_t* offset) const;
    // Code units of the whole text, for tests and queries.
    std::u16string text() const;

    void addTextLength(int64_t difference) { textLength += difference; }

    // --- Layout -------------------------------------------------------------------
    int32_t toDevice(int32_t value, bool vertical);
    void getLineMetrics(int32_t line, LineMetrics* out);
    double measureLine(
        int32_t line, int32_t from, int32_t to, double* end, bool relative, bool noAlign, double xOffset);
    void layoutLineRuns(int32_t line, LineLayoutInfo* out);
    void insertLine(int32_t index);
    void deleteLines(int32_t first, int32_t last);
    void relayoutFrom(int32_t line, int32_t keep);
    int32_t wrapLines(int32_t line, int32_t columns);
    void wrapLinesClassic(int32_t line, int32_t columns);
    void reflowLinesLegacy(int32_t line);
    int fontLanguageCode();
    bool canBreakAt(int32_t line, int32_t index);
    int32_t charAtX(int32_t line, double x);
    // x of the left edge of offset in line, alignment included; lineEnd
    // (may be null) gets the x where the line's runs end. kRawPosition
    // leaves out trailing-space measuring and the alignment shift.
    static constexpr uint32_t kRawPosition = 0x1;
    double getCharX(int32_t line, int32_t offset, int32_t* lineEnd = nullptr, uint32_t charXFlags = 0);
    bool setTextBounds(const SRECT& rect);
    void invalidateMetrics();
    void clearLineMargins();

    int32_t lineCount() const { return int32_t(lines.size()); }
    ELine* line(int32_t index) const { return lines[size_t(index)]; }

    // --- Scrolling, autosize and extent (RichEditScroll.cpp) -----------------------------
    // Zero-based; the script values are one more (maxScrollV, scrollV) and
    // bottomScrollV is scrollV + visibleLineCount.
    int32_t getMaxScrollV();
    void setScrollV(int32_t line);
    void scrollBy(int32_t lines);
    int32_t visibleLineCount();
    void scrollToCaret();
    int32_t getTextWidth();
    int32_t getTextHeight();
    int32_t getMaxScrollH();
    void setScrollH(int32_t value);
    int32_t heightAboveScroll();
    const SRECT& applyAutoSize();
    // The redraw reason that alone does not wake a newer-VM field.
    static constexpr uint32_t kPlainRedrawReason = 0x100000;
    // Reports a change of scrollV, maxScrollV, scrollH or maxScrollH since
    // the last report (changed, when given, is set then).
    void notifyScroll(uint32_t reason, bool* changed);
    void updateSaffron();

    // --- Drawing (RichEditDraw.cpp) -------------------------------------------------------
    // Background and border, then per visible line its runs, underlines and
    // bullet. target may be null; forceRebuild (may be null) asks the
    // advanced renderer to rebuild its glyphs (it does on every draw while
    // it owns its glyph render node); clip is an extra clip for
    // device-font fields; visibleBounds replaces the device rectangle of a
    // device-font field's border and background.
    void drawField(
        SurfaceClip* target, const bool* forceRebuild, const SRECT* clip, const SRECT* visibleBounds);
    // Recomputes textToDevice, deviceToText and textBounds from the node's
    // place on the stage; true when anything changed.
    bool updateDeviceMatrix();
    // The same, when the node's subtree comes into a display list; nothing
    // for a field without a node.
    void updatePlacement() { updateDeviceMatrix(); }

    // --- Painting through a surface of the field's own (FieldSurface.cpp) ---------------
    // What the paint the field is drawn for gives it: the raster (whose
    // surface's pixels are the field's layout units), the node's colour
    // transform and whether the advanced renderer rebuilds its glyphs.
    struct SurfaceRenderState {
        ScanlineRasterizer* raster = nullptr;
        ColorTransform colorTransform {};
        bool force = false;
    };
    // A device-font field drawn into `surface` (its part inside the
    // raster's surface), and the rectangle that shows it made in
    // surfaceEdges filling with surfaceFill, raster units. False, with
    // nothing to file, when the field shows nothing this time (turned,
    // skewed or mirrored, outside the raster, or no surface to be had).
    bool drawFieldToSurface(const SurfaceRenderState& state, SObject* node);
    // Unlocks (when locked) and frees the surface.
    void releaseSurface();
    // The surface, then the fill, bitmap and edges over it.
    void freeRenderCache();

    // --- Line and character queries (RichEditQueries.cpp) --------------------------------
    // Indices are EChar positions 0..textLength; lines index `lines`.
    void findLine(int64_t index, int32_t* line, int32_t* offset) const;
    int64_t charIndexOf(int32_t line, int32_t offset) const;
    int32_t lineCharCount(int32_t line) const;
    int32_t getLineIndexOfChar(int64_t index) const;
    int64_t getLineOffset(int32_t line) const;
    int64_t getFirstCharInParagraph(int64_t index) const;
    int64_t getParagraphEnd(int64_t index) const;
    int64_t getParagraphLength(int64_t index) const;
    std::optional<std::u16string> getLineText(int32_t line);
    // Carriage returns left out; a line feed becomes lineFeedAs unless it
    // is 0.
    std::u16string getText(int64_t begin, int64_t end, char16_t lineFeedAs);
    // Every unit of the range as stored, one per character index.
    std::u16string getTextBuffer(int64_t begin, int64_t end) const;
    struct TextRun {
        int64_t begin;
        int64_t end;
    };
    int32_t getTextRuns(int64_t begin, int64_t end, std::vector<TextRun>* runs) const;
    struct LineMetricsPixels {
        double x, width, ascent, descent, height, leading;
    };
    // False, leaving out untouched, for a line out of range.
    bool getLineMetricsPixels(int32_t line, LineMetricsPixels* out);
    double toPixels(int32_t value);
    int32_t singleFormatLineHeight();

    // --- Positions and hit testing (RichEditHitTest.cpp) ---------------------------------
    bool getCharAt(int64_t index, EChar* out) const;
    int32_t getLineLength(int32_t line) const;
    // The character's rectangle in the node's local twips; false when it
    // is not on a visible line or has no width.
    bool getCharBoundaries(int64_t index, SRECT* rect, bool trailing);
    // Points in pixels of the field's local space.
    int64_t getCharIndexAtPoint(double x, double y);
    int64_t getCharIndexNearestPoint(double x, double y);
    int32_t getLineIndexAtPoint(double x, double y);
    // A point in layout units, not scrolled.
    void hitTest(int32_t x, int32_t y, int32_t* line, int32_t* offset, bool nearest, bool exact);
    int64_t getIndexAtPoint(int32_t x, int32_t y);
    // A point in layout units relative to the top left of textBounds.
    struct FieldPoint;
    int32_t getOffsetNearX(int32_t line, double x, uint32_t charXFlags);

    // --- Words (RichEditWords.cpp) -------------------------------------------------------
    bool isBreakAfter(int64_t index) const;
    bool isSeparator(int64_t index) const;
    // Whether position splits a surrogate pair (high unit before, low at).
    bool splitsSurrogatePair(int64_t position) const;
    int64_t wordStart(int64_t index) const;
    int64_t wordEnd(int64_t index) const;
    int64_t previousWordStart(int64_t index) const;
    int64_t nextWordEnd(int64_t index) const;

    // --- HTML text (RichEditHtml.cpp, RichEditHtmlExport.cpp) ---------------------------
    // Replaces all text; false when nothing had to change (the field is then
    // untouched). asHtml: the text is HTML for an HTML field (htmlText);
    // without it (text) it is inserted as it stands unless a style sheet is
    // attached.
    bool setHtmlText(const char* text, bool asHtml);
    // What htmlText shows: the styled source, the HTML export, or plain text.
    std::string getHtmlText();
    std::string exportHtml(int64_t begin, int64_t end);
    // Carriage returns left out, each line feed written as lineBreak ("\r"
    // when null).
    std::string getPlainText(int64_t begin, int64_t end, const char* lineBreak);
    void readDefaultFormat(ECharFormat& charFormat, EParaFormat* paraFormat);
    // Appends the closing tags of format's underline, italic, bold and link.
    static void writeCloseTags(std::string& out, const ECharFormat& format);
    // Applies the style sheet's style called name (lower-cased) to the
    // current formats; false when there is none. display (may be null)
    // gets the style's display value.
    bool applyStyle(const char* name, int32_t* display);
    // Whether the text-format size cap of 127 pixels holds for this import.
    bool sizeCapApplies();
    bool hasDefinitionData() const { return m_definition != nullptr; }

    // --- Inline images (RichEditImages.cpp) -----------------------------------------------
    ImageTag* getImageTags() const { return images; }
    void appendImage(ImageTag* image);
    // Makes the image's display object (and mask) through the image host.
    void createImage(ImageTag* image);
    void flowAroundImages(int32_t characters, int32_t line, bool first);
    void placeTrailingImages();
    void setImageX(ImageTag* image);
    void setImageY(ImageTag* image, int32_t aboveScroll);
    void repositionImages();
    void unplaceImages();
    void sumLinesBefore(int32_t line);
    void onImageLoaded(SObject* clip, int32_t width, int32_t height);
    // Queues the file request of a legacy image whose policy-file check
    // passed (taking it); a player that is going away drops it unsent.
    static void loadDeferredImage(URLRequest* request);
    void removeImagesInRange(int64_t begin, int64_t end);
    // The room an image keeps beside the text, in twips of the line margin.
    static int32_t imageMarginTwips(const ImageTag& image);

    // --- Variable binding (RichEditVariable.cpp) ------------------------------------------
    void bindVariable();
    void updateFromVariable();
    void setVariableName(const char* name);
    // Writes what htmlText shows into the bound variable, when there is one.
    void storeToVariable();
    // The player's side of the binding.
    void markVariableChanged() override { variableChanged = true; }
    void updateFromBoundVariable() override { updateFromVariable(); }
    void variableDeleted() override { replaceTextShown(""); }
    SObject* boundNode() const override { return m_node; }
    std::string boundText() override { return getHtmlText(); }
    void forgetBinding() override
    {
        variablePath.clear();
        nextBound = nullptr;
    }

    // --- Selection, caret and editing (RichEditSelection.cpp, RichEditEditing.cpp) --------
    // The full form: both clamped to the text; the caret's formats become
    // the current ones with takeFormats; nothing happens for an unchanged
    // range unless force.
    void setSelection(
        int64_t begin, int64_t end, bool noScroll, bool keepAsLast, bool takeFormats, bool force);
    // Tells the focused field's text-input controller that its caret
    // moved, and where the caret shows on the stage when it asks.
    void reportCaret(bool noScroll);
    bool handleKey(const FieldKeyEvent& event);
    bool performCommand(const char* name);
    bool insertTypedChar(uint32_t code);
    void moveLeft(bool byWord, bool extend);
    void moveRight(bool byWord, bool extend);
    void moveUp(bool extend);
    void moveDown(bool extend);
    void pageUp(bool extend);
    void pageDown(bool extend);
    void moveToLineStart(bool extend);
    void moveToLineEnd(bool extend);
    void toParagraphStart();
    void extendToParagraphStart();
    void toParagraphEnd();
    void extendToParagraphEnd();
    void extendToDocumentEnd();
    void forwardDelete();
    void backwardDelete();
    void deleteWordForward();
    void deleteWordBackward();
    void selectAll(bool noScroll);
    void copySelection();
    void cut();
    bool paste();
    bool canCut() const;
    bool canCopy() const;
    bool canPaste() const;
    bool canClear() const;
    bool isSelectable() const { return !(flags & kNoSelect); }
    // Not read-only and no style sheet.
    bool isEditable() const { return !isReadOnly(); }
    bool isNotPassword() const { return !(flags & kPassword); }
    void setComposition(const uint16_t* text, int32_t length, int32_t caretBegin, int32_t caretEnd);
    void confirmComposition(const uint16_t* text, int32_t length);
    void commitComposition(const uint16_t* text, int32_t length);
    void getCompositionRange(int64_t* begin, int64_t* end) const
    {
        *begin = compositionBegin;
        *end = compositionEnd;
    }
    void selectComposition();
    void setFocus(bool focused);
    void saveSelection();
    void restoreSelection();
    void setInteractionMode(int32_t mode);
    // Flips the player's overwrite mode (ToggleInsert); true (handled).
    static bool toggleOverwriteMode(CorePlayer* player);

    // --- Pointer input and links (RichEditPointer.cpp) -------------------------------------
    enum PointerType : int32_t { kPress = 0, kMove = 1, kRelease = 2, kHover = 3, kTick = 4 };
    bool mouseEvent(int32_t x, int32_t y, int32_t type, int32_t value);
    // The link URL under a point (empty: none) and its target (empty: none).
    std::string linkAt(int32_t x, int32_t y, std::string* outTarget, bool mapPoint);
    ImageTag* imageAt(int32_t x, int32_t y, bool mapPoint);
    void selectByMode(int32_t mode, int64_t begin, int64_t end);
    void openLink(const char* url, const char* target);
    void dragAutoScroll();
    void reportEditBounds();

    // --- Style sheets (RichEditStyles.cpp) -------------------------------------------------
    void setStyleSheet(StyleSheetImpl* sheet);
    void reapplyStyleSheet();
    StyleSheetImpl* getStyleSheet() const { return styleSheet; }
    bool hasStyleSheet() const { return styleSheet != nullptr; }
    bool isReadOnly() const { return (flags & kReadOnly) || styleSheet; }
    // A point in the field's node (pixels of the node's space mapped as
    // the player maps pointer input).
    void updateLinkHover(int32_t x, int32_t y);
    std::vector<EChar> saveChars(int64_t begin, int64_t end) const;
    void restoreChars(int64_t begin, const std::vector<EChar>& saved);

    // --- Members, as the field's steps read them ------------------------------------------
    bool defaultFormatChanged = false;
    uint32_t flags = 0;
    SRECT textBounds {};
    SRECT bounds {};
    bool boundsChanged = false;
    int32_t scrollV = 0;
    int32_t scrollH = 0;
    bool lastWordWrap = false;
    bool autoSizeValid = false;
    bool useDeviceMatrix = false;
    int32_t cachedTextWidth = -1;
    int32_t cachedMaxLineHeight = -1;
    bool keepCaretX = false;
    int32_t caretX = 0;
    std::vector<ELine*> lines;
    EParaFormat currentParaFormat {};
    EParaFormat savedParaFormat {};
    VexaString restrict { "" };
    bool hasRestrict = false;
    bool formatsFromCaret = false;
    std::vector<ECharFormat> charFormats;
    std::vector<EParaFormat> paraFormats;
    int64_t textLength = 0;
    int32_t autoSize = 0; // 0 none, 1 left, 2 center, 3 right
    int64_t selectionBegin = 0;
    int64_t selectionEnd = 0;
    int32_t maxChars = 0; // 0 = unlimited
    std::string initialText {};
    bool hasInitialText = false;
    ECharFormat currentCharFormat {};
    ECharFormat savedCharFormat {};
    int64_t lastSelectionBegin = 0;
    int64_t lastSelectionEnd = 0;
    std::string variableName {};
    bool condenseWhite = false;
    int32_t cachedVersion = 0; // 0 = not read
    int32_t definitionOffset = 0;
    uint32_t borderColor = 0xFF000000;
    uint32_t backgroundColor = 0xFFFFFFFF;
    bool inHtmlImport = false;
    bool settingText = false;
    bool variableChanged = true;
    MATRIX textToDevice {};
    MATRIX deviceToText {};
    int32_t notifiedScrollV = 0;
    int32_t notifiedMaxScrollV = 0;
    int32_t notifiedScrollH = 0;
    int32_t notifiedMaxScrollH = 0;
    bool scrollEventSent = false;
    bool saffronActive = false;
    // The advanced renderer of the field (owned), made by updateSaffron
    // when the field uses it.
    SSaffronRenderer* saffron = nullptr;
    // Made from a movie's text-field definition (not by the measuring
    // constructor); hit points and boundaries of version 9 shift for it.
    bool fromDefinition = false;
    // The head of the field's inline images (owned, chained through next).
    ImageTag* images = nullptr;
    int32_t layoutCharTotal = 0;
    int32_t layoutHeightTotal = 0;
    // The style sheet attached (not owned), and the HTML it styles.
    StyleSheetImpl* styleSheet = nullptr;
    // The field's own reference to a script style sheet, reused when
    // another sheet is assigned (owned; null until the first).
    std::unique_ptr<StyleSheetImpl> scriptStyleSheetRef;
    std::string styledHtmlSource {};
    // The resolved path of the bound variable; "" when not bound.
    std::string variablePath {};
    bool inVariableUpdate = false;
    AnchorStyleInfo anchorStyle {};

    // Selection and editing state.
    int32_t selectionMode = 0; // 0 characters, 1 words, 2 paragraphs
    // The soft keyboard the field asks for (InteractiveObject.softKeyboard:
    // 0 default, 1..7 the other types).
    int32_t softKeyboardCode = 0;
    bool selecting = false;
    int32_t interactionMode = 0; // 0 normal, 1 selection
    int64_t compositionBegin = 0;
    int64_t compositionEnd = 0;
    bool compositionUpdate = false;
    bool alwaysShowSelection = false;

    // Pointer state (layout units unless said otherwise).
    int32_t lastMouseX = 0;
    int32_t lastMouseY = 0;
    int32_t pressX = 0;
    int32_t pressY = 0;
    int32_t pressRawX = 0; // as delivered
    int32_t pressRawY = 0;
    int32_t pressTime = 0;
    int32_t dragX = 0;
    int32_t dragY = 0;
    bool pointerDown = false;
    bool pressActive = false;
    bool downInSelection = false;
    bool pendingClick = false;
    int64_t dragAnchor = 0;
    int64_t dragCaret = 0;
    bool needsRedraw = false;
    int32_t lastAutoScrollTime = 0;
    SRECT reportedEditBounds {}; // empty: nothing reported

    // The render cache of a device-font field painted through a surface
    // of its own (owned; freed by freeRenderCache): the surface, locked
    // once and kept so, while its size stays; the bitmap over it, the fill
    // that paints that bitmap and the edges of the rectangle carrying the
    // fill, made anew each paint for the raster of that paint.
    PixelSurface* surface = nullptr;
    bool surfaceLocked = false;
    SBitmapCore* surfaceBitmap = nullptr;
    RColor* surfaceFill = nullptr;
    REdge* surfaceEdges = nullptr;
    // The node's colour transform while it is drawn through the surface.
    ColorTransform colorTransform {};

private:
    struct LineGeometry {
        const EParaFormat* para;
        int32_t offset; // first-line offset: indent, block indent, bullet
        int32_t leftMargin;
        int32_t rightMargin;
        int32_t startX;
        int32_t available; // width for alignment
    };
    struct DefinitionFields;

    void construct(const EditTextCharacter* character);
    void readDefinition(const EditTextCharacter& character);
    bool fillInsertBuffer(const uint16_t* characters, int32_t count, bool filtered,
        const RestrictSet& restrictSet, uint16_t charIndex, uint16_t paraIndex, std::vector<EChar>& buffer);
    bool overwriteMode() const;
    int32_t overwrittenBy(const ELine& line, int32_t offset, const EChar* characters, int32_t n) const;
    void cachesStale();
    LineGeometry geometryOf(int32_t line);
    const EParaFormat& paraFormatOfLine(int32_t line);
    double walkLine(int32_t line, int32_t from, int32_t to, double* end, bool relative, bool noAlign,
        double xOffset, RunList* runs);
    // x after character index of line, without alignment.
    double xAfter(int32_t line, int32_t index)
    {
        return measureLine(line, 0, index + 1, nullptr, false, true, 0);
    }
    // Width of character index of line alone, against the one after it.
    double widthOfChar(int32_t line, int32_t index)
    {
        return measureLine(line, index, index + 1, nullptr, true, true, 0);
    }
    bool canBreakBetween(const EChar& prev, const EChar& next);
    struct WrapLimits;
    WrapLimits wrapLimits(int32_t line);
    struct WrapScan;
    // The last index whose x does not pass right (-1 when none), found by
    // doubling then halving: a line's x only grows along it.
    int32_t lastFitting(int32_t line, int32_t end, int32_t right);
    // Moves the characters after index to a new next line.
    void splitLineAfter(int32_t line, int32_t index);
    // Appends the next line's characters and deletes it; false when there
    // is none or storage could not grow.
    bool mergeNextLine(int32_t line);
    int32_t columnEstimate(int32_t line);
    bool usesNewerScriptVM() const;
    // Lines counted by the extent: all but a final empty line of a
    // read-only field.
    int32_t linesCountedForExtent();
    // The line found by walking from scrollV towards a point y below the
    // top of textBounds; chars gets the characters of the lines before it,
    // top its top relative to textBounds.ymin.
    int32_t lineNearY(int32_t y, int64_t* chars, int64_t* top);
    bool withinText(const FieldPoint& p);

    // Editing helpers (RichEditEditing.cpp, RichEditPointer.cpp).
    void typeText(const uint16_t* characters, int32_t count);
    // Whether a text-input event for utf8 may go on (not cancelled).
    bool textInputAllowed(const std::string& utf8);
    // The caret moved by lines, its offset in the line kept.
    int64_t indexLinesAway(int64_t index, int32_t lines);
    // moveUp (-1) and moveDown (+1).
    void moveByLine(int32_t step, bool extend);
    int64_t nearestBoundary(int32_t x, int32_t y);
    bool press(int32_t x, int32_t y, int32_t rawX, int32_t rawY, int32_t clicks);
    bool move(int32_t x, int32_t y);
    bool release(int32_t x, int32_t y, int32_t rawX, int32_t rawY);
    void extendToPoint(int32_t x, int32_t y);
    void touchScroll(int32_t x, int32_t y);
    void mapPointer(int32_t* x, int32_t* y);
    int32_t now() const;
    TextInputController* inputController() const;
    bool nativeEditingActive() const;

    void deleteImages();
    void unbindVariablePath();
    bool handleKeyEvent(const FieldKeyEvent& event);
    // The variable's (or the initial) text replaces the text shown.
    void replaceTextShown(const char* text);

    CorePlayer* m_player;
    SObject* m_node;
    ScriptPlayer* m_movie;
    EDevice* m_device = nullptr;
    std::string m_fontClass;
    // Counts the calls that may change the text: a key that changed it
    // writes the bound variable.
    uint64_t m_textEdits = 0;
    uint16_t m_fontId = 0;
    // The definition record from the flags word on (the movie's bytes).
    const uint8_t* m_definition = nullptr;
    int32_t m_definitionLength = 0;
};
