// text/classic/natives/TextFormatObject.cpp: TextFormat's constructor and
// natives.
#include "text/classic/natives/TextFormatObject.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <vector>

#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

// The script names of align, in the record's coding.
constexpr EnumNameRow kAlignNames[]
    = { { "left", 0 }, { "right", 1 }, { "center", 2 }, { "justify", 3 }, { nullptr, 0 } };
// display: "block" 0, "inline" 1, "none" 2; any other text is 3.
constexpr const char* kDisplayNames[] = { "block", "inline", "none" };

// The most tab stops one record takes: four bytes each must stay addressable
// by a 32-bit count of bytes.
constexpr uint32_t kMaxTabStops = 0x3FFFFFFF;

// Null when the toplevel has no player core. The cast relies on the object belonging to a
// PlayerToplevel.
CorePlayer* playerOf(ScriptObject* object)
{
    PlayerTvmCore* core = static_cast<PlayerToplevel*>(object->toplevel())->playerCore();
    return core ? core->player() : nullptr;
}

} // namespace

// The base class is constructed before m_record, and it has to be: playerOf asks the object for
// its toplevel.
TextFormatObject::TextFormatObject(VTable* vtable, ScriptObject* delegate)
    : ScriptObject(vtable, delegate)
    , m_record(playerOf(this))
{
}

int32_t TextFormatObject::roundedInt(Atom value)
{
    // nearbyint follows the current rounding mode, which by default sends ties to even: 12.5 gives
    // 12 and 13.5 gives 14. The conversion to int32 comes after the rounding.
    return doubleToInt32(std::nearbyint(core()->atomToNumber(value)));
}

// The bit alone decides between a value and null, so a size or margin specified as 0 reads as 0,
// not null.
Atom TextFormatObject::intOrNull(uint32_t bit, int32_t value)
{
    return m_record.has(bit) ? core()->intToAtom(value) : kNullObjectAtom;
}

Atom TextFormatObject::booleanOrNull(uint32_t bit, bool value)
{
    // Gives script three answers: true, false, or null for unspecified. A specified false must not
    // be mistaken for null.
    return m_record.has(bit) ? booleanToAtom(value) : kNullObjectAtom;
}

String* TextFormatObject::textOrNull(uint32_t bit, const VexaString& value)
{
    // Only the bit is tested, not the length: a text specified as empty is still turned into a
    // String.
    if (!m_record.has(bit))
        return nullptr;
    return core()->newStringUTF8(reinterpret_cast<const uint8_t*>(value.c_str()), value.length());
}

// Shared by size, margins, indents and leading; the member pointer picks the field and bit must be
// the flag of that same field, or the getter would test the wrong one.
void TextFormatObject::setInt(Atom value, uint32_t bit, int32_t TextFormatRecord::*member)
{
    if (atomIsNullOrUndefined(value)) {
        m_record.unspecify(bit);
        return;
    }
    // The conversion can raise, and it runs before the store and before the bit is set, so a
    // failed set leaves the record as it was.
    m_record.*member = roundedInt(value);
    m_record.specify(bit);
}

void TextFormatObject::setBoolean(Atom value, uint32_t bit, bool TextFormatRecord::*member)
{
    if (atomIsNullOrUndefined(value)) {
        m_record.unspecify(bit);
        return;
    }
    // Converts by the VM's truth rules, so 0 is stored as a specified false, while null and
    // undefined have already left above.
    m_record.*member = core()->atomToBoolean(value);
    m_record.specify(bit);
}

void TextFormatObject::setText(String* value, uint32_t bit, VexaString TextFormatRecord::*member)
{
    if (!value) {
        m_record.unspecify(bit);
        return;
    }
    // The record keeps url and target as UTF-8; textOrNull turns them back into a String by the
    // same encoding.
    const StringUtf8Copy text(value);
    (m_record.*member).setChars(text.c_str(), text.length());
    m_record.specify(bit);
}

// --- Natives ----------------------------------------------------------------------------

String* TextFormatObject::getFont()
{
    return textOrNull(TextFormatRecord::kFont, m_record.font);
}

void TextFormatObject::setFont(String* value)
{
    if (!value) {
        m_record.unspecify(TextFormatRecord::kFont);
        return;
    }
    // The font name goes to the record as UTF-16 units through the record's own setFont, not
    // through setText, and no specify call is made here.
    const StringUtf16Copy units(value);
    m_record.setFont(units.units(), units.length());
}

Atom TextFormatObject::getSize()
{
    return intOrNull(TextFormatRecord::kSize, m_record.size);
}

void TextFormatObject::setSize(Atom value)
{
    setInt(value, TextFormatRecord::kSize, &TextFormatRecord::size);
}

Atom TextFormatObject::getColor()
{
    return intOrNull(TextFormatRecord::kColor, m_record.color);
}

void TextFormatObject::setColor(Atom value)
{
    if (atomIsNullOrUndefined(value)) {
        m_record.unspecify(TextFormatRecord::kColor);
        return;
    }
    // Does not use setInt, since colours are not rounded: ToInt32 drops the fraction, so 1.7
    // becomes 1 here but 2 as a size. 0xFFFFFFFF wraps to -1, and getColor answers it as that
    // signed int.
    m_record.color = core()->atomToInt32(value);
    m_record.specify(TextFormatRecord::kColor);
}

Atom TextFormatObject::getBold()
{
    return booleanOrNull(TextFormatRecord::kBold, m_record.bold);
}

void TextFormatObject::setBold(Atom value)
{
    setBoolean(value, TextFormatRecord::kBold, &TextFormatRecord::bold);
}

Atom TextFormatObject::getItalic()
{
    return booleanOrNull(TextFormatRecord::kItalic, m_record.italic);
}

void TextFormatObject::setItalic(Atom value)
{
    setBoolean(value, TextFormatRecord::kItalic, &TextFormatRecord::italic);
}

Atom TextFormatObject::getUnderline()
{
    return booleanOrNull(TextFormatRecord::kUnderline, m_record.underline);
}

void TextFormatObject::setUnderline(Atom value)
{
    setBoolean(value, TextFormatRecord::kUnderline, &TextFormatRecord::underline);
}

String* TextFormatObject::getUrl()
{
    return textOrNull(TextFormatRecord::kUrl, m_record.url);
}

void TextFormatObject::setUrl(String* value)
{
    setText(value, TextFormatRecord::kUrl, &TextFormatRecord::url);
}

String* TextFormatObject::getTarget()
{
    return textOrNull(TextFormatRecord::kTarget, m_record.target);
}

void TextFormatObject::setTarget(String* value)
{
    setText(value, TextFormatRecord::kTarget, &TextFormatRecord::target);
}

String* TextFormatObject::getAlign()
{
    if (!m_record.has(TextFormatRecord::kAlign))
        return nullptr;
    // The row with a null name ends the walk, so new names belong before it. A coding that no row
    // holds reads as null, like an unspecified one.
    for (const EnumNameRow* row = kAlignNames; row->name; ++row)
        if (row->value == m_record.align)
            return core()->internStringLatin1(row->name);
    return nullptr;
}

// Null makes the property unspecified. An unknown name raises inside enumArgumentValue, before the
// assignment, so the earlier alignment and its bit survive.
void TextFormatObject::setAlign(String* value)
{
    if (!value) {
        m_record.unspecify(TextFormatRecord::kAlign);
        return;
    }
    // "start" and "end" are constants of TextFormatAlign but no alignment
    // a classic field has: refused like any other text.
    m_record.align = static_cast<PlayerToplevel*>(toplevel())->enumArgumentValue(kAlignNames, "align", value);
    m_record.specify(TextFormatRecord::kAlign);
}

Atom TextFormatObject::getLeftMargin()
{
    return intOrNull(TextFormatRecord::kLeftMargin, m_record.leftMargin);
}

void TextFormatObject::setLeftMargin(Atom value)
{
    setInt(value, TextFormatRecord::kLeftMargin, &TextFormatRecord::leftMargin);
}

Atom TextFormatObject::getRightMargin()
{
    return intOrNull(TextFormatRecord::kRightMargin, m_record.rightMargin);
}

void TextFormatObject::setRightMargin(Atom value)
{
    setInt(value, TextFormatRecord::kRightMargin, &TextFormatRecord::rightMargin);
}

Atom TextFormatObject::getIndent()
{
    return intOrNull(TextFormatRecord::kIndent, m_record.indent);
}

void TextFormatObject::setIndent(Atom value)
{
    setInt(value, TextFormatRecord::kIndent, &TextFormatRecord::indent);
}

Atom TextFormatObject::getLeading()
{
    return intOrNull(TextFormatRecord::kLeading, m_record.leading);
}

void TextFormatObject::setLeading(Atom value)
{
    setInt(value, TextFormatRecord::kLeading, &TextFormatRecord::leading);
}

Atom TextFormatObject::getBlockIndent()
{
    return intOrNull(TextFormatRecord::kBlockIndent, m_record.blockIndent);
}

void TextFormatObject::setBlockIndent(Atom value)
{
    setInt(value, TextFormatRecord::kBlockIndent, &TextFormatRecord::blockIndent);
}

Atom TextFormatObject::getBullet()
{
    return booleanOrNull(TextFormatRecord::kBullet, m_record.bullet);
}

void TextFormatObject::setBullet(Atom value)
{
    setBoolean(value, TextFormatRecord::kBullet, &TextFormatRecord::bullet);
}

Atom TextFormatObject::getKerning()
{
    return booleanOrNull(TextFormatRecord::kKerning, m_record.kerning);
}

void TextFormatObject::setKerning(Atom value)
{
    setBoolean(value, TextFormatRecord::kKerning, &TextFormatRecord::kerning);
}

Atom TextFormatObject::getLetterSpacing()
{
    // Letter spacing is the one numeric property kept as a double, so it cannot go through
    // intOrNull.
    if (!m_record.has(TextFormatRecord::kLetterSpacing))
        return kNullObjectAtom;
    return core()->doubleToAtom(m_record.letterSpacing);
}

void TextFormatObject::setLetterSpacing(Atom value)
{
    if (atomIsNullOrUndefined(value)) {
        m_record.unspecify(TextFormatRecord::kLetterSpacing);
        return;
    }
    // Stored without rounding: 1.25 stays 1.25, where setInt would make it 1.
    m_record.letterSpacing = core()->atomToNumber(value);
    m_record.specify(TextFormatRecord::kLetterSpacing);
}

// Builds a new Array from the record at each call, so script that edits the result changes nothing
// until it assigns the Array back.
ArrayObject* TextFormatObject::getTabStops()
{
    // Null means unspecified; specified stops that have been emptied give an empty Array instead.
    if (!m_record.has(TextFormatRecord::kTabStops))
        return nullptr;
    std::vector<Atom> values;
    values.reserve(m_record.tabStops.size());
    for (int32_t stop : m_record.tabStops)
        values.push_back(core()->intToAtom(stop));
    return arrayClassOf(toplevel())->newArrayFromValues(values.data(), uint32_t(values.size()));
}

// An empty Array does not touch the bit. After [10, 20], setting [] reads back as an empty Array;
// after null, setting [] still reads back as null.
void TextFormatObject::setTabStops(ArrayObject* value)
{
    if (!value) {
        m_record.unspecify(TextFormatRecord::kTabStops);
        return;
    }
    const uint32_t n = value->getLengthProperty();
    if (n == 0) {
        // An empty Array empties the stops but leaves whether they count.
        m_record.tabStops.clear();
        return;
    }
    // At the limit the stops take 0x3FFFFFFF × 4 = 4,294,967,292 bytes, just under 2 to the 32nd.
    // The limit also keeps the int32_t cast of n below from overflowing.
    if (n > kMaxTabStops)
        return; // no room for the stops: the previous ones stay
    std::vector<int32_t> stops;
    try {
        // The length comes from script and may be huge even for a sparse Array, so a failed
        // allocation is caught here and ends the set quietly.
        stops.resize(n);
    } catch (const std::bad_alloc&) {
        return; // no room for the stops: the previous ones stay
    }
    // The stops are converted into a local vector, so an element whose conversion raises leaves
    // the record's stops untouched. An undefined element is NaN as a number and becomes 0.
    for (uint32_t i = 0; i < n; ++i)
        stops[i] = roundedInt(value->getUintProperty(i));
    m_record.setTabStops(stops.data(), int32_t(n));
}

String* TextFormatObject::getDisplay()
{
    // Display has no specified bit: the range test takes its place and also guards the index into
    // the names. An unrecognised display therefore reads as null.
    if (m_record.display < 0 || m_record.display > 2)
        return nullptr;
    return core()->internStringLatin1(kDisplayNames[m_record.display]);
}

void TextFormatObject::setDisplay(String* value)
{
    // Unlike the other properties, display cannot be made unspecified: null raises before the
    // record changes.
    static_cast<PlayerToplevel*>(toplevel())->checkNull(value, "display");
    const StringUtf8Copy text(value);
    // Set first and overwritten only by a match. The comparison is case-sensitive, so "Block"
    // stays unrecognised and replaces whatever was there before.
    m_record.display = TextFormatRecord::kUnrecognised;
    for (int32_t i = 0; i < 3; ++i)
        if (std::strcmp(text.c_str(), kDisplayNames[i]) == 0)
            m_record.display = i;
}

// --- Compiled constructor ---------------------------------------------------------------

// Each argument that is not == null goes through its setter, in the order of
// the parameters, so an invalid align raises from here.
void TextFormat_construct(TextFormatObject* self, String* p_font, Atom p_size, Atom p_color, Atom p_bold,
    Atom p_italic, Atom p_underline, String* p_url, String* p_target, String* p_align, Atom p_leftMargin,
    Atom p_rightMargin, Atom p_indent, Atom p_leading, MethodEnv* env)
{
    BodyScope s(env);
    // Runs before any property is set, so the setters work on an object whose base construction is
    // done.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // The strings are wrapped as atoms so that one loop serves all the parameters. The order of
    // the rows is the order of the sets: when align raises, font to target are already set and the
    // margins are not.
    const struct {
        const char* name;
        Atom value;
    } arguments[] = { { "font", s.atom(p_font) }, { "size", p_size }, { "color", p_color },
        { "bold", p_bold }, { "italic", p_italic }, { "underline", p_underline }, { "url", s.atom(p_url) },
        { "target", s.atom(p_target) }, { "align", s.atom(p_align) }, { "leftMargin", p_leftMargin },
        { "rightMargin", p_rightMargin }, { "indent", p_indent }, { "leading", p_leading } };
    // Skipped arguments leave the record's initial state alone. A call with only a font and a size
    // of 12 makes two sets.
    for (const auto& argument : arguments)
        if (!atomIsNullOrUndefined(argument.value))
            s.set(self->toAtom(), argument.name, argument.value);
}

} // namespace tvmplus
