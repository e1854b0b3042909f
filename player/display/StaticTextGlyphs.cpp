// player/display/StaticTextGlyphs.cpp: the glyph walk of a static-text
// node, its glyph selection, glyph boxes and hit tests, run information and
// the extraction of its characters.
#include "player/display/StaticTextGlyphs.h"

#include "platform/ios/LegacyText.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/BitReader.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/EngineFont.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

constexpr uint16_t kTagDefineText2 = 33;
constexpr uint16_t kTagDefineFontInfo2 = 62;
constexpr uint16_t kTagDefineFont2 = 48;
constexpr uint16_t kTagDefineFont3 = 75;
constexpr int32_t kMostBits = 32;

// The test for data matters to the walkers: readTextRecords reads the character's bytes without
// looking for null itself.
bool isStaticText(const SObject* node)
{
    const CharacterDefinition* c = node ? node->character() : nullptr;
    return c && c->kind == CharacterDefinition::kStaticText && c->data;
}

bool isOutlineFont(const CharacterDefinition* font)
{
    return font && font->font && font->font->font4;
}

// Extraction reads codes only, which outline fonts give through their
// character map.
bool isExtractableFont(const CharacterDefinition* font)
{
    return font && font->kind == CharacterDefinition::kFont && font->font;
}

// The glyph walk reads glyph tables, which outline fonts have none of here.
bool isUsableFont(const CharacterDefinition* font)
{
    return isExtractableFont(font) && !isOutlineFont(font);
}

// Font units per em: DefineFont3 glyphs are kept 20 times finer, so the scale and the margins must
// divide by the matching em.
int32_t emOf(const CharacterDefinition* font)
{
    return font && font->tagCode == kTagDefineFont3 ? 20480 : 1024;
}

// The glyph scale matrix of a record at pen (x, y).
MATRIX glyphScale(const CharacterDefinition* font, int32_t height, int32_t x, int32_t y, bool floatForm)
{
    MATRIX m;
    const int32_t em = emOf(font);
    if (floatForm) {
        m.form = MATRIX::kFloat;
        const float scale = float(height) * (1.0f / float(em));
        m.a = m.d = MATRIX::floatWord(scale);
        m.b = m.c = MATRIX::floatWord(0.0f);
    } else {
        // 16.16 fixed point: height 240 over an em of 1024 gives 15360, which is 0.234375. The
        // product needs 64 bits, since a height of 65535 times 65536 is beyond int32_t.
        m.a = m.d = int32_t(int64_t(height) * 65536 / em);
    }
    m.tx = x;
    m.ty = y;
    return m;
}

bool floatMatrices(const SObject* node)
{
    return node->getContentVersion() >= 8;
}

// The code page of fonts whose codes are Japanese.
constexpr int kJapaneseCodePage = 932;

// The character code of glyph in font; 0xFFFF when the font has none.
// japanese: the font's codes are of the Japanese code page; wide: 16 bits.
uint32_t glyphCode(
    const CharacterDefinition* font, uint32_t glyph, int movieVersion, bool* japanese, bool* wideCode)
{
    *japanese = false;
    *wideCode = true;
    if (!font || !font->font)
        return 0xFFFF;
    if (isOutlineFont(font))
        return SObject::fontGlyphToCode(font, glyph);
    const FontCharacterData& f = *font->font;
    const uint8_t* table = nullptr;
    int64_t room = 0;
    bool wide = false;
    if (font->tagCode == kTagDefineFont2 || font->tagCode == kTagDefineFont3) {
        if (!font->data || f.codeTableOffset < 0 || f.codeTableOffset > font->length)
            return 0xFFFF;
        // The code table runs from its offset to the end of the font's data; room is what bounds
        // the glyph index further down.
        table = font->data + f.codeTableOffset;
        room = font->length - f.codeTableOffset;
        wide = f.wideCodes();
        *japanese = (f.flags & FontCharacterData::kShiftJIS) != 0;
    } else {
        if (!f.info || f.infoLength < 2)
            return 0xFFFF;
        // The info record opens with a length byte and that many name bytes, then the flags. A
        // name of 5 bytes puts the flags at 6 and the codes at 7, or at 8 when DefineFontInfo2 in
        // a movie after version 5 adds one more byte.
        const int64_t flagsAt = 1 + int64_t(f.info[0]);
        if (flagsAt >= f.infoLength)
            return 0xFFFF;
        const uint8_t flags = f.info[flagsAt];
        wide = (flags & 0x01) != 0;
        *japanese = (flags & 0x20) != 0;
        const int64_t start = flagsAt + 1 + (movieVersion > 5 && f.infoTag == kTagDefineFontInfo2 ? 1 : 0);
        table = f.info + start;
        room = f.infoLength - start;
    }
    *wideCode = wide;
    // Worked out in 64 bits so that a huge glyph index from the record cannot wrap round the
    // bounds test. With wide codes glyph 10 lies at byte 20 and needs a room of 22; a room of zero
    // or less refuses every glyph.
    const int64_t at = int64_t(glyph) * (wide ? 2 : 1);
    if (at + (wide ? 2 : 1) > room)
        return 0xFFFF;
    return wide ? uint32_t(table[at] | table[at + 1] << 8) : table[at];
}

void redraw(SObject* node)
{
    if (DisplayList* list = node->displayList())
        list->needsCalc = true;
    node->invalidate(SObject::kContentChanged);
    node->markAncestorsDirty();
}

} // namespace

// Reads the header, then hands visit one record at a time. The same record object is used
// throughout, so font, colour, height and position carry over to a record that does not set them;
// visit has to copy what it wants to keep. Done means the closing zero byte was reached, Stopped
// that visit answered false, Failed that the data ran out or was malformed.
StaticTextWalk readTextRecords(const CharacterDefinition* text, StaticTextHeader* header,
    bool (*visit)(const StaticTextRecord& record, void* data), void* data)
{
    const ScriptPlayer* movie = text->movie;
    BitReader r;
    r.init(text->data, 0, text->length);
    r.readMatrix(&header->textMatrix);
    header->glyphBits = r.readU8();
    header->advanceBits = r.readU8();
    if (r.error() || header->glyphBits > kMostBits || header->advanceBits > kMostBits)
        return StaticTextWalk::Failed;
    StaticTextRecord record;
    for (;;) {
        const uint8_t flags = r.readU8();
        if (r.error())
            return StaticTextWalk::Failed;
        if (flags == 0)
            return StaticTextWalk::Done;
        record.namesFont = (flags & 0x08) != 0;
        record.setsColor = (flags & 0x04) != 0;
        if (record.namesFont) {
            // The fields follow one another in a fixed order (font id, colour, x, y, height),
            // whatever the order of their flag bits, so these reads cannot be rearranged. An
            // unknown movie leaves the font null, which the visitors in this file refuse.
            const uint16_t id = r.readU16();
            record.font = movie ? movie->findCharacter(id) : nullptr;
        }
        if (record.setsColor)
            record.color = r.readColorARGB(text->tagCode == kTagDefineText2);
        record.setsX = (flags & 0x01) != 0;
        if (record.setsX)
            record.x = int16_t(r.readU16());
        // Offsets are signed 16-bit values: the word 0xFF38 is y = -200. An offset replaces the
        // pen's coordinate and is not added to it.
        if (flags & 0x02)
            record.y = int16_t(r.readU16());
        if (record.namesFont)
            record.height = r.readU16();
        const int32_t count = r.readU8();
        record.glyphs.clear();
        // Glyph entries are packed bits between byte-aligned fields: the bit buffer is emptied
        // before them, and the reader goes back to a whole byte after them, before the next
        // record's flags.
        r.reset();
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t glyph = r.getBits(header->glyphBits);
            const int32_t advance = r.getSBits(header->advanceBits);
            record.glyphs.emplace_back(glyph, advance);
        }
        r.syncToByte();
        // Bits read past the character's data fail the text.
        if (r.error() || r.position() > text->length)
            return StaticTextWalk::Failed;
        if (!visit(record, data))
            return StaticTextWalk::Stopped;
        // The pen moves on only after visit has seen the record's starting x. A record at x 100
        // with advances 200 and 180 leaves the next one at 480, unless that sets its own x.
        for (const auto& glyph : record.glyphs)
            record.x += glyph.second;
    }
}

// The box is in font units with the baseline at y 0: as wide as the glyph's advance and as high as
// the font's ascent and descent, not the outline's own extent. A font without layout has no box. A
// negative advance gives an empty box and still answers true, so callers test isEmpty as well.
bool fontGlyphBox(const CharacterDefinition* font, uint32_t glyph, SRECT* out)
{
    if (!font || !font->font || isOutlineFont(font) || !font->font->hasLayout)
        return false;
    const FontCharacterData& f = *font->font;
    if (glyph >= f.advances.size())
        return false;
    *out = { 0, f.advances[glyph], -f.ascent, f.descent };
    if (out->xmax < out->xmin || out->ymax < out->ymin)
        out->setEmpty();
    return true;
}

bool glyphHighlightBox(const CharacterDefinition* font, uint32_t glyph, int32_t height, SRECT* out)
{
    // 32 twips of the text's space: the glyph matrix scales an em to height.
    constexpr int64_t kMarginTwips = 32;
    constexpr uint16_t kTagDefineFont3 = 75;
    if (!fontGlyphBox(font, glyph, out))
        return false;
    const int64_t em = font->tagCode == kTagDefineFont3 ? 20480 : 1024;
    // The margin is turned into font units because the glyph matrix will scale it down again: at
    // height 240 and em 1024 it is 32 * 1024 / 240 = 136 units, which come out as just under 32
    // twips. A zero height gets no margin and avoids the division.
    rectOutset(out, height > 0 ? int32_t(kMarginTwips * em / height) : 0);
    return true;
}

// Widens bounds by the highlight boxes of the selected glyphs, each mapped through matrix. What
// bounds already holds is kept, and selectedCount spares the whole walk when nothing is selected.
void addSelectedGlyphBounds(SObject* node, const MATRIX& matrix, SRECT* bounds)
{
    const TextSelection* selection = node ? node->textSelection() : nullptr;
    if (!selection || selection->selectedCount <= 0)
        return;
    SObject::walkStaticGlyphs(
        node, &matrix,
        [](const StaticGlyphInfo& glyph, void* data) {
            SRECT box;
            if (!glyph.selected || !glyphHighlightBox(glyph.font, glyph.glyph, glyph.height, &box)
                || box.isEmpty())
                return true;
            SRECT mapped;
            glyph.matrix.transformRect(box, &mapped);
            auto* out = static_cast<SRECT*>(data);
            rectUnion(out, *out, mapped);
            return true;
        },
        bounds);
}

// Visits the glyphs in record order with their matrices, pen position and selection byte. A given
// matrix takes the place of the node's own rather than being combined with it. The answer is true
// only when the walk reached the end of the text: a callback that stops it, a bad font and corrupt
// data all give false, though glyphs before that point were already visited.
bool SObject::walkStaticGlyphs(
    SObject* node, const MATRIX* matrix, StaticGlyphCallback callback, void* userData)
{
    if (!isStaticText(node))
        return false;
    const bool floatForm = floatMatrices(node);
    MATRIX base = matrix ? *matrix : node->matrix;
    const TextSelection* selection = node->aux().textSelection;
    // One info object serves every glyph, so a callback must copy what it needs later. indexInNode
    // runs on across records, while indexInRun starts again at 0 with each.
    StaticGlyphInfo info;
    info.node = node;
    StaticTextHeader header;
    bool badFont = false;
    const StaticTextWalk walk
        = forEachTextRecord(node->character(), &header, [&](const StaticTextRecord& record) {
              // A named font must be a font with a glyph table.
              if (record.namesFont && !isUsableFont(record.font)) {
                  badFont = true;
                  return false;
              }
              info.font = record.font;
              info.color = record.color;
              info.height = record.height;
              info.indexInRun = 0;
              // A local pen: readTextRecords adds the advances to record.x itself once this
              // visitor returns, so moving the record's x here would count them twice.
              int32_t x = record.x;
              for (const auto& [glyph, advance] : record.glyphs) {
                  MATRIX scale = glyphScale(record.font, record.height, x, record.y, floatForm);
                  MATRIX text = header.textMatrix;
                  // Brought to the same form as the glyph scale before the two are combined.
                  if (floatForm)
                      text.toFloat();
                  MATRIX inText;
                  // The order matters: font units are scaled and placed at the pen first, then go
                  // through the text matrix, then through base. textMatrix leaves the glyph step
                  // out.
                  MATRIX::concat(scale, text, &inText);
                  MATRIX::concat(inText, base, &info.matrix);
                  MATRIX::concat(text, base, &info.textMatrix);
                  info.pen = SPOINT { x, record.y };
                  info.glyph = glyph;
                  info.advance = advance;
                  // The selection was sized by its caller's glyph count, which need not match the
                  // records, so glyphs beyond its bytes count as unselected.
                  info.selected = selection && size_t(info.indexInNode) < selection->bytes.size()
                      ? selection->bytes[size_t(info.indexInNode)]
                      : 0;
                  if (!callback(info, userData))
                      return false;
                  x += advance;
                  ++info.indexInNode;
                  ++info.indexInRun;
              }
              return true;
          });
    return walk == StaticTextWalk::Done && !badFont;
}

// Makes sure the node has a selection of exactly glyphCount bytes. One of that size is kept as it
// is; another size is replaced by a cleared one that keeps the highlight colour. Other kinds of
// node and negative counts are refused.
bool SObject::ensureTextSelection(SObject* node, int32_t glyphCount)
{
    if (!isStaticText(node) || glyphCount < 0)
        return false;
    TextSelection* current = node->aux().textSelection;
    if (current && int64_t(current->bytes.size()) == glyphCount)
        return true;
    // Read before clearTextSelection, which deletes the object current points at.
    const uint32_t color = current ? current->color : TextSelection::kDefaultColor;
    clearTextSelection(node);
    auto* made = new TextSelection;
    made->color = color;
    made->bytes.assign(size_t(glyphCount), 0);
    node->ensureAux()->textSelection = made;
    return true;
}

void SObject::clearTextSelection(SObject* node)
{
    // A selection is stored through ensureAux, in auxiliary data of the node's own; a node without
    // private data has nothing to free, and leaving here avoids making some for it.
    if (!node || !node->hasPrivateAux() || !node->aux().textSelection)
        return;
    SObjectAuxiliaryData* aux = node->ensureAux();
    // Taken before the delete, as the count goes with the selection.
    const bool shown = aux->textSelection->selectedCount > 0;
    delete aux->textSelection;
    aux->textSelection = nullptr;
    // What was highlighted is drawn again without its highlight.
    if (shown)
        redraw(node);
}

// The colour may be set before anything is selected: the selection is made with all its bytes zero
// and later calls with the same count find the colour in it.
void SObject::setTextSelectColor(SObject* node, int32_t glyphCount, uint32_t color)
{
    if (!ensureTextSelection(node, glyphCount))
        return;
    node->aux().textSelection->color = color;
    redraw(node);
}

// Sets the bytes first to last, both included. A range that does not fit is ignored whole, not
// clamped: with 10 glyphs, 8 to 10 changes nothing. The selection may by then have been made or
// resized.
void SObject::setTextSelected(SObject* node, int32_t glyphCount, int32_t first, int32_t last, uint8_t value)
{
    if (!ensureTextSelection(node, glyphCount))
        return;
    TextSelection& selection = *node->aux().textSelection;
    const int32_t count = int32_t(selection.bytes.size());
    if (first < 0 || first >= count || last < first || last >= count)
        return;
    bool changed = false;
    for (int32_t i = first; i <= last; ++i) {
        // Compared before the byte is overwritten, so that setting a range to what it already
        // holds causes no redraw.
        changed |= selection.bytes[size_t(i)] != value;
        selection.bytes[size_t(i)] = value;
    }
    if (!changed)
        return;
    // Counted afresh because the range may have held a mix of zero and non-zero bytes, and any
    // non-zero value counts as selected.
    selection.selectedCount = int32_t(std::count_if(
        selection.bytes.begin(), selection.bytes.end(), [](uint8_t byte) { return byte != 0; }));
    redraw(node);
}

// True when at least one glyph from first to last, both included, is selected; a range that does
// not fit answers false.
bool SObject::isTextSelected(SObject* node, int32_t first, int32_t last)
{
    if (!isStaticText(node) || !node->aux().textSelection)
        return false;
    const TextSelection& selection = *node->aux().textSelection;
    const int32_t count = int32_t(selection.bytes.size());
    if (first < 0 || first >= count || last < first || last >= count)
        return false;
    return std::any_of(selection.bytes.begin() + first, selection.bytes.begin() + last + 1,
        [](uint8_t byte) { return byte != 0; });
}

bool SObject::staticGlyphBox(SObject*, const CharacterDefinition* font, uint32_t glyph, SRECT* out)
{
    return fontGlyphBox(font, glyph, out);
}

// Answers runOffset plus the index of the first glyph whose box holds the point, or -1. The offset
// lets a caller number the glyphs of several nodes in one sequence. The nearest glyph is tracked
// only when both pointers are given; the caller must set the distance beforehand, since it is
// replaced only by a smaller one, and can carry it from node to node.
int32_t SObject::hitTestGlyphs(
    SObject* node, int32_t x, int32_t y, int32_t runOffset, int32_t* nearestIndex, int64_t* nearestDistanceSq)
{
    struct Search {
        CorePlayer* player;
        SPOINT point;
        int32_t runOffset;
        int32_t* nearestIndex;
        int64_t* nearestDistanceSq;
        int32_t result = -1;
    } search { nullptr, { x, y }, runOffset, nearestIndex, nearestDistanceSq };
    if (DisplayList* list = node ? node->displayList() : nullptr)
        search.player = list->player();
    // The walk's answer is not used: it is false after a hit too, because the hit stops it.
    walkStaticGlyphs(
        node, nullptr,
        [](const StaticGlyphInfo& glyph, void* data) {
            Search& s = *static_cast<Search*>(data);
            SRECT box;
            if (!fontGlyphBox(glyph.font, glyph.glyph, &box) || box.isEmpty())
                return true;
            const int32_t index = s.runOffset + glyph.indexInNode;
            if (s.nearestIndex && s.nearestDistanceSq) {
                SPOINT centre;
                glyph.matrix.transformPoint({ int32_t((int64_t(box.xmin) + box.xmax) / 2),
                                                int32_t((int64_t(box.ymin) + box.ymax) / 2) },
                    &centre);
                const int64_t dx = int64_t(s.point.x) - centre.x;
                const int64_t dy = int64_t(s.point.y) - centre.y;
                // Glyphs farther off than this on either axis are not candidates for the nearest.
                // The limit keeps the squared distance to 2 * 32766 * 32766 = 2147221512, within a
                // signed 32-bit value.
                if (std::llabs(dx) <= 32766 && std::llabs(dy) <= 32766) {
                    const int64_t distance = dx * dx + dy * dy;
                    if (distance < *s.nearestDistanceSq) {
                        *s.nearestDistanceSq = distance;
                        *s.nearestIndex = index;
                    }
                }
            }
            // The point is taken back into font units instead of the box being mapped forward, so
            // a rotated or skewed glyph is tested against its true box and not the larger
            // rectangle round it. A matrix without an inverse cannot be hit, but its glyph may
            // still be the nearest.
            MATRIX inverse;
            if (!glyph.matrix.invert(&inverse, s.player))
                return true;
            SPOINT local;
            inverse.transformPoint(s.point, &local);
            if (rectHoldsPoint(box, local)) {
                // Ending here means the nearest glyph was sought among those up to and including
                // the hit.
                s.result = index;
                return false;
            }
            return true;
        },
        &search);
    return search.result;
}

// Appends one entry for each glyph from beginIndex to endIndex, both included; out is not cleared
// first, and entries made before a failure stay in it.
bool SObject::getTextRunInfo(
    SObject* node, int32_t beginIndex, int32_t endIndex, std::vector<StaticGlyphRunInfo>* out)
{
    struct Runs {
        int32_t begin;
        int32_t end;
        std::vector<StaticGlyphRunInfo>* out;
        bool fontFailed = false;
    } runs { beginIndex, endIndex, out };
    const bool walked = walkStaticGlyphs(
        node, nullptr,
        [](const StaticGlyphInfo& glyph, void* data) {
            Runs& r = *static_cast<Runs*>(data);
            // Glyphs past the end are skipped rather than ending the walk, so the answer still
            // tells whether the whole text could be read.
            if (glyph.indexInNode < r.begin || glyph.indexInNode > r.end)
                return true;
            StaticGlyphRunInfo info;
            if (const CharacterDefinition* font = glyph.font; font && font->font) {
                const FontCharacterData& f = *font->font;
                info.hasFont = true;
                if (f.font4) {
                    info.fontName = f.font4Name && *f.font4Name ? f.font4Name : "Builtin-Notdef";
                } else {
                    // Its length byte and bytes, checked when it was
                    // registered.
                    const uint8_t* at = f.nameRecord;
                    if (!at) {
                        r.fontFailed = true;
                        return false;
                    }
                    // The name is counted by its first byte, not ended by a zero, hence the
                    // explicit length.
                    info.fontName.assign(reinterpret_cast<const char*>(at + 1), at[0]);
                }
            }
            info.color = glyph.color;
            info.indexInRun = glyph.indexInRun;
            info.height = glyph.height / 20.0;
            MATRIX m = glyph.matrix;
            // Takes the record's height out of the matrix again: for an em of 1024 and height 240,
            // the scale 240 / 1024 times 1024 / 240 is 1, leaving the text's and node's own
            // scaling. A zero height gives a zero matrix instead of a division by zero.
            const double toFontSize = glyph.height ? 1024.0 / glyph.height : 0;
            info.matrix[0] = m.getA() * toFontSize;
            info.matrix[1] = m.getB() * toFontSize;
            info.matrix[2] = m.getC() * toFontSize;
            info.matrix[3] = m.getD() * toFontSize;
            info.tx = m.tx / 20.0;
            info.ty = m.ty / 20.0;
            info.selected = glyph.selected != 0;
            SRECT box;
            if (fontGlyphBox(glyph.font, glyph.glyph, &box) && !box.isEmpty()) {
                info.hasCorners = true;
                // These go through the unadjusted glyph matrix because the box is in font units;
                // dividing by 20 turns twips into pixels.
                for (int k = 0; k < 4; ++k) {
                    SPOINT p;
                    m.transformPoint(rectCornerPoint(box, k), &p);
                    info.corners[k][0] = p.x / 20.0;
                    info.corners[k][1] = p.y / 20.0;
                }
            }
            r.out->push_back(std::move(info));
            return true;
        },
        &runs);
    if (runs.fontFailed) {
        if (DisplayList* list = node->displayList())
            if (CorePlayer* player = list->player())
                player->abortExecution();
        return false;
    }
    return walked;
}

// Works in two passes: the records are first gathered into runs, then the glyphs in the range
// become text. Corrupt data or a bad font is therefore found before anything is written, and out
// stays empty when the answer is false.
bool SObject::getStaticText(SObject* node, int32_t beginIndex, int32_t endIndex,
    const std::u16string& lineSeparator, std::u16string* out, bool* hadLineBreaks)
{
    out->clear();
    if (hadLineBreaks)
        *hadLineBreaks = false;
    if (!isStaticText(node))
        return false;
    const int movieVersion = node->character()->movie ? node->character()->movie->version() : 10;
    // 1, 2. One run per record, with whether it starts a new line.
    struct Run {
        const CharacterDefinition* font;
        bool lineStart;
        std::vector<uint32_t> glyphs;
    };
    std::vector<Run> runs;
    int64_t total = 0;
    bool haveLine = false;
    int32_t lastY = 0;
    int32_t lastHeight = 0;
    const CharacterDefinition* font = nullptr;
    StaticTextHeader header;
    bool badFont = false;
    const StaticTextWalk walk
        = forEachTextRecord(node->character(), &header, [&](const StaticTextRecord& record) {
              if (record.namesFont && !isExtractableFont(record.font)) {
                  badFont = true;
                  return false;
              }
              if (record.namesFont)
                  font = record.font;
              Run run { font, false, {} };
              // A record starts a new line when it lies more than the previous record's height
              // below it: after y 200 and height 240, 441 starts one and 440 does not. With an
              // empty separator no breaks are looked for, and hadLineBreaks stays false.
              if (!lineSeparator.empty() && haveLine && record.y > lastY + lastHeight) {
                  run.lineStart = true;
                  total += int64_t(lineSeparator.size());
                  if (hadLineBreaks)
                      *hadLineBreaks = true;
              }
              haveLine = true;
              lastY = record.y;
              lastHeight = record.height;
              for (const auto& glyph : record.glyphs)
                  run.glyphs.push_back(glyph.first);
              total += int64_t(run.glyphs.size());
              runs.push_back(std::move(run));
              return true;
          });
    if (walk != StaticTextWalk::Done || badFont)
        return false;
    int64_t glyphTotal = 0;
    for (const Run& run : runs)
        glyphTotal += int64_t(run.glyphs.size());
    // Text without glyphs succeeds with an empty result; leaving here also keeps the clamps below
    // from getting an upper bound of -1.
    if (glyphTotal == 0)
        return true;
    // 3. Clamp the asked range to the glyphs there are.
    const int64_t lastIndex = glyphTotal - 1;
    // With 10 glyphs a request for -5 to 100 becomes 0 to 9, both included.
    const int64_t begin = std::clamp<int64_t>(beginIndex, 0, lastIndex);
    const int64_t end = std::clamp<int64_t>(endIndex, 0, lastIndex);
    // 4. Wide codes are UTF-16 already; single-byte and Japanese codes are
    // gathered as bytes and become UTF-16 at the end of their run, through
    // the Japanese code page or the device's own.
    int64_t index = 0;
    bool pendingSeparator = false;
    std::string bytes;
    bool bytesJapanese = false;
    // Bytes are converted together because one Japanese character may take two of them. The
    // converted text is this code's to release, after it has been copied into out.
    auto flushBytes = [&] {
        if (bytes.empty())
            return;
        char16_t* units
            = codePageToUtf16(bytes.c_str(), bytesJapanese ? kJapaneseCodePage : systemCodePage());
        out->append(units);
        VHgc::systemFree(units);
        bytes.clear();
    };
    for (const Run& run : runs) {
        const int64_t runStart = index;
        const int64_t runEnd = index + int64_t(run.glyphs.size());
        // A separator goes in before a run only when an earlier glyph is inside the range, so the
        // text does not open with one.
        if (run.lineStart && runStart > begin && runStart <= end)
            out->append(lineSeparator);
        // Covers a range that ends exactly on a run's last glyph. With runs of 5 and 4 glyphs, the
        // second on a new line, 0 to 4 ends with the separator and 0 to 3 does not; for 0 to 6 the
        // test above has added it.
        if (pendingSeparator && run.lineStart && runStart > end)
            out->append(lineSeparator);
        pendingSeparator = false;
        for (size_t i = 0; i < run.glyphs.size(); ++i, ++index) {
            if (index < begin || index > end)
                continue;
            bool japanese = false;
            bool wide = true;
            const uint32_t code = glyphCode(run.font, run.glyphs[i], movieVersion, &japanese, &wide);
            if (!japanese && (wide || code == 0xFFFF)) {
                // Gathered bytes come before this character, so they must reach out first.
                flushBytes();
                out->push_back(char16_t(code));
                continue;
            }
            if (bytesJapanese != japanese)
                flushBytes();
            bytesJapanese = japanese;
            // A zero byte would end the text; it stands for nothing.
            if (japanese && code > 0xFF)
                bytes.push_back(char(code >> 8));
            // A two-byte code is gathered high byte first: 0x82A0 becomes 0x82, then 0xA0.
            if (code & 0xFF)
                bytes.push_back(char(code & 0xFF));
        }
        // Done at each run's end, so the bytes land ahead of any separator the next run adds.
        flushBytes();
        if (runEnd - 1 == end)
            pendingSeparator = true;
        // Past the range nothing more is due, unless a separator is still waiting on whether the
        // next run starts a line.
        if (runStart > end && !pendingSeparator)
            break;
    }
    return true;
}

// Answers through the character map of outline fonts only; the codes of other fonts come from the
// tables glyphCode reads, and here they get 0xFFFF.
uint32_t SObject::fontGlyphToCode(const CharacterDefinition* font, uint32_t glyph)
{
    // The font engine's instance and the code table made from it are the
    // record's caches, opened on first use.
    return isOutlineFont(font) ? codeForGlyph(const_cast<CharacterDefinition*>(font), glyph) : 0xFFFF;
}
