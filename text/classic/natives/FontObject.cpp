// text/classic/natives/FontObject.cpp
#include "text/classic/natives/FontObject.h"

#include "net/access/SecurityContext.h"
#include "platform/ios/fonts/SystemFontService.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/EngineFont.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/AotTypes.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace tvmplus {

namespace {

// Backs script font objects with embedded font definitions, registered font classes and device
// families. fillFrom derives an embedded font's fields from one definition: the getters reach it
// lazily through filled, while enumeration and registration call it right after constructing the
// object. Enumeration then replaces the full name with the movie's table key, and hasGlyphs uses
// that key to get back from the object to its definition. Fonts are gathered as movie fonts,
// registered fonts, then device families, and the final sort is stable, so the gathering order
// decides between equal names.
constexpr int32_t kInvalidArgument = 1508;
constexpr uint16_t kDefineFont = 10;
// Indexed by the result of styleBits, so the order is fixed: bit 0 adds bold, bit 1 adds italic,
// and 3 is both.
constexpr const char* kStyleWords[4] = { "regular", "bold", "italic", "boldItalic" };

// Null covers three cases: no definition, a definition of another kind, and a font without data.
// Callers rely on this one check before they dereference the definition.
const FontCharacterData* fontData(const CharacterDefinition* d)
{
    return d && d->kind == CharacterDefinition::kFont ? d->font.get() : nullptr;
}

bool compactOutline(const FontCharacterData& f)
{
    return f.font4;
}

// Bold in bit 0, italic in bit 1. A DefineFont font takes them from its
// information record's flags byte (bold bit 1, italic bit 2).
uint32_t styleBits(const CharacterDefinition& d, const FontCharacterData& f)
{
    // For other tags the two flag constants serve directly as the index into kStyleWords, so they
    // must stay the values 1 and 2.
    if (d.tagCode != kDefineFont)
        return f.flags & (FontCharacterData::kBold | FontCharacterData::kItalic);
    // info[0] is the length of a name that sits before the flags byte. With a length of 5 the
    // flags are at index 6, so the record needs at least 7 bytes; a shorter one counts as regular.
    if (!f.info || f.infoLength < 1 || f.info[0] + 1 >= f.infoLength)
        return 0;
    const uint8_t flags = f.info[f.info[0] + 1];
    // Flags 0x04 give 0 | (1 << 1) = 2, italic; flags 0x06 give 1 | 2 = 3, boldItalic.
    return ((flags >> 1) & 1) | (((flags >> 2) & 1) << 1);
}

// Where the code table starts in the definition's data, or -1 when it has
// none: offset 0 for a compact-outline font, the offset table's entry at
// the glyph count for a classic one (none past the data).
int64_t codeTableOf(const CharacterDefinition& d, const FontCharacterData& f)
{
    // The 0 only says that glyphs can be looked up; hasGlyphs asks glyphForChar for these fonts
    // and never reads at this offset.
    if (compactOutline(f))
        return f.engine || (f.flags & FontCharacterData::kFont4HasData) ? 0 : -1;
    if (f.glyphCount == 0 || !d.data)
        return -1;
    const int64_t width = f.wideOffsets() ? 4 : 2;
    // The entry follows one offset per glyph. With 100 glyphs and wide offsets it is at byte 400,
    // so the data must hold at least 404 bytes. The 64-bit type keeps the product from
    // overflowing.
    const int64_t entry = int64_t(f.glyphCount) * width;
    if (entry + width > d.length)
        return -1;
    int64_t offset = 0;
    // Little-endian, read from the highest byte down: bytes 34 12 give 0x12, then 0x1234.
    for (int64_t i = width - 1; i >= 0; --i)
        offset = (offset << 8) | d.data[entry + i];
    // An offset equal to the length passes as an empty table, in which classicHasCode finds
    // nothing.
    return offset <= d.length ? offset : -1;
}

// Whether the classic font's sorted code table holds code.
bool classicHasCode(const CharacterDefinition& d, const FontCharacterData& f, int64_t table, uint32_t code)
{
    const int64_t width = f.wideCodes() ? 2 : 1;
    int64_t low = 0;
    // The search covers only whole entries inside the data. With 200 glyphs, two-byte codes,
    // length 1000 and a table at 900, high is 50, so no read goes past the end.
    int64_t high = std::min<int64_t>(f.glyphCount, (d.length - table) / width);
    // The range is half open, and mid leaves it on either branch, so each pass shrinks it and the
    // loop ends.
    while (low < high) {
        const int64_t mid = (low + high) / 2;
        const uint8_t* at = d.data + table + mid * width;
        // A one-byte table can't match a code above 255, because value never exceeds that.
        const uint32_t value = width == 2 ? uint32_t(at[0] | (at[1] << 8)) : at[0];
        if (value == code)
            return true;
        if (value < code)
            low = mid + 1;
        else
            high = mid;
    }
    return false;
}

PlayerToplevel* playerToplevelOf(ScriptObject* object)
{
    return static_cast<PlayerToplevel*>(object->toplevel());
}

String* internText(PlayerToplevel* toplevel, const std::string& text)
{
    return toplevel->core()->internStringUTF8(
        reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

} // namespace

FontObject::~FontObject()
{
    // The fields are counted references, so each one is given up here. A new String field needs a
    // line here and one in gcTrace.
    releaseFieldOfDying(this, &m_fullName);
    releaseFieldOfDying(this, &m_fontName);
    releaseFieldOfDying(this, &m_fontType);
    releaseFieldOfDying(this, &m_fontStyle);
}

bool FontObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_fullName);
    gc->traceObjectPointer(m_fontName);
    gc->traceObjectPointer(m_fontType);
    gc->traceObjectPointer(m_fontStyle);
    return false;
}

CharacterDefinition* FontObject::boundDefinition()
{
    // The lookup goes by this object's own class, so a script subclass bound to a font symbol
    // finds that font. A class bound to another kind of character gets null.
    CharacterDefinition* d = playerToplevelOf(this)->findCharacterForClass(traits(), -1);
    return fontData(d) ? d : nullptr;
}

String* FontObject::filled(String* const* field)
{
    // The parameter is the field's address because fillFrom writes the field during this call, and
    // the return must read the new value. If the field stays null, the next read tries again.
    if (!*field)
        fillFrom(boundDefinition());
    return *field;
}

String* FontObject::getFontName()
{
    return filled(&m_fontName);
}

String* FontObject::getFontStyle()
{
    return filled(&m_fontStyle);
}

String* FontObject::getFontType()
{
    return filled(&m_fontType);
}

void FontObject::fillFrom(const CharacterDefinition* definition)
{
    const FontCharacterData* f = fontData(definition);
    if (!f)
        return;
    PlayerToplevel* toplevel = playerToplevelOf(this);
    VHgc::GC* collector = gc();
    if (compactOutline(*f)) {
        // Without font data a compact-outline font stays unnamed.
        if (!(f->flags & FontCharacterData::kFont4HasData))
            return;
        // A missing and an empty name both get the placeholder, so a compact-outline font with
        // data always has a name.
        const char* name = f->font4Name && f->font4Name[0] ? f->font4Name : "Builtin-Notdef";
        storeCountedField(collector, this, &m_fontName, internText(toplevel, name));
    } else if ((f->flags & FontCharacterData::kHasLayout) && f->nameRecord) {
        // The record is a length byte followed by the characters, so the length is passed
        // explicitly rather than relying on a terminator. A classic font without layout or name
        // record gets a style and type but no name.
        const std::string name(reinterpret_cast<const char*>(f->nameRecord + 1), f->nameRecord[0]);
        storeCountedField(collector, this, &m_fontName, internText(toplevel, name));
    }
    const char* style = kStyleWords[styleBits(*definition, *f)];
    storeCountedField(collector, this, &m_fontStyle, internText(toplevel, style));
    // A font named "Serif" with style bits 1 becomes "Serif bold". Without a name the full name is
    // left as it was.
    if (m_fontName)
        storeCountedField(
            collector, this, &m_fullName, internText(toplevel, textOf(m_fontName) + " " + style));
    // isCompactOutline compares the type with this same word, so the two literals must change
    // together.
    storeCountedField(
        collector, this, &m_fontType, internText(toplevel, compactOutline(*f) ? "embeddedCFF" : "embedded"));
}

void FontObject::setDevice(String* familyName)
{
    PlayerToplevel* toplevel = playerToplevelOf(this);
    // The full name stays unset, so hasGlyphs doesn't search the movie's tables for a device font.
    storeCountedField(gc(), this, &m_fontName, familyName);
    storeCountedField(gc(), this, &m_fontStyle, internText(toplevel, "regular"));
    storeCountedField(gc(), this, &m_fontType, internText(toplevel, "device"));
}

void FontObject::setFullName(String* name)
{
    storeCountedField(gc(), this, &m_fullName, name);
}

bool FontObject::isCompactOutline() const
{
    // This reads the filled type, not the definition: before fillFrom has run the answer is false,
    // as for a classic font.
    return m_fontType && m_fontType->equalsLatin1("embeddedCFF");
}

bool FontObject::hasGlyphs(String* text)
{
    PlayerToplevel* toplevel = playerToplevelOf(this);
    // Must come before text->length() below, which needs a real string.
    toplevel->checkNull(text, "string");
    CharacterDefinition* d = boundDefinition();
    if (!d && m_fullName) {
        // A font that was enumerated: its movie's table entry.
        ScriptPlayer* movie = toplevel->currentScriptPlayer();
        if (movie) {
            const MovieFontTables& tables = movie->fontTables();
            // The type chooses the table, since classic and compact-outline fonts are keyed
            // separately.
            const auto& table = isCompactOutline() ? tables.font4 : tables.classic;
            const auto found = table.find(textOf(m_fullName));
            d = found == table.end() ? nullptr : found->second;
        }
    }
    const FontCharacterData* f = fontData(d);
    const int64_t table = f ? codeTableOf(*d, *f) : -1;
    // Without a code table the answer is false even for empty text.
    if (table < 0)
        return false;
    const int32_t length = text->length();
    for (int32_t i = 0; i < length; ++i) {
        uint32_t code = text->charCodeAt(i);
        if (compactOutline(*f)) {
            // A surrogate pair is one character of the font.
            if (code >= 0xD800 && code < 0xDC00 && i + 1 < length) {
                const uint32_t low = text->charCodeAt(i + 1);
                if (low >= 0xDC00 && low < 0xE000) {
                    // For the pair D83D DE00: 0x3D << 10 is 0xF400, plus 0x200 is 0xF600, plus
                    // 0x10000 is 0x1F600. The extra ++i then skips the low half. An unpaired
                    // surrogate is looked up as it stands.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
            // 0xFFFF is the lookup's answer for a character without a glyph.
            if (glyphForChar(d, code) == 0xFFFF)
                return false;
        } else if (!classicHasCode(*d, *f, table, code)) {
            // Classic fonts are checked one UTF-16 unit at a time, so both halves of a surrogate
            // pair would have to be in the table.
            return false;
        }
    }
    return true;
}

namespace {

// The host's installed families, until the platform's device-font layer
// registers its own list.
std::vector<std::string> installedFamilies()
{
    std::vector<std::string> families;
    // The lambda captures nothing so that it can convert to a plain function pointer; the vector
    // travels through the void pointer instead.
    systemFontFamilies(
        [](const char* family, void* out) { static_cast<std::vector<std::string>*>(out)->push_back(family); },
        &families);
    return families;
}

FontClass::DeviceFamilyLister g_deviceFamilies = &installedFamilies;

} // namespace

void FontClass::setDeviceFamilyLister(DeviceFamilyLister lister)
{
    // Null restores the default, so g_deviceFamilies is never null and deviceFontFamilies can call
    // it unchecked.
    g_deviceFamilies = lister ? lister : &installedFamilies;
}

std::vector<std::string> FontClass::deviceFontFamilies()
{
    return g_deviceFamilies();
}

ArrayObject* FontClass::enumerateFonts(bool enumerateDeviceFonts)
{
    PlayerToplevel* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    ScriptPlayer* movie = toplevel->currentScriptPlayer();
    // Every font made here is held by a script array at once, which keeps
    // it alive while more are made.
    ArrayObject* made = arrayClassOf(toplevel)->newArray();
    std::vector<FontObject*> fonts;
    auto newFont = [&]() {
        // Slot 0 holds the receiver, here the class itself, and isn't counted, hence the argument
        // count of 0.
        Atom argv[1] = { toAtom() };
        FontObject* font = atomPointer<FontObject>(construct(0, argv));
        made->push(font->toAtom());
        return font;
    };
    // 1. The movie's embedded fonts that have a name, classic ones first,
    // each table in key order; then, depth first, those of the movies
    // registered with it (its loaded child movies, which registration
    // keeps free of cycles).
    std::vector<ScriptPlayer*> pending;
    if (movie)
        pending.push_back(movie);
    while (!pending.empty()) {
        ScriptPlayer* at = pending.back();
        pending.pop_back();
        const MovieFontTables& tables = at->fontTables();
        for (const auto* table : { &tables.classic, &tables.font4 }) {
            // The copy gives key order whatever order the table iterates in, which keeps the
            // result repeatable when the sort meets equal names.
            const std::map<std::string, CharacterDefinition*> ordered(table->begin(), table->end());
            for (const auto& [key, definition] : ordered) {
                FontObject* font = newFont();
                font->fillFrom(definition);
                if (!font->getFontName())
                    continue;
                // Replaces the name fillFrom built, because hasGlyphs looks the font up by exactly
                // this key.
                font->setFullName(internText(toplevel, key));
                fonts.push_back(font);
            }
        }
        const std::vector<ScriptPlayer*>& children = at->childMovies();
        // Pushed in reverse because the stack pops from the back: for children A and B, A comes
        // off first, and its own children are handled before B.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    // 2. The registered ones.
    for (bool compactOutline : { false, true })
        for (uint32_t i = 0; i < toplevel->registeredFontCount(compactOutline); ++i)
            fonts.push_back(static_cast<FontObject*>(toplevel->registeredFontAt(compactOutline, i)));
    // 3. The device's families, unless the configuration hides them from
    // content other than the application's.
    if (enumerateDeviceFonts) {
        CorePlayer* player = toplevel->playerCore()->player();
        // Without a player or globals there is no configuration to ask, and the families are
        // listed.
        const bool hidden = player && player->globals()
            && player->globals()->config().isDeviceFontEnumerationDisabledFor(
                toplevel->currentSecurityContext());
        if (!hidden) {
            const std::vector<std::string> families = deviceFontFamilies();
            for (const std::string& family : families) {
                FontObject* font = newFont();
                font->setDevice(internText(toplevel, family));
                fonts.push_back(font);
            }
        }
    }
    // 4. By name, ignoring case; fonts without a name last.
    auto folded = [](FontObject* font) {
        std::string name = font->getFontName() ? textOf(font->getFontName()) : std::string();
        // tolower is undefined for negative values, so each char goes through unsigned char first.
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return name;
    };
    // Keys are folded once here, so the comparison doesn't rebuild strings or trigger a lazy fill
    // during the sort.
    std::vector<std::pair<std::string, FontObject*>> keyed;
    keyed.reserve(fonts.size());
    for (FontObject* font : fonts)
        keyed.emplace_back(folded(font), font);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        // When just one key is empty, the other goes first: comparing "" with "zed" returns false,
        // and "zed" with "" returns true.
        if (a.first.empty() != b.first.empty())
            return b.first.empty();
        return a.first < b.first;
    });
    // A second array is needed because made is in creation order and also holds the nameless fonts
    // that were skipped.
    ArrayObject* list = arrayClassOf(toplevel)->newArray();
    for (const auto& entry : keyed)
        list->push(entry.second->toAtom());
    return list;
}

void FontClass::registerFont(ClassClosure* font)
{
    PlayerToplevel* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    toplevel->checkNull(font, "font");
    CharacterDefinition* definition = toplevel->findCharacterForClass(font->instanceTraits(), -1);
    // Checked before construct, so a class without a font is refused before its constructor runs.
    if (!fontData(definition))
        raiseScriptError(core(), toplevel, ScriptErrorClass::ArgumentError, kInvalidArgument, "font");
    Atom argv[1] = { font->toAtom() };
    // The coercion to this class's instance type comes before the unchecked pointer cast below.
    const Atom made = coerceAtomToType(core(), font->construct(0, argv), instanceTraits());
    FontObject* registered = atomPointer<FontObject>(made);
    registered->fillFrom(definition);
    const std::string fullName = registered->fullName() ? textOf(registered->fullName()) : std::string();
    // Runs after fillFrom because both the table choice and the key come from the filled fields. A
    // font without a name is registered under the empty key.
    toplevel->registerFont(registered->isCompactOutline(), fullName, registered);
}

} // namespace tvmplus
