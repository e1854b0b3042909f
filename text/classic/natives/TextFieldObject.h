// text/classic/natives/TextFieldObject.h
//
// TextFieldObject: an instance of vexa.text.TextField. It keeps no text of
// its own: every member reads or writes the RichEdit its display node
// shows, converting between the script's pixels and the field's twips and
// layout units. TextFieldClass fills the list of format properties that
// travel in rich text.
//
// Invariants:
//  1. After construction the node shows a field (field() never fails): a
//     node without one gets a script-created field, dynamic, 100 by 100
//     pixels, owned by the node.
//  2. Argument errors are raised before anything changes, in the order
//     null check, then index checks.
#pragma once

#include "gen/platform/TextField.h"
#include "player/display/natives/InteractiveObject.h"
#include "player/input/IMEClient.h"
#include "runtime/builtins/classes/ClassClosure.h"

class RichEdit;

namespace tvmplus {

class ArrayObject;
class PlayerToplevel;
class String;
class StyleSheetObject;
class TextFormatObject;

class TextFieldObject final : public InteractiveObject {
public:
    using InteractiveObject::InteractiveObject;

    // The field the node shows, made first when it has none.
    RichEdit& field();
    // The field with its device matrix brought up to the node's place on
    // the stage first: what every query in pixels reads.
    RichEdit& fieldOnDevice();

    // --- Natives, in declaration order ----------------------------------------
    void ctor();
    String* getText();
    void setText(String* value);
    int32_t getLength();
    String* getRawText();
    String* getHtmlText();
    void setHtmlText(String* value);
    DisplayObjectObject* getImageReference(String* id);
    void replaceText(int32_t beginIndex, int32_t endIndex, String* newText);
    void replaceSelectedText(String* value);
    String* getRestrict();
    void setRestrict(String* value);
    int32_t getMaxChars();
    void setMaxChars(int32_t value);
    bool getCondenseWhite();
    void setCondenseWhite(bool value);
    bool getUseRichTextClipboard();
    void setUseRichTextClipboard(bool value);

    String* getType();
    void setType(String* value);
    bool getSelectable();
    void setSelectable(bool value);
    bool getMultiline();
    void setMultiline(bool value);
    bool getWordWrap();
    void setWordWrap(bool value);
    bool getDisplayAsPassword();
    void setDisplayAsPassword(bool value);
    bool getEmbedFonts();
    void setEmbedFonts(bool value);
    bool getBackground();
    void setBackground(bool value);
    bool getBorder();
    void setBorder(bool value);
    bool getAlwaysShowSelection();
    void setAlwaysShowSelection(bool value);
    bool getMouseWheelEnabled();
    void setMouseWheelEnabled(bool value);
    String* getTextInteractionMode();

    uint32_t getTextColor();
    void setTextColor(uint32_t value);
    uint32_t getBorderColor();
    void setBorderColor(uint32_t value);
    uint32_t getBackgroundColor();
    void setBackgroundColor(uint32_t value);

    int32_t getScrollV();
    void setScrollV(int32_t value);
    int32_t getMaxScrollV();
    int32_t getBottomScrollV();
    int32_t getScrollH();
    void setScrollH(int32_t value);
    int32_t getMaxScrollH();
    double getTextWidth();
    double getTextHeight();
    int32_t getNumLines();
    String* getAutoSize();
    void setAutoSize(String* value);

    int32_t getSelectionBeginIndex();
    int32_t getSelectionEndIndex();
    int32_t getCaretIndex();
    void setSelection(int32_t beginIndex, int32_t endIndex);

    TextFormatObject* getDefaultTextFormat();
    void setDefaultTextFormat(TextFormatObject* format);
    TextFormatObject* getTextFormat(int32_t beginIndex, int32_t endIndex);
    void setTextFormat(TextFormatObject* format, int32_t beginIndex, int32_t endIndex);
    ArrayObject* getTextRuns(int32_t beginIndex, int32_t endIndex);
    StyleSheetObject* getStyleSheet();
    void setStyleSheet(StyleSheetObject* sheet);

    ScriptObject* getCharBoundaries(int32_t charIndex);
    int32_t getCharIndexAtPoint(double x, double y);
    int32_t getCharIndexNearestPoint(double x, double y);
    int32_t getLineIndexAtPoint(double x, double y);
    int32_t getLineIndexOfChar(int32_t charIndex);
    int32_t getFirstCharInParagraph(int32_t charIndex);
    int32_t getParagraphLength(int32_t charIndex);
    int32_t getLineOffset(int32_t lineIndex);
    int32_t getLineLength(int32_t lineIndex);
    String* getLineText(int32_t lineIndex);
    ScriptObject* getLineMetrics(int32_t lineIndex);

    // The rendering settings, kept in the node's record
    // (TextFieldRenderSettings.cpp).
    String* getAntiAliasType();
    void setAntiAliasType(String* value);
    String* getGridFitType();
    void setGridFitType(String* value);
    double getThickness();
    void setThickness(double value);
    double getSharpness();
    void setSharpness(double value);

    // --- The platform's text input (TextFieldIMEClient.cpp) ------------------------
    // Each acts on the field that has the player's focus, which need not be
    // this one; "change" goes to this object.
    bool insertText(std::u16string_view text) override;
    bool setMarkedText(std::u16string_view text, int32_t selectionBegin, int32_t selectionEnd) override;
    bool unmarkText(std::u16string_view text) override;
    bool getCharacterRect(int32_t index, SRECT* out) override;
    bool getMarkedRange(int32_t* begin, int32_t* end) override;
    bool getSelectedRange(int32_t* begin, int32_t* end, bool* editable) override;
    bool setSelectedRange(int32_t begin, int32_t end) override;
    bool getTextInRange(int32_t begin, int32_t end, std::u16string* out) override;
    // The view's ways into the field node shows (TextFieldInputHooks): an
    // input method's confirmed text, and the caret in node's local twips.
    static bool insertIMETextInto(SObject* node, std::u16string_view text);
    static bool caretRectOf(SObject* node, SRECT* out);

    // --- Inline images (TextFieldImages.cpp) ----------------------------------------
    // The display objects of the field's img tags, made as children of its
    // node; each runs as code of the field's movie. addImageChild and
    // removeImageChild report their errors as uncaught and pass none on.
    bool addImageChild(DisplayObjectObject* child);
    void removeImageChild(DisplayObjectObject* child);
    // The node of a new instance of the display object class named
    // className, named id (when not empty); raises what the lookup or the
    // construction raises.
    // width and height: the tag's, in pixels (0: not given); only a
    // Video is made at a size.
    SObject* createImageFromClass(String* className, String* id, int32_t width = 0, int32_t height = 0);
    // The node of a white rectangle of width × height twips.
    SObject* createImageMask(int32_t width, int32_t height);
    // The node of a new Loader named id loading url, or null when there is
    // no code to run it as; the load's own errors are swallowed.
    SObject* loadImage(String* url, String* id, bool checkPolicyFile);

private:
    PlayerToplevel* toplevelOf() const;
    // The node shows a change.
    void invalidate();
    // Whether the node is the focus of its display list.
    bool isFocused();
    // Sets or clears bit of the field's flags; true when it changed, and
    // then the node is invalidated.
    bool writeFlag(uint32_t bit, bool on);
    // IllegalOperationError 2009 for a field with a style sheet.
    void refuseWithStyleSheet();
    // A new TextFormat with nothing specified.
    TextFormatObject* newFormat();
    // The range of getTextFormat and setTextFormat after their checks
    // (RangeError 2006); lastEnd is the least end that setTextFormat takes.
    void checkedRange(int32_t beginIndex, int32_t endIndex, int32_t leastEnd, int64_t* begin, int64_t* end);
    // Inserts text at the visible selection, neither restricted nor held to
    // maxChars.
    void insertScriptString(String* text);
    // The text and htmlText setters: the whole text replaced, the node
    // redrawn when it changed, a bound variable told.
    void replaceAllText(String* value, bool asHtml);
    void setVisibleSelection(int64_t begin, int64_t end);
    int32_t pixelsToLayout(int32_t pixels, bool vertical);
    String* newString(const std::u16string& units);
};

class TextFieldClass final : public ClassClosure {
public:
    using InstanceType = TextFieldObject;
    explicit TextFieldClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // Whether the calling movie embeds a font of that name and style
    // ("bold", "italic", "boldItalic", else regular) that fields can draw:
    // false for none, and for a DefineFont4 font the font engine opens
    // (TextFieldFonts.cpp).
    bool isFontCompatible(String* fontName, String* fontStyle);

    platformlib::TextFieldClassSlots m_slots {};
};

// The fields' ways to their script objects (events, rich-text copy and
// paste) and the focused field's key, IME and caret hooks; the host calls
// it at start-up, and the first field made calls it too. Idempotent.
void installTextFieldHooks();

} // namespace tvmplus
