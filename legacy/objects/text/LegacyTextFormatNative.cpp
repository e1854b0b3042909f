// legacy/objects/text/LegacyTextFormatNative.cpp: the legacy TextFormat
// (110): a kind-18 object whose native data is a TextFormatRecord, its
// property pairs from id 1, the constructor and getTextExtent (43).
#include "legacy/objects/text/LegacyTextNatives.h"
#include "legacy/objects/text/LegacyTextShared.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/StringRep16.h"
#include "player/display/DisplayGeometry.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "text/classic/ECharFormat.h"
#include "text/classic/EParaFormat.h"
#include "text/classic/FieldDrawing.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextFormatFieldOps.h"
#include "text/classic/base/TextFormatRecord.h"
#include "tools/debug/PlayerDebugger.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace textformatnative {

using namespace legacytext;

namespace {

using Record = TextFormatRecord;

// Lies above the last property id (19 names give ids 1 to 38), so it cannot collide with a getter
// or setter, and textFormatNative has to test for it before its range check.
enum : uint64_t { kGetTextExtent = 43 };

// Getter id 2i + 1, setter 2i + 2 of the i-th name; older content stops
// after display.
constexpr const char* kNewerProperties[] = { "font", "size", "color", "url", "target", "bold", "italic",
    "underline", "align", "leftMargin", "rightMargin", "indent", "leading", "blockIndent", "tabStops",
    "bullet", "display", "kerning", "letterSpacing", nullptr };
// Must stay a prefix of kNewerProperties: an id is turned into a Property without regard to the
// version, so a name at a different index here would reach the wrong field. The closing nullptr is
// not counted as a name.
constexpr const char* kOlderProperties[]
    = { "font", "size", "color", "url", "target", "bold", "italic", "underline", "align", "leftMargin",
          "rightMargin", "indent", "leading", "blockIndent", "tabStops", "bullet", "display", nullptr };

// In the order of kNewerProperties, because textFormatNative casts (id - 1) / 2 straight to this
// type: ids 5 and 6 both give 2, kColor. A new property needs the same index here, in the name
// lists and in kBits.
enum class Property {
    kFont,
    kSize,
    kColor,
    kUrl,
    kTarget,
    kBold,
    kItalic,
    kUnderline,
    kAlign,
    kLeftMargin,
    kRightMargin,
    kIndent,
    kLeading,
    kBlockIndent,
    kTabStops,
    kBullet,
    kDisplay,
    kKerning,
    kLetterSpacing,
    kCount,
};

// The presence bit of each Property, by index. The 0 belongs to display, which has no such bit and
// therefore is never reported as unset.
constexpr uint32_t kBits[] = { Record::kFont, Record::kSize, Record::kColor, Record::kUrl, Record::kTarget,
    Record::kBold, Record::kItalic, Record::kUnderline, Record::kAlign, Record::kLeftMargin,
    Record::kRightMargin, Record::kIndent, Record::kLeading, Record::kBlockIndent, Record::kTabStops,
    Record::kBullet, 0, Record::kKerning, Record::kLetterSpacing };
// Catches a missing or surplus entry, but not two entries in the wrong order.
static_assert(std::size(kBits) == size_t(Property::kCount));

// Indexed by the record's align value, so right is 1 and center is 2. setAlignByName stores the
// same numbers; the two tables have to change together.
constexpr const char* kAlignNames[] = { "left", "right", "center", "justify" };
// Indexed by the record's display value, which writeProperty sets from Record::kBlock, kInline and
// kNone; the order here has to agree with those constants.
constexpr const char* kDisplayNames[] = { "block", "inline", "none" };
// Four bytes a stop must stay addressable by a 32-bit count of bytes.
constexpr int32_t kMostTabStops = 0x3FFFFFFF;

// Decides what counts as "no value": most setters then unset their property, the constructor skips
// the argument, and getTextExtent returns without a result.
bool isNullish(ScriptAtom value)
{
    const ScriptAtom v = value.resolved();
    return v.isUndefined() || v.typeCode() == kAtomTypeNull;
}

// Before version 8 the integer; from 8 the number to the nearest integer.
int32_t pointsOf(CorePlayer* player, ScriptAtom value)
{
    // Serves size and tab stops. The margin setters make the same choice of conversion by version,
    // then add their own rule for negative numbers.
    return player->currentQMVVersion() < 8 ? player->valueToInteger(value) : player->toRoundedInteger(value);
}

void setRecordText(CorePlayer* player, ScriptAtom value, VexaString& out)
{
    player->valueToVexaString(value, out);
}

// A property whose presence bit is clear reads as null, whatever its field holds, so script can
// tell "not specified" from 0, false or an empty string.
void readProperty(LegacyNativeCall& call, const Record& r, Property p)
{
    CorePlayer* player = call.player;
    const int version = player->currentQMVVersion();
    const uint32_t bit = kBits[size_t(p)];
    // The test for a nonzero bit lets display through to the switch, since its table entry is 0.
    if (bit && !r.has(bit)) {
        call.result.setNull();
        return;
    }
    switch (p) {
    case Property::kFont:
        call.result.setString(player, r.font.c_str(), version);
        break;
    case Property::kUrl:
        call.result.setString(player, r.url.c_str(), version);
        break;
    case Property::kTarget:
        call.result.setString(player, r.target.c_str(), version);
        break;
    case Property::kSize:
        call.result.setNumber(player, r.size);
        break;
    case Property::kColor:
        call.result.setNumber(player, r.color);
        break;
    case Property::kBold:
        call.result.setBoolean(r.bold);
        break;
    case Property::kItalic:
        call.result.setBoolean(r.italic);
        break;
    case Property::kUnderline:
        call.result.setBoolean(r.underline);
        break;
    case Property::kBullet:
        call.result.setBoolean(r.bullet);
        break;
    case Property::kKerning:
        call.result.setBoolean(r.kerning);
        break;
    case Property::kAlign:
        // An align value outside 0 to 3 has no name; the call's result is then left as it came in.
        if (r.align >= 0 && r.align < 4)
            call.result.setString(player, kAlignNames[r.align], version);
        break;
    case Property::kLeftMargin:
        call.result.setNumber(player, r.leftMargin);
        break;
    case Property::kRightMargin:
        call.result.setNumber(player, r.rightMargin);
        break;
    case Property::kIndent:
        call.result.setNumber(player, r.indent);
        break;
    case Property::kLeading:
        call.result.setNumber(player, r.leading);
        break;
    case Property::kBlockIndent:
        call.result.setNumber(player, r.blockIndent);
        break;
    case Property::kLetterSpacing:
        call.result.setNumber(player, r.letterSpacing);
        break;
    case Property::kDisplay:
        // A value outside the table reads as "block", which keeps the index in range.
        call.result.setString(
            player, kDisplayNames[r.display >= 0 && r.display < 3 ? r.display : 0], version);
        break;
    case Property::kTabStops: {
        // Each read builds a new array of copied integers. Script that changes the returned array
        // does not change the format until it assigns the array back.
        LegacyScriptObject* list = player->newArray(uint32_t(r.tabStops.size()));
        for (int32_t stop : r.tabStops)
            list->push(ScriptAtom::integer(stop), 0);
        call.result.setObject(list);
        break;
    }
    case Property::kCount:
        break;
    }
}

// Takes any object that has a length and elements. A value that is no object, or one with too
// great a length, leaves the present stops as they are.
void writeTabStops(CorePlayer* player, Record& r, ScriptAtom value)
{
    const ScriptAtom v = value.resolved();
    LegacyScriptObject* list = v.isObject() ? player->toLegacyObject(v) : nullptr;
    if (!list)
        return;
    const int32_t length = list->getLength();
    // At the limit, 0x3FFFFFFF stops of four bytes make 0xFFFFFFFC bytes, which still fits in 32
    // bits; one stop more would not.
    if (length > kMostTabStops)
        return;
    // An empty list drops the stops and their storage but leaves the presence bit as it was.
    if (length < 1) {
        r.tabStops.clear();
        r.tabStops.shrink_to_fit();
        return;
    }
    // Gathered in a local list first, because converting an element may run script; the record
    // gets its new stops in one step once all elements are converted.
    std::vector<int32_t> stops;
    stops.reserve(size_t(length));
    for (int32_t i = 0; i < length; ++i) {
        ScriptAtom element = ScriptAtom::undefined();
        list->getElementAt(i, &element);
        stops.push_back(pointsOf(player, element));
    }
    r.setTabStops(stops.data(), int32_t(stops.size()));
}

void writeProperty(LegacyNativeCall& call, Record& r, Property p)
{
    CorePlayer* player = call.player;
    // A setter called without a value changes nothing, which differs from an explicit undefined.
    if (call.argumentCount < 1)
        return;
    const ScriptAtom value = call.arguments[0];
    const int version = player->currentQMVVersion();
    const uint32_t bit = kBits[size_t(p)];
    // align and display name no value with undefined or null; the others
    // become unset.
    if (p != Property::kAlign && p != Property::kDisplay && isNullish(value)) {
        // Only the presence mark is withdrawn here; readProperty then answers null for the
        // property.
        r.unspecify(bit);
        return;
    }
    // Shared by the five margin and indent setters. For example, -5 becomes 0 in leftMargin in
    // every version; in indent it becomes 0 before version 8 and stays -5 from version 8 on.
    auto margin = [&](int32_t& field, bool negativeAllowed) {
        int32_t n = version < 8 ? player->valueToInteger(value) : player->toRoundedInteger(value);
        if (n < 0 && (version < 8 || !negativeAllowed))
            n = 0;
        field = n;
        r.specify(bit);
    };
    switch (p) {
    case Property::kFont: {
        StringRep16* name = player->valueToString16(value);
        // Unlike the cases below, this one sets no presence bit itself; marking the font is left
        // to setFont. When no string results, the old font stays.
        if (name)
            r.setFont(name->getChars(), name->length());
        break;
    }
    case Property::kUrl:
        setRecordText(player, value, r.url);
        r.specify(bit);
        break;
    case Property::kTarget:
        setRecordText(player, value, r.target);
        r.specify(bit);
        break;
    case Property::kSize:
        r.size = pointsOf(player, value);
        r.specify(bit);
        break;
    case Property::kColor:
        r.color = player->valueToInteger(value);
        r.specify(bit);
        break;
    case Property::kBold:
        r.bold = player->valueToBoolean(value);
        r.specify(bit);
        break;
    case Property::kItalic:
        r.italic = player->valueToBoolean(value);
        r.specify(bit);
        break;
    case Property::kUnderline:
        r.underline = player->valueToBoolean(value);
        r.specify(bit);
        break;
    case Property::kBullet:
        r.bullet = player->valueToBoolean(value);
        r.specify(bit);
        break;
    case Property::kKerning:
        r.kerning = player->valueToBoolean(value);
        r.specify(bit);
        break;
    case Property::kAlign: {
        VexaString name;
        player->valueToVexaString(value, name);
        // An unknown name leaves both the alignment and its presence bit untouched, and so do
        // undefined and null, which reach this case as text.
        setAlignByName(r, name.c_str());
        break;
    }
    case Property::kLeftMargin:
        margin(r.leftMargin, false);
        break;
    case Property::kRightMargin:
        margin(r.rightMargin, false);
        break;
    case Property::kIndent:
        margin(r.indent, true);
        break;
    case Property::kLeading:
        margin(r.leading, true);
        break;
    case Property::kBlockIndent:
        margin(r.blockIndent, true);
        break;
    case Property::kTabStops:
        writeTabStops(player, r, value);
        break;
    case Property::kDisplay: {
        VexaString name;
        player->valueToVexaString(value, name);
        const char* text = name.c_str() ? name.c_str() : "";
        // The comparison is exact, so "Inline" gives block, as does any other unknown text,
        // undefined and null included. Align names, by contrast, match in any case. There is no
        // bit to specify for display.
        r.display = std::strcmp(text, "inline") == 0 ? Record::kInline
            : std::strcmp(text, "none") == 0         ? Record::kNone
                                                     : Record::kBlock;
        break;
    }
    case Property::kLetterSpacing:
        // Stored as a floating-point number, so fractions survive in every version, unlike size
        // and the margins.
        r.letterSpacing = player->toNumber(value, false);
        r.specify(bit);
        break;
    case Property::kCount:
        break;
    }
}

// --- Constructor ---------------------------------------------------------------------------

void construct(LegacyNativeCall& call, LegacyScriptObject* self)
{
    // Works in two stages: objects among the arguments are first reduced to primitives, then a new
    // record is filled and attached to self.
    CorePlayer* player = call.player;
    {
        // The conversions may run script that ends the calling clip.
        ThreadHandleRef hold(call.clip);
        // The arguments read as text: font, url, target and align. They are replaced in place, so
        // the loop further down starts from the converted values.
        for (int i : { 0, 6, 7, 8 })
            if (i < call.argumentCount)
                player->coerceObjectToStringInPlace(call.arguments[i]);
        // The arguments read as numbers: size, color, left margin, right margin and indent.
        for (int i : { 1, 2, 9, 10, 11 })
            if (i < call.argumentCount)
                player->coerceObjectToNumberInPlace(call.arguments[i]);
        // Has to follow both loops, as either may end the clip, and has to come before self is
        // altered.
        if (hold.died())
            return;
    }
    // The steps below change the kind of self and set its native data, so they are limited to a
    // constructor call on an object that has not been bound yet.
    if (!call.constructor || !self->isUnboundPlainObject())
        return;
    setUpTextFormatObject(self, player);
    // Owned locally until the loop is done; self has the new kind but no record while the
    // arguments are converted.
    auto record = std::make_unique<Record>(player);
    Record& r = *record;
    // Arguments are positional and follow another order than Property: 3 is bold here but url
    // there. Those past the fifteenth are ignored. blockIndent, tabStops, bullet and display
    // cannot be given here.
    for (int i = 0; i < call.argumentCount && i < 15; ++i) {
        const ScriptAtom value = call.arguments[i];
        // Skipping keeps the property unspecified: with null and 12 as arguments, only size is set
        // and font still reads as null.
        if (isNullish(value))
            continue;
        // Converts the same way in every version and does not limit negative numbers, so a margin
        // given here can differ from the same value assigned through its setter.
        auto integer = [&](int32_t& field, uint32_t bit) {
            field = player->valueToInteger(value);
            r.specify(bit);
        };
        auto flag = [&](bool& field, uint32_t bit) {
            field = player->valueToBoolean(value);
            r.specify(bit);
        };
        switch (i) {
        case 0:
            if (StringRep16* name = player->valueToString16(value))
                r.setFont(name->getChars(), name->length());
            break;
        case 1:
            integer(r.size, Record::kSize);
            break;
        case 2:
            integer(r.color, Record::kColor);
            break;
        case 3:
            flag(r.bold, Record::kBold);
            break;
        case 4:
            flag(r.italic, Record::kItalic);
            break;
        case 5:
            flag(r.underline, Record::kUnderline);
            break;
        case 6:
            setRecordText(player, value, r.url);
            r.specify(Record::kUrl);
            break;
        case 7:
            setRecordText(player, value, r.target);
            r.specify(Record::kTarget);
            break;
        case 8: {
            VexaString name;
            player->valueToVexaString(value, name);
            setAlignByName(r, name.c_str());
            break;
        }
        case 9:
            integer(r.leftMargin, Record::kLeftMargin);
            break;
        case 10:
            integer(r.rightMargin, Record::kRightMargin);
            break;
        case 11:
            integer(r.indent, Record::kIndent);
            break;
        case 12:
            integer(r.leading, Record::kLeading);
            break;
        case 13:
            // Set in every version, although script before version 8 has no letterSpacing or
            // kerning property to read it back with.
            r.letterSpacing = player->toNumber(value, false);
            r.specify(Record::kLetterSpacing);
            break;
        case 14:
            flag(r.kerning, Record::kKerning);
            break;
        }
    }
    // Ownership passes to the object here; the release function set next is what deletes the
    // record later.
    self->setNativeData(record.release());
    self->setNativeReleaseFunction(releaseLegacyTextFormat);
    // Comes last because a getter finds no record, and returns nothing, until the native data is
    // attached.
    player->debugger().reportGetterValues(self);
}

// --- getTextExtent ----------------------------------------------------------------------------

struct Extent {
    // All measures are in pixels. The zeros stand for empty text and for a measurement that could
    // not be made.
    double width = 0;
    double height = 0;
    double ascent = 0;
    double descent = 0;
};

// Twips to pixels of a measure of field (null: no field matrix).
double toPixels(RichEdit* field, int32_t twips, int version)
{
    // The integer pair serves versions before 8, the floating-point pair version 8 and later; both
    // are kept up to date until the version decides.
    int32_t x = twips;
    int32_t y = 0;
    double fx = twips;
    double fy = 0;
    if (field && !field->embedFonts() && field->useDeviceMatrix) {
        // The measure is treated as a horizontal vector and the result is its length after
        // mapping, so rotation does not shrink it. Heights take the same path as widths.
        const MATRIX& m = field->textToDevice;
        SPOINT p { twips, 0 };
        SPOINT mapped {};
        m.transformPoint(p, &mapped);
        x = mapped.x;
        y = mapped.y;
        fx = double(float(m.a)) * twips;
        fy = double(float(m.b)) * twips;
    }
    if (version < 8)
        return double(vectorLength(x, y) / 20);
    // Without a matrix, 250 twips give 12.5 pixels.
    return std::sqrt(fx * fx + fy * fy) / 20.0;
}

// The measures of text in a field placed for the purpose under the calling
// clip; false when no clip or character could be had.
bool measureInTemporaryField(
    LegacyNativeCall& call, const Record& r, const std::string& text, int32_t width, Extent& out)
{
    // Places a real field, formats and fills it, reads the measures and removes it again. Once the
    // field is placed, each way out has to remove it, or it would stay on the display list.
    CorePlayer* player = call.player;
    ScriptThread* clip = call.clip;
    SObject* parent = clip ? clip->rootObject() : nullptr;
    ScriptPlayer* movie = scriptFieldMovie(player, clip);
    if (!parent || !movie)
        return false;
    CharacterDefinition* character = scriptFieldCharacter(movie);
    if (!character)
        return false;
    constexpr int32_t kMetricsDepth = 0x7EFFFFF0;
    // Clears whatever occupies the reserved depth, so that the placement below starts from an
    // empty one.
    player->removeObjectAtDepth(parent, kMetricsDepth, nullptr);
    SObject* node = placeScriptField(player, parent, character, "tempMetrics", kMetricsDepth, movie);
    // In twips, 20 to the pixel: a width of 100 gives 2000, and a width below 1 gives a field one
    // pixel wide. The height is fixed at 100 pixels.
    if (node)
        node->bounds = SRECT { 0, width < 1 ? 20 : width * 20, 0, 2000 };
    RichEdit* field = legacyFieldOfNode(player, node);
    if (!field) {
        if (node)
            player->removeObjectAtDepth(parent, kMetricsDepth, nullptr);
        return false;
    }
    const int version = player->currentQMVVersion();
    const TextFormatApplyRules rules { !field->sizeCapApplies() };
    // Has to be set before anything is measured: toPixels leaves out the device matrix for a field
    // with embedded fonts.
    if (r.has(Record::kFont) && rootMovieHasFont(player, r.font.c_str()))
        field->flags |= RichEdit::kEmbedFonts;
    field->setTextBounds(SRECT { 0, width < 1 ? 20 : width * 20, 0, 2000 });
    // Makes the format the field's default before there is text; the range call below applies it
    // again to the characters, whose count is known only after the text is set.
    applyToDefault(r, *field, rules);
    // Without a requested width the field must not wrap, or the text would be broken to fit the
    // one-pixel bounds and its natural width lost.
    if (width > 0)
        field->flags |= RichEdit::kWordWrap;
    field->setTextUtf8(text.c_str());
    applyToRange(r, *field, 0, field->textLength, rules);
    out.width = toPixels(field, field->getTextWidth(), version);
    out.height = toPixels(field, field->getTextHeight(), version);
    // Ascent and descent are read from the character format, so its metrics are refreshed for this
    // device first.
    field->currentCharFormat.updateMetrics(field->device(), field->movieVersion());
    out.ascent = toPixels(field, std::max(0, field->currentCharFormat.ascent), version);
    out.descent = toPixels(field, std::max(0, field->currentCharFormat.descent), version);
    player->removeObjectAtDepth(parent, kMetricsDepth, nullptr);
    return true;
}

void getTextExtent(LegacyNativeCall& call, const Record& r)
{
    CorePlayer* player = call.player;
    // Without text to measure, the call's result stays untouched and no object is created.
    if (call.argumentCount < 1 || isNullish(call.arguments[0]))
        return;
    const int version = player->currentQMVVersion();
    // Converted before the text, an order script can observe when both arguments are objects with
    // conversion methods of their own.
    const int32_t width = call.argumentCount >= 2 ? player->valueToInteger(call.arguments[1]) : 0;
    VexaString bytes;
    player->valueToVexaString(call.arguments[0], bytes);
    const std::string text = bytes.c_str() ? bytes.c_str() : "";
    Extent extent;
    if (!text.empty()) {
        // Before version 7 a free-standing field is enough: nothing is placed on the display list,
        // and the width argument has no effect.
        if (version < 7) {
            ScriptThread* clip = call.clip;
            ScriptPlayer* movie = clip && clip->movie() ? clip->movie() : player->rootMovie();
            RichEdit field(player, movie, ECharFormat {});
            applyToDefault(r, field, TextFormatApplyRules { !field.sizeCapApplies() });
            field.setTextUtf8(text.c_str());
            extent.width = toPixels(nullptr, field.getTextWidth(), version);
            extent.height = toPixels(nullptr, field.getTextHeight(), version);
        } else {
            // The return value can be ignored, because a failure leaves the extent at its zeros
            // and script still gets a result object.
            measureInTemporaryField(call, r, text, width, extent);
        }
    }
    // Up to version 7 script sees whole pixels, 50.6 as 50; from version 8 the fraction is kept.
    auto measure = [&](double value) { return version <= 7 ? std::trunc(value) : value; };
    LegacyScriptObject* result = player->newLegacyObject(0);
    result->setNumberByName("width", measure(extent.width));
    result->setNumberByName("height", measure(extent.height));
    if (version >= 7) {
        // For a measured width of 50.6 and no requested width, this gives 54 in version 7 and 54.6
        // in version 8. A requested width of 120 is returned as 120, and text without width gives
        // 0 in either case.
        const double fieldWidth
            = extent.width == 0 ? 0 : (width != 0 ? double(width) : measure(extent.width) + 4);
        result->setNumberByName("textFieldWidth", fieldWidth);
        result->setNumberByName("textFieldHeight", extent.height == 0 ? 0 : measure(extent.height) + 4);
        result->setNumberByName("ascent", measure(extent.ascent));
        result->setNumberByName("descent", measure(extent.descent));
    }
    call.result.setObject(result);
}

} // namespace

} // namespace textformatnative

// Shared by the align setter and the constructor. Matches in any case, so "CENTER" stores 2 and
// reads back as "center". A null or unknown name changes nothing, the presence bit included.
void setAlignByName(TextFormatRecord& record, const char* name)
{
    using namespace legacytext;
    using namespace textformatnative;
    if (!name)
        return;
    static constexpr struct {
        const char* name;
        int32_t align;
    } kNames[] = { { "left", 0 }, { "center", 2 }, { "right", 1 }, { "justify", 3 } };
    for (const auto& row : kNames)
        if (strcasecmp(name, row.name) == 0) {
            record.align = row.align;
            record.specify(TextFormatRecord::kAlign);
            return;
        }
}

void releaseLegacyTextFormat(LegacyScriptObject* object, void* data)
{
    using namespace legacytext;
    using namespace textformatnative;
    // The cast relies on the record being attached as a TextFormatRecord, as both places that
    // install this function do.
    delete static_cast<TextFormatRecord*>(data);
    // Clearing the pointer makes a later native call on the object find no record and return,
    // instead of using the deleted one.
    if (object)
        object->setNativeData(nullptr);
}

// Lends the record; the object keeps ownership, so callers must not delete it. Null means the
// value is no text format or has no record attached yet.
TextFormatRecord* legacyTextFormatRecord(CorePlayer* player, ScriptAtom value)
{
    using namespace legacytext;
    using namespace textformatnative;
    const ScriptAtom v = value.resolved();
    LegacyScriptObject* object = v.isObject() ? player->toLegacyObject(v) : nullptr;
    // The kind has to be tested before the cast, since it alone tells what the native data is.
    if (!object || object->kind() != kKindTextFormat)
        return nullptr;
    return static_cast<TextFormatRecord*>(object->nativeData());
}

// Gives the object its kind, properties and method, but no record. construct and
// newLegacyTextFormat attach the record and its release function afterwards.
void setUpTextFormatObject(LegacyScriptObject* object, CorePlayer* player)
{
    using namespace legacytext;
    using namespace textformatnative;
    object->setKind(kKindTextFormat);
    // Ids start at 1 because 0 is the constructor. The version test has to match the one in
    // textFormatNative, which limits the ids accepted.
    object->addNativeProperties(
        player->currentQMVVersion() >= 8 ? kNewerProperties : kOlderProperties, textFormatNative, 1);
    ScriptAtom function = ScriptAtom::undefined();
    player->makeNativeFunction(kNativeClassTextFormat, kGetTextExtent, false, &function);
    // The method is set on each object itself, not on the prototype.
    object->setMemberByName("getTextExtent", function, 0);
}

LegacyScriptObject* newLegacyTextFormat(CorePlayer* player, TextFormatRecord* record)
{
    using namespace legacytext;
    using namespace textformatnative;
    // Takes ownership at once, so the record is deleted on each early return; callers give it up
    // even when they get null back.
    std::unique_ptr<TextFormatRecord> owned(record);
    LegacyScriptObject* global = player->getGlobalObject(true);
    ScriptAtom classValue = ScriptAtom::undefined();
    // Looked up by name at the time of the call, so the new object follows whatever script has
    // stored under TextFormat; without a usable class and prototype there, no object is made.
    if (!global || !player->getPropertyByName(global, "TextFormat", &classValue))
        return nullptr;
    classValue = classValue.resolved();
    LegacyScriptObject* classObject = classValue.isObject() ? player->toLegacyObject(classValue) : nullptr;
    ScriptAtom prototype = ScriptAtom::undefined();
    if (!classObject || !player->getPropertyByName(classObject, "prototype", &prototype)
        || !prototype.resolved().isObject())
        return nullptr;
    LegacyScriptObject* object = player->newLegacyObject(0);
    // The script constructor is not run. The links it would leave are set by hand, and the given
    // record takes the place of one filled from arguments.
    object->setMemberByName("constructor", ScriptAtom::object(classObject), 3);
    object->setProto(prototype.resolved(), 3);
    setUpTextFormatObject(object, player);
    object->setNativeData(owned.release());
    object->setNativeReleaseFunction(releaseLegacyTextFormat);
    return object;
}

void textFormatNative(LegacyNativeCall& call)
{
    using namespace legacytext;
    using namespace textformatnative;
    CorePlayer* player = call.player;
    LegacyScriptObject* self = player->toLegacyObject(call.thisValue);
    if (!self)
        return;
    // Comes before the kind test, because an object under construction has not received its kind
    // yet.
    if (call.methodId == 0) {
        construct(call, self);
        return;
    }
    // Script can call these functions with another object as this; such a call ends here, before
    // its native data is taken for a record.
    if (self->kind() != kKindTextFormat)
        return;
    Record* record = static_cast<Record*>(self->nativeData());
    if (!record)
        return;
    if (call.methodId == kGetTextExtent) {
        getTextExtent(call, *record);
        return;
    }
    // Gives 19 names from version 8 and 17 before, so ids 35 to 38, kerning and letterSpacing, are
    // refused in older versions.
    const size_t names = player->currentQMVVersion() >= 8 ? std::size(kNewerProperties) - 1
                                                          : std::size(kOlderProperties) - 1;
    if (call.methodId < 1 || call.methodId > 2 * names)
        return;
    // Odd ids read and even ids write: 35 and 36 both give 17, kKerning, the first as getter and
    // the second as setter.
    const Property property = Property((call.methodId - 1) / 2);
    if (call.methodId % 2 == 1)
        readProperty(call, *record, property);
    else
        writeProperty(call, *record, property);
}
