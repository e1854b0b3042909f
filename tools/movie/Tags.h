// tools/movie/Tags.h
//
// The definition and control tags this writer makes, each appended to a tag
// stream with its code from the tag table. Every function checks what the
// format cannot hold and throws EncodeError; none of them reads files.
#pragma once

#include "tools/movie/Shapes.h"
#include "tools/movie/TagStream.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qmvwriter {

// FileAttributes flag bits.
inline constexpr uint32_t kAttributeNetwork = 1u << 0; // local content may use the network
inline constexpr uint32_t kAttributeTx3 = 1u << 3; // the movie carries bytecode blocks

void appendFileAttributes(TagStream& out, uint32_t flags);
void appendSetBackgroundColor(TagStream& out, Rgba color);
void appendFrameLabel(TagStream& out, const std::string& name);

// DefineShape (version 1), DefineShape2, 3 and 4.
struct ShapeDefinition {
    uint16_t id = 0;
    int version = 3;
    Rect bounds {};
    Rect edgeBounds {}; // version 4
    bool nonZeroWinding = false; // version 4
    Shape shape {};
};
void appendDefineShape(TagStream& out, const ShapeDefinition& def);

// DefineMorphShape (version 1) and DefineMorphShape2.
struct MorphDefinition {
    uint16_t id = 0;
    int version = 1;
    Rect startBounds {}, endBounds {};
    Rect startEdgeBounds {}, endEdgeBounds {}; // version 2
    MorphShape shape {};
};
void appendDefineMorphShape(TagStream& out, const MorphDefinition& def);

// DefineBitsLossless (without alpha: every pixel must be opaque) and
// DefineBitsLossless2, as 32-bit pixels in one zlib stream.
struct LosslessBitmap {
    uint16_t id = 0;
    bool withAlpha = false;
    uint32_t width = 0, height = 0;
    std::vector<Rgba> pixels {}; // row by row, top row first, not premultiplied
};
void appendDefineBitsLossless(TagStream& out, const LosslessBitmap& bitmap);

// The image records: DefineBits (6: JPEG data that relies on the movie's
// JPEGTables), DefineBitsJPEG2 (21: JPEG, PNG or GIF file bytes),
// DefineBitsJPEG3 (35: the same, then one alpha byte per pixel, row by
// row, in one zlib stream) and DefineBitsJPEG4 (90: as 35 with a
// deblocking value in 8.8 fixed point; the alpha stream may be left out).
// The image bytes are written as given.
struct ImageBitmap {
    uint16_t id = 0;
    std::vector<uint8_t> image {};
    std::vector<uint8_t> alpha {}; // width x height bytes, or none
    uint16_t deblocking = 0;
};
void appendDefineBits(TagStream& out, const ImageBitmap& bitmap);
// The JPEG file with a deblocking segment after its start marker: APP14
// holding "VexaB", two zero bytes and the 16-bit big-endian strength.
std::vector<uint8_t> withDeblockingSegment(std::span<const uint8_t> jpeg, uint16_t strength);
void appendDefineBitsJpeg2(TagStream& out, const ImageBitmap& bitmap);
void appendDefineBitsJpeg3(TagStream& out, const ImageBitmap& bitmap);
void appendDefineBitsJpeg4(TagStream& out, const ImageBitmap& bitmap);

// DefineSprite: the sprite's frame count and its own timeline (control tags
// only, without its End tag, which this adds).
void appendDefineSprite(TagStream& out, uint16_t id, const TagStream& timeline);

// The filter records of a placement's filter list. Blur amounts, angles and
// distances are 16.16 fixed point, strength 8.8.
struct DropShadowFilterRecord {
    Rgba color { 0, 0, 0, 255 };
    uint32_t blurX = 4 << 16, blurY = 4 << 16;
    int32_t angle = 0, distance = 4 << 16;
    uint16_t strength = 256;
    bool inner = false, knockout = false, showObject = true;
    uint8_t quality = 1; // 5 bits
};
struct BlurFilterRecord {
    uint32_t blurX = 4 << 16, blurY = 4 << 16;
    uint8_t quality = 1; // 5 bits
};
struct GlowFilterRecord {
    Rgba color { 255, 0, 0, 255 };
    uint32_t blurX = 6 << 16, blurY = 6 << 16;
    uint16_t strength = 512;
    bool inner = false, knockout = false;
    uint8_t quality = 1; // 5 bits
};
struct ColorMatrixFilterRecord {
    std::array<float, 20> matrix { 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0 };
};
// Any other filter: its type byte, then its record's bytes as given.
struct RawFilterRecord {
    uint8_t type = 0;
    std::vector<uint8_t> bytes {};
};
using FilterRecord = std::variant<DropShadowFilterRecord, BlurFilterRecord, GlowFilterRecord,
    ColorMatrixFilterRecord, RawFilterRecord>;
// A count byte, then each filter's type byte and record.
void writeFilterList(BitWriter& out, const std::vector<FilterRecord>& filters);

// PlaceObject (version 1), PlaceObject2, PlaceObject3 and PlaceObject4.
// One clip-action record: the events it answers (the clip-event flag
// bits), the key of a key press (0 for none) and its action bytes, ended
// by the writer.
struct ClipAction {
    uint32_t events = 0;
    uint8_t key = 0;
    std::vector<uint8_t> actions {};
};

struct Placement {
    int version = 2;
    uint16_t depth = 0;
    bool move = false;
    std::optional<uint16_t> characterId {};
    std::optional<Matrix> matrix {};
    std::optional<ColorTransform> colorTransform {};
    std::optional<uint16_t> ratio {};
    std::optional<std::string> name {};
    std::optional<uint16_t> clipDepth {};
    std::optional<std::vector<FilterRecord>> filters {}; // version 3 and 4
    std::optional<uint8_t> blendMode {}; // version 3 and 4
    // Version 3 and 4: the class whose bound character is placed.
    std::optional<std::string> className {};
    // Version 3 and 4: the character (by id or class) is a bitmap, placed
    // wrapped in a shape of its size.
    bool image = false;
    // Version 4: the rest of the tag, one encoded value (written as given).
    std::optional<std::vector<uint8_t>> metadata {};
    // Clip actions of a legacy clip: one record an event set, in order.
    std::vector<ClipAction> clipActions {};
    // The movie's version: from 6 on event flags take 4 bytes, before 2.
    uint32_t movieVersion = 6;
};
void appendPlaceObject(TagStream& out, const Placement& place);
void appendRemoveObject2(TagStream& out, uint16_t depth);
// The bitmap placement tag (85): a bitmap's id, the depth and the rectangle
// it covers.
void appendPlaceImage(TagStream& out, uint16_t bitmapId, uint16_t depth, const Rect& bounds);
// RemoveObject (version 1): the character id, then the depth.
void appendRemoveObject(TagStream& out, uint16_t characterId, uint16_t depth);
void appendSetTabIndex(TagStream& out, uint16_t depth, uint16_t tabIndex);
// DoAction: the action bytes as given (their own end byte included).
void appendDoAction(TagStream& out, std::span<const uint8_t> actions);
void appendFreeCharacter(TagStream& out, uint16_t id);
void appendJpegTables(TagStream& out, std::span<const uint8_t> tables);
// DefineButton2 with its button records and actions as given (from the
// field after the track-as-menu byte); DefineButtonCxform with the
// colour transform of the button's characters.
void appendDefineButton2(TagStream& out, uint16_t id, bool trackAsMenu, std::span<const uint8_t> records);
void appendDefineButtonCxform(TagStream& out, uint16_t id, const ColorTransform& transform);

// One button record: the states it shows in (0x01 up, 0x02 over, 0x04
// down, 0x08 hit test; the filter and blend flags follow from the fields),
// its character, depth and placement. DefineButton writes no colour
// transform (DefineButtonCxform carries them) and neither a filter list
// nor a blend mode.
struct ButtonRecord {
    uint8_t states = 0x01;
    uint16_t characterId = 0;
    uint16_t depth = 1;
    Matrix matrix {};
    ColorTransform colorTransform {};
    std::optional<std::vector<FilterRecord>> filters {};
    std::optional<uint8_t> blendMode {};
};
// A DefineButton2 condition-action record: the condition bits (bit n: the
// transition event n) and its action bytes (their own end byte included).
struct ButtonConditionAction {
    uint16_t conditions = 0;
    std::vector<uint8_t> actions {};
};
// DefineButton: the records, their end byte, then the one action list.
void appendDefineButton(
    TagStream& out, uint16_t id, const std::vector<ButtonRecord>& records, std::span<const uint8_t> actions);
// DefineButton2 with its records and condition-action records, each record
// linked to the next by its size, the last by 0.
void appendDefineButton2(TagStream& out, uint16_t id, bool trackAsMenu,
    const std::vector<ButtonRecord>& records, const std::vector<ButtonConditionAction>& actions);
// DefineButtonCxform with one colour transform (no alpha) per record.
void appendDefineButtonCxform(TagStream& out, uint16_t id, const std::vector<ColorTransform>& transforms);

// A sound-info record: sync flags (0x1 no multiple instances, 0x2 stop),
// in and out points, loop count and envelope points {position at
// 44.1 kHz, left level, right level}.
struct SoundInfo {
    uint8_t sync = 0;
    std::optional<uint32_t> inPoint {}, outPoint {};
    std::optional<uint16_t> loops {};
    std::optional<std::vector<std::array<uint32_t, 3>>> envelope {};
};
void writeSoundInfo(BitWriter& out, const SoundInfo& info);
// DefineButtonSound: the sound id and sound-info of each of the four
// entries (roll out, roll over, press, release); an id of 0 has no info.
struct ButtonSoundEntry {
    uint16_t soundId = 0;
    SoundInfo info {};
};
void appendDefineButtonSound(TagStream& out, uint16_t id, const std::array<ButtonSoundEntry, 4>& entries);
// DefineSound: its format byte, sample count and the sound data as given.
void appendDefineSound(
    TagStream& out, uint16_t id, uint8_t format, uint32_t sampleCount, std::span<const uint8_t> data);

// DefineSceneAndFrameLabelData: scenes by their first frame, labels by frame.
struct SceneData {
    std::vector<std::pair<uint32_t, std::string>> scenes {};
    std::vector<std::pair<uint32_t, std::string>> labels {};
};
void appendSceneAndFrameLabelData(TagStream& out, const SceneData& data);

void appendDefineScalingGrid(TagStream& out, uint16_t id, const Rect& grid);
void appendDefineBinaryData(TagStream& out, uint16_t id, std::span<const uint8_t> data);

// DefineText (version 1, RGB colours) and DefineText2 (RGBA).
struct TextGlyph {
    uint32_t index = 0;
    int32_t advance = 0;
};
struct TextRun {
    std::optional<uint16_t> fontId {}; // with its height
    uint16_t height = 0;
    std::optional<Rgba> color {};
    std::optional<int32_t> x {}, y {};
    std::vector<TextGlyph> glyphs {}; // at most 255
};
struct TextDefinition {
    uint16_t id = 0;
    int version = 1;
    Rect bounds {};
    Matrix matrix {};
    std::vector<TextRun> runs {};
};
void appendDefineText(TagStream& out, const TextDefinition& def);

struct EditTextLayout {
    uint8_t align = 0; // 0 left, 1 right, 2 centre, 3 justify
    uint16_t leftMargin = 0, rightMargin = 0;
    int32_t indent = 0, leading = 0;
};
struct EditTextDefinition {
    uint16_t id = 0;
    Rect bounds {};
    bool wordWrap = false, multiline = false, password = false, readOnly = false;
    bool autoSize = false, noSelect = false, border = false, wasStatic = false;
    bool html = false, useOutlines = false;
    std::optional<uint16_t> fontId {}; // either a font id or a font class,
    std::optional<std::string> fontClass {}; // with the height
    uint16_t height = 0;
    std::optional<Rgba> color {};
    std::optional<uint16_t> maxChars {};
    std::optional<EditTextLayout> layout {};
    std::string variable {};
    std::optional<std::string> initialText {};
};
void appendDefineEditText(TagStream& out, const EditTextDefinition& def);

// DefineFont3: glyph outlines in 1/20 twips of a 1024-twip em (an em of
// 20480 units), y growing downwards.
struct Glyph {
    uint32_t code = 0; // UTF-16 unit
    std::vector<ShapeRecord> outline {}; // fill 1 paints the glyph
    uint32_t advance = 0;
    Rect bounds {};
};
struct FontDefinition {
    uint16_t id = 0;
    std::string name {};
    bool bold = false, italic = false, smallText = false;
    // The glyphs' codes are of the Japanese code page (932), not Unicode.
    bool shiftJis = false;
    uint8_t language = 1;
    std::vector<Glyph> glyphs {}; // codes strictly ascending
    uint32_t ascent = 0, descent = 0, leading = 0;
};
inline constexpr uint32_t kFont3EmUnits = 20480;
void appendDefineFont3(TagStream& out, const FontDefinition& def);
// DefineFont2: the same records, with outlines in a 1024-unit em.
inline constexpr uint32_t kFont2EmUnits = 1024;
void appendDefineFont2(TagStream& out, const FontDefinition& def);

// DefineFont4: a whole OpenType or TrueType font file, drawn by the font
// engine.
struct FontFileDefinition {
    uint16_t id = 0;
    std::string name {};
    bool bold = false, italic = false;
    std::vector<uint8_t> fontFile {}; // empty: a font without data
};
void appendDefineFont4(TagStream& out, const FontFileDefinition& def);

// The generator's stub of a bytecode block: a 32-bit 0, then its digest.
inline constexpr size_t kStubSize = 24;
// Tag 72: the block (or its stub) alone.
void appendBytecodeBlock(TagStream& out, std::span<const uint8_t> block);
// Tag 82: flags (bit 0: lazy initialisation), a name, then the block.
void appendNamedBytecodeBlock(
    TagStream& out, bool lazy, const std::string& name, std::span<const uint8_t> block);
// SymbolClass: character ids with their class names; id 0 names the
// document class.
void appendSymbolClass(TagStream& out, const std::vector<std::pair<uint16_t, std::string>>& symbols);

// ExportAssets: character ids with the names they are exported under.
using NamedCharacters = std::vector<std::pair<uint16_t, std::string>>;
void appendExportAssets(TagStream& out, const NamedCharacters& exports);
// ImportAssets (version 1) and ImportAssets2 (version 2, whose first
// reserved byte asks the player to load the source when it is missing).
void appendImportAssets(TagStream& out, int version, const std::string& url, const NamedCharacters& imports,
    bool loadSource = true);
void appendDebugID(TagStream& out, const std::array<uint8_t, 16>& id);
void appendEnableDebugger2(TagStream& out, const std::string& passwordHash);
void appendScriptLimits(TagStream& out, uint16_t maxRecursionDepth, uint16_t timeoutSeconds);
// EnableTelemetry, with the 32-byte password hash when one is given.
void appendEnableTelemetry(TagStream& out, const std::optional<std::array<uint8_t, 32>>& passwordHash);

} // namespace qmvwriter
