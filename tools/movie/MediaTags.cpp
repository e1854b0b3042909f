// tools/movie/MediaTags.cpp
#include "tools/movie/MediaTags.h"

#include "tools/movie/Container.h"

namespace qmvwriter {

// Encodes font, text, sound and video tags. Apart from the stream block, which passes its bytes
// straight through, each function fills a local BitWriter in field order and appends it to the
// TagStream under its tag code as the last step. A value refused along the way therefore leaves
// the stream without a partial tag. Glyph outlines go through the shape writer, and both
// start-sound forms share one sound-info writer.
void appendDefineFont(TagStream& out, uint16_t id, const std::vector<Glyph>& glyphs)
{
    // The offset table takes two bytes a glyph, so 32767 glyphs already put the first shape at
    // 65534.
    if (glyphs.size() > 0x7FFF)
        throw EncodeError("DefineFont's 16-bit offsets hold at most 32767 glyphs");
    std::vector<std::vector<uint8_t>> shapes;
    for (const Glyph& g : glyphs) {
        // A glyph's shape has no style arrays; its one fill is index 1.
        Shape shape;
        shape.styles.fills.resize(1);
        shape.records = g.outline;
        BitWriter bits;
        writeShapeRecords(bits, shape, ShapeForm { true, false });
        shapes.push_back(bits.take());
    }
    BitWriter body;
    body.u16(id);
    // Offsets count from the start of the table, so the first one equals the table's own size. Two
    // glyphs whose shapes take 10 and 7 bytes get offsets 4 and 14.
    uint64_t offset = 2 * glyphs.size();
    for (const auto& shape : shapes) {
        // Only the start of a shape has to fit in 16 bits; the last shape may end beyond 0xFFFF.
        if (offset > 0xFFFF)
            throw EncodeError("DefineFont's glyph shapes overflow its 16-bit offsets");
        body.u16(uint32_t(offset));
        offset += shape.size();
    }
    for (const auto& shape : shapes)
        body.bytes(shape);
    out.append(TagCode::DefineFont, body);
}

void appendDefineFontInfo(TagStream& out, const FontInfo& info)
{
    if (info.version != 1 && info.version != 2)
        throw EncodeError("DefineFontInfo has versions 1 and 2");
    if (info.name.size() > 255)
        throw EncodeError("a font name holds at most 255 bytes");
    // The caller's flag byte decides the code width, so the stored flag and the codes after it
    // cannot disagree.
    const bool wide = info.flags & 0x01;
    BitWriter body;
    body.u16(info.fontId);
    body.u8(uint32_t(info.name.size()));
    body.bytes(info.name);
    body.u8(info.flags);
    if (info.version == 2)
        body.u8(info.language);
    // No count goes before the codes. A code above 0xFF in the narrow form is refused, not cut to
    // its low byte.
    for (uint16_t code : info.codes) {
        if (!wide && code > 0xFF)
            throw EncodeError("narrow font codes are 8 bits");
        wide ? body.u16(code) : body.u8(code);
    }
    out.append(info.version == 2 ? TagCode::DefineFontInfo2 : TagCode::DefineFontInfo, body);
}

void appendDefineFontAlignZones(
    TagStream& out, uint16_t fontId, uint8_t csmHint, const std::vector<GlyphZones>& glyphs)
{
    if (csmHint > 3)
        throw EncodeError("the table hint is two bits");
    BitWriter body;
    body.u16(fontId);
    // The hint sits in the top two bits and the other six stay 0: hint 2 is stored as 0x80.
    body.u8(uint32_t(csmHint) << 6);
    for (const GlyphZones& glyph : glyphs) {
        if (glyph.zones.size() > 255)
            throw EncodeError("at most 255 zones a glyph");
        // The count is of 32-bit zone words, not bytes.
        body.u8(uint32_t(glyph.zones.size()));
        for (uint32_t zone : glyph.zones)
            body.u32(zone);
        body.u8(glyph.mask);
    }
    out.append(TagCode::DefineFontAlignZones, body);
}

void appendCSMTextSettings(TagStream& out, uint16_t textId, std::span<const uint8_t> settings)
{
    BitWriter body;
    body.u16(textId);
    body.bytes(settings);
    out.append(TagCode::CSMTextSettings, body);
}

void appendStartSound(TagStream& out, uint16_t soundId, const SoundInfo& info)
{
    BitWriter body;
    body.u16(soundId);
    writeSoundInfo(body, info);
    out.append(TagCode::StartSound, body);
}

void appendStartSound2(TagStream& out, const std::string& className, const SoundInfo& info)
{
    BitWriter body;
    body.string(className);
    writeSoundInfo(body, info);
    out.append(TagCode::StartSound2, body);
}

void appendSoundStreamHead(TagStream& out, const StreamHead& head)
{
    if (head.version != 1 && head.version != 2)
        throw EncodeError("SoundStreamHead has versions 1 and 2");
    // The high four bits hold the compression, 2 being MP3: 0x2F needs a latency seek and 0x3F
    // must come without one.
    const bool mp3 = (head.streamFormat >> 4) == 2;
    if (mp3 != head.latencySeek.has_value())
        throw EncodeError("MP3 streams, and only they, carry a latency seek");
    BitWriter body;
    body.u8(head.playbackFormat);
    body.u8(head.streamFormat);
    body.u16(head.samplesPerFrame);
    // After the check above, a value is present exactly when the stream is MP3.
    if (head.latencySeek)
        body.s16(*head.latencySeek);
    out.append(head.version == 2 ? TagCode::SoundStreamHead2 : TagCode::SoundStreamHead, body);
}

void appendSoundStreamBlock(TagStream& out, std::span<const uint8_t> data, HeaderRule rule)
{
    out.appendRaw(uint16_t(TagCode::SoundStreamBlock), data, rule);
}

void appendDefineVideoStream(TagStream& out, const VideoStream& stream)
{
    BitWriter body;
    body.u16(stream.id);
    body.u16(stream.frameCount);
    body.u16(stream.width);
    body.u16(stream.height);
    body.u8(stream.flags);
    body.u8(stream.codec);
    out.append(TagCode::DefineVideoStream, body);
}

void appendVideoFrame(TagStream& out, uint16_t streamId, uint16_t frame, std::span<const uint8_t> data)
{
    BitWriter body;
    body.u16(streamId);
    body.u16(frame);
    body.bytes(data);
    out.append(TagCode::VideoFrame, body);
}

} // namespace qmvwriter
