// text/classic/RichEdit.cpp: construction, the movie version, the format
// tables.
#include "text/classic/RichEdit.h"
#include "text/classic/SSaffronRenderer.h"
#include "text/classic/StyleSheetImpl.h"

#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/StreamReader.h"
#include "runtime/gc/FatalErrors.h"
#include "text/classic/EDevice.h"
#include "text/classic/FieldNodeHooks.h"

namespace {

// Capacity doubles (1 when empty), as far as 16-bit indices reach; a
// table already at that size cannot grow.
template <typename Format> bool growTable(std::vector<Format>& table)
{
    if (table.size() < table.capacity())
        return true;
    if (table.size() >= size_t(RichEdit::kMaxFormats))
        return false;
    // Capacities run 1, 2, 4 and so on; the 64-bit product cannot wrap before it is compared with
    // the block limit.
    const uint64_t capacity = table.empty() ? 1 : uint64_t(table.capacity()) * 2;
    if (capacity * sizeof(Format) > kMaxTextBlockBytes)
        VHgc::abortTooLargeAllocation();
    table.reserve(size_t(capacity));
    return true;
}

// A linear search returns the index of an equal format, so characters with the same format share
// one entry and existing indices stay put. A full table gives -1, which a caller must catch before
// storing it in a 16-bit index.
template <typename Format> int32_t intern(std::vector<Format>& table, const Format& format)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == format)
            return int32_t(i);
    if (!growTable(table))
        return -1;
    table.push_back(format);
    return int32_t(table.size() - 1);
}

} // namespace

RichEdit::RichEdit(CorePlayer* player, ScriptPlayer* movie, const ECharFormat& format)
    : m_player(player)
    , m_node(nullptr)
    , m_movie(movie)
{
    construct(nullptr);
    currentCharFormat = format;
    savedCharFormat = format;
    // Measuring fields lay device text out in pixels.
    const bool floats = movieVersion() >= 8 && m_player && m_player->isVersion8Context();
    textToDevice = MATRIX {};
    deviceToText = MATRIX {};
    if (floats) {
        textToDevice.toFloat();
        deviceToText.toFloat();
        textToDevice.setA(0.05);
        textToDevice.setD(0.05);
        deviceToText.setA(20);
        deviceToText.setD(20);
    } else {
        // The same scales in 16.16 fixed point: 65536 / 20 is 3276.8, cut to 3276, and 20 * 65536
        // is 0x140000.
        textToDevice.a = textToDevice.d = 3276;
        deviceToText.a = deviceToText.d = 0x140000;
    }
}

RichEdit::RichEdit(CorePlayer* player, SObject* node, const EditTextCharacter& character)
    : m_player(player)
    , m_node(node)
    , m_movie(character.movie)
{
    // A field bound to a node is reached through it by the display list
    // and the pointer paths.
    if (node)
        installFieldNodeHooks();
    // readDefinition, called from here, fills variableName, so the binding test below has to come
    // after it.
    construct(&character);
    // The definition's variable is bound while the field exists.
    if (node && !variableName.empty())
        bindVariable();
}

void RichEdit::construct(const EditTextCharacter* character)
{
    currentParaFormat.reset();
    savedParaFormat.reset();
    m_device = EDevice::create(this);
    if (character) {
        m_definition = character->data;
        m_definitionLength = character->data ? character->length : 0;
        readDefinition(*character);
        textBounds = character->bounds;
        bounds = character->bounds;
    } else {
        textBounds = bounds = SRECT { 0, 0, 0, 0 };
    }
    useDeviceMatrix = true;
    autoSize = (flags & kAutoSizeFlag) ? 1 : 0;
    fromDefinition = character != nullptr;
    lines.reserve(8);
    // Sets up the invariant that lineCount() is at least 1, which the destructor's range
    // 0..lineCount() - 1 also relies on.
    insertLine(0);
    cachesStale();
    updateSaffron();
}

RichEdit::~RichEdit()
{
    anchorStyle.reset();
    // registerField hands the player's table this field's plain address, so the binding has to go
    // before the object does.
    unbindVariablePath();
    deleteImages();
    // lines holds raw pointers, so destroying the vector alone would not free the ELine objects.
    deleteLines(0, lineCount() - 1);
    freeRenderCache();
    delete saffron;
    delete m_device;
}

int RichEdit::movieVersion()
{
    // 0 doubles as not read yet, so a version of 0, as for a node whose character has no movie, is
    // looked up again on the next call.
    if (cachedVersion)
        return cachedVersion;
    if (m_movie)
        cachedVersion = m_movie->getQMVVersion();
    else if (m_node)
        cachedVersion = m_node->character() && m_node->character()->movie
            ? m_node->character()->movie->getQMVVersion()
            : 0;
    else
        cachedVersion = m_player ? m_player->currentQMVVersion() : kNewestVersion;
    return cachedVersion;
}

// The record from the flags word on; a definition shorter than its flags
// claim reads zeros for what is missing.
void RichEdit::readDefinition(const EditTextCharacter& character)
{
    StreamReader reader;
    reader.init(character.data, 0, character.data ? character.length : 0);
    const uint16_t word = reader.readU16();
    flags = reader.error() ? 0 : word;
    // kBackground lies above the 16 stored bits, so a definition gets it only through its border
    // flag.
    if (flags & kBorder)
        flags |= kBackground;

    int32_t height = 0;
    if (flags & kHasFont) {
        m_fontId = reader.readU16();
        height = reader.readU16();
    } else if ((flags & kHasFontClass) && m_movie && m_movie->isTX3()) {
        const char* name = reader.readString();
        m_fontClass = name ? name : "";
        height = reader.readU16();
    }
    uint32_t color = 0;
    const bool hasColor = flags & kHasTextColor;
    if (hasColor)
        color = reader.readColorARGB(true);
    maxChars = (flags & kHasMaxChars) ? reader.readU16() : 0;
    if (flags & kHasLayout) {
        // The byte is read for HTML fields too, because skipping it would shift the fields that
        // follow; only its value is ignored there.
        const uint8_t align = reader.readU8();
        if (!(flags & kHtml))
            currentParaFormat.align = reader.error() ? 0 : align;
        const int32_t left = reader.readU16();
        const int32_t right = reader.readU16();
        // Indent and leading are signed, unlike the margins: 0xFFEC becomes -20.
        const int32_t indent = int16_t(reader.readU16());
        const int32_t leading = int16_t(reader.readU16());
        // After a read error the rest is 0.
        currentParaFormat.leftMargin = reader.error() ? 0 : left;
        currentParaFormat.rightMargin = reader.error() ? 0 : right;
        currentParaFormat.indent = reader.error() ? 0 : indent;
        currentParaFormat.leading = reader.error() ? 0 : leading;
    }
    const char* variable = reader.readString();
    variableName = variable && !reader.error() ? variable : "";
    if (flags & kHasText) {
        const char* text = reader.readString();
        // Tells an empty text apart from a null result of the read.
        hasInitialText = text != nullptr;
        initialText = text ? text : "";
    }

    // The default format: height and colour (the font's face comes with the
    // movie's font characters).
    if (height)
        currentCharFormat.size = -height;
    // The alpha byte is forced to opaque: 0x00336699 is stored as 0xFF336699.
    if (hasColor)
        currentCharFormat.color = color | 0xFF000000u;
    savedCharFormat = currentCharFormat;
}

void RichEdit::cachesStale()
{
    autoSizeValid = false;
    cachedTextWidth = -1;
    cachedMaxLineHeight = -1;
}

int32_t RichEdit::internCharFormat(const ECharFormat& format)
{
    // Kept to detect reallocation: when a fifth format outgrows a capacity of 4, data() changes.
    // Characters refer to formats by index and are unaffected, but pointers from charFormatAt are
    // invalid from then on.
    const ECharFormat* before = charFormats.data();
    const int32_t index = intern(charFormats, format);
    // A grown table moved its formats: the device must not keep one.
    if (charFormats.data() != before && m_device)
        m_device->forgetFormat();
    return index;
}

int32_t RichEdit::internParaFormat(const EParaFormat& format)
{
    return intern(paraFormats, format);
}

ECharFormat* RichEdit::charFormatAt(int32_t index)
{
    return index >= 0 && index < charFormatCount() ? &charFormats[size_t(index)] : nullptr;
}

EParaFormat* RichEdit::paraFormatAt(int32_t index)
{
    return index >= 0 && index < paraFormatCount() ? &paraFormats[size_t(index)] : nullptr;
}

// Rewrites the interned formats in place, so existing characters change colour without being
// visited. Two entries that differed only in colour become equal, and intern then returns the
// lower index for both. The alpha byte is taken as given.
void RichEdit::setTextColor(uint32_t color)
{
    currentCharFormat.color = color;
    for (ECharFormat& format : charFormats)
        format.color = color;
}

std::u16string RichEdit::text() const
{
    // One unit is written per stored character, line ends 13 and 10 included, so positions in the
    // result match the field's character indices.
    std::u16string out;
    for (const ELine* each : lines)
        for (int32_t i = 0; i < each->count(); ++i)
            out.push_back(char16_t((*each)[i].code));
    return out;
}
