// legacy/objects/text/LegacyTextFieldNative.cpp: the legacy TextField
// (104): the property pairs from id 1 and the methods of a kind-2 object,
// acting on its node's field, and the movie clip's createTextField (200).
#include "legacy/objects/text/LegacyTextNatives.h"
#include "legacy/objects/text/LegacyTextShared.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/DisplayGeometry.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/SystemAlloc.h"
#include "text/classic/LegacyStyleSheetRef.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextFormatFieldOps.h"
#include "text/classic/TextRenderSettings.h"
#include "text/classic/base/TextFormatRecord.h"
#include "text/classic/natives/FontObject.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace textfieldnative {

using namespace legacytext;

namespace {

// Carries out the text field's native calls: property reads and writes, text and format methods,
// rendering settings, and the creation and removal of fields. The entry function converts object
// arguments first, then resolves the receiver and handles the calls that need no existing field.
// For the rest it finds the node and its field, brings the text up to date from a bound variable
// and dispatches by id. Property ids come in pairs whose order the name table and the enumeration
// share. The object's native data holds the style sheet that a script assigned, with one counted
// reference.
enum : uint64_t {
    kConstructor = 0,
    kReplaceSel = 100,
    kGetTextFormat = 101,
    kSetTextFormat = 102,
    kRemoveField = 103,
    kGetNewTextFormat = 104,
    kSetNewTextFormat = 105,
    kGetDepth = 106,
    kReplaceText = 107,
    kCreateTextField = 200,
    kDeviceFonts = 201,
    kGetGridFitType = 300,
    kSetGridFitType = 301,
    kGetAntiAliasType = 302,
    kSetAntiAliasType = 303,
    kGetThickness = 304,
    kSetThickness = 305,
    kGetSharpness = 306,
    kSetSharpness = 307,
    kGetFilters = 308,
    kSetFilters = 309,
};

// The position of a name fixes its ids: entry k is read by 2k + 1 and written by 2k + 2. "text" at
// position 7 has 15 and 16. Inserting a name in the middle would shift the later ids, including
// those written as plain numbers further down. The null ends the list.
constexpr const char* kProperties[] = { "scroll", "maxscroll", "borderColor", "backgroundColor", "textColor",
    "tabIndex", "autoSize", "text", "type", "htmlText", "variable", "hscroll", "maxhscroll", "maxChars",
    "embedFonts", "html", "border", "background", "wordWrap", "password", "multiline", "selectable", "length",
    "bottomScroll", "textWidth", "textHeight", "restrict", "condenseWhite", "mouseWheelEnabled", "styleSheet",
    nullptr };

// Must follow the name table entry by entry, since the entry function casts (id - 1) / 2 to this
// type.
enum class Property {
    kScroll,
    kMaxScroll,
    kBorderColor,
    kBackgroundColor,
    kTextColor,
    kTabIndex,
    kAutoSize,
    kText,
    kType,
    kHtmlText,
    kVariable,
    kHScroll,
    kMaxHScroll,
    kMaxChars,
    kEmbedFonts,
    kHtml,
    kBorder,
    kBackground,
    kWordWrap,
    kPassword,
    kMultiline,
    kSelectable,
    kLength,
    kBottomScroll,
    kTextWidth,
    kTextHeight,
    kRestrict,
    kCondenseWhite,
    kMouseWheelEnabled,
    kStyleSheet,
    // Stays last: it gives the number of properties, and with it the highest property id, 2 x 30 =
    // 60.
    kCount,
};
// Compares the lengths only, leaving out the closing null; two swapped entries would still pass.
static_assert(std::size(kProperties) - 1 == size_t(Property::kCount));

// Indexed by the field's autoSize, so the positions 0 to 3 are the stored values.
constexpr const char* kAutoSizeNames[] = { "none", "left", "center", "right" };
// Script-made objects live from depth 0x4000; below version 9 the range
// ends at 0x104000, from 9 at 0x7EFFFFF0 (both exclusive).
constexpr int32_t kDepthOffset = 0x4000;

bool isNullish(ScriptAtom value)
{
    // A holder is looked through first, so a named variable containing undefined counts as well.
    const ScriptAtom v = value.resolved();
    return v.isUndefined() || v.typeCode() == kAtomTypeNull;
}

std::string textOf(CorePlayer* player, ScriptAtom value)
{
    VexaString out;
    player->valueToVexaString(value, out);
    // A string without bytes can give a null pointer, which must not reach std::string.
    return out.c_str() ? out.c_str() : "";
}

// An object other than a String object counts as the empty string, and
// says so in the log.
std::string primitiveTextOf(CorePlayer* player, ScriptAtom value)
{
    char* bytes = player->valueToStringStrict(value);
    std::string out = bytes ? bytes : "";
    // The buffer is the caller's to free, and the copy above has to be made first.
    VHgc::systemFree(bytes);
    return out;
}

// A field's measure in twips as whole pixels: through its device-text
// matrix when it draws device text and has one.
int32_t wholePixels(RichEdit& field, int32_t twips)
{
    int32_t x = twips;
    int32_t y = 0;
    if (!field.embedFonts() && field.useDeviceMatrix) {
        SPOINT mapped {};
        // A matrix that rotates spreads the width over x and y, so the length of the mapped vector
        // is taken. The delta form leaves out the matrix's translation, which has no part in a
        // measure.
        field.textToDevice.deltaTransformPoint(SPOINT { twips, 0 }, &mapped);
        x = mapped.x;
        y = mapped.y;
    }
    // A pixel is 20 twips and the fraction is cut off: 250 twips give 12.
    return vectorLength(x, y) / 20;
}

// The sheet a field object keeps for its field: counted, released with the
// object (not when both go in one sweep, when the sheet may be gone too).
void releaseKeptSheet(LegacyScriptObject* object, void* sheet)
{
    if (object && sheet)
        static_cast<LegacyScriptObject*>(sheet)->decrementRef();
}

// Changes the sheet held in the object's native data and moves the counted reference with it. The
// release function is set exactly while a sheet is held.
void keepSheet(LegacyScriptObject* self, LegacyScriptObject* sheet)
{
    auto* previous = static_cast<LegacyScriptObject*>(self->nativeData());
    // The same sheet again leaves its count as it is.
    if (previous == sheet)
        return;
    // The new sheet is counted before the old one is let go, so nothing reachable from both drops
    // to zero in between.
    if (sheet)
        sheet->incrementRef();
    self->setNativeData(sheet);
    self->setNativeReleaseFunction(sheet ? releaseKeptSheet : nullptr);
    if (previous)
        previous->decrementRef();
}

// Stores the sheet in two places: the script object keeps a counted reference for reading the
// property back, and the field gets a reference object to style its text from. A value that is no
// object clears both.
void setStyleSheet(CorePlayer* player, LegacyScriptObject* self, RichEdit& field, ScriptAtom value)
{
    const ScriptAtom v = value.resolved();
    LegacyScriptObject* sheet = v.isObject() ? player->toLegacyObject(v) : nullptr;
    keepSheet(self, sheet);
    if (!sheet) {
        field.setStyleSheet(nullptr);
        return;
    }
    // The field owns the reference object through this pointer and is then given its raw address,
    // so the owner must keep it while the field uses it.
    field.scriptStyleSheetRef = std::make_unique<LegacyStyleSheetRef>(ScriptAtom::object(sheet));
    field.setStyleSheet(field.scriptStyleSheetRef.get());
}

bool flagOf(const RichEdit& field, uint32_t bit)
{
    return (field.flags & bit) != 0;
}

void setFlag(RichEdit& field, uint32_t bit, bool on)
{
    field.flags = on ? field.flags | bit : field.flags & ~bit;
}

// Maps the properties that are one plain flag to their bit; zero sends the caller on to its
// switch. The selectable and type properties are absent because their bits have the opposite sense
// or need a name.
constexpr uint32_t flagBit(Property p)
{
    switch (p) {
    case Property::kEmbedFonts:
        return RichEdit::kEmbedFonts;
    case Property::kHtml:
        return RichEdit::kHtml;
    case Property::kBorder:
        return RichEdit::kBorder;
    case Property::kBackground:
        return RichEdit::kBackground;
    case Property::kWordWrap:
        return RichEdit::kWordWrap;
    case Property::kPassword:
        return RichEdit::kPassword;
    case Property::kMultiline:
        return RichEdit::kMultiline;
    default:
        return 0;
    }
}

// What a property call works on. The entry function fills it once the field has been found, so the
// accessors do not test the field again.
struct Target {
    LegacyScriptObject* self;
    SObject* node;
    RichEdit* field;
};

// Properties that are plain flags are answered first, the rest by the switch. A case that sets
// nothing leaves the result as the caller prepared it.
void readProperty(LegacyNativeCall& call, const Target& t, Property p)
{
    CorePlayer* player = call.player;
    RichEdit& field = *t.field;
    const int version = player->currentQMVVersion();
    auto numberResult = [&](double value) { call.result.setNumber(player, value); };
    auto textResult
        = [&](const std::string& value) { call.result.setString(player, value.c_str(), version); };
    if (const uint32_t bit = flagBit(p)) {
        call.result.setBoolean(flagOf(field, bit));
        return;
    }
    switch (p) {
    case Property::kScroll:
        // The field counts lines from 0 and scripts count from 1.
        numberResult(field.scrollV + 1);
        break;
    case Property::kMaxScroll:
        numberResult(field.getMaxScrollV() + 1);
        break;
    case Property::kBorderColor:
        // Stored colours carry an opaque alpha byte, which scripts do not get to see.
        numberResult(field.borderColor & 0xFFFFFF);
        break;
    case Property::kBackgroundColor:
        numberResult(field.backgroundColor & 0xFFFFFF);
        break;
    case Property::kTextColor:
        numberResult(field.currentCharFormat.color & 0xFFFFFF);
        break;
    case Property::kTabIndex:
        // -1 marks an unset index, for which the result stays untouched.
        if (t.node->tabIndex() != -1)
            numberResult(t.node->tabIndex());
        break;
    case Property::kAutoSize:
        // The value is about to index the name table, so one outside 0 to 3 stops the script
        // instead.
        if (field.autoSize < 0 || field.autoSize > 3) {
            player->abortExecution();
            return;
        }
        textResult(kAutoSizeNames[field.autoSize]);
        break;
    case Property::kText:
        textResult(field.getPlainText(0, field.textLength, "\r"));
        break;
    case Property::kType:
        textResult(flagOf(field, RichEdit::kReadOnly) ? "dynamic" : "input");
        break;
    case Property::kHtmlText:
        textResult(field.getHtmlText());
        break;
    case Property::kVariable:
        if (field.variableName.empty())
            call.result.setNull();
        else
            textResult(field.variableName);
        break;
    case Property::kHScroll:
        // Below version 9 scripts get the stored twips as they are, from 9 whole pixels; the
        // setter converts the same way.
        numberResult(version < 9 ? field.scrollH : wholePixels(field, field.scrollH));
        break;
    case Property::kMaxHScroll:
        numberResult(version < 9 ? field.getMaxScrollH() : wholePixels(field, field.getMaxScrollH()));
        break;
    case Property::kMaxChars:
        // Zero stands for no limit and is reported as null.
        if (field.maxChars == 0)
            call.result.setNull();
        else
            numberResult(field.maxChars);
        break;
    case Property::kSelectable:
        call.result.setBoolean(!flagOf(field, RichEdit::kNoSelect));
        break;
    case Property::kLength:
        numberResult(double(field.textLength));
        break;
    case Property::kBottomScroll:
        // Gives the last visible line counted from 1: at scroll 0 with 5 visible lines the answer
        // is 5. The minimum of one covers a field too small for a whole line.
        numberResult(field.scrollV + std::max(1, field.visibleLineCount()));
        break;
    case Property::kTextWidth:
        numberResult(wholePixels(field, field.getTextWidth()));
        break;
    case Property::kTextHeight:
        numberResult(wholePixels(field, field.getTextHeight()));
        break;
    case Property::kRestrict:
        // The flag tells a missing restriction, reported as null, from an empty pattern, reported
        // as an empty text.
        if (!field.hasRestrict)
            call.result.setNull();
        else
            textResult(field.getRestrict().c_str() ? field.getRestrict().c_str() : "");
        break;
    case Property::kCondenseWhite:
        call.result.setBoolean(field.condenseWhite);
        break;
    case Property::kStyleSheet:
        // The answer is the object the script assigned, taken from the native data; the field must
        // also still have a sheet.
        if (field.hasStyleSheet() && t.self->nativeData())
            call.result.setObject(static_cast<LegacyScriptObject*>(t.self->nativeData()));
        break;
    default:
        break;
    }
}

// Setters take argument 0 and the integer it converts to once.
void writeProperty(LegacyNativeCall& call, const Target& t, Property p, int32_t integer)
{
    CorePlayer* player = call.player;
    RichEdit& field = *t.field;
    const ScriptAtom value = call.arguments[0];
    // Keeps the low 24 bits and forces the alpha to opaque, so -1 becomes 0xFFFFFFFF.
    const uint32_t colour = 0xFF000000u | (uint32_t(integer) & 0xFFFFFFu);
    // Says whether the node is redrawn at the end; the plain text case replaces it with the answer
    // of the text setter.
    bool mark = true;
    if (const uint32_t bit = flagBit(p)) {
        const bool on = player->valueToBoolean(value);
        // This has to come before the flag is stored, because it compares the new value with the
        // old flag.
        if (p == Property::kWordWrap && on != flagOf(field, bit))
            field.boundsChanged = true;
        setFlag(field, bit, on);
        // Turning embedded fonts off makes this a field with device text, which its display list
        // has to know. A node may lack a thread or a list, so both are tested.
        if (p == Property::kEmbedFonts && !on && t.node->thread() && t.node->thread()->displayList())
            t.node->thread()->displayList()->showsDeviceText = true;
        t.node->invalidate(1);
        return;
    }
    switch (p) {
    case Property::kScroll:
        field.setScrollV(std::clamp(integer - 1, 0, std::max(0, field.getMaxScrollV())));
        break;
    case Property::kBorderColor:
        field.borderColor = colour;
        break;
    case Property::kBackgroundColor:
        field.backgroundColor = colour;
        break;
    case Property::kTextColor:
        field.setTextColor(colour);
        break;
    case Property::kTabIndex:
        // Undefined and null clear the index through the -1 that the getter treats as unset.
        t.node->setTabIndex(isNullish(value) ? -1 : integer);
        break;
    case Property::kAutoSize: {
        const ScriptAtom v = value.resolved();
        // A Boolean chooses between left, which is 1, and none, which is 0. Other values are
        // compared by name.
        if (v.typeCode() == kAtomTypeBoolean) {
            field.autoSize = player->valueToBoolean(v) ? 1 : 0;
        } else {
            const std::string name = textOf(player, v);
            // Set beforehand, so a name that matches nothing means "none"; the loop can then start
            // at 1.
            field.autoSize = 0;
            for (int mode = 1; mode < 4; ++mode)
                if (strcasecmp(name.c_str(), kAutoSizeNames[mode]) == 0)
                    field.autoSize = mode;
        }
        // The size worked out for the former mode no longer holds.
        field.autoSizeValid = false;
        break;
    }
    case Property::kText: {
        const std::string text = textOf(player, value);
        mark = field.setHtmlText(text.c_str(), false);
        // Follows the change, so that the bound variable receives the new text. Otherwise the next
        // call's update from the variable could bring the old one back.
        field.storeToVariable();
        break;
    }
    case Property::kType: {
        const std::string name = textOf(player, value);
        // Another name leaves the field's type as it was.
        if (strcasecmp(name.c_str(), "dynamic") == 0)
            setFlag(field, RichEdit::kReadOnly, true);
        else if (strcasecmp(name.c_str(), "input") == 0)
            setFlag(field, RichEdit::kReadOnly, false);
        break;
    }
    case Property::kHtmlText: {
        const std::string text = textOf(player, value);
        field.setHtmlText(text.c_str(), true);
        field.storeToVariable();
        break;
    }
    case Property::kVariable:
        // Only the removal of the binding happens here. The entry function has already bound a
        // defined name, before the field was updated from its variable.
        if (isNullish(value))
            field.setVariableName("");
        break;
    case Property::kHScroll:
        // The range is in twips: below version 9 the script gives twips itself, from 9 pixels, so
        // 5 becomes 100 before the limits apply.
        if (player->currentQMVVersion() < 9)
            field.setScrollH(std::clamp(integer, 0, std::max(0, field.getMaxScrollH())));
        else
            field.setScrollH(std::clamp(integer * 20, 0, std::max(0, field.getMaxScrollH())));
        field.flags |= RichEdit::kScrollHSet;
        break;
    case Property::kMaxChars:
        field.maxChars = isNullish(value) ? 0 : integer;
        break;
    case Property::kSelectable:
        // The stored bit means not selectable, hence the negation, which the getter repeats.
        setFlag(field, RichEdit::kNoSelect, !player->valueToBoolean(value));
        break;
    case Property::kRestrict:
        if (isNullish(value)) {
            field.setRestrict(nullptr, 0, true);
        } else {
            StringRep16* pattern = player->valueToString16(value);
            // A null string becomes an empty pattern, which is still a restriction, unlike the
            // null passed above.
            field.setRestrict(pattern ? pattern->getChars() : u"", pattern ? pattern->length() : 0);
        }
        break;
    case Property::kCondenseWhite:
        field.condenseWhite = player->valueToBoolean(value);
        break;
    case Property::kStyleSheet:
        setStyleSheet(player, t.self, field, value);
        break;
    default:
        // The read-only properties and mouseWheelEnabled.
        return;
    }
    if (mark)
        t.node->invalidate(1);
}

// --- Formats -----------------------------------------------------------------------------------

void resultFormat(LegacyNativeCall& call, TextFormatRecord* record)
{
    // The record passes from the callers' unique pointers to the new format object; it is not used
    // here afterwards.
    LegacyScriptObject* made = newLegacyTextFormat(call.player, record);
    if (!made)
        return;
    call.result.setObject(made);
    call.player->debugger().reportGetterValues(made);
}

void getTextFormat(LegacyNativeCall& call, RichEdit& field)
{
    CorePlayer* player = call.player;
    int64_t begin = 0;
    int64_t end = field.textLength;
    if (call.argumentCount >= 1) {
        begin = player->valueToInteger(call.arguments[0]);
        // One argument means a single character: 3 gives the range 3 to 4. Without arguments the
        // whole text is taken.
        end = call.argumentCount >= 2 ? player->valueToInteger(call.arguments[1]) : begin + 1;
    }
    auto record = std::make_unique<TextFormatRecord>(player);
    fillFromRange(*record, field, begin, end);
    resultFormat(call, record.release());
}

// setTextFormat (102) and the default format's setter (105): the format is
// the last argument; a range of -1, -1 (or, for 105, no range) names the
// default format.
void setTextFormat(LegacyNativeCall& call, RichEdit& field, SObject* node, bool toDefault)
{
    CorePlayer* player = call.player;
    // Arguments beyond the third are ignored, so with four of them the third is still taken as the
    // format.
    const int n = std::min(call.argumentCount, 3);
    // A field under a style sheet gets its formats from the sheet, so the call does nothing.
    if (n < 1 || field.hasStyleSheet())
        return;
    const TextFormatRecord* record = legacyTextFormatRecord(player, call.arguments[n - 1]);
    if (!record)
        return;
    const TextFormatApplyRules rules { !field.sizeCapApplies() };
    int64_t begin = 0;
    int64_t end = field.textLength;
    if (n >= 2) {
        begin = player->valueToInteger(call.arguments[0]);
        end = n >= 3 ? player->valueToInteger(call.arguments[1]) : begin + 1;
    }
    // A lone format means the default for 105 but the whole text for 102. A single -1 before the
    // format makes the range -1 to 0, which does not name the default.
    if ((toDefault && n == 1) || (begin == -1 && end == -1)) {
        applyToDefault(*record, field, rules);
    } else {
        // An empty field with a lone format arrives here with the range 0 to 0 and is left
        // unchanged.
        if (begin == 0 && end == 0)
            return;
        applyToRange(*record, field, begin, end, rules);
    }
    node->invalidate(1);
}

void replaceText(LegacyNativeCall& call, RichEdit& field, SObject* node)
{
    CorePlayer* player = call.player;
    if (call.argumentCount < 3 || field.hasStyleSheet())
        return;
    const int32_t begin = player->valueToInteger(call.arguments[0]);
    const int32_t end = player->valueToInteger(call.arguments[1]);
    // Equal ends pass this test: nothing is deleted then, and the text is inserted at that
    // position.
    if (end < begin || begin < 0 || end < 0)
        return;
    // The selection is borrowed for the replacement, so its ends are noted before it moves.
    const int64_t anchor = field.selectionBegin;
    const int64_t caret = field.selectionEnd;
    StringRep16* text = player->valueToString16(call.arguments[2]);
    field.setSelection(begin, end, true, false, false, true);
    field.deleteSelection(false);
    // An empty text makes this a plain deletion.
    if (text && text->length() > 0)
        field.insertText(reinterpret_cast<const uint16_t*>(text->getChars()), text->length(), false, false);
    // The noted positions are put back as numbers, without allowing for a change in length. They
    // are ordered first because the anchor may lie after the caret.
    field.setSelection(std::min(anchor, caret), std::max(anchor, caret), true, false, false, true);
    node->invalidate(1);
}

void replaceSelection(LegacyNativeCall& call, RichEdit& field, SObject* node)
{
    CorePlayer* player = call.player;
    if (call.argumentCount < 1 || field.hasStyleSheet())
        return;
    // The text is converted before the selection is deleted, and the insertion then happens where
    // the selection was.
    StringRep16* text = player->valueToString16(call.arguments[0]);
    field.deleteSelection(false);
    if (text && text->length() > 0)
        field.insertText(reinterpret_cast<const uint16_t*>(text->getChars()), text->length(), false, false);
    node->invalidate(1);
}

// --- Text rendering settings ---------------------------------------------------------------------

// The root of the movie whose text the field shows: its override applies.
ScriptPlayer* rootMovieOf(RichEdit& field)
{
    ScriptPlayer* movie = field.movie();
    // The loop stops at the movie without a parent. A field without a movie gives null, which the
    // caller reads as no override.
    while (movie && movie->parentMovie())
        movie = movie->parentMovie();
    return movie;
}

// Grid fit (300, 301), anti-aliasing (302, 303), thickness (304, 305) and
// sharpness (306, 307) of the node's text settings; names are exact, and
// the limits hold from field version 9.
void renderSetting(LegacyNativeCall& call, RichEdit& field, SObject* node)
{
    CorePlayer* player = call.player;
    TextRenderSettings* settings = getTextRenderSettings(node);
    if (!settings)
        return;
    const int version = player->currentQMVVersion();
    // In this id range the setters are the odd numbers 301 to 307, so one test covers their
    // missing argument.
    const bool setter = call.methodId % 2 == 1;
    if (setter && call.argumentCount < 1)
        return;
    const std::string name = setter ? textOf(player, call.arguments[0]) : std::string();
    // Grid fit and anti-aliasing can change how the text is set, so they ask for a new layout from
    // the start as well as a redraw.
    auto relayout = [&] {
        node->invalidate(1);
        field.relayoutFrom(0, 0);
    };
    switch (call.methodId) {
    case kGetGridFitType: {
        static constexpr const char* kNames[] = { "none", "pixel", "subpixel" };
        const int32_t fit = settings->effectiveGridFitType(player->getSaffron());
        // Guards the index into the three names; a value outside them stops the script.
        if (fit < 0 || fit > 2) {
            player->abortExecution();
            return;
        }
        call.result.setString(player, kNames[fit], version);
        break;
    }
    case kSetGridFitType: {
        // The comparison respects case, and an unknown name becomes -1, which changes nothing.
        const int32_t fit = name == "none" ? TextRenderSettings::kGridNone
            : name == "pixel"              ? TextRenderSettings::kGridPixel
            : name == "subpixel"           ? TextRenderSettings::kGridSubpixel
                                           : -1;
        // Setting the present value again is skipped and so costs no new layout.
        if (fit >= 0 && fit != settings->gridFitType) {
            settings->gridFitType = fit;
            relayout();
        }
        break;
    }
    case kGetAntiAliasType: {
        ScriptPlayer* root = rootMovieOf(field);
        // The root movie may impose its own anti-aliasing, so the name reported can differ from
        // the one stored for this node.
        const int32_t override
            = root ? movieTextSettings(*root).antiAliasOverride : MovieTextSettings::kNoOverride;
        const int32_t type = settings->effectiveAntiAliasType(override, field.movieVersion());
        if (type < 0 || type > 1) {
            player->abortExecution();
            return;
        }
        call.result.setString(player, type == TextRenderSettings::kAdvanced ? "advanced" : "normal", version);
        break;
    }
    case kSetAntiAliasType: {
        const int32_t type = name == "normal" ? TextRenderSettings::kNormal
            : name == "advanced"              ? TextRenderSettings::kAdvanced
                                              : -1;
        if (type >= 0 && type != settings->antiAliasType) {
            settings->antiAliasType = type;
            relayout();
        }
        break;
    }
    case kGetThickness:
        call.result.setNumber(player, settings->thickness);
        break;
    case kGetSharpness:
        call.result.setNumber(player, settings->sharpness);
        break;
    case kSetThickness:
    case kSetSharpness: {
        double value = player->toNumber(call.arguments[0], false);
        const double limit = call.methodId == kSetThickness ? 200 : 400;
        // The field's own movie version decides here, not that of the running content. A thickness
        // of 500 is stored as 200 from version 9 and as 500 below it; NaN passes through
        // unchanged.
        if (field.movieVersion() >= 9 && !std::isnan(value))
            value = std::clamp(value, -limit, limit);
        (call.methodId == kSetThickness ? settings->thickness : settings->sharpness) = float(value);
        // The glyphs change in look but the lines are kept, so a redraw without a new layout is
        // requested.
        node->invalidate(1);
        break;
    }
    default:
        break;
    }
}

// --- Creating a field on a clip ------------------------------------------------------------------

void createTextField(LegacyNativeCall& call, LegacyScriptObject* self)
{
    CorePlayer* player = call.player;
    // A name and five numbers are required. The entry function has already turned an object in
    // first place into a name.
    if (call.argumentCount < 6 || !call.arguments[0].resolved().isName())
        return;
    ScriptThread* clip = self->getScriptThread();
    SObject* parent = clip ? clip->rootObject() : nullptr;
    if (!parent)
        return;
    // In order: depth, x, y, width and height.
    int32_t values[5];
    for (int i = 0; i < 5; ++i)
        values[i] = player->valueToInteger(call.arguments[i + 1]);
    // Added in 64 bits so that a large depth cannot wrap before the range test below. Depth 10
    // becomes 16394.
    const int64_t depth = int64_t(values[0]) + kDepthOffset;
    if (depth < INT32_MIN || depth > INT32_MAX)
        return;
    ScriptPlayer* movie = scriptFieldMovie(player, clip);
    CharacterDefinition* character = scriptFieldCharacter(movie);
    if (!character)
        return;
    const std::string name = textOf(player, call.arguments[0]);
    SObject* node = placeScriptField(
        player, parent, character, name.c_str(), int32_t(depth), movie, parent->clipDepth());
    if (!node)
        return;
    // Sizes and positions arrive in pixels and are stored as 20 twips each: a width of 100 becomes
    // 2000. The rectangle lists both x limits before the y limits.
    node->bounds = SRECT { 0, int32_t(int64_t(values[3]) * 20), 0, int32_t(int64_t(values[4]) * 20) };
    node->matrix.tx = int32_t(int64_t(values[1]) * 20);
    node->matrix.ty = int32_t(int64_t(values[2]) * 20);
    // The cached transform comes from the matrix, so it is refreshed after the position is set.
    node->updateCachedTransform(player);
    // A field made by script starts read-only, which the type property reports as "dynamic".
    if (RichEdit* field = legacyFieldOfNode(player, node))
        field->flags |= RichEdit::kReadOnly;
    node->invalidate(1);
    ScriptPlayer* own = clip->movie();
    // The version of the clip's own movie decides whether the script receives the new field; below
    // 8 the result stays untouched.
    if (own && own->version() >= 8)
        if (LegacyScriptObject* made = player->clipObject(node))
            call.result.setObject(made);
}

// The device's font families as a new Array sorted by its own sortOn
// ("fontName", 1), unless the configuration hides them from content that
// is neither the application's nor local-trusted.
void deviceFonts(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    LegacyScriptObject* list = player->newArray(0);
    // The list is set as the result at once, so a call that cannot sort still returns it.
    call.result.setObject(list);
    const bool hidden = player->globals()
        && player->globals()->config().isDeviceFontEnumerationDisabledFor(player->currentSecurityContext());
    if (!hidden) {
        const int version = player->currentQMVVersion();
        for (const std::string& family : tvmplus::FontClass::deviceFontFamilies()) {
            // Unnamed families and those that begin with a dot are left out.
            if (family.empty() || family[0] == '.')
                continue;
            ScriptAtom name;
            name.setString(player, family.c_str(), version);
            list->push(name, 0);
        }
    }
    TessicStack& stack = player->stack(CorePlayer::kArgumentStack);
    ScriptAtom field;
    field.setString(player, "fontName", player->currentQMVVersion());
    // Noted before the arguments go on, so the stack can be brought back to this level however the
    // call ends.
    const uint32_t depth = stack.depth();
    // Arguments are pushed last first: the option 1 goes below the field name, which ends on top
    // as the first argument.
    stack.push(player->newNumberAtom(1));
    stack.push(field);
    // Without a sortOn the list stays as the device gave it.
    if (player->callFunctionByName(list, nullptr, "sortOn", 2, false, 0, 0)) {
        // The call above sets the function up; this runs it, after which a value above the noted
        // depth is its result.
        player->doActions(0);
        if (stack.depth() > depth)
            call.result = stack.pop();
    }
    // Removes whatever is left, including both arguments when there was no function to take them.
    while (stack.depth() > depth)
        stack.pop();
}

// Turns object arguments into primitives before the field is looked up, since such a conversion
// can run script that ends the clip. Primitives stay as they are. The small even numbers are
// property setters, as given by the order of the name table: 16 writes "text" and 54 "restrict".
void preconvert(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    const uint64_t id = call.methodId;
    const int n = call.argumentCount;
    auto toNumber = [&](int i) {
        if (i < n)
            player->coerceObjectToNumberInPlace(call.arguments[i]);
    };
    auto toText = [&](int i) {
        if (i < n)
            player->coerceObjectToStringInPlace(call.arguments[i]);
    };
    switch (id) {
    case 2:
    case 4:
    case 6:
    case 8:
    case 10:
    case 12:
    case 24:
    case 28:
    case 305:
    case 307:
        toNumber(0);
        break;
    case 14:
    case 16:
    case 18:
    case 20:
    case 54:
    case 100:
    case 301:
    case 303:
        toText(0);
        break;
    case kGetTextFormat:
        toNumber(0);
        toNumber(1);
        break;
    case kSetTextFormat:
    case kSetNewTextFormat: {
        // The format comes last and has to remain an object, so it is resolved as one; the
        // arguments before it are range numbers.
        const int last = std::min(n, 3) - 1;
        if (last >= 0)
            player->toLegacyObjectInPlace(call.arguments[last]);
        for (int i = 0; i < last; ++i)
            toNumber(i);
        break;
    }
    case kReplaceText:
        // With fewer arguments the method does nothing, so its arguments are not converted either.
        if (n >= 3) {
            toNumber(0);
            toNumber(1);
            toText(2);
        }
        break;
    case kCreateTextField:
        if (n >= 6) {
            player->coerceObjectToNameInPlace(call.arguments[0]);
            for (int i = 1; i < 6; ++i)
                toNumber(i);
        }
        break;
    default:
        break;
    }
}

} // namespace

} // namespace textfieldnative

// Entry for the class's native calls. The order matters: conversions that may run script come
// first, then a newly named variable, then the calls that need no field, and last the update from
// the variable and the dispatch.
void textFieldNative(LegacyNativeCall& call)
{
    using namespace legacytext;
    using namespace textfieldnative;
    CorePlayer* player = call.player;
    {
        ThreadHandleRef hold(call.clip);
        preconvert(call);
        // The clip went away during the conversions, so neither it nor its field may be touched.
        if (hold.died())
            return;
    }
    LegacyScriptObject* self = player->toLegacyObject(call.thisValue);
    if (!self)
        return;
    // id 22 with a defined argument names the variable before anything else.
    if (call.methodId == 22 && call.argumentCount >= 1 && !isNullish(call.arguments[0])
        && self->kind() == kKindTextField) {
        ScriptThread* record = self->getScriptThread();
        // Binding has to precede the update further down, which then reads the variable under its
        // new name.
        if (RichEdit* field = legacyFieldOfNode(player, record ? record->rootObject() : nullptr))
            field->setVariableName(primitiveTextOf(player, call.arguments[0]).c_str());
    }
    if (call.methodId == kConstructor) {
        // The native data is later used for the style sheet, so an object that already has some,
        // or that is a function, cannot become a text field.
        if (!call.constructor || self->kind() != kKindPlainObject || self->nativeData() || self->isFunction())
            return;
        // The 1 is the id of the first getter. The properties are added even to an object without
        // a node, which then stays a plain object.
        self->addNativeProperties(kProperties, textFieldNative, 1);
        ScriptThread* record = self->getScriptThread();
        if (!record || !record->rootObject())
            return;
        self->setKind(kKindTextField);
        LegacyScriptObject* listeners = player->newArray(1);
        // The field is the first member of its own listener list.
        listeners->push(ScriptAtom::object(self), 0);
        self->setMemberByName("_listeners", ScriptAtom::object(listeners), 3);
        player->debugger().reportGetterValues(self);
        return;
    }
    if (call.methodId == kCreateTextField) {
        createTextField(call, self);
        return;
    }
    if (call.methodId == kDeviceFonts) {
        deviceFonts(call);
        return;
    }
    // Other kinds of object give no node here, and the call ends below without a field.
    ScriptThread* record = self->kind() == kKindTextField ? self->getScriptThread() : nullptr;
    SObject* node = record ? record->rootObject() : nullptr;
    RichEdit* field = legacyFieldOfNode(player, node);
    if (!field)
        return;
    // The bound variable may have changed since the last call, so its value is fetched before a
    // property or method sees the text.
    if (!field->variableName.empty())
        field->updateFromVariable();
    const Target target { self, node, field };
    const uint64_t id = call.methodId;
    if (id >= 1 && id <= 2 * uint64_t(Property::kCount)) {
        // Both ids of a pair give the same property: 15 and 16 give 7, the text. The odd one reads
        // and the even one writes.
        const Property property = Property((id - 1) / 2);
        if (id % 2 == 1) {
            readProperty(call, target, property);
        } else if (call.argumentCount >= 1) {
            // The integer is worked out once for the setters. The two text setters, 16 and 20, go
            // without it because their argument is the text itself.
            const int32_t integer = id == 16 || id == 20 ? 0 : player->valueToInteger(call.arguments[0]);
            writeProperty(call, target, property, integer);
        }
        return;
    }
    switch (id) {
    case kReplaceSel:
        replaceSelection(call, *field, node);
        break;
    case kGetTextFormat:
        getTextFormat(call, *field);
        break;
    case kGetNewTextFormat: {
        auto made = std::make_unique<TextFormatRecord>(player);
        // The format is read from the field's default instead of a range of its text.
        fillFromDefault(*made, *field);
        resultFormat(call, made.release());
        break;
    }
    case kSetTextFormat:
        setTextFormat(call, *field, node, false);
        break;
    case kSetNewTextFormat:
        setTextFormat(call, *field, node, true);
        break;
    case kRemoveField: {
        const int32_t ceiling = player->currentQMVVersion() < 9 ? 0x104000 : 0x7EFFFFF0;
        // Only depths in the script range can be removed, so a field placed by the movie itself at
        // a lower depth stays.
        if (node->depth >= kDepthOffset && node->depth < ceiling && node->parent())
            player->removeObjectAtDepth(node->parent(), node->depth, nullptr);
        break;
    }
    case kGetDepth:
        // Undoes the offset added at creation: a field made at depth 10 is stored at 16394 and
        // reports 10 again.
        call.result.setNumber(player, node->depth - kDepthOffset);
        break;
    case kReplaceText:
        replaceText(call, *field, node);
        break;
    case kGetGridFitType:
    case kSetGridFitType:
    case kGetAntiAliasType:
    case kSetAntiAliasType:
    case kGetThickness:
    case kSetThickness:
    case kGetSharpness:
    case kSetSharpness:
        renderSetting(call, *field, node);
        break;
    case kGetFilters:
        node->getLegacyFilters(player, &call.result);
        break;
    case kSetFilters:
        node->setLegacyFilters(player, call.arguments, call.argumentCount);
        break;
    default:
        break;
    }
}
