// tools/movie/Tags.cpp
#include "tools/movie/Tags.h"

#include "tools/movie/Container.h"

#include <algorithm>
#include <cstring>

namespace qmvwriter {

namespace {

// Encodes the bodies of the movie's tags, from shapes, bitmaps, text and fonts to placements,
// buttons, sounds and bytecode. Each append function checks its input, builds the body in a local
// BitWriter and hands it to the stream as its last step, so a check that throws leaves no
// half-written tag behind. The stream then chooses the header. Field order is fixed by the format,
// and optional fields are announced by flag bits that must agree with what follows. Helpers for
// filters, clip actions, button records and sound info write into a body that the caller owns.
void checkVersion(int version, int low, int high, const char* what)
{
    if (version < low || version > high)
        throw EncodeError(std::string(what) + " has versions " + std::to_string(low) + " to "
            + std::to_string(high) + ", not " + std::to_string(version));
}

// Lines with a no-scale flag and lines without one, as DefineShape4 and
// DefineMorphShape2 announce them in their flags byte (bit 1 and bit 0).
uint32_t strokeScalingFlags(const std::vector<const LineStyle*>& lines)
{
    // One scaling line and one no-scale line give 0x03; a shape without lines gives 0. Either
    // no-scale flag alone is enough to count a line as 0x02.
    uint32_t flags = 0;
    for (const LineStyle* line : lines)
        flags |= line->noHorizontalScale || line->noVerticalScale ? 0x02 : 0x01;
    return flags;
}

std::vector<const LineStyle*> shapeLines(const Shape& shape)
{
    // Collects pointers, not copies, so the shape must outlive the result. Styles that a record
    // introduces in mid-shape count as well; without them the flags byte would miss strokes that
    // appear only after a style change.
    std::vector<const LineStyle*> lines;
    for (const LineStyle& line : shape.styles.lines)
        lines.push_back(&line);
    for (const ShapeRecord& r : shape.records)
        if (r.newStyles)
            for (const LineStyle& line : r.newStyles->lines)
                lines.push_back(&line);
    return lines;
}

} // namespace

// The flags word is passed through as given; no bit is checked or added here.
void appendFileAttributes(TagStream& out, uint32_t flags)
{
    BitWriter body;
    body.u32(flags);
    out.append(TagCode::FileAttributes, body);
}

void appendSetBackgroundColor(TagStream& out, Rgba color)
{
    BitWriter body;
    writeRgb(body, color);
    out.append(TagCode::SetBackgroundColor, body);
}

void appendFrameLabel(TagStream& out, const std::string& name)
{
    BitWriter body;
    body.string(name);
    out.append(TagCode::FrameLabel, body);
}

void appendDefineShape(TagStream& out, const ShapeDefinition& def)
{
    // Indexed by version - 1, which is in range only because the version check below runs before
    // the lookup.
    static constexpr TagCode kCodes[]
        = { TagCode::DefineShape, TagCode::DefineShape2, TagCode::DefineShape3, TagCode::DefineShape4 };
    checkVersion(def.version, 1, 4, "DefineShape");
    BitWriter body;
    body.u16(def.id);
    writeRect(body, def.bounds);
    // Only version 4 carries edge bounds and a flags byte, and they sit between the bounds and the
    // styles. A non-zero winding shape with one ordinary line gives 0x04 | 0x01 = 0x05.
    if (def.version == 4) {
        writeRect(body, def.edgeBounds);
        body.u8((def.nonZeroWinding ? 0x04 : 0) | strokeScalingFlags(shapeLines(def.shape)));
    } else if (def.nonZeroWinding) {
        // Older versions have no bit for the winding rule, so the request is refused instead of
        // being dropped silently.
        throw EncodeError("only DefineShape4 asks for non-zero winding");
    }
    // Version 3 yields alpha colours with plain line styles, version 4 both alpha and line style
    // 2, versions 1 and 2 neither.
    writeShapeWithStyle(body, def.shape, ShapeForm { def.version >= 3, def.version == 4 });
    out.append(kCodes[def.version - 1], body);
}

void appendDefineMorphShape(TagStream& out, const MorphDefinition& def)
{
    checkVersion(def.version, 1, 2, "DefineMorphShape");
    BitWriter body;
    body.u16(def.id);
    writeRect(body, def.startBounds);
    writeRect(body, def.endBounds);
    if (def.version == 2) {
        writeRect(body, def.startEdgeBounds);
        writeRect(body, def.endEdgeBounds);
        // Only the start lines are looked at, since the start style supplies the style-2 flags for
        // both ends of a morph.
        std::vector<const LineStyle*> lines;
        for (const MorphLineStyle& line : def.shape.lines)
            lines.push_back(&line.start);
        body.u8(strokeScalingFlags(lines));
    }
    writeMorphBody(body, def.shape, def.version == 2);
    out.append(def.version == 2 ? TagCode::DefineMorphShape2 : TagCode::DefineMorphShape, body);
}

void appendDefineBitsLossless(TagStream& out, const LosslessBitmap& bitmap)
{
    // Both sizes go into 16-bit fields below, where a larger value could not be represented. A
    // bitmap of 0 by 0 with no pixels passes this check and the next.
    if (bitmap.width > 0xFFFF || bitmap.height > 0xFFFF)
        throw EncodeError("a bitmap is at most 65535 pixels wide and high");
    if (uint64_t(bitmap.width) * bitmap.height != bitmap.pixels.size())
        throw EncodeError("the bitmap has " + std::to_string(bitmap.pixels.size()) + " pixels, not "
            + std::to_string(uint64_t(bitmap.width) * bitmap.height));
    // Format 5: one big-endian 32-bit word per pixel, alpha first. The player
    // keeps such pixels premultiplied; DefineBitsLossless has no alpha and
    // its first byte is written as 255.
    std::vector<uint8_t> rows;
    rows.reserve(bitmap.pixels.size() * 4);
    for (const Rgba& p : bitmap.pixels) {
        // Refuses translucent pixels when the caller asked for no alpha, since the tag could not
        // keep them. It also means that the first byte of each pixel is 255 in that case without a
        // special path.
        if (!bitmap.withAlpha && p.a != 255)
            throw EncodeError("a bitmap without alpha needs opaque pixels");
        // Adding 127 before the division rounds to the nearest value: a channel of 3 at alpha 128
        // is 384 + 127 = 511, and 511 / 255 gives 2, where plain division would give 1. At alpha
        // 255 a channel comes out unchanged, and at alpha 0 it becomes 0.
        const auto premultiply = [&](uint8_t c) { return uint8_t((uint32_t(c) * p.a + 127) / 255); };
        rows.insert(rows.end(), { p.a, premultiply(p.r), premultiply(p.g), premultiply(p.b) });
    }
    BitWriter body;
    body.u16(bitmap.id);
    body.u8(5);
    body.u16(bitmap.width);
    body.u16(bitmap.height);
    // Only the pixel rows are compressed. The format byte and the sizes stay in front of them
    // uncompressed, so a reader knows the dimensions before it inflates. Four-byte pixels need no
    // padding at the row ends.
    body.bytes(deflateBytes(rows));
    out.append(bitmap.withAlpha ? TagCode::DefineBitsLossless2 : TagCode::DefineBitsLossless, body);
}

// The image bytes go in as given, without a check or a length field; the image ends where the tag
// ends.
void appendDefineBits(TagStream& out, const ImageBitmap& bitmap)
{
    BitWriter body;
    body.u16(bitmap.id);
    body.bytes(bitmap.image);
    out.append(TagCode::DefineBits, body);
}

// Returns a copy of the JPEG with one extra APP14 segment directly behind the start-of-image
// marker. The input is left as it was, and a segment that is already there is not looked for or
// replaced.
std::vector<uint8_t> withDeblockingSegment(std::span<const uint8_t> jpeg, uint16_t strength)
{
    // The size is tested first because the two reads after it need two bytes to exist.
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        throw EncodeError("a deblocking segment goes into a JPEG file");
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    // A JPEG segment's length is big-endian and counts its own two bytes but not the marker: 2 for
    // the length, 5 letters, 2 zeros and 2 for the strength make 11. The number has to change with
    // the payload, or a decoder would resume at the wrong byte. The strength is big-endian too, so
    // 0x0102 is written as 01 02.
    out.insert(out.end(),
        { 0xFF, 0xEE, 0, 11, 'V', 'e', 'x', 'a', 'B', 0, 0, uint8_t(strength >> 8), uint8_t(strength) });
    // The rest of the file follows from its third byte, so the start marker is not repeated.
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

void appendDefineBitsJpeg2(TagStream& out, const ImageBitmap& bitmap)
{
    BitWriter body;
    body.u16(bitmap.id);
    body.bytes(bitmap.image);
    out.append(TagCode::DefineBitsJPEG2, body);
}

namespace {

// The image length field, then (JPEG4) the deblocking value, the image and
// its alpha stream.
void appendImageWithAlpha(TagStream& out, TagCode code, const ImageBitmap& bitmap, bool alphaRequired)
{
    if (bitmap.image.size() > 0x7FFFFFFF)
        throw EncodeError("an image is at most 2147483647 bytes");
    // Only the JPEG3 wrapper demands alpha. Through the JPEG4 wrapper an empty alpha is accepted
    // and adds no bytes.
    if (alphaRequired && bitmap.alpha.empty())
        throw EncodeError("DefineBitsJPEG3 needs an alpha channel");
    BitWriter body;
    body.u16(bitmap.id);
    // Both the image and the alpha stream run on without a terminator of their own, so this length
    // is what tells where the first stops and the second begins. It counts neither itself nor the
    // deblocking value.
    body.u32(uint32_t(bitmap.image.size()));
    if (code == TagCode::DefineBitsJPEG4)
        body.u16(bitmap.deblocking);
    body.bytes(bitmap.image);
    // The alpha bytes are deflated as a whole; the image is not compressed again.
    if (!bitmap.alpha.empty())
        body.bytes(deflateBytes(bitmap.alpha));
    out.append(code, body);
}

} // namespace

void appendDefineBitsJpeg3(TagStream& out, const ImageBitmap& bitmap)
{
    appendImageWithAlpha(out, TagCode::DefineBitsJPEG3, bitmap, true);
}

void appendDefineBitsJpeg4(TagStream& out, const ImageBitmap& bitmap)
{
    appendImageWithAlpha(out, TagCode::DefineBitsJPEG4, bitmap, false);
}

// The timeline must come without an End tag of its own, because one is added here. Its frame count
// is taken from the ShowFrame tags already appended, so the timeline has to be complete before
// this call.
void appendDefineSprite(TagStream& out, uint16_t id, const TagStream& timeline)
{
    if (timeline.frameCount() > 0xFFFF)
        throw EncodeError("a sprite holds at most 65535 frames");
    BitWriter body;
    body.u16(id);
    body.u16(timeline.frameCount());
    body.bytes(timeline.bytes());
    // End has code 0 and an empty body, so this amounts to two zero bytes. It closes the sprite's
    // own tag list, not the movie's.
    writeTagHeader(body, uint16_t(TagCode::End), 0, HeaderRule::Short);
    out.append(TagCode::DefineSprite, body);
}

// Writes a count byte and then, for each filter, its type number and a body whose length follows
// from that type. There is no size field, so a reader can find the next filter only if each body
// is complete and ends on a byte boundary.
void writeFilterList(BitWriter& out, const std::vector<FilterRecord>& filters)
{
    if (filters.size() > 255)
        throw EncodeError("a filter list holds at most 255 filters");
    // Copies the bit pattern, so that 1.0f becomes 0x3F800000; a conversion to an integer would
    // give 1 instead.
    const auto floatBits = [](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    };
    out.u8(uint32_t(filters.size()));
    for (const FilterRecord& filter : filters) {
        if (const auto* f = std::get_if<DropShadowFilterRecord>(&filter)) {
            out.u8(0);
            writeRgba(out, f->color);
            out.u32(f->blurX);
            out.u32(f->blurY);
            out.u32(uint32_t(f->angle));
            out.u32(uint32_t(f->distance));
            out.u16(f->strength);
            // Three flags and five bits of quality fill exactly one byte. A change to either width
            // would shift the filters behind it.
            out.bit(f->inner);
            out.bit(f->knockout);
            out.bit(f->showObject);
            out.bits(f->quality, 5);
            out.flush();
        } else if (const auto* f = std::get_if<BlurFilterRecord>(&filter)) {
            out.u8(1);
            out.u32(f->blurX);
            out.u32(f->blurY);
            out.bits(f->quality, 5);
            // The quality takes five bits; these three zeros complete the byte.
            out.bits(0, 3);
            out.flush();
        } else if (const auto* f = std::get_if<GlowFilterRecord>(&filter)) {
            out.u8(2);
            writeRgba(out, f->color);
            out.u32(f->blurX);
            out.u32(f->blurY);
            out.u16(f->strength);
            out.bit(f->inner);
            out.bit(f->knockout);
            // The object composited over its glow.
            out.bit(true);
            out.bits(f->quality, 5);
            out.flush();
        } else if (const auto* f = std::get_if<ColorMatrixFilterRecord>(&filter)) {
            out.u8(6);
            for (const float entry : f->matrix)
                out.u32(floatBits(entry));
        } else {
            // The last alternative: the earlier branches have taken the other kinds, and std::get
            // would throw on a kind that has no branch here. The bytes are copied as they stand,
            // so the caller must supply a whole body that fits the type number.
            const auto& raw = std::get<RawFilterRecord>(filter);
            out.u8(raw.type);
            out.bytes(raw.bytes);
        }
    }
}

namespace {

// The clip-action list: a reserved word, every event the records answer,
// then each record (its events, its size, the key of a key press and the
// actions with their end byte) and a closing empty event set.
void writeClipActions(BitWriter& body, const std::vector<ClipAction>& records, uint32_t movieVersion)
{
    // The width of an event set depends on the movie version, 32 bits from version 6 and 16 bits
    // before. The summary, each record and the closing set all go through here so that their
    // widths agree.
    const auto flags = [&](uint32_t events) {
        if (movieVersion >= 6)
            body.u32(events);
        else if (events > 0xFFFF)
            throw EncodeError("events past the first sixteen need a movie of version 6 or more");
        else
            body.u16(events);
    };
    // The union of the records' events comes first in the list, so it has to be gathered before a
    // record is written. Events 0x01 and 0x20 in two records give 0x21.
    uint32_t all = 0;
    for (const ClipAction& record : records)
        all |= record.events;
    body.u16(0);
    flags(all);
    constexpr uint32_t kKeyPress = 0x20000;
    for (const ClipAction& record : records) {
        // An empty event set is what ends the list, so a record without events would be taken for
        // the end.
        if (record.events == 0)
            throw EncodeError("a clip-action record answers at least one event");
        flags(record.events);
        // The key-press bit lies above the low sixteen, so with an older movie the flags call
        // above has already thrown and no key byte is written.
        const bool keyed = record.events & kKeyPress;
        // Counts what follows the size field: the optional key byte, the actions and the end byte.
        // Ten action bytes with a key give 12, without one 11.
        body.u32(uint32_t(record.actions.size() + 1 + (keyed ? 1 : 0)));
        if (keyed)
            body.u8(record.key);
        body.bytes(record.actions);
        body.u8(0);
    }
    // The closing set uses the same width as the others: two zero bytes before version 6, four
    // from then on.
    flags(0);
}

} // namespace

void appendPlaceObject(TagStream& out, const Placement& place)
{
    checkVersion(place.version, 1, 4, "PlaceObject");
    BitWriter body;
    // Version 1 has no flags byte, so its layout is fixed and it returns early. The code after
    // this branch can rely on a version of 2 to 4.
    if (place.version == 1) {
        // The character is tested first, since its id is read without a further check below.
        if (!place.characterId || place.move || place.ratio || place.name || place.clipDepth
            || place.blendMode || place.filters || place.className || place.metadata
            || !place.clipActions.empty())
            throw EncodeError("PlaceObject places a character with a matrix and a colour transform only");
        body.u16(*place.characterId);
        body.u16(place.depth);
        writeMatrix(body, place.matrix.value_or(Matrix {}));
        // The colour transform is the last field and no flag announces it, so only the tag's
        // length shows whether it is there.
        if (place.colorTransform)
            writeColorTransform(body, *place.colorTransform, false);
        out.append(TagCode::PlaceObject, body);
        return;
    }
    if (place.blendMode && place.version < 3)
        throw EncodeError("a blend mode needs PlaceObject3");
    if (place.filters && place.version < 3)
        throw EncodeError("a filter list needs PlaceObject3");
    if (place.className && place.version < 3)
        throw EncodeError("a class name needs PlaceObject3");
    if (place.image && place.version < 3)
        throw EncodeError("an image placement needs PlaceObject3");
    if (place.image && !place.characterId && !place.className)
        throw EncodeError("an image placement needs a bitmap by id or class");
    if (place.metadata && place.version < 4)
        throw EncodeError("metadata needs PlaceObject4");
    // A placement either changes what is at the depth or puts something new there. A move together
    // with a character is allowed and sets both bits, 0x03.
    if (!place.move && !place.characterId && !place.className)
        throw EncodeError("a placement that does not move needs a character");
    if (!place.clipActions.empty() && place.movieVersion < 5)
        throw EncodeError("clip actions need a movie of version 5 or more");
    const bool actions = !place.clipActions.empty();
    // Each bit announces one field written below; bit 0, the move, has no field of its own. A move
    // with only a matrix gives 0x01 | 0x04 = 0x05. A test here and its counterpart below must stay
    // the same, or the reader loses its place.
    body.u8((actions ? 0x80 : 0) | (place.clipDepth ? 0x40 : 0) | (place.name ? 0x20 : 0)
        | (place.ratio ? 0x10 : 0) | (place.colorTransform ? 0x08 : 0) | (place.matrix ? 0x04 : 0)
        | (place.characterId ? 0x02 : 0) | (place.move ? 0x01 : 0));
    // The second flags byte stands before the depth and exists only from version 3 on. The earlier
    // checks have made sure that version 2 asks for nothing it would announce.
    if (place.version >= 3)
        body.u8((place.image ? 0x10 : 0) | (place.className ? 0x08 : 0) | (place.blendMode ? 0x02 : 0)
            | (place.filters ? 0x01 : 0));
    body.u16(place.depth);
    // From here on the order of the fields is the order in the format, which is not the order of
    // the flag bits: the class name comes before the character id, though its bit is in the second
    // byte.
    if (place.className)
        body.string(*place.className);
    if (place.characterId)
        body.u16(*place.characterId);
    if (place.matrix)
        writeMatrix(body, *place.matrix);
    if (place.colorTransform)
        writeColorTransform(body, *place.colorTransform, true);
    if (place.ratio)
        body.u16(*place.ratio);
    if (place.name)
        body.string(*place.name);
    if (place.clipDepth)
        body.u16(*place.clipDepth);
    // Filters go before the blend mode, although both bits share a byte in which the filter bit is
    // the lower one.
    if (place.filters)
        writeFilterList(body, *place.filters);
    if (place.blendMode)
        body.u8(*place.blendMode);
    if (place.metadata)
        body.bytes(*place.metadata);
    // The clip actions come last, and the movie version goes along because it sets the width of
    // their event flags.
    if (actions)
        writeClipActions(body, place.clipActions, place.movieVersion);
    static constexpr TagCode kCodes[]
        = { TagCode::PlaceObject2, TagCode::PlaceObject3, TagCode::PlaceObject4 };
    // Version 2 maps to index 0; version 1 has returned above.
    out.append(kCodes[place.version - 2], body);
}

void appendRemoveObject2(TagStream& out, uint16_t depth)
{
    BitWriter body;
    body.u16(depth);
    out.append(TagCode::RemoveObject2, body);
}

// Unlike RemoveObject2, this form names the character as well, and the id is written before the
// depth.
void appendRemoveObject(TagStream& out, uint16_t characterId, uint16_t depth)
{
    BitWriter body;
    body.u16(characterId);
    body.u16(depth);
    out.append(TagCode::RemoveObject, body);
}

void appendPlaceImage(TagStream& out, uint16_t bitmapId, uint16_t depth, const Rect& bounds)
{
    BitWriter body;
    body.u16(bitmapId);
    body.u16(depth);
    writeRect(body, bounds);
    out.append(TagCode::PlaceImagePrivate, body);
}

void appendSetTabIndex(TagStream& out, uint16_t depth, uint16_t tabIndex)
{
    BitWriter body;
    body.u16(depth);
    body.u16(tabIndex);
    out.append(TagCode::SetTabIndex, body);
}

// The action bytes become the body as they are, with no end byte added, so the caller must include
// it.
void appendDoAction(TagStream& out, std::span<const uint8_t> actions)
{
    out.append(TagCode::DoAction, actions);
}

void appendFreeCharacter(TagStream& out, uint16_t id)
{
    BitWriter body;
    body.u16(id);
    out.append(TagCode::FreeCharacter, body);
}

void appendJpegTables(TagStream& out, std::span<const uint8_t> tables)
{
    out.append(TagCode::JPEGTables, tables);
}

// This overload takes the rest of the body ready-made. The span has to begin with the 16-bit
// action offset, which the overload with ButtonRecord builds itself.
void appendDefineButton2(TagStream& out, uint16_t id, bool trackAsMenu, std::span<const uint8_t> records)
{
    BitWriter body;
    body.u16(id);
    body.u8(trackAsMenu ? 1 : 0);
    body.bytes(records);
    out.append(TagCode::DefineButton2, body);
}

void appendDefineButtonCxform(TagStream& out, uint16_t id, const ColorTransform& transform)
{
    BitWriter body;
    body.u16(id);
    writeColorTransform(body, transform, false);
    out.append(TagCode::DefineButtonCxform, body);
}

namespace {

void writeButtonRecords(BitWriter& body, const std::vector<ButtonRecord>& records, bool button2)
{
    for (const ButtonRecord& record : records) {
        // The low four bits are the button states and at least one must be set: a first byte of 0
        // would read as the end of the list. Higher bits are refused because 0x10 and 0x20 are
        // added here for filters and blend mode.
        if ((record.states & 0x0F) == 0 || (record.states & ~0x0F))
            throw EncodeError("a button record shows in one to four states");
        if (!button2 && (record.filters || record.blendMode))
            throw EncodeError("filters and blend modes need DefineButton2");
        // The older button has no place for a transform in its records, so any value other than
        // the default is reported instead of lost.
        if (!button2 && record.colorTransform != ColorTransform {})
            throw EncodeError("DefineButton's colour transforms go into DefineButtonCxform");
        // A record for state 0x01 with filters and a blend mode starts with 0x31.
        body.u8(record.states | (record.filters ? 0x10 : 0) | (record.blendMode ? 0x20 : 0));
        body.u16(record.characterId);
        body.u16(record.depth);
        writeMatrix(body, record.matrix);
        if (button2)
            writeColorTransform(body, record.colorTransform, true);
        if (record.filters)
            writeFilterList(body, *record.filters);
        if (record.blendMode)
            body.u8(*record.blendMode);
    }
    // A zero byte ends the list; with no records it is the whole list.
    body.u8(0);
}

} // namespace

void appendDefineButton(
    TagStream& out, uint16_t id, const std::vector<ButtonRecord>& records, std::span<const uint8_t> actions)
{
    BitWriter body;
    body.u16(id);
    writeButtonRecords(body, records, false);
    // Follows the records' end byte directly, with no offset or size, and is copied as given,
    // including any end byte the caller put there.
    body.bytes(actions);
    out.append(TagCode::DefineButton, body);
}

void appendDefineButton2(TagStream& out, uint16_t id, bool trackAsMenu,
    const std::vector<ButtonRecord>& records, const std::vector<ButtonConditionAction>& actions)
{
    // The records go into a writer of their own, because the action offset stands in front of them
    // and depends on their length.
    BitWriter recordBytes;
    writeButtonRecords(recordBytes, records, true);
    const std::vector<uint8_t> rest = recordBytes.take();
    BitWriter body;
    body.u16(id);
    body.u8(trackAsMenu ? 1 : 0);
    // The action offset counts from its own field; 0 without actions.
    const size_t offset = actions.empty() ? 0 : rest.size() + 2;
    // With 30 bytes of records, the end byte included, the offset is 30 + 2 for the field itself,
    // 32. A larger total than 65535 cannot be stated in the field.
    if (offset > UINT16_MAX)
        throw EncodeError("button records too long for the action offset");
    body.u16(uint32_t(offset));
    body.bytes(rest);
    for (size_t i = 0; i < actions.size(); ++i) {
        // The four extra bytes are the size field and the conditions, so a size leads from one
        // entry's start to the next: 20 action bytes give 24.
        const size_t size = actions[i].actions.size() + 4;
        if (size > UINT16_MAX)
            throw EncodeError("a condition action too long for its size field");
        // The last entry states 0 instead of its size, which tells the reader that none follows.
        // Its length is still held to the same limit above.
        body.u16(i + 1 == actions.size() ? 0 : uint32_t(size));
        body.u16(actions[i].conditions);
        body.bytes(actions[i].actions);
    }
    out.append(TagCode::DefineButton2, body);
}

void appendDefineButtonCxform(TagStream& out, uint16_t id, const std::vector<ColorTransform>& transforms)
{
    BitWriter body;
    body.u16(id);
    // The transforms follow one another with no count, so their order is all that ties them to the
    // button's records.
    for (const ColorTransform& transform : transforms)
        writeColorTransform(body, transform, false);
    out.append(TagCode::DefineButtonCxform, body);
}

void writeSoundInfo(BitWriter& out, const SoundInfo& info)
{
    // The two sync bits land in bits 4 and 5 of the flags byte; a larger value would spill into
    // the bits above them.
    if (info.sync & ~0x3)
        throw EncodeError("sound-info sync flags are two bits");
    if (info.envelope && info.envelope->size() > 255)
        throw EncodeError("at most 255 envelope points");
    // The low four bits run in the order in which the fields are written below: in point, out
    // point, loops, envelope. A sync of 1 with loops gives 0x10 | 0x04 = 0x14.
    out.u8(uint32_t(info.sync) << 4 | (info.envelope ? 0x08 : 0) | (info.loops ? 0x04 : 0)
        | (info.outPoint ? 0x02 : 0) | (info.inPoint ? 0x01 : 0));
    if (info.inPoint)
        out.u32(*info.inPoint);
    if (info.outPoint)
        out.u32(*info.outPoint);
    if (info.loops)
        out.u16(*info.loops);
    if (info.envelope) {
        out.u8(uint32_t(info.envelope->size()));
        for (const auto& [position, left, right] : *info.envelope) {
            // The levels are held in a wider type than the field, so they are checked here. By
            // then part of the record is already in the writer, and a caller that catches the
            // error should discard that body.
            if (left > UINT16_MAX || right > UINT16_MAX)
                throw EncodeError("envelope levels are 16 bits");
            out.u32(position);
            out.u16(left);
            out.u16(right);
        }
    }
}

void appendDefineButtonSound(TagStream& out, uint16_t id, const std::array<ButtonSoundEntry, 4>& entries)
{
    BitWriter body;
    body.u16(id);
    for (const ButtonSoundEntry& entry : entries) {
        body.u16(entry.soundId);
        // A sound id of 0 means no sound for that entry, and then no sound info follows. The four
        // entries are still all present, since their position tells which button event they belong
        // to.
        if (entry.soundId != 0)
            writeSoundInfo(body, entry.info);
    }
    out.append(TagCode::DefineButtonSound, body);
}

void appendDefineSound(
    TagStream& out, uint16_t id, uint8_t format, uint32_t sampleCount, std::span<const uint8_t> data)
{
    BitWriter body;
    body.u16(id);
    body.u8(format);
    body.u32(sampleCount);
    body.bytes(data);
    out.append(TagCode::DefineSound, body);
}

void appendSceneAndFrameLabelData(TagStream& out, const SceneData& data)
{
    BitWriter body;
    // Scenes and labels share one layout, a count and then pairs of frame and name, so one loop
    // writes both. The scenes must stay first, as nothing in the bytes tells the lists apart.
    for (const auto* list : { &data.scenes, &data.labels }) {
        if (list->size() > UINT32_MAX)
            throw EncodeError("too many scenes or labels");
        body.encodedU32(uint32_t(list->size()));
        for (const auto& [frame, name] : *list) {
            body.encodedU32(frame);
            body.string(name);
        }
    }
    out.append(TagCode::DefineSceneAndFrameLabelData, body);
}

void appendDefineScalingGrid(TagStream& out, uint16_t id, const Rect& grid)
{
    BitWriter body;
    body.u16(id);
    writeRect(body, grid);
    out.append(TagCode::DefineScalingGrid, body);
}

void appendDefineBinaryData(TagStream& out, uint16_t id, std::span<const uint8_t> data)
{
    BitWriter body;
    body.u16(id);
    body.u32(0); // reserved
    body.bytes(data);
    out.append(TagCode::DefineBinaryData, body);
}

void appendDefineText(TagStream& out, const TextDefinition& def)
{
    checkVersion(def.version, 1, 2, "DefineText");
    // The glyphs are walked twice: one pair of widths is stated ahead of the records and applies
    // to every run, so the largest values have to be known first. An index of 37 needs 6 bits, and
    // an advance of 300 needs 10, one of them for the sign.
    uint32_t indexBits = 0, advanceBits = 0;
    for (const TextRun& run : def.runs)
        for (const TextGlyph& g : run.glyphs) {
            indexBits = std::max(indexBits, unsignedBits(g.index));
            advanceBits = std::max(advanceBits, signedBits(g.advance));
        }
    if (indexBits > 32 || advanceBits > 32)
        throw EncodeError("a glyph index or advance needs more than 32 bits");
    BitWriter body;
    body.u16(def.id);
    writeRect(body, def.bounds);
    writeMatrix(body, def.matrix);
    body.u8(indexBits);
    body.u8(advanceBits);
    for (const TextRun& run : def.runs) {
        if (run.glyphs.size() > 255)
            throw EncodeError("a text run holds at most 255 glyphs");
        // Bit 7 marks a text record, so a record that changes nothing is
        // not taken for the terminating 0.
        body.u8(0x80 | (run.fontId ? 0x08 : 0) | (run.color ? 0x04 : 0) | (run.y ? 0x02 : 0)
            | (run.x ? 0x01 : 0));
        if (run.fontId)
            body.u16(*run.fontId);
        if (run.color) {
            // Version 2 writes the alpha. Version 1 cannot, so it accepts opaque colours and
            // throws for others.
            if (def.version == 2)
                writeRgba(body, *run.color);
            else if (run.color->a == 255)
                writeRgb(body, *run.color);
            else
                throw EncodeError("DefineText colours carry no alpha");
        }
        // The x offset goes before the y offset, although its flag is the lower bit.
        if (run.x)
            body.s16(*run.x);
        if (run.y)
            body.s16(*run.y);
        // The height depends on the font flag but is written after the colour and the offsets. A
        // run without a font id writes no height, even if one is set.
        if (run.fontId)
            body.u16(run.height);
        body.u8(uint32_t(run.glyphs.size()));
        for (const TextGlyph& g : run.glyphs) {
            body.bits(g.index, indexBits);
            body.signedBits(g.advance, advanceBits);
        }
        // Pads the packed glyphs to a whole byte, since the next run, or the terminator, starts on
        // a byte boundary.
        body.flush();
    }
    // A zero byte where a run's flags would stand ends the text.
    body.u8(0);
    out.append(def.version == 2 ? TagCode::DefineText2 : TagCode::DefineText, body);
}

void appendDefineEditText(TagStream& out, const EditTextDefinition& def)
{
    if (def.fontId && def.fontClass)
        throw EncodeError("a text field names its font by id or by class, not both");
    // Each bit announces a field or states a property of the text field. A font id, a colour and
    // multiline give 0x01 | 0x04 | 0x20 = 0x25. The fields below are again not in bit order; the
    // colour, for one, comes before the character limit.
    const uint32_t flags = (def.fontId ? 0x1 : 0) | (def.maxChars ? 0x2 : 0) | (def.color ? 0x4 : 0)
        | (def.readOnly ? 0x8 : 0) | (def.password ? 0x10 : 0) | (def.multiline ? 0x20 : 0)
        | (def.wordWrap ? 0x40 : 0) | (def.initialText ? 0x80 : 0) | (def.useOutlines ? 0x100 : 0)
        | (def.html ? 0x200 : 0) | (def.wasStatic ? 0x400 : 0) | (def.border ? 0x800 : 0)
        | (def.noSelect ? 0x1000 : 0) | (def.layout ? 0x2000 : 0) | (def.autoSize ? 0x4000 : 0)
        | (def.fontClass ? 0x8000 : 0);
    BitWriter body;
    body.u16(def.id);
    writeRect(body, def.bounds);
    body.u16(flags);
    if (def.fontId)
        body.u16(*def.fontId);
    if (def.fontClass)
        body.string(*def.fontClass);
    // The height follows either way of naming the font; without a font it is not written.
    if (def.fontId || def.fontClass)
        body.u16(def.height);
    if (def.color)
        writeRgba(body, *def.color);
    if (def.maxChars)
        body.u16(*def.maxChars);
    if (def.layout) {
        if (def.layout->align > 3)
            throw EncodeError("a text field aligns left, right, centre or justified");
        body.u8(def.layout->align);
        body.u16(def.layout->leftMargin);
        body.u16(def.layout->rightMargin);
        body.s16(def.layout->indent);
        body.s16(def.layout->leading);
    }
    // The variable name has no flag bit, so it is written even when it is empty; the optional
    // initial text comes behind it.
    body.string(def.variable);
    if (def.initialText)
        body.string(*def.initialText);
    out.append(TagCode::DefineEditText, body);
}

namespace {

// DefineFont2 and DefineFont3 differ only in their tag and em.
void appendEmbeddedFont(TagStream& out, const FontDefinition& def, TagCode code)
{
    const size_t count = def.glyphs.size();
    if (count > 0xFFFF)
        throw EncodeError("a font holds at most 65535 glyphs");
    if (def.name.size() > 255)
        throw EncodeError("a font name holds at most 255 bytes");
    for (size_t i = 0; i < count; ++i) {
        // The code table below has 16-bit entries, so a character that takes two UTF-16 units has
        // no place in it.
        if (def.glyphs[i].code > 0xFFFF)
            throw EncodeError("a glyph code is one UTF-16 unit");
        // Strict ascent rules out duplicates as well as disorder. The first glyph has no
        // predecessor and is skipped.
        if (i && def.glyphs[i].code <= def.glyphs[i - 1].code)
            throw EncodeError("glyph codes must ascend without repeats");
    }
    // The glyph shapes have no style arrays; their one fill is index 1.
    std::vector<std::vector<uint8_t>> shapes;
    uint64_t shapeBytes = 0;
    for (const Glyph& g : def.glyphs) {
        Shape shape;
        // One default fill makes index 1 valid for the index check in writeShapeRecords. The style
        // arrays themselves are not written, since only the records are asked for.
        shape.styles.fills.resize(1);
        shape.records = g.outline;
        BitWriter bits;
        writeShapeRecords(bits, shape, ShapeForm { true, false });
        // Each outline is finished into its own byte vector, because the offset table needs the
        // lengths before the first shape is written.
        shapes.push_back(bits.take());
        shapeBytes += shapes.back().size();
    }
    // Offsets count from the table's start; the code table offset follows
    // the glyph offsets in the same width.
    const bool wideOffsets = 2 * (count + 1) + shapeBytes > 0xFFFF;
    // The choice is made on the largest offset the narrow form would hold. With 100 glyphs and
    // 65000 shape bytes it is 202 + 65000 = 65202, which fits 2-byte entries; with 400 glyphs it
    // is 65802, and entries take 4 bytes.
    const uint64_t entry = wideOffsets ? 4 : 2;
    BitWriter body;
    body.u16(def.id);
    // 0x80 announces the metrics, advances and bounds at the end of the body, and 0x04 the 16-bit
    // character codes. Both are always set because both are always written.
    body.u8(0x80 | (def.shiftJis ? 0x40 : 0) | (def.smallText ? 0x20 : 0) | (wideOffsets ? 0x08 : 0) | 0x04
        | (def.italic ? 0x02 : 0) | (def.bold ? 0x01 : 0));
    body.u8(def.language);
    // The name is counted, not terminated, hence the limit of 255 bytes above.
    body.u8(uint32_t(def.name.size()));
    body.bytes(def.name);
    body.u16(uint32_t(count));
    uint64_t offset = entry * (count + 1);
    // Runs once more than there are glyphs, and the extra entry is the code table's offset. Two
    // glyphs of 10 and 12 bytes in the narrow form give 6, 16 and 28.
    for (size_t i = 0; i <= count; ++i) {
        wideOffsets ? body.u32(offset) : body.u16(uint32_t(offset));
        if (i < count)
            offset += shapes[i].size();
    }
    for (const auto& shape : shapes)
        body.bytes(shape);
    // Codes, advances and bounds are separate tables in the order of the shapes; a glyph is found
    // by the same index in each.
    for (const Glyph& g : def.glyphs)
        body.u16(g.code);
    body.u16(def.ascent);
    body.u16(def.descent);
    body.u16(def.leading);
    for (const Glyph& g : def.glyphs)
        body.u16(g.advance);
    for (const Glyph& g : def.glyphs)
        writeRect(body, g.bounds);
    body.u16(0); // no kerning pairs
    out.append(code, body);
}

} // namespace

void appendDefineFont3(TagStream& out, const FontDefinition& def)
{
    // Outlines and metrics are not rescaled on the way, so the caller supplies them in the em of
    // the tag it chose.
    appendEmbeddedFont(out, def, TagCode::DefineFont3);
}

void appendDefineFont2(TagStream& out, const FontDefinition& def)
{
    appendEmbeddedFont(out, def, TagCode::DefineFont2);
}

void appendDefineFont4(TagStream& out, const FontFileDefinition& def)
{
    BitWriter body;
    body.u16(def.id);
    // Bit 0x04 is set only when a font file is there. The file has no length field and runs to the
    // end of the tag.
    body.u8((def.fontFile.empty() ? 0 : 0x04) | (def.italic ? 0x02 : 0) | (def.bold ? 0x01 : 0));
    body.string(def.name);
    body.bytes(std::span<const uint8_t>(def.fontFile));
    out.append(TagCode::DefineFont4, body);
}

void appendBytecodeBlock(TagStream& out, std::span<const uint8_t> block)
{
    out.append(TagCode::BytecodeBlock, block);
}

void appendNamedBytecodeBlock(
    TagStream& out, bool lazy, const std::string& name, std::span<const uint8_t> block)
{
    BitWriter body;
    body.u32(lazy ? 1 : 0);
    body.string(name);
    body.bytes(block);
    out.append(TagCode::NamedBytecodeBlock, body);
}

void appendSymbolClass(TagStream& out, const std::vector<std::pair<uint16_t, std::string>>& symbols)
{
    if (symbols.size() > 0xFFFF)
        throw EncodeError("a SymbolClass tag holds at most 65535 symbols");
    BitWriter body;
    body.u16(uint32_t(symbols.size()));
    for (const auto& [id, name] : symbols) {
        body.u16(id);
        body.string(name);
    }
    out.append(TagCode::SymbolClass, body);
}

namespace {

// Writes the count and the pairs of id and name that the export and import tags share. The tag
// name serves only the error message.
void namedCharacters(BitWriter& body, const NamedCharacters& named, const char* tag)
{
    if (named.size() > 0xFFFF)
        throw EncodeError(std::string("an ") + tag + " tag holds at most 65535 characters");
    body.u16(uint32_t(named.size()));
    for (const auto& [id, name] : named) {
        body.u16(id);
        body.string(name);
    }
}

} // namespace

void appendExportAssets(TagStream& out, const NamedCharacters& exports)
{
    BitWriter body;
    namedCharacters(body, exports, "ExportAssets");
    out.append(TagCode::ExportAssets, body);
}

void appendImportAssets(
    TagStream& out, int version, const std::string& url, const NamedCharacters& imports, bool loadSource)
{
    if (version != 1 && version != 2)
        throw EncodeError("ImportAssets comes in versions 1 and 2");
    BitWriter body;
    body.string(url);
    // Version 2 puts two more bytes between the URL and the list; version 1 goes straight on, so
    // loadSource has no effect there.
    if (version == 2) {
        body.u8(loadSource ? 1 : 0);
        body.u8(0);
    }
    namedCharacters(body, imports, "ImportAssets");
    out.append(version == 2 ? TagCode::ImportAssets2 : TagCode::ImportAssets, body);
}

void appendDebugID(TagStream& out, const std::array<uint8_t, 16>& id)
{
    out.append(TagCode::DebugID, std::span<const uint8_t>(id));
}

void appendEnableDebugger2(TagStream& out, const std::string& passwordHash)
{
    BitWriter body;
    // A zero word comes before the password hash, which is written as a string exactly as it was
    // passed.
    body.u16(0);
    body.string(passwordHash);
    out.append(TagCode::EnableDebugger2, body);
}

void appendScriptLimits(TagStream& out, uint16_t maxRecursionDepth, uint16_t timeoutSeconds)
{
    BitWriter body;
    body.u16(maxRecursionDepth);
    body.u16(timeoutSeconds);
    out.append(TagCode::ScriptLimits, body);
}

void appendEnableTelemetry(TagStream& out, const std::optional<std::array<uint8_t, 32>>& passwordHash)
{
    BitWriter body;
    body.u16(0);
    // Without a hash the body is just the two zero bytes; with one it is 34 bytes long, and that
    // length is the only sign of its presence.
    if (passwordHash)
        for (uint8_t byte : *passwordHash)
            body.u8(byte);
    out.append(TagCode::EnableTelemetry, body);
}

} // namespace qmvwriter
